// The top bar of the main window: the tab strip, the gear menu and the
// window buttons. The bar itself is the window's drag region.
import type { MouseEvent } from "react";
import { appLog } from "../api/app_log";
import { minimizeCurrentWindow, startDraggingCurrentWindow, toggleMaximizeCurrentWindow } from "../api/window_api";
import { EntrySettingsMenu } from "./entry_settings_menu";
import { requestWindowClose } from "./quit_guard";
import { TabStrip } from "./tabs/tab_strip";
import type { ShellTexts } from "./shell_texts";

function logWindowFailure(operation: string) {
  return (error: unknown) => appLog("warn", "window-controls", `failed to ${operation} window`, error);
}

export function TitleBar({ texts }: { texts: ShellTexts }) {
  const onDragStart = (event: MouseEvent<HTMLElement>) => {
    if (event.button !== 0 || event.target !== event.currentTarget) return;
    startDraggingCurrentWindow().catch(logWindowFailure("drag"));
  };
  return (
    <header className="lu-title-bar" onMouseDown={onDragStart} onDoubleClick={() => void toggleMaximizeCurrentWindow()}>
      <TabStrip />
      <div className="lu-title-bar-actions">
        <EntrySettingsMenu texts={texts} />
        <button type="button" className="lu-window-button" aria-label={texts.windowControls.minimize} onClick={() => void minimizeCurrentWindow().catch(logWindowFailure("minimize"))}>
          –
        </button>
        <button type="button" className="lu-window-button" aria-label={texts.windowControls.maximize} onClick={() => void toggleMaximizeCurrentWindow().catch(logWindowFailure("maximize"))}>
          □
        </button>
        <button type="button" className="lu-window-button lu-window-button--close" aria-label={texts.windowControls.close} onClick={requestWindowClose}>
          ×
        </button>
      </div>
    </header>
  );
}
