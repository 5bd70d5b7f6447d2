// The frame of the settings panel: mounted the first time settings open and
// kept (hidden) afterwards. The sections inside it are the settings screens'.
import { useEffect } from "react";
import { useI18n } from "../i18n/use_i18n";
import { useGlobalModalLayerOpen } from "./modal/modal_layer_hooks";
import { modalLayerRegistry } from "./modal/modal_layer_registry";
import { useAppShellStore } from "./app_store";
import type { ShellTexts } from "./shell_texts";
import { GettingStartedPage } from "./onboarding/getting_started_page";
import { persistOnboardingSettings } from "./onboarding/use_first_run";
import { useWorkspaceDataStore } from "./workspaces/workspace_controller";

/** The settings sections this build has; a request for another one shows an empty body. */
function GettingStartedSection() {
  const { locale } = useI18n();
  const section = useAppShellStore((state) => state.settingsSectionRequest?.section ?? "gettingStarted");
  const settings = useAppShellStore((state) => state.settings);
  const workspaceCount = useAppShellStore((state) => state.workspaces.filter((workspace) => !workspace.internal).length);
  const providerStore = useWorkspaceDataStore((state) => state.providerStore);
  const supplierStore = useWorkspaceDataStore((state) => state.supplierStore);
  if (section !== "gettingStarted") return null;
  const shell = useAppShellStore.getState();
  return (
    <GettingStartedPage
      locale={locale}
      appSettings={settings}
      workspaceCount={workspaceCount}
      providerStore={providerStore}
      supplierStore={supplierStore}
      onPersistAppSettings={persistOnboardingSettings}
      onNavigate={(next) => shell.set({ settingsSectionRequest: { section: next, revision: Date.now() } })}
      onOpenOnboarding={() => {
        shell.goHome("start");
        shell.set({ onboardingOpen: true });
      }}
      onOpenAddProject={() => {
        shell.goHome("start");
        shell.set({ addProjectRequest: { firstProject: false } });
      }}
    />
  );
}

export function SettingsFrame({ texts }: { texts: ShellTexts }) {
  const { t } = useI18n();
  const open = useAppShellStore((state) => state.screen === "settings");
  const fullScreen = useAppShellStore((state) => state.settingsFullScreen);
  const { set, closeSettings } = useAppShellStore.getState();
  const globalLayerOpen = useGlobalModalLayerOpen();

  useEffect(() => {
    if (!open) return undefined;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented || event.isComposing) return;
      if (modalLayerRegistry.anyGlobalOpen()) return;
      closeSettings();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [open, closeSettings, globalLayerOpen]);

  return (
    <div
      className={`lu-settings-backdrop${fullScreen ? " lu-settings-backdrop--full" : ""}`}
      hidden={!open}
      data-testid="settings-panel"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) closeSettings();
      }}
    >
      <section className="lu-settings-panel" aria-label={t("app.window.settings")}>
        <header className="lu-settings-header">
          <div>
            <div className="lu-settings-kicker">{texts.settingsFrame.kicker}</div>
            <h1 className="lu-settings-title">{t("app.window.settings")}</h1>
            <div className="lu-settings-subtitle">{t("app.window.systemConfiguration")}</div>
          </div>
          <div className="lu-settings-header-actions">
            <button type="button" onClick={() => set({ settingsFullScreen: !fullScreen })}>
              {fullScreen ? texts.settingsFrame.exitFullscreen : texts.settingsFrame.fullscreen}
            </button>
            <button type="button" aria-label={texts.settingsFrame.close} onClick={closeSettings}>
              ×
            </button>
          </div>
        </header>
        <div className="lu-settings-body">{open ? <GettingStartedSection /> : null}</div>
      </section>
    </div>
  );
}
