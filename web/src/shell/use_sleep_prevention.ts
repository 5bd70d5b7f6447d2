// Keeps the system awake while a chat tab of this window is sending or
// streaming, when the user asked for it: one lease per window.
import { useEffect } from "react";
import { appLog } from "../api/app_log";
import { setSystemSleepPreventionLease } from "../api/shell_api";
import { useAppShellStore } from "./app_store";
import { hasActiveWork } from "./quit_guard";
import { useChatTabsStore } from "./tabs/chat_tabs_store";

const AREA = "system-sleep-prevention";

export function sleepPreventionSourceId(windowId: string): string {
  return `app-window:${windowId}:running-threads`;
}

export function useSleepPrevention(): void {
  const ready = useAppShellStore((state) => state.windowContextReady);
  const windowId = useAppShellStore((state) => state.windowContext.id || "main");
  const wanted = useAppShellStore((state) => state.settings.preventSystemSleepWhileThreadsRunning === true);
  const busy = useChatTabsStore((state) => state.tabs.some((tab) => tab.hostWindowId === windowId && hasActiveWork(tab)));
  const active = ready && wanted && busy;

  // Taken when the window starts being busy, given back when it stops (or
  // the window goes away while busy).
  useEffect(() => {
    if (!active) return undefined;
    const sourceId = sleepPreventionSourceId(windowId);
    setSystemSleepPreventionLease({ sourceId, active: true }).catch((error: unknown) =>
      appLog("warn", AREA, "failed to update lease", error),
    );
    return () => {
      setSystemSleepPreventionLease({ sourceId, active: false }).catch((error: unknown) =>
        appLog("warn", AREA, "failed to release lease", error),
      );
    };
  }, [windowId, active]);
}
