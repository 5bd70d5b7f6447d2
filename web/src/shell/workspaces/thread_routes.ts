// A thread's route (provider, supplier, real-provider override) as the
// shell keeps it: the routing store's entries, switching a thread's live
// session to a new route, a tab's profile switch, the access mode, and route
// updates announced by the native side.
import { setThreadAccessMode, switchThreadRuntime, updateThreadRoutingStore } from "../../api/command_table";
import { asText, isFiniteNumber, type JsonRecord } from "../../api/normalize";
import { normalizeThreadAccessStore, normalizeThreadRoutingStore, type ThreadRoute } from "../../api/settings/thread_stores";
import { BUILTIN_DEFAULT_PROFILE_ID } from "../../api/profiles";
import { isManagedAccountGatewayRouteProvider, providerUsesSupplier, runtimeSessionIdForTab } from "../../settings/route_resolution";
import { MANAGED_ACCOUNT_GATEWAY_PROVIDER_ID, MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID } from "../../settings/provider_store";
import { getThreadRoutingStore } from "../../api/settings_api";
import { activateTab, handleTabUpdate, useChatTabsStore } from "../tabs/chat_tabs_store";
import { useAppShellStore } from "../app_store";
import type { ChatTab } from "../tabs/tab_model";
import { defaultSupplierFor, ensureWorkspaceConnected, handleOpenThread, refreshThreadsForWorkspace, refreshWorkspaces, threadsForWorkspace, useWorkspaceDataStore } from "./workspace_controller";
import { updateThreadListCacheEntry, type ThreadSummary } from "./thread_list";
import type { WorkspaceEntry } from "../../api/workspace_api";

export interface RouteUpsert {
  workspaceId: string;
  threadId: string;
  providerId: string;
  supplierId: string | null;
  modelId?: string | null;
  reasoningEffort?: string | null;
  serviceTier?: string | null;
  realProviderOverride?: string | null;
}

/** The entry of one thread replaced in the routing store (effort and tier default to the old entry's), stored natively. */
export async function handleThreadRouteUpsert(input: RouteUpsert): Promise<void> {
  const store = useWorkspaceDataStore.getState().routingStore;
  const existing = store.routes.find((route) => route.workspaceId === input.workspaceId && route.threadId === input.threadId);
  const entry: ThreadRoute = {
    threadId: input.threadId,
    workspaceId: input.workspaceId,
    providerId: input.providerId,
    supplierId: input.supplierId ?? "",
    sessionProfileId: existing?.sessionProfileId ?? null,
    modelId: input.modelId ?? null,
    realProviderOverride: input.realProviderOverride ?? null,
    reasoningEffort: input.reasoningEffort ?? existing?.reasoningEffort ?? null,
    serviceTier: input.serviceTier ?? existing?.serviceTier ?? null,
    updatedAt: Date.now(),
  };
  const routes = [...store.routes.filter((route) => !(route.workspaceId === input.workspaceId && route.threadId === input.threadId)), entry];
  const answer = await updateThreadRoutingStore({ store: { routes } });
  useWorkspaceDataStore.setState({ routingStore: normalizeThreadRoutingStore(answer) });
}

export async function handleSetThreadAccessMode(workspaceId: string, threadId: string, accessMode: string): Promise<void> {
  const answer = await setThreadAccessMode({ workspaceId, threadId, accessMode });
  useWorkspaceDataStore.setState({ accessStore: normalizeThreadAccessStore(answer) });
}

export interface RuntimeSwitch {
  tabId: string;
  workspace: WorkspaceEntry;
  threadId: string;
  currentProfileId: string;
  currentSupplierId: string | null;
  currentRealProviderOverride: string | null;
  currentModelId: string | null;
  accessMode: string;
  nextProfileId: string;
  nextSupplierId: string | null;
  nextRealProviderOverride: string | null;
  nextModelId: string | null;
  nextReasoningEffort: string | null;
}

function tabSessionId(tab: Pick<ChatTab, "id" | "terminalRuntimeModeOverride"> | undefined, tabId: string): string {
  return runtimeSessionIdForTab(tabId, tab?.terminalRuntimeModeOverride ?? null);
}

