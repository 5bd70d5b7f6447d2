// The top bar of the main window: the tab strip, the gear menu and the
// window buttons. The bar itself is the window's drag region.
import type { MouseEvent } from "react";
import { minimizeCurrentWindow, startDraggingCurrentWindow, toggleMaximizeCurrentWindow } from "../api/window_api";
import { useI18n } from "../i18n/use_i18n";
import { getTabStripText } from "./tabs/tab_texts";
import { useWindowMaximized } from "./use_window_maximized";
import { EntrySettingsMenu } from "./entry_settings_menu";
import { logWindowFailure, requestWindowClose } from "./quit_guard";
import { TabStrip } from "./tabs/tab_strip";
import type { ShellTexts } from "./shell_texts";

export function TitleBar({ texts }: { texts: ShellTexts }) {
  const { locale } = useI18n();
  const stripTexts = getTabStripText(locale);
  const maximized = useWindowMaximized();
  const onDragStart = (event: MouseEvent<HTMLElement>) => {
    if (event.button !== 0 || event.target !== event.currentTarget) return;
    startDraggingCurrentWindow().catch(logWindowFailure("drag"));
  };
  return (
    <header className="lu-title-bar" onMouseDown={onDragStart} onDoubleClick={() => void toggleMaximizeCurrentWindow()}>
      <TabStrip />
      <div className="lu-title-bar-actions">
        <EntrySettingsMenu texts={texts} />
        <button type="button" className="lu-window-button" aria-label={stripTexts.minimizeWindow} title={stripTexts.minimizeWindow} onClick={() => void minimizeCurrentWindow().catch(logWindowFailure("minimize"))}>
          –
        </button>
        <button
          type="button"
          className="lu-window-button"
          aria-label={maximized ? stripTexts.restoreWindow : stripTexts.maximizeWindow}
          title={maximized ? stripTexts.restoreWindow : stripTexts.maximizeWindow}
          onClick={() => void toggleMaximizeCurrentWindow().catch(logWindowFailure("maximize"))}
        >
          {maximized ? "❐" : "□"}
        </button>
        <button type="button" className="lu-window-button lu-window-button--close" aria-label={stripTexts.closeWindow} title={stripTexts.closeWindow} onClick={requestWindowClose}>
          ×
        </button>
      </div>
    </header>
  );
}
