// Finds out which window this page runs in, once per page load; detached
// windows first complete their ready handshake with the native side.
import { useEffect } from "react";
import { appLog } from "../api/app_log";
import { getDesktopRuntimeProbe } from "../api/runtime";
import {
  DEFAULT_WINDOW_CONTEXT,
  getDesktopBootInfo,
  getWindowContext,
  markDetachedWindowReady,
} from "../api/shell_api";
import { getWindowLayoutStore } from "../api/command_table";
import { closeCurrentWindow } from "../api/window_api";
import { asRecord } from "../api/normalize";
import { toast } from "./modal/toast_store";
import { useAppShellStore } from "./app_store";
import { getShellText } from "./shell_texts";
import { normalizeAppLocale, browserLanguage } from "../i18n/locale";

const AREA = "window-bootstrap";

export async function bootstrapWindow(): Promise<void> {
  const store = useAppShellStore.getState();
  appLog("info", AREA, "effect start", getDesktopRuntimeProbe());
  void getDesktopBootInfo().then((bootInfo) => useAppShellStore.getState().set({ bootInfo }));
  try {
    const [initialContext, layout] = await Promise.all([getWindowContext(), getWindowLayoutStore()]);
    let context = initialContext;
    if (context.kind === "detachedTab") {
      try {
        context = await markDetachedWindowReady();
      } catch (error) {
        appLog("error", AREA, "detached ready handshake failed", error);
        const texts = getShellText(normalizeAppLocale(browserLanguage()));
        toast({
          variant: "destructive",
          title: texts.detachedWindowInitFailed,
          description: error instanceof Error ? error.message : String(error),
        });
        await closeCurrentWindow().catch(() => undefined);
        return;
      }
    }
    const detachedWithTab = context.kind === "detachedTab" && context.tabId !== null;
    store.set({
      windowLayout: asRecord(layout),
      windowContext: context,
      windowContextReady: true,
      ...(context.kind === "detachedTab"
        ? { screen: detachedWithTab ? "chat" : "home", activeTabId: context.tabId }
        : {}),
    });
    appLog("info", AREA, "window context ready", context);
  } catch (error) {
    appLog("warn", AREA, "bootstrap fallback to ready after error", error);
    store.set({ windowContext: { ...DEFAULT_WINDOW_CONTEXT }, windowContextReady: true });
  }
}

export function useWindowBootstrap(): void {
  useEffect(() => {
    void bootstrapWindow();
  }, []);
}
