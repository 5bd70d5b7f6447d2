// The capture-phase key listener of the application shortcuts, the native
// menu's shortcut commands and the developer-tools keys.
import { useEffect } from "react";
import { appLog } from "../api/app_log";
import { listenAppControlEvents } from "../api/events";
import { asRecord } from "../api/normalize";
import { isDesktopRuntime } from "../api/runtime";
import { hotkeyLabelMatches } from "./hotkey_match";
import { openCurrentWebviewDevtools } from "../api/shell_api";
import { DEFAULT_APPLICATION_ZOOM_SCALE, normalizeApplicationZoomScale, stepApplicationZoomScale } from "../api/settings/zoom";
import { modalLayerRegistry } from "./modal/modal_layer_registry";
import { useAppShellStore } from "./app_store";
import { persistSettingsPatch } from "./settings_persistence";
import { APPLICATION_MENU_SHORTCUT_IDS, isDevtoolsKeyEvent, resolveApplicationShortcut, type ApplicationShortcut } from "./shortcuts";
import { activateTab, closeTabsByIds, currentOrderedTabs } from "./tabs/chat_tabs_store";
import { useAsyncSubscription } from "./use_async_subscription";
import { handleStartThread, refreshWorkspaces } from "./workspaces/workspace_controller";

const OPEN_DIALOG_SELECTOR =
  '[data-slot="dialog-content"][data-state="open"], [data-slot="alert-dialog-content"][data-state="open"]';

function changeZoom(id: "zoomIn" | "zoomOut" | "resetZoom"): void {
  const current = normalizeApplicationZoomScale(useAppShellStore.getState().settings.appZoomScale);
  const next =
    id === "resetZoom" ? DEFAULT_APPLICATION_ZOOM_SCALE : stepApplicationZoomScale(current, id === "zoomIn" ? 1 : -1);
  if (next === current) return;
  void persistSettingsPatch({ appZoomScale: next }, "failed to persist application zoom");
}

/** Applies one shortcut; returns whether it was handled. */
export function dispatchApplicationShortcut(shortcut: ApplicationShortcut, options: { repeat: boolean }): boolean {
  const state = useAppShellStore.getState();
  if (shortcut.id === "zoomIn" || shortcut.id === "zoomOut" || shortcut.id === "resetZoom") {
    if (options.repeat || state.screen === "splash") return true;
    changeZoom(shortcut.id);
    return true;
  }
  if ((shortcut.id === "openSettings" || shortcut.id === "closeCurrentTab") && state.screen === "settings") {
    if (document.querySelector(OPEN_DIALOG_SELECTOR)) return false;
    state.closeSettings();
    return true;
  }
  if (modalLayerRegistry.anyOpen()) return false;
  if (options.repeat && shortcut.id !== "nextTab" && shortcut.id !== "previousTab") return false;
  if (shortcut.id === "openSettings") {
    if (state.screen === "splash") return false;
    state.openSettings();
    return true;
  }
  if (state.screen === "settings" || state.screen === "splash") return false;
  if (shortcut.id === "closeCurrentTab") {
    if (state.screen !== "chat" || state.activeTabId === null) return false;
    closeTabsByIds([state.activeTabId], async () => void (await refreshWorkspaces()));
    return true;
  }
  if (shortcut.id === "newThread") {
    if (state.selectedWorkspaceId === null) return false;
    handleStartThread();
    return true;
  }
  const windowId = state.windowContext.id || "main";
  const hosted = currentOrderedTabs().filter((tab) => tab.hostWindowId === windowId);
  const currentId = state.screen === "chat" ? state.activeTabId : null;
  const target = shortcutTargetTab(shortcut, hosted.map((tab) => tab.id), currentId);
  if (target === null) return false;
  if (!(target === state.activeTabId && state.screen === "chat")) activateTab(target);
  return true;
}

/**
 * The tab a tab shortcut goes to among this window's ordered tabs: the
 * index-th (index 8 is the last tab), or the next or previous one around
 * the current (from none: the first or the last).
 */
export function shortcutTargetTab(shortcut: ApplicationShortcut, tabIds: readonly string[], currentId: string | null): string | null {
  if (tabIds.length === 0) return null;
  if (shortcut.id === "selectTabByIndex") {
    return (shortcut.index === 8 ? tabIds[tabIds.length - 1] : tabIds[shortcut.index]) ?? null;
  }
  if (shortcut.id !== "nextTab" && shortcut.id !== "previousTab") return null;
  const at = currentId === null ? -1 : tabIds.indexOf(currentId);
  const step = shortcut.id === "nextTab" ? 1 : -1;
  const from = at === -1 ? (step === 1 ? -1 : tabIds.length) : at;
  return tabIds[(from + step + tabIds.length) % tabIds.length] ?? null;
}

export function useAppShortcuts(): void {
  const ready = useAppShellStore((state) => state.windowContextReady);

  useEffect(() => {
    if (!ready) return undefined;
    const onKeyDown = (event: KeyboardEvent) => {
      if (isDesktopRuntime() && isDevtoolsKeyEvent(event)) {
        event.preventDefault();
        event.stopPropagation();
        openCurrentWebviewDevtools().catch((error: unknown) =>
          appLog("error", "zazava devtools", "failed to open webview devtools", error),
        );
        return;
      }
      if (event.defaultPrevented || event.isComposing) return;
      const target = event.target instanceof Element ? event.target : null;
      if (target?.closest('[data-zazava-shortcut-recorder="true"]')) return;
      const { settings } = useAppShellStore.getState();
      const userHotkeys = [settings.queueEditLatestHotkey, settings.queueSendFirstHotkey, settings.voiceInputHotkey];
      if (userHotkeys.some((label) => hotkeyLabelMatches(event, label))) return;
      const shortcut = resolveApplicationShortcut(event);
      if (!shortcut) return;
      if (dispatchApplicationShortcut(shortcut, { repeat: event.repeat })) event.preventDefault();
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [ready]);

  useAsyncSubscription(ready, listenMenuShortcuts);
}

/** The native application menu's commands, sent as "applicationShortcut:<id>". */
function listenMenuShortcuts(): Promise<() => void> {
  return listenAppControlEvents((payload) => {
    const kind = asRecord(payload).kind;
    if (typeof kind !== "string" || !kind.startsWith("applicationShortcut:")) return;
    const id = kind.slice("applicationShortcut:".length);
    if ((APPLICATION_MENU_SHORTCUT_IDS as readonly string[]).includes(id)) {
      dispatchApplicationShortcut({ id } as ApplicationShortcut, { repeat: false });
    }
  });
}
