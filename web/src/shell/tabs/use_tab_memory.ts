// The memory of open tabs: restored once per window after hydration, saved
// whenever the tabs change (identity and route changes at once, view-only
// changes after 150 ms), to local storage (main window) and natively.
import { workspaceName, workspacePath } from "../../api/workspace_api";
import { useEffect } from "react";
import { appLog } from "../../api/app_log";
import { clearPersistedChatTabsState, getPersistedChatTabsState, getWindowLayoutStore, restoreDetachedChatWindows, syncRuntimeChatTabsState, updateLiveChatTabsState } from "../../api/command_table";
import { asRecord } from "../../api/normalize";
import { isCommandUnavailable } from "../../api/runtime";
import { syncCurrentWindowVirtualDesktop } from "../../api/shell_api";
import { browserLanguage, resolveAppLocale } from "../../i18n/locale";
import { toast } from "../modal/toast_store";
import { getTabStripText } from "./tab_texts";
import { runtimeSessionIdForTab } from "../../settings/route_resolution";
import { useAppShellStore } from "../app_store";
import { useWorkspaceDataStore } from "../workspaces/workspace_controller";
import { activateTab, useChatTabsStore } from "./chat_tabs_store";
import {
  buildPersistedTabsState,
  chooseRememberedTabsState,
  comparePersistedTabsStates,
  normalizePersistedTabsState,
  orderedTabs,
  reconcileStoredTabs,
  type PersistedTabsState,
} from "./tab_model";

export const PERSISTED_CHAT_TABS_STORAGE_KEY = "zazava.persisted-chat-tabs.v1";
const VIEW_SAVE_DELAY_MS = 150;

let persisted: PersistedTabsState | null = null;
let restoreComplete = false;
let saveTimer: ReturnType<typeof setTimeout> | null = null;
let latestWritten: PersistedTabsState | null = null;

function readLocalCopy(): PersistedTabsState | null {
  try {
    const raw = window.localStorage.getItem(PERSISTED_CHAT_TABS_STORAGE_KEY);
    return raw === null ? null : normalizePersistedTabsState(JSON.parse(raw));
  } catch {
    return null;
  }
}

function writeLocalCopy(state: PersistedTabsState | null): void {
  try {
    if (state === null) window.localStorage.removeItem(PERSISTED_CHAT_TABS_STORAGE_KEY);
    else window.localStorage.setItem(PERSISTED_CHAT_TABS_STORAGE_KEY, JSON.stringify(state));
  } catch {
    // A full or disabled storage only loses the local copy.
  }
}

function isMainWindow(): boolean {
  return useAppShellStore.getState().windowContext.kind === "main";
}

async function restoreTabs(): Promise<void> {
  const shell = useAppShellStore.getState();
  if (!shell.settings.rememberOpenTabs) {
    if (isMainWindow()) {
      persisted = { activeTabId: null, updatedAt: null, tabs: [] };
      writeLocalCopy(null);
      await syncRuntimeChatTabsState({ nextState: persisted }).catch(() => undefined);
      await clearPersistedChatTabsState().catch(() => undefined);
    }
    restoreComplete = true;
    return;
  }
  const local = isMainWindow() ? readLocalCopy() : null;
  const native = normalizePersistedTabsState(await getPersistedChatTabsState().catch(() => null));
  const { chosen, source } = chooseRememberedTabsState(local, native);
  persisted = chosen;
  const live = useChatTabsStore.getState().tabs;
  if (chosen && live.length === 0 && chosen.tabs.length > 0) {
    const routing = useWorkspaceDataStore.getState().routingStore;
    const rebuilt = reconcileStoredTabs(chosen, [], shell.workspaces, (workspaceId, threadId) => {
      const route = routing.routes.find((entry) => entry.workspaceId === workspaceId && entry.threadId === threadId);
      return route ? { providerId: route.providerId, supplierId: route.supplierId || null, realProviderOverride: route.realProviderOverride, serviceTier: route.serviceTier } : null;
    }).map((tab) => ({ ...tab, restorePending: true }));
    useChatTabsStore.setState({ tabs: rebuilt, order: chosen.tabs.map((entry) => entry.id) });
    const context = shell.windowContext;
    const hostedHere = rebuilt.filter((tab) => tab.hostWindowId === context.id);
    const target =
      context.kind === "detachedTab"
        ? (rebuilt.find((tab) => tab.id === context.tabId) ?? hostedHere[0])
        : (rebuilt.find((tab) => tab.id === chosen.activeTabId && tab.hostWindowId === context.id) ?? hostedHere[0] ?? rebuilt[0]);
    if (target) activateTab(target.id);
  }
  if (source === "local" && chosen && JSON.stringify(chosen) !== JSON.stringify(native)) {
    const answer = normalizePersistedTabsState(await syncRuntimeChatTabsState({ nextState: chosen }).catch(() => null));
    if (answer) persisted = answer;
  }
  restoreComplete = true;
  if (isMainWindow() && shell.settings.rememberOpenTabs) void restoreDetachedWindows();
}

let detachedRestored = false;

