// The home surface of the main window. The home view's screens (start page,
// workspace list) are mounted here.
import { useI18n } from "../i18n/use_i18n";
import { useAppShellStore } from "./app_store";

export function HomeSurface() {
  const { t } = useI18n();
  const workspaceCount = useAppShellStore((state) => state.workspaces.length);
  const homeView = useAppShellStore((state) => state.homeView);
  return (
    <section className="lu-home" data-testid="home-surface" data-home-view={homeView}>
      <h1 className="lu-home-title">{t("app.window.home")}</h1>
      <p className="lu-home-subtitle">
        {workspaceCount === 0 ? t("app.window.noWorkspace") : t("app.tab.workspaces", { count: workspaceCount })}
      </p>
    </section>
  );
}
