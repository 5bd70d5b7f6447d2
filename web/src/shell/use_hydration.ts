// Reads the system locale, the settings and the workspaces once the window
// knows what it is and the splash is gone; keeps the settings in step with
// the native event and applies theme and zoom.
import { useEffect } from "react";
import { appLog } from "../api/app_log";
import { listenAppSettingsUpdated } from "../api/events";
import { getSystemLocale } from "../api/settings_api";
import { refreshSettingsData, refreshWorkspaces as refreshWorkspaceList } from "./workspaces/workspace_controller";
import { applyApplicationZoomScale } from "../api/zoom_api";
import { useAppShellStore } from "./app_store";
import { applyDocumentTheme } from "./theme";

export async function refreshWorkspaces(): Promise<void> {
  await refreshWorkspaceList();
}

export async function refreshSettings(): Promise<void> {
  try {
    await refreshSettingsData();
  } catch (error) {
    appLog("warn", "settings", "failed to refresh settings", error);
    useAppShellStore.getState().set({ settingsHydrated: true });
  }
}

export function useHydration(): void {
  const ready = useAppShellStore((state) => state.windowContextReady);
  const onSplash = useAppShellStore((state) => state.screen === "splash");
  const settingsHydrated = useAppShellStore((state) => state.settingsHydrated);
  const appTheme = useAppShellStore((state) => state.settings.appTheme);
  const accent = useAppShellStore((state) => state.settings.appAccentColor);
  const zoom = useAppShellStore((state) => state.settings.appZoomScale);

  useEffect(() => {
    if (!ready || onSplash) return undefined;
    let alive = true;
    void getSystemLocale()
      .then((systemLocale) => {
        if (alive) useAppShellStore.getState().set({ systemLocale });
      })
      .catch(() => undefined);
    void refreshWorkspaces();
    void refreshSettings();
    return () => {
      alive = false;
    };
  }, [ready, onSplash]);

  useEffect(() => {
    if (!ready) return undefined;
    return listenAppSettingsUpdated((settings) => useAppShellStore.getState().set({ settings }));
  }, [ready]);

  useEffect(() => {
    if (onSplash) return;
    applyDocumentTheme(appTheme, accent);
  }, [appTheme, accent, onSplash]);

  useEffect(() => {
    if (!ready || !settingsHydrated) return;
    applyApplicationZoomScale(zoom).catch((error: unknown) =>
      appLog("warn", "application-zoom", "failed to apply application zoom", error),
    );
  }, [ready, settingsHydrated, zoom]);
}
