// The title bar of a detached chat window: the tab's label and workspace, a
// button that moves the tab back to the main window, and the window buttons.
import { reattachChatTab } from "../../api/command_table";
import { workspaceName } from "../../api/workspace_api";
import { closeCurrentWindow, minimizeCurrentWindow, startDraggingCurrentWindow, toggleMaximizeCurrentWindow } from "../../api/window_api";
import { useI18n } from "../../i18n/use_i18n";
import { useAppShellStore } from "../app_store";
import { toast } from "../modal/toast_store";
import type { ShellTexts } from "../shell_texts";
import { useChatTabsStore } from "./chat_tabs_store";
import { getTabStripText } from "./tab_texts";
import { useWindowMaximized } from "../use_window_maximized";

export function DetachedTitleBar({ texts }: { texts: ShellTexts }) {
  const { locale } = useI18n();
  const stripTexts = getTabStripText(locale);
  const maximized = useWindowMaximized();
  const maximizeLabel = maximized ? texts.windowControls.restore : texts.windowControls.maximize;
  const tabId = useAppShellStore((state) => state.windowContext.tabId);
  const tab = useChatTabsStore((state) => state.tabs.find((entry) => entry.id === tabId));
  const title = tab ? `${tab.label} @ ${workspaceName(tab.workspace)}` : "Zazava";
  const reattach = () => {
    if (!tab) return;
    reattachChatTab({ tabId: tab.id }).catch((error: unknown) => {
      console.error("[zazava reattach-tab]", error);
      toast({ variant: "destructive", title: stripTexts.reattachFailed, description: error instanceof Error ? error.message : String(error) });
    });
  };
  return (
    <header className="lu-title-bar lu-title-bar--detached" data-testid="detached-title-bar">
      <div
        className="lu-detached-title"
        onMouseDown={(event) => {
          if (event.button === 0) void startDraggingCurrentWindow().catch(() => undefined);
        }}
        onDoubleClick={() => void toggleMaximizeCurrentWindow().catch(() => undefined)}
      >
        {title}
      </div>
      <div className="lu-title-bar-actions">
        {tab ? (
          <button type="button" className="lu-tab-action" onClick={reattach}>
            {stripTexts.restoreToMainWindow}
          </button>
        ) : null}
        <button type="button" className="lu-window-button" aria-label={texts.windowControls.minimize} title={texts.windowControls.minimize} onClick={() => void minimizeCurrentWindow().catch(() => undefined)}>
          –
        </button>
        <button type="button" className="lu-window-button" aria-label={maximizeLabel} title={maximizeLabel} onClick={() => void toggleMaximizeCurrentWindow().catch(() => undefined)}>
          {maximized ? "❐" : "□"}
        </button>
        <button type="button" className="lu-window-button lu-window-button--close" aria-label={texts.windowControls.close} title={texts.windowControls.close} onClick={() => void closeCurrentWindow().catch(() => undefined)}>
          ×
        </button>
      </div>
    </header>
  );
}
