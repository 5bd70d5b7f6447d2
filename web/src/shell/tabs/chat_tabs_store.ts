// The chat tabs of this window: the list, its order, and the operations the
// shell offers (open, patch, close with the release of the tab's agent
// session). The active tab and the screen live in the shell store.
import { create } from "zustand";
import { appLog } from "../../api/app_log";
import { closeTerminalSession, disconnectWorkspace, releaseBrowserHostThread, unsubscribeThread } from "../../api/command_table";
import { runtimeSessionIdForTab } from "../../settings/route_resolution";
import { useAppShellStore } from "../app_store";
import {
  chooseNextActiveTab,
  createChatTab,
  moveTabWithinSubset,
  normalizeTabOrder,
  orderedTabs,
  patchTab,
  setTabOrderFromIds,
  type ChatTab,
} from "./tab_model";

export interface ChatTabsState {
  tabs: ChatTab[];
  order: string[];
  revealLatest: Record<string, number>;
}

export const useChatTabsStore = create<ChatTabsState>(() => ({ tabs: [], order: [], revealLatest: {} }));

export function currentOrderedTabs(): ChatTab[] {
  const { tabs, order } = useChatTabsStore.getState();
  return orderedTabs(tabs, order);
}

function hostWindowId(): string {
  return useAppShellStore.getState().windowContext.id;
}

export type OpenTabInput = Partial<ChatTab> & Pick<ChatTab, "workspace" | "profileId">;

/** Opens (or re-activates the tab of) a thread; the screen becomes "chat". */
export function openTab(input: OpenTabInput): string {
  const { tabs, order } = useChatTabsStore.getState();
  const existing = input.threadId
    ? tabs.find((tab) => tab.workspace.id === input.workspace.id && tab.threadId === input.threadId)
    : undefined;
  let id: string;
  if (existing) {
    id = existing.id;
    const patch: Partial<ChatTab> = {
      workspace: input.workspace,
      profileId: input.profileId,
      supplierId: input.supplierId ?? null,
      realProviderOverride: input.realProviderOverride ?? null,
      label: input.label ?? existing.label,
      hostWindowId: input.hostWindowId ?? "main",
      windowMode: input.windowMode ?? "main",
      restorePending: input.restorePending ?? false,
    };
    for (const key of [
      "serviceTier", "initialPrompt", "initialPreparedMessage", "initialModelOverride", "initialThinkingOverride", "initialPlanModeEnabled",
      "initialGoalComposeMode", "initialEnvironmentProfileIds", "composerDocument", "messageQueue", "queueAutoDrainPaused", "accessMode",
      "terminalRuntimeModeOverride", "worktreeProvisioning", "sessionPhase",
    ] as const) {
      if (input[key] !== undefined) (patch as Record<string, unknown>)[key] = input[key];
    }
    useChatTabsStore.setState({ tabs: tabs.map((tab) => (tab.id === id ? patchTab(tab, patch) : tab)) });
  } else {
    const tab = createChatTab(input);
    id = tab.id;
    useChatTabsStore.setState({ tabs: [...tabs, tab], order: normalizeTabOrder([...order, tab.id], [...tabs, tab]) });
  }
  activateTab(id);
  return id;
}

export function activateTab(tabId: string): void {
  const tab = useChatTabsStore.getState().tabs.find((entry) => entry.id === tabId);
  if (!tab) return;
  useAppShellStore.getState().set({ activeTabId: tabId, screen: "chat", selectedWorkspaceId: tab.workspace.id });
  if (tab.restorePending) handleTabUpdate(tabId, { restorePending: false });
}

export function handleTabUpdate(tabId: string, patch: Partial<ChatTab> & { title?: string }): void {
  const { tabs } = useChatTabsStore.getState();
  let changed = false;
  const next = tabs.map((tab) => {
    if (tab.id !== tabId) return tab;
    const patched = patchTab(tab, patch);
    if (patched !== tab) changed = true;
    return patched;
  });
  if (changed) useChatTabsStore.setState({ tabs: next });
}

/** The frequent view-state channel of the chat page. */
export const handleTabViewStateUpdate = handleTabUpdate;

export function setTabOrder(ids: string[]): void {
  const { tabs } = useChatTabsStore.getState();
  useChatTabsStore.setState({ order: normalizeTabOrder(setTabOrderFromIds(ids), tabs) });
}

export function moveTab(draggedId: string, targetId: string, visibleIds: string[]): void {
  const { order } = useChatTabsStore.getState();
  useChatTabsStore.setState({ order: moveTabWithinSubset(order, draggedId, targetId, visibleIds) });
}

export function raiseRevealLatest(tabId: string): void {
  const { revealLatest } = useChatTabsStore.getState();
  useChatTabsStore.setState({ revealLatest: { ...revealLatest, [tabId]: (revealLatest[tabId] ?? 0) + 1 } });
}