/**
 * Moves a thread's live session to the next route; the old session is
 * released when no other tab of the workspace uses it. Answers the resume
 * answer of the switch.
 */
export async function handleSwitchThreadRuntime(input: RuntimeSwitch): Promise<unknown> {
  const tabs = useChatTabsStore.getState().tabs;
  const tab = tabs.find((entry) => entry.id === input.tabId);
  const sessionProfileId = tabSessionId(tab, input.tabId);
  const sharedSession = tabs.some((other) => other.id !== input.tabId && other.workspace.id === input.workspace.id && tabSessionId(other, other.id) === sessionProfileId);
  const answer = await switchThreadRuntime({
    workspaceId: input.workspace.id,
    threadId: input.threadId,
    currentProfileId: input.currentProfileId,
    currentSupplierId: input.currentSupplierId,
    currentRealProviderOverride: input.currentRealProviderOverride,
    currentModelId: input.currentModelId,
    nextProfileId: input.nextProfileId,
    nextSupplierId: input.nextSupplierId,
    nextRealProviderOverride: input.nextRealProviderOverride,
    nextModelId: input.nextModelId,
    nextReasoningEffort: input.nextReasoningEffort,
    accessMode: input.accessMode,
    releaseOldSession: !sharedSession,
    sessionProfileId,
  });
  await refreshRoutingAndWorkspaces();
  return answer;
}

async function refreshRoutingAndWorkspaces(): Promise<void> {
  useWorkspaceDataStore.setState({ routingStore: normalizeThreadRoutingStore(await getThreadRoutingStore()) });
  await refreshWorkspaces();
}

/** A tab's profile switch from its chat page: connect, move the thread's session, give the tab the route. */
export async function handleSwitchTabProfile(tab: ChatTab, workspace: WorkspaceEntry, profileId: string): Promise<WorkspaceEntry | null> {
  const supplierId = defaultSupplierFor(profileId);
  const connected = await ensureWorkspaceConnected(workspace, { profileId, supplierId });
  if (connected === null) return null;
  if (tab.threadId) {
    await handleSwitchThreadRuntime({
      tabId: tab.id,
      workspace: connected,
      threadId: tab.threadId,
      currentProfileId: tab.profileId,
      currentSupplierId: tab.supplierId,
      currentRealProviderOverride: tab.realProviderOverride,
      currentModelId: null,
      accessMode: tab.accessMode ?? "default",
      nextProfileId: profileId,
      nextSupplierId: supplierId,
      nextRealProviderOverride: null,
      nextModelId: null,
      nextReasoningEffort: null,
    });
  }
  handleTabUpdate(tab.id, { profileId, supplierId, realProviderOverride: null, workspace: connected });
  await refreshThreadsForWorkspace(connected.id, profileId).catch(() => undefined);
  return connected;
}

function patchCachedThread(workspaceId: string, threadId: string, patch: Partial<ThreadSummary>): void {
  const cache = useWorkspaceDataStore.getState().threadCache;
  const threads = threadsForWorkspace(workspaceId).map((thread) => (thread.id === threadId ? { ...thread, ...patch } : thread));
  useWorkspaceDataStore.setState({ threadCache: updateThreadListCacheEntry(cache, workspaceId, threads) });
}

/** A supplier chosen for a listed thread: its tab switches first, then the route and the cached thread follow. */
export async function handleThreadSupplierChange(workspace: WorkspaceEntry, thread: ThreadSummary, providerId: string, supplierId: string): Promise<void> {
  const tab = useChatTabsStore.getState().tabs.find((entry) => entry.workspace.id === workspace.id && entry.threadId === thread.id);
  if (tab) {
    await handleSwitchThreadRuntime({
      tabId: tab.id,
      workspace,
      threadId: thread.id,
      currentProfileId: tab.profileId,
      currentSupplierId: tab.supplierId,
      currentRealProviderOverride: tab.realProviderOverride,
      currentModelId: thread.modelId,
      accessMode: tab.accessMode ?? "default",
      nextProfileId: providerId,
      nextSupplierId: supplierId,
      nextRealProviderOverride: null,
      nextModelId: thread.modelId,
      nextReasoningEffort: null,
    });
    handleTabUpdate(tab.id, { profileId: providerId, supplierId, realProviderOverride: null });
  }
  await handleThreadRouteUpsert({ workspaceId: workspace.id, threadId: thread.id, providerId, supplierId, modelId: thread.modelId });
  patchCachedThread(workspace.id, thread.id, { providerId, supplierId });
}

