// The navigation rail on the left of the main window.
import { useAppShellStore, railSelection } from "./app_store";
import type { ShellTexts } from "./shell_texts";
import { handleStartThread } from "./workspaces/workspace_controller";

export function NavigationRail({ texts }: { texts: ShellTexts }) {
  const collapsed = useAppShellStore((state) => state.railCollapsed);
  const selection = useAppShellStore(railSelection);
  const { set, goHome, openSettings } = useAppShellStore.getState();

  if (collapsed) {
    return (
      <nav className="lu-rail lu-rail--collapsed" aria-label={texts.rail.expand}>
        <button type="button" className="lu-rail-item" aria-label={texts.rail.expand} onClick={() => set({ railCollapsed: false })}>
          »
        </button>
      </nav>
    );
  }

  const current = (entry: string) => (selection === entry ? "page" : undefined);
  return (
    <nav className="lu-rail" aria-label="navigation" data-testid="navigation-rail">
      <button type="button" className="lu-rail-logo" aria-label={texts.rail.collapse} onClick={() => set({ railCollapsed: true })}>
        <img src="/icon.png" alt="" width={28} height={28} />
      </button>
      {/* Without a selected workspace there is nowhere to start a thread; the entry leads home. */}
      <button type="button" className="lu-rail-item" onClick={() => handleStartThread() ?? goHome("start")}>
        {texts.rail.newThread}
      </button>
      <button type="button" className="lu-rail-item" aria-current={current("home")} onClick={() => goHome("start")}>
        {texts.rail.home}
      </button>
      <button type="button" className="lu-rail-item" aria-current={current("workspaces")} onClick={() => goHome("workspaces")}>
        {texts.rail.workspaces}
      </button>
      {/* No automation page exists yet: its entry stays out of the rail until one does. */}
      <div className="lu-rail-spacer" />
      <button type="button" className="lu-rail-item" aria-current={current("settings")} onClick={openSettings}>
        {texts.rail.settings}
      </button>
    </nav>
  );
}