/** Once per main window after the tabs are restored: reopen the detached windows they name. */
async function restoreDetachedWindows(): Promise<void> {
  if (detachedRestored) return;
  try {
    await restoreDetachedChatWindows();
    useAppShellStore.getState().set({ windowLayout: asRecord(await getWindowLayoutStore()) });
    detachedRestored = true;
  } catch (error) {
    // A build without detached windows has none to reopen.
    if (isCommandUnavailable(error)) {
      detachedRestored = true;
      return;
    }
    console.error("[zazava restore-detached-windows]", error);
    const shell = useAppShellStore.getState();
    const texts = getTabStripText(resolveAppLocale(shell.settings.appLanguage, shell.systemLocale ?? browserLanguage()));
    toast({ variant: "destructive", title: texts.restoreDetachedFailed, description: error instanceof Error ? error.message : String(error) });
  }
}

/** Detached windows keep their virtual desktop when the setting asks for it. */
export function useVirtualDesktopSync(): void {
  const detached = useAppShellStore((state) => state.windowContext.kind === "detachedTab");
  const enabled = useAppShellStore((state) => state.settings.rememberDetachedWindowDesktopOnWindows === true);
  useEffect(() => {
    if (!detached || !enabled) return undefined;
    const sync = () => void syncCurrentWindowVirtualDesktop().catch(() => undefined);
    sync();
    const timer = setInterval(sync, 5_000);
    const onVisible = () => document.visibilityState === "visible" && sync();
    window.addEventListener("focus", sync);
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", sync);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [detached, enabled]);
}

function currentState(): PersistedTabsState {
  const shell = useAppShellStore.getState();
  const { tabs, order } = useChatTabsStore.getState();
  const detached = shell.windowContext.kind === "detachedTab";
  const active = detached || shell.screen !== "chat" ? (persisted?.activeTabId ?? null) : shell.activeTabId;
  return buildPersistedTabsState(orderedTabs(tabs, order), active, persisted?.updatedAt ?? null);
}

function writeNative(state: PersistedTabsState): void {
  latestWritten = state;
  syncRuntimeChatTabsState({ nextState: state })
    .then((answer) => {
      const normalized = normalizePersistedTabsState(answer);
      if (normalized && latestWritten === state) persisted = normalized;
    })
    .catch((error: unknown) => appLog("warn", "tab-memory", "failed to save open tabs", error));
}

function saveTabs(): void {
  if (!restoreComplete) return;
  const next = currentState();
  const difference = comparePersistedTabsStates(next, persisted);
  if (difference === "none") {
    if (saveTimer) clearTimeout(saveTimer);
    saveTimer = null;
    return;
  }
  const stamped = { ...next, updatedAt: Date.now() };
  if (isMainWindow() && useAppShellStore.getState().settings.rememberOpenTabs) writeLocalCopy(stamped);
  persisted = stamped;
  if (saveTimer) clearTimeout(saveTimer);
  saveTimer = null;
  if (difference === "immediate") writeNative(stamped);
  else {
    saveTimer = setTimeout(() => {
      saveTimer = null;
      writeNative(stamped);
    }, VIEW_SAVE_DELAY_MS);
  }
}

function pushLiveState(): void {
  if (!isMainWindow()) return;
  const shell = useAppShellStore.getState();
  const { tabs, order } = useChatTabsStore.getState();
  const entries = orderedTabs(tabs, order)
    .filter((tab) => tab.worktreeProvisioning === null)
    .map((tab) => ({
      id: tab.id,
      label: tab.label,
      workspaceId: tab.workspace.id,
      workspaceName: workspaceName(tab.workspace),
      workspacePath: workspacePath(tab.workspace),
      threadId: tab.threadId,
      profileId: tab.profileId,
      sessionProfileId: runtimeSessionIdForTab(tab.id, tab.terminalRuntimeModeOverride),
      supplierId: tab.supplierId,
      realProviderOverride: tab.realProviderOverride,
      serviceTier: tab.serviceTier,
      restorePending: tab.restorePending,
      sessionPhase: tab.sessionPhase,
    }));
  const activeTabId = entries.some((entry) => entry.id === shell.activeTabId) ? shell.activeTabId : null;
  void updateLiveChatTabsState({ tabs: entries, activeTabId }).catch(() => undefined);
}

export function useTabMemory(): void {
  const ready = useAppShellStore((state) => state.windowContextReady);
  const settingsHydrated = useAppShellStore((state) => state.settingsHydrated);
  const workspacesHydrated = useAppShellStore((state) => state.workspacesHydrated);
  useEffect(() => {
    if (!ready || !settingsHydrated || !workspacesHydrated || restoreComplete) return;
    void restoreTabs();
  }, [ready, settingsHydrated, workspacesHydrated]);
  useEffect(() => {
    const unsubscribeTabs = useChatTabsStore.subscribe(() => {
      saveTabs();
      pushLiveState();
    });
    const unsubscribeShell = useAppShellStore.subscribe((state, previous) => {
      if (state.activeTabId !== previous.activeTabId || state.screen !== previous.screen) {
        saveTabs();
        pushLiveState();
      }
    });
    return () => {
      unsubscribeTabs();
      unsubscribeShell();
    };
  }, []);
}

/** A state the native side announced becomes the persisted one. */
export function adoptPersistedTabsState(state: PersistedTabsState): void {
  persisted = state;
}

/** For tests: forget what this page remembered. */
export function resetTabMemoryForTests(): void {
  persisted = null;
  restoreComplete = false;
  latestWritten = null;
  if (saveTimer) clearTimeout(saveTimer);
  saveTimer = null;
}