/**
 * A route the native side announces for a thread ("threadRuntimeUpdated", or
 * "openThread" with a profile): the routing store, the cached thread and the
 * thread's tab follow it. Main window only.
 */
export function applyExternalRouteUpdate(kind: "threadRuntimeUpdated" | "openThread", payload: JsonRecord): void {
  try {
    const workspaceId = asText(payload.workspaceId);
    const threadId = asText(payload.threadId);
    const profile = asText(payload.profileId);
    if (kind === "openThread" && !profile) return;
    const managed = isManagedAccountGatewayRouteProvider(profile) || asText(payload.supplierId) === MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID;
    const providerId = managed ? MANAGED_ACCOUNT_GATEWAY_PROVIDER_ID : profile || BUILTIN_DEFAULT_PROFILE_ID;
    const supplierId = managed ? MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID : asText(payload.supplierId) || null;
    if (!workspaceId || !threadId || !providerId || (providerUsesSupplier(providerId) && !supplierId)) return;
    const store = useWorkspaceDataStore.getState().routingStore;
    const existing = store.routes.find((route) => route.workspaceId === workspaceId && route.threadId === threadId);
    const serviceTier = payload.serviceTier !== undefined ? (asText(payload.serviceTier) || null) : (existing?.serviceTier ?? null);
    const updatedAt = isFiniteNumber(payload.routeUpdatedAtMs) ? payload.routeUpdatedAtMs : Date.now();
    const modelId = asText(payload.modelId) || null;
    const realProviderOverride = asText(payload.realProviderOverride) || null;
    const others = store.routes.filter((route) => !(route.workspaceId === workspaceId && route.threadId === threadId));
    const routes = providerUsesSupplier(providerId)
      ? [...others, { threadId, workspaceId, providerId, supplierId: supplierId ?? "", sessionProfileId: existing?.sessionProfileId ?? null, modelId, realProviderOverride, reasoningEffort: existing?.reasoningEffort ?? null, serviceTier, updatedAt }]
      : others;
    useWorkspaceDataStore.setState({ routingStore: { routes } });
    patchCachedThread(workspaceId, threadId, { providerId, supplierId, modelId, realProviderOverride, ...(payload.serviceTier !== undefined ? { serviceTier } : {}) });
    const tab = useChatTabsStore.getState().tabs.find((entry) => entry.workspace.id === workspaceId && entry.threadId === threadId);
    if (tab) handleTabUpdate(tab.id, { profileId: providerId, supplierId, realProviderOverride });
  } catch (error) {
    console.error("[zazava runtime-route] failed to apply external route update", error);
  }
}

/** "openThread" from the native side: the thread found (after a refresh when needed), its route synced, and opened. */
export async function handleOpenThreadEvent(payload: JsonRecord): Promise<void> {
  const workspaceId = asText(payload.workspaceId);
  const threadId = asText(payload.threadId);
  const workspace = useAppShellStore.getState().workspaces.find((entry) => entry.id === workspaceId);
  if (!workspace || !threadId) return;
  const profile = asText(payload.profileId) || null;
  let thread = threadsForWorkspace(workspaceId).find((entry) => entry.id === threadId);
  if (!thread) thread = (await refreshThreadsForWorkspace(workspaceId, profile)).find((entry) => entry.id === threadId);
  if (profile) applyExternalRouteUpdate("openThread", payload);
  useAppShellStore.getState().set({ selectedWorkspaceId: workspaceId });
  const tab = useChatTabsStore.getState().tabs.find((entry) => entry.workspace.id === workspaceId && entry.threadId === threadId);
  if (!thread && tab) {
    activateTab(tab.id);
    return;
  }
  if (thread) handleOpenThread(workspace, thread, profile, asText(payload.supplierId) || null);
}
