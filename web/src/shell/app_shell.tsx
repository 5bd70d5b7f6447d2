// The page served at "/" in every window: the splash of the main window, then
// the title bar, the navigation rail and the surfaces.
import { useEffect, useMemo } from "react";
import { getMobileGatewayStatus, getZelmRuntimeStatus, getZelmStore, startMobileGateway } from "../api/sidecar_api";
import { isDesktopRuntime } from "../api/runtime";
import { getAppSettings } from "../api/settings_api";
import { listWorkspaces } from "../api/workspace_api";
import { I18nProvider } from "../i18n/i18n_provider";
import { browserLanguage, normalizeAppLanguageSetting, resolveAppLocale } from "../i18n/locale";
import { useAppShellStore, visibleSurface } from "./app_store";
import { RegionErrorBoundary, ShellErrorBoundary } from "./error_boundaries";
import { HomeSurface } from "./home_surface";
import { ChatSurface } from "./tabs/chat_surface";
import { DetachedTitleBar } from "./tabs/detached_title_bar";
import { useTabMemory, useVirtualDesktopSync } from "./tabs/use_tab_memory";
import { useChatLayoutSync } from "./tabs/use_chat_layout_sync";
import { useTabAttention } from "./attention/use_tab_attention";
import { useIslandPublisher } from "./attention/island_publisher";
import { Toaster } from "./modal/toaster";
import { NavigationRail } from "./navigation_rail";
import { QuitGuardDialog, useQuitRequests } from "./quit_guard_dialog";
import { SettingsFrame } from "./settings_frame";
import { getShellText } from "./shell_texts";
import { SplashScreen } from "./splash/splash_screen";
import type { BootTaskDeps } from "./splash/boot_tasks";
import { TitleBar } from "./title_bar";
import { useAppShortcuts } from "./use_app_shortcuts";
import { useHydration } from "./use_hydration";
import { useMainWindowReveal } from "./use_main_window_reveal";
import { useSleepPrevention } from "./use_sleep_prevention";
import { useWindowBootstrap } from "./use_window_bootstrap";
import { useWorkspaceOpenRequests } from "./use_workspace_open_requests";
import { useConfigImportLinks } from "./config_import/use_config_import_links";
import { FirstRunOnboarding } from "./onboarding/use_first_run";
import { useAppUpdater } from "./updates/use_app_updater";

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function bootTaskDeps(): Omit<BootTaskDeps, "details"> {
  return {
    isDesktop: isDesktopRuntime(),
    wait,
    getZelmStore: () => getZelmStore(),
    getZelmRuntimeStatus: () => getZelmRuntimeStatus(),
    getMobileGatewayStatus: () => getMobileGatewayStatus(),
    startMobileGateway: () => startMobileGateway(),
    getAppSettings: () => getAppSettings(),
    listWorkspaces: () => listWorkspaces(),
  };
}

function useResolvedLocale() {
  const appLanguage = useAppShellStore((state) => state.settings.appLanguage);
  const systemLocale = useAppShellStore((state) => state.systemLocale);
  return {
    locale: resolveAppLocale(appLanguage, systemLocale ?? browserLanguage()),
    languageSetting: normalizeAppLanguageSetting(appLanguage),
  };
}

function ShellLayout() {
  const { locale } = useResolvedLocale();
  const texts = getShellText(locale);
  const ready = useAppShellStore((state) => state.windowContextReady);
  const screen = useAppShellStore((state) => state.screen);
  const surface = useAppShellStore(visibleSurface);
  const detached = useAppShellStore((state) => state.windowContext.kind === "detachedTab");
  const settingsMounted = useAppShellStore((state) => state.settingsPanelMounted);
  const settingsHydrated = useAppShellStore((state) => state.settingsHydrated);
  const homeResetKey = useAppShellStore((state) => `${state.selectedWorkspaceId ?? ""}:${state.workspaces.length}`);
  const deps = useMemo(bootTaskDeps, []);

  useEffect(() => {
    const suppress = (event: Event) => event.preventDefault();
    document.addEventListener("contextmenu", suppress);
    return () => document.removeEventListener("contextmenu", suppress);
  }, []);

  if (!ready) return <div className="lu-placeholder" data-testid="shell-placeholder" />;

  if (screen === "splash" && !detached) {
    return (
      <SplashScreen texts={texts} deps={deps} onComplete={() => useAppShellStore.getState().set({ screen: "home" })} />
    );
  }

  return (
    <div className="lu-app-shell" data-testid="app-shell" data-screen={screen} data-surface={surface}>
      {detached ? <DetachedTitleBar texts={texts} /> : <TitleBar texts={texts} />}
      <div className="lu-app-body">
        {detached ? null : <NavigationRail texts={texts} />}
        <main className="lu-content">
          {detached ? null : (
            <div className="lu-surface" hidden={surface !== "home"}>
              <RegionErrorBoundary scope="home" resetKey={homeResetKey} texts={texts}>
                <HomeSurface />
              </RegionErrorBoundary>
            </div>
          )}
          <div className="lu-surface lu-surface--chat" hidden={surface !== "chat"}>
            <RegionErrorBoundary scope="chat" resetKey="chat" texts={texts}>
              <ChatSurface />
            </RegionErrorBoundary>
          </div>
          {settingsMounted ? (
            <RegionErrorBoundary scope="settings" resetKey={String(settingsHydrated)} texts={texts}>
              <SettingsFrame texts={texts} />
            </RegionErrorBoundary>
          ) : null}
        </main>
      </div>
      {detached ? null : <FirstRunOnboarding />}
      {detached ? null : <QuitGuardDialog texts={texts} />}
    </div>
  );
}

function LocalisedShell() {
  const { locale, languageSetting } = useResolvedLocale();
  const texts = getShellText(locale);
  useWindowBootstrap();
  useMainWindowReveal();
  useHydration();
  useAppShortcuts();
  useWorkspaceOpenRequests();
  useConfigImportLinks();
  useAppUpdater();
  useTabMemory();
  useVirtualDesktopSync();
  useChatLayoutSync();
  useTabAttention();
  useIslandPublisher();
  useQuitRequests();
  useSleepPrevention();
  return (
    <I18nProvider locale={locale} languageSetting={languageSetting}>
      <ShellLayout />
      <Toaster closeLabel={texts.toastClose} regionLabel={texts.toastRegion} />
    </I18nProvider>
  );
}

export function AppRoot() {
  return (
    <ShellErrorBoundary>
      <LocalisedShell />
    </ShellErrorBoundary>
  );
}