const LIFECYCLE = "[zazava lifecycle debug]";

async function cleanUpClosedTab(tab: ChatTab, remaining: ChatTab[], refreshWorkspaces: () => Promise<void>): Promise<void> {
  const workspaceId = tab.workspace.id;
  try {
    await closeTerminalSession({ workspaceId, terminalId: `tab:${tab.id}`, preserveIfDetached: false });
    console.debug(LIFECYCLE, "closed tab terminal", tab.id);
  } catch (error) {
    console.debug(LIFECYCLE, "failed to close tab terminal", error);
  }
  const sessionProfileId = runtimeSessionIdForTab(tab.id, tab.terminalRuntimeModeOverride);
  const route = { profileId: tab.profileId, supplierId: tab.supplierId, realProviderOverride: tab.realProviderOverride, sessionProfileId };
  if (tab.threadId && !remaining.some((other) => other.workspace.id === workspaceId && other.threadId === tab.threadId)) {
    try {
      await releaseBrowserHostThread({ threadId: tab.threadId });
    } catch (error) {
      console.debug(LIFECYCLE, "failed to release browser thread", error);
    }
    try {
      await unsubscribeThread({ workspaceId, threadId: tab.threadId, ...route });
    } catch (error) {
      console.debug(LIFECYCLE, "failed to unsubscribe closed tab thread", error);
    }
  } else {
    console.debug(LIFECYCLE, "skip browser thread release; thread still owned");
  }
  const shared = remaining.some((other) => other.workspace.id === workspaceId && runtimeSessionIdForTab(other.id, other.terminalRuntimeModeOverride) === sessionProfileId);
  if (shared) {
    console.debug(LIFECYCLE, "skip workspace disconnect; runtime still used");
    return;
  }
  try {
    await disconnectWorkspace({ id: workspaceId, ...route });
    await refreshWorkspaces();
  } catch (error) {
    appLog("warn", "tabs", "failed to disconnect closed tab workspace", error);
  }
}

export function closeTabsByIds(ids: string[], refreshWorkspaces: () => Promise<void>): void {
  const { tabs, order } = useChatTabsStore.getState();
  const closing = new Set(ids.filter((id) => tabs.some((tab) => tab.id === id)));
  if (closing.size === 0) return;
  const ordered = orderedTabs(tabs, order);
  const shell = useAppShellStore.getState();
  const remaining = tabs.filter((tab) => !closing.has(tab.id));
  const revealLatest = { ...useChatTabsStore.getState().revealLatest };
  for (const id of closing) delete revealLatest[id];
  useChatTabsStore.setState({ tabs: remaining, order: order.filter((id) => !closing.has(id)), revealLatest });
  if (shell.activeTabId !== null && closing.has(shell.activeTabId)) {
    const next = remaining.length > 0 ? chooseNextActiveTab(ordered, closing, shell.activeTabId, hostWindowId()) : null;
    if (next !== null) activateTab(next);
    else shell.set({ activeTabId: null, screen: shell.screen === "settings" ? "settings" : "home" });
  }
  for (const tab of tabs) {
    if (!closing.has(tab.id) || tab.worktreeProvisioning !== null || tab.restorePending) continue;
    void cleanUpClosedTab(tab, remaining, refreshWorkspaces);
  }
}

export function closeOtherTabs(tabId: string, refreshWorkspaces: () => Promise<void>): void {
  closeTabsByIds(currentOrderedTabs().filter((tab) => tab.id !== tabId).map((tab) => tab.id), refreshWorkspaces);
}

export function closeTabsToTheRight(tabId: string, refreshWorkspaces: () => Promise<void>): void {
  const ordered = currentOrderedTabs();
  const index = ordered.findIndex((tab) => tab.id === tabId);
  if (index >= 0) closeTabsByIds(ordered.slice(index + 1).map((tab) => tab.id), refreshWorkspaces);
}

export function closeAllTabs(refreshWorkspaces: () => Promise<void>): void {
  closeTabsByIds(currentOrderedTabs().map((tab) => tab.id), refreshWorkspaces);
}

/** Whenever the workspace list is refreshed, tabs take the fresh workspace records. */
export function refreshTabWorkspaces(workspaces: Array<ChatTab["workspace"]>): void {
  const { tabs } = useChatTabsStore.getState();
  let changed = false;
  const next = tabs.map((tab) => {
    const fresh = workspaces.find((workspace) => workspace.id === tab.workspace.id);
    if (!fresh || fresh === tab.workspace) return tab;
    changed = true;
    return { ...tab, workspace: fresh };
  });
  if (changed) useChatTabsStore.setState({ tabs: next });
}
