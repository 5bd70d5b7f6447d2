// The main window stays hidden until its page has read the settings and
// applied their colour theme; then the native side is told to show it.
import { useEffect } from "react";
import { appLog } from "../api/app_log";
import { isDesktopRuntime } from "../api/runtime";
import { getAppSettings } from "../api/settings_api";
import { markMainWindowReady } from "../api/shell_api";
import { useAppShellStore } from "./app_store";
import { applyDocumentTheme } from "./theme";

export async function revealMainWindow(): Promise<void> {
  applyDocumentTheme("system");
  try {
    const settings = await getAppSettings();
    useAppShellStore.getState().set({ settings });
    applyDocumentTheme(settings.appTheme, settings.appAccentColor);
  } catch (error) {
    appLog("warn", "zazava startup", "failed to read settings before reveal", error);
  }
  if (!isDesktopRuntime()) return;
  try {
    await markMainWindowReady();
  } catch (error) {
    appLog("error", "zazava startup", "failed to reveal main window", error);
  }
}

export function useMainWindowReveal(): void {
  const splashInMain = useAppShellStore(
    (state) => state.windowContextReady && state.screen === "splash" && state.windowContext.kind === "main",
  );
  useEffect(() => {
    if (splashInMain) void revealMainWindow();
  }, [splashInMain]);
}
