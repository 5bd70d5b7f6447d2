// The frame of the settings panel: mounted the first time settings open and
// kept (hidden) afterwards. The sections inside it are the settings screens'.
import { useEffect } from "react";
import { useI18n } from "../i18n/use_i18n";
import { useGlobalModalLayerOpen } from "./modal/modal_layer_hooks";
import { modalLayerRegistry } from "./modal/modal_layer_registry";
import { useAppShellStore } from "./app_store";
import type { ShellTexts } from "./shell_texts";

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
        <div className="lu-settings-body" />
      </section>
    </div>
  );
}
