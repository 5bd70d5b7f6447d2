// The frame of the settings panel: mounted the first time settings open and
// kept (hidden) afterwards, so pages keep their state. It shows the
// navigation of the built sections and one section at a time; the sections
// themselves come from the settings section registry.
import { Suspense, useEffect, useMemo, useRef } from "react";
import { useI18n } from "../i18n/use_i18n";
import { createAutoSave } from "../settings/frame/auto_save";
import { appSettingsSaveQueue } from "../settings/frame/app_settings_saving";
import "../settings/frame/registered_sections";
import { resolveSettingsSection, type SettingsSectionProps } from "../settings/frame/section_registry";
import { SettingsNavigation } from "../settings/frame/settings_navigation";
import { getSettingsPageText } from "../settings/settings_text";
import { useGlobalModalLayerOpen } from "./modal/modal_layer_hooks";
import { modalLayerRegistry } from "./modal/modal_layer_registry";
import { useAppShellStore } from "./app_store";
import type { ShellTexts } from "./shell_texts";

function useSettingsAutoSave() {
  const autoSave = useMemo(
    () =>
      createAutoSave({
        current: () => useAppShellStore.getState().settings,
        change: appSettingsSaveQueue.change,
        persist: appSettingsSaveQueue.persist,
      }),
    [],
  );
  useEffect(() => () => autoSave.dispose(), [autoSave]);
  return autoSave;
}

export function SettingsFrame({ texts }: { texts: ShellTexts }) {
  const { t, locale } = useI18n();
  const open = useAppShellStore((state) => state.screen === "settings");
  const fullScreen = useAppShellStore((state) => state.settingsFullScreen);
  const request = useAppShellStore((state) => state.settingsSectionRequest);
  const settings = useAppShellStore((state) => state.settings);
  const { set, closeSettings } = useAppShellStore.getState();
  const globalLayerOpen = useGlobalModalLayerOpen();
  const autoSave = useSettingsAutoSave();
  const text = getSettingsPageText(locale);
  const section = resolveSettingsSection(request?.section);
  const heading = section?.heading(text, locale) ?? { title: t("app.window.settings"), subtitle: t("app.window.systemConfiguration") };
  const bodyRef = useRef<HTMLDivElement>(null);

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

  const navigate = (next: string) => {
    set({ settingsSectionRequest: { section: next, revision: Date.now() } });
    bodyRef.current?.scrollTo?.({ top: 0 });
  };
  const pageProps: SettingsSectionProps = {
    text,
    locale,
    appSettings: settings,
    onAppSettingsAutoSave: autoSave.autoSave,
    onFlushAppSettingsAutoSave: autoSave.flush,
    onNavigate: navigate,
  };
  const Page = section?.page;

  return (
    <div
      className={`lu-settings-backdrop${fullScreen ? " lu-settings-backdrop--full" : ""}`}
      hidden={!open}
      data-testid="settings-panel"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) closeSettings();
      }}
    >
      <section className="lu-settings-panel" aria-label={heading.title}>
        <header className="lu-settings-header">
          <div>
            <div className="lu-settings-kicker">{texts.settingsFrame.kicker}</div>
            <h1 className="lu-settings-title" data-testid="settings-title">
              {heading.title}
            </h1>
            <div className="lu-settings-subtitle">{heading.subtitle}</div>
          </div>
          <div className="lu-settings-header-actions">
            <button type="button" className="lu-settings-button lu-settings-button--ghost" data-testid="settings-fullscreen" onClick={() => set({ settingsFullScreen: !fullScreen })}>
              {fullScreen ? texts.settingsFrame.exitFullscreen : texts.settingsFrame.fullscreen}
            </button>
            <button type="button" className="lu-settings-button lu-settings-button--ghost" aria-label={texts.settingsFrame.close} data-testid="settings-close" onClick={closeSettings}>
              ×
            </button>
          </div>
        </header>
        <div className="lu-settings-columns">
          <SettingsNavigation text={text} locale={locale} current={section?.id ?? null} onSelect={navigate} />
          <div ref={bodyRef} className={section?.plainBody ? "lu-settings-body lu-settings-body--plain" : "lu-settings-body"} data-testid="settings-body" data-section={section?.id}>
            {Page ? (
              <Suspense fallback={null}>
                <Page {...pageProps} />
              </Suspense>
            ) : null}
          </div>
        </div>
      </section>
    </div>
  );
}
