// Keeps this window's tabs in step with the native tab state
// (zazava://chat-layout-updated) and follows "activateTab" app-control events.
import { useEffect } from "react";
import { appLog } from "../../api/app_log";
import { listenAppControlEvents, listenChatLayoutUpdated, listenSymphonyStoreUpdated, listenWorkspaceThreadScan } from "../../api/events";
import { applySymphonyStore } from "../workspaces/symphony_threads";
import { applyExternalRouteUpdate, handleOpenThreadEvent } from "../workspaces/thread_routes";
import { asRecord } from "../../api/normalize";
import { useAppShellStore } from "../app_store";
import { applyWorkspaceThreadScan, useWorkspaceDataStore } from "../workspaces/workspace_controller";
import { activateTab, raiseRevealLatest, useChatTabsStore } from "./chat_tabs_store";
import { normalizePersistedTabsState, reconcileStoredTabs } from "./tab_model";
import { adoptPersistedTabsState } from "./use_tab_memory";

export function applyChatLayoutUpdate(tabsState: unknown, windowLayout: unknown): void {
  const stored = normalizePersistedTabsState(tabsState);
  const shell = useAppShellStore.getState();
  shell.set({ windowLayout: asRecord(windowLayout) });
  if (!stored) return;
  adoptPersistedTabsState(stored);
  if (stored.tabs.length > 0 && shell.workspaces.length === 0) return;
  const live = useChatTabsStore.getState().tabs;
  const provisioning = live.filter((tab) => tab.worktreeProvisioning !== null);
  const routing = useWorkspaceDataStore.getState().routingStore;
  const rebuilt = reconcileStoredTabs(
    stored,
    live.filter((tab) => tab.worktreeProvisioning === null),
    shell.workspaces,
    (workspaceId, threadId) => {
      const route = routing.routes.find((entry) => entry.workspaceId === workspaceId && entry.threadId === threadId);
      return route ? { providerId: route.providerId, supplierId: route.supplierId || null, realProviderOverride: route.realProviderOverride, serviceTier: route.serviceTier } : null;
    },
  );
  useChatTabsStore.setState({
    tabs: [...rebuilt, ...provisioning],
    order: [...stored.tabs.map((entry) => entry.id), ...provisioning.map((tab) => tab.id)],
  });
  if (shell.windowContext.kind !== "main") return;
  const hereId = shell.windowContext.id;
  const hosted = rebuilt.filter((tab) => tab.hostWindowId === hereId);
  const activeProvisioning = provisioning.find((tab) => tab.id === shell.activeTabId);
  const preferred = hosted.find((tab) => tab.id === stored.activeTabId) ?? hosted.find((tab) => tab.id === shell.activeTabId);
  const target = activeProvisioning ?? preferred ?? hosted[0];
  if (target && shell.screen === "chat") activateTab(target.id);
  else if (!target && shell.screen === "chat") shell.set({ activeTabId: null, screen: "home" });
}

export function useChatLayoutSync(): void {
  const ready = useAppShellStore((state) => state.windowContextReady);
  useEffect(() => {
    if (!ready) return undefined;
    const releases: Array<() => void> = [];
    let alive = true;
    void listenChatLayoutUpdated(({ tabsState, windowLayout }) => applyChatLayoutUpdate(tabsState, windowLayout))
      .then((release) => (alive ? releases.push(release) : release()))
      .catch((error: unknown) => appLog("warn", "tabs", "failed to listen for layout updates", error));
    void listenAppControlEvents((payload) => {
      const event = asRecord(payload);
      const mainWindow = useAppShellStore.getState().windowContext.kind === "main";
      if (mainWindow && event.kind === "threadRuntimeUpdated") return applyExternalRouteUpdate("threadRuntimeUpdated", event);
      if (mainWindow && event.kind === "openThread") return void handleOpenThreadEvent(event).catch((error: unknown) => console.error("[zazava runtime-route] failed to apply external route update", error));
      if (event.kind !== "activateTab" || typeof event.tabId !== "string") return;
      const shell = useAppShellStore.getState();
      if (shell.windowContext.kind === "detachedTab" && shell.windowContext.tabId !== event.tabId) return;
      activateTab(event.tabId);
      if (event.revealLatest === true) raiseRevealLatest(event.tabId);
    })
      .then((release) => (alive ? releases.push(release) : release()))
      .catch((error: unknown) => appLog("warn", "tabs", "failed to listen for app-control events", error));
    releases.push(listenWorkspaceThreadScan((scan) => applyWorkspaceThreadScan(scan)));
    releases.push(listenSymphonyStoreUpdated((store) => useWorkspaceDataStore.setState((state) => ({ threadCache: applySymphonyStore(state.threadCache, store) }))));
    return () => {
      alive = false;
      releases.forEach((release) => release());
    };
  }, [ready]);
}
