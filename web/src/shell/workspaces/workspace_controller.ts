// The controller behind the home view and the chat tabs: keeps the
// workspace list and the shared stores fresh, connects a workspace's agent
// session once per route, keeps each workspace's thread list (backed by the
// thread-list cache) and carries out the thread operations the screens ask
// for.
import { create } from "zustand";
import { appLog } from "../../api/app_log";
import {
  archiveThread,
  connectWorkspace,
  registerImportedThread,
  removeWorkspace,
  renameWorkspace,
  resolveThreadImport,
  renameThread,
  setWorkspaceThreadPinned,
  getProviderStore,
  getSupplierStore,
  getThreadListCache,
  listThreads,
  reconnectWorkspace,
  removeWorkspaceThread,
  setWorkspacePinned,
  updateThreadListCache,
  scanWorkspaceSubdirectoryThreads,
  focusChatTab,
  setWorkspaceDefaultProfile,
  updateProviderStore,
  updateSupplierStore,
} from "../../api/command_table";
import { pickWorkspaceDirectory } from "../../api/dialog_api";
import { asRecord, isPlainObject } from "../../api/normalize";
import { BUILTIN_DEFAULT_PROFILE_ID, getAvailableProviderProfiles, INHERIT_PROFILE_SELECTION_ID, resolveWorkspaceProfileId } from "../../api/profiles";
import { getAppSettings, getThreadAccessStore, getThreadRoutingStore } from "../../api/settings_api";
import { findThreadAccessEntry, type ThreadAccessStore, type ThreadRoutingStore } from "../../api/settings/thread_stores";
import { addWorkspace, listWorkspaces, normalizeWorkspaceList, type WorkspaceEntry, workspaceName, workspacePath } from "../../api/workspace_api";
import { normalizeProviderStore, normalizeSupplierStore, type ProviderStore, type SupplierStore } from "../../settings/provider_store";
import {
  resolveDefaultSupplierIdForProvider,
  resolveNewThreadRoute,
  resolveRuntimeSessionProfileId,
  normalizeWorkspacePath,
  resolveThreadOpenRoute,
  runtimeSessionIdForTab,
} from "../../settings/route_resolution";
import type { ComposerDocument, PreparedMessage } from "../../composer/composer_document";
import { useAppShellStore } from "../app_store";
import { openTab, refreshTabWorkspaces, useChatTabsStore } from "../tabs/chat_tabs_store";
import {
  adoptStoredThreadListCache,
  normalizeThreadListAnswer,
  normalizeThreadListCache,
  normalizeThreadSummary,
  sortThreads,
  threadListCacheForStorage,
  THREAD_LIST_LIMIT,
  updateThreadListCacheEntry,
  type ThreadListCacheEntry,
  type ThreadSummary,
} from "./thread_list";

export interface WorkspaceDataState {
  providerStore: ProviderStore;
  supplierStore: SupplierStore;
  accessStore: ThreadAccessStore;
  routingStore: ThreadRoutingStore;
  threadCache: ThreadListCacheEntry[];
  connecting: Record<string, boolean>;
  connectionErrors: Record<string, string>;
  pendingDeletions: string[];
  /** The last subdirectory-scan event of each workspace. */
  scanStatus: Record<string, { phase: string; matched: number; processed: number }>;
}

export const useWorkspaceDataStore = create<WorkspaceDataState>(() => ({
  providerStore: { providers: [], activeId: null },
  supplierStore: { suppliers: [] },
  accessStore: { entries: [] },
  routingStore: { routes: [] },
  threadCache: [],
  connecting: {},
  connectionErrors: {},
  pendingDeletions: [],
  scanStatus: {},
}));

const connectionsInFlight = new Map<string, Promise<WorkspaceEntry | null>>();

function sortWorkspaces(workspaces: WorkspaceEntry[]): WorkspaceEntry[] {
  return [...workspaces].sort((a, b) => {
    const pin = Number(b.pinned) - Number(a.pinned);
    if (pin !== 0) return pin;
    if (a.createdAt !== b.createdAt) return a.createdAt - b.createdAt;
    return workspaceName(a).toLowerCase().localeCompare(workspaceName(b).toLowerCase());
  });
}

export async function refreshWorkspaces(): Promise<WorkspaceEntry[]> {
  const shell = useAppShellStore.getState();
  shell.set({ loading: true });
  try {
    const workspaces = sortWorkspaces(await listWorkspaces());
    const selected = shell.selectedWorkspaceId;
    const stillThere = workspaces.some((workspace) => workspace.id === selected);
    useAppShellStore.getState().set({
      workspaces,
      selectedWorkspaceId: stillThere ? selected : (workspaces.find((workspace) => !workspace.internal)?.id ?? null),
    });
    refreshTabWorkspaces(workspaces);
    return workspaces;
  } catch (error) {
    appLog("warn", "workspaces", "failed to refresh workspaces", error);
    return useAppShellStore.getState().workspaces;
  } finally {
    useAppShellStore.getState().set({ loading: false, workspacesHydrated: true });
  }
}

export async function refreshSettingsData(): Promise<void> {
  const [settings, providerStore, supplierStore, accessStore, routingStore, cache] = await Promise.all([
    getAppSettings().catch(() => useAppShellStore.getState().settings),
    getProviderStore().catch(() => ({})),
    getSupplierStore().catch(() => ({})),
    getThreadAccessStore().catch(() => ({ entries: [] })),
    getThreadRoutingStore().catch(() => ({ routes: [] })),
    getThreadListCache().catch(() => ({ entries: [] })),
  ]);
  useAppShellStore.getState().set({ settings, settingsHydrated: true });
  useWorkspaceDataStore.setState({
    providerStore: normalizeProviderStore(providerStore),
    supplierStore: normalizeSupplierStore(supplierStore),
    accessStore,
    routingStore,
    threadCache: normalizeThreadListCache(cache),
  });
}

export function workspaceProfileId(workspace: WorkspaceEntry | null): string {
  return resolveWorkspaceProfileId({ workspace, settings: useAppShellStore.getState().settings });
}

export function threadsForWorkspace(workspaceId: string | null): ThreadSummary[] {
  if (workspaceId === null) return [];
  const state = useWorkspaceDataStore.getState();
  const entry = state.threadCache.find((cached) => cached.workspaceId === workspaceId);
  const pending = new Set(state.pendingDeletions);
  return (entry?.threads ?? []).filter((thread) => !pending.has(`${workspaceId}::${thread.id}`));
}

async function persistCache(cache: ThreadListCacheEntry[]): Promise<void> {
  try {
    const answer = await updateThreadListCache({ store: threadListCacheForStorage(cache) });
    if (!isPlainObject(answer)) return;
    const pinnedIds = (workspaceId: string) => useAppShellStore.getState().workspaces.find((entry) => entry.id === workspaceId)?.pinnedThreadIds ?? [];
    useWorkspaceDataStore.setState((state) => ({ threadCache: adoptStoredThreadListCache(state.threadCache, answer, pinnedIds) }));
  } catch (error) {
    appLog("warn", "thread-list", "failed to persist thread list cache", error);
  }
}

export async function refreshThreadsForWorkspace(workspaceId: string, profileId?: string | null): Promise<ThreadSummary[]> {
  const workspace = useAppShellStore.getState().workspaces.find((entry) => entry.id === workspaceId) ?? null;
  const answer = await listThreads({ workspaceId, cursor: null, limit: 40, profileId: profileId ?? workspaceProfileId(workspace) });
  const sorted = sortThreads(normalizeThreadListAnswer(answer), workspace?.pinnedThreadIds ?? []).slice(0, THREAD_LIST_LIMIT);
  const cache = useWorkspaceDataStore.getState().threadCache;
  const next = updateThreadListCacheEntry(cache, workspaceId, sorted);
  if (next !== cache) {
    useWorkspaceDataStore.setState({ threadCache: next });
    void persistCache(next);
  }
  return threadsForWorkspace(workspaceId);
}

/** Connects the workspace's session for the route once; concurrent callers share the attempt. */
export function ensureWorkspaceConnected(
  workspace: WorkspaceEntry,
  route: { profileId?: string | null; supplierId?: string | null; realProviderOverride?: string | null },
  options: { mode?: "auto" | "manual"; sessionProfileId?: string | null } = {},
): Promise<WorkspaceEntry | null> {
  const profileId = resolveWorkspaceProfileId({ explicitProfileId: route.profileId, workspace, settings: useAppShellStore.getState().settings });
  const providerStore = useWorkspaceDataStore.getState().providerStore;
  const sessionProfileId =
    options.sessionProfileId ??
    resolveRuntimeSessionProfileId({ providerId: profileId, supplierId: route.supplierId, realProviderOverride: route.realProviderOverride, providerStore });
  const key = `${workspace.id}::${sessionProfileId}`;
  if (workspace.connectedProfileIds.includes(sessionProfileId)) {
    setConnection(key, false, null);
    return Promise.resolve(workspace);
  }
  const running = connectionsInFlight.get(key);
  if (running) return running;
  setConnection(key, true, null);
  const args = { id: workspace.id, profileId, supplierId: route.supplierId ?? null, realProviderOverride: route.realProviderOverride ?? null, sessionProfileId };
  const attempt = (async () => {
    try {
      await (options.mode === "manual" ? reconnectWorkspace(args) : connectWorkspace(args));
      const workspaces = await refreshWorkspaces();
      return workspaces.find((entry) => entry.id === workspace.id) ?? { ...workspace, connected: true, connectedProfileIds: [...workspace.connectedProfileIds, sessionProfileId] };
    } catch (error) {
      setConnection(key, false, error instanceof Error ? error.message : String(error));
      return null;
    } finally {
      connectionsInFlight.delete(key);
      useWorkspaceDataStore.setState((state) => ({ connecting: { ...state.connecting, [key]: false } }));
    }
  })();
  connectionsInFlight.set(key, attempt);
  return attempt;
}

function setConnection(key: string, connecting: boolean, error: string | null): void {
  useWorkspaceDataStore.setState((state) => {
    const connectionErrors = { ...state.connectionErrors };
    if (error === null) delete connectionErrors[key];
    else connectionErrors[key] = error;
    return { connecting: { ...state.connecting, [key]: connecting }, connectionErrors };
  });
}

function defaultAccessMode(): string {
  const mode = useAppShellStore.getState().settings.defaultThreadAccessMode;
  return typeof mode === "string" ? mode : "default";
}

/** The access mode of a tab or thread: the stored one, else the given one, else the default. */
export function effectiveAccessMode(workspaceId: string, threadId: string | null, own: string | null): string {
  const stored = threadId ? findThreadAccessEntry(useWorkspaceDataStore.getState().accessStore, workspaceId, threadId) : null;
  return stored?.accessMode ?? own ?? defaultAccessMode();
}

function windowHost(): { hostWindowId: string; windowMode: "main" | "detached" } {
  const context = useAppShellStore.getState().windowContext;
  return { hostWindowId: context.id, windowMode: context.kind === "main" ? "main" : "detached" };
}

export function handleOpenThread(
  workspace: WorkspaceEntry,
  thread: ThreadSummary,
  explicitProfileId?: string | null,
  explicitSupplierId?: string | null,
  terminalOverride?: "attached" | "detached" | null,
): void {
  const providerStore = useWorkspaceDataStore.getState().providerStore;
  const routingEntry = useWorkspaceDataStore.getState().routingStore.routes.find((route) => route.workspaceId === workspace.id && route.threadId === thread.id) ?? null;
  const explicit = (explicitProfileId && explicitProfileId !== INHERIT_PROFILE_SELECTION_ID) || (explicitSupplierId ?? "").trim().length > 0;
  const existing = useChatTabsStore.getState().tabs.find((tab) => tab.workspace.id === workspace.id && tab.threadId === thread.id);
  // A tab in another window is brought to the front there.
  if (existing && existing.hostWindowId !== windowHost().hostWindowId) {
    void focusChatTab({ tabId: existing.id, revealLatest: false }).catch((error: unknown) => appLog("warn", "tabs", "failed to focus the thread's tab", error));
    return;
  }
  const terminal = terminalOverride ? { terminalRuntimeModeOverride: terminalOverride } : {};
  if (existing && !explicit) {
    openTab({ workspace, threadId: thread.id, profileId: existing.profileId, supplierId: existing.supplierId, realProviderOverride: existing.realProviderOverride, label: existing.label, ...terminal, ...windowHost() });
    return;
  }
  if (useAppShellStore.getState().windowContext.kind === "detachedTab" && !existing) return;
  const route = resolveThreadOpenRoute({
    explicitProfileId,
    explicitSupplierId,
    threadRoute: explicit ? null : routingEntry,
    thread,
    providerStore,
    fallbackProfileId: workspaceProfileId(workspace),
  });
  openTab({
    workspace,
    threadId: thread.id,
    ...route,
    serviceTier: routingEntry?.serviceTier ?? thread.serviceTier,
    accessMode: effectiveAccessMode(workspace.id, thread.id, null),
    label: thread.name?.trim() || thread.preview?.trim() || workspaceName(workspace),
    ...terminal,
    ...windowHost(),
  });
}

export interface StartThreadOptions {
  initialPrompt?: string | null;
  initialPreparedMessage?: PreparedMessage | null;
  composerDocument?: ComposerDocument | null;
  serviceTier?: string | null;
  accessMode?: string | null;
  planMode?: boolean;
  modelOverride?: string | null;
  thinkingOverride?: string | null;
  goalComposeMode?: boolean;
  environmentProfileIds?: string[] | null;
}

/** Opens a new-thread tab on the selected workspace (the thread is created with the first message). */
export function handleStartThread(options: StartThreadOptions = {}, requestedProfileId?: string | null, requestedSupplierId?: string | null): string | null {
  const shell = useAppShellStore.getState();
  const workspace = shell.workspaces.find((entry) => entry.id === shell.selectedWorkspaceId);
  if (!workspace || shell.windowContext.kind === "detachedTab") return null;
  return openNewThreadTab(workspace, options, newThreadRoute(workspace, requestedProfileId, requestedSupplierId));
}

/** The route a new thread of the workspace takes: the requested provider and supplier, else the workspace's. */
export function newThreadRoute(workspace: WorkspaceEntry, requestedProfileId?: string | null, requestedSupplierId?: string | null) {
  return resolveNewThreadRoute({
    requestedProfileId,
    fallbackProfileId: workspaceProfileId(workspace) === INHERIT_PROFILE_SELECTION_ID ? null : workspaceProfileId(workspace),
    requestedSupplierId,
    providerStore: useWorkspaceDataStore.getState().providerStore,
  });
}

export function openNewThreadTab(
  workspace: WorkspaceEntry,
  options: StartThreadOptions & { label?: string | null },
  route: { profileId: string; supplierId: string | null; realProviderOverride: string | null },
): string {
  return openTab({
    workspace,
    threadId: null,
    ...route,
    label: options.label ?? workspaceName(workspace),
    serviceTier: options.serviceTier ?? null,
    accessMode: options.accessMode ?? defaultAccessMode(),
    initialPrompt: options.initialPrompt ?? null,
    initialPreparedMessage: options.initialPreparedMessage ?? null,
    initialPlanModeEnabled: options.planMode ?? null,
    initialModelOverride: options.modelOverride ?? null,
    initialThinkingOverride: options.thinkingOverride ?? null,
    initialGoalComposeMode: options.goalComposeMode ?? null,
    initialEnvironmentProfileIds: options.environmentProfileIds ?? null,
    composerDocument: options.composerDocument ?? null,
    ...windowHost(),
  });
}

export async function handleAddWorkspacePath(path: string): Promise<WorkspaceEntry | null> {
  const trimmed = path.trim();
  if (trimmed.length === 0) return null;
  useAppShellStore.getState().set({ loading: true });
  try {
    const added = await addWorkspace({ path: trimmed });
    const workspaces = await refreshWorkspaces();
    const addedId = isPlainObject(added) && typeof added.id === "string" ? added.id : null;
    const workspace = workspaces.find((entry) => entry.id === addedId) ?? normalizeWorkspaceList([added])[0] ?? null;
    if (workspace) useAppShellStore.getState().set({ selectedWorkspaceId: workspace.id });
    return workspace;
  } finally {
    useAppShellStore.getState().set({ loading: false });
  }
}

export async function handleAddWorkspace(): Promise<WorkspaceEntry | null> {
  const path = await pickWorkspaceDirectory();
  return path === null ? null : handleAddWorkspacePath(path);
}

export async function handleSetWorkspacePinned(workspace: WorkspaceEntry, pinned: boolean): Promise<void> {
  await setWorkspacePinned({ workspaceId: workspace.id, pinned });
  await refreshWorkspaces();
}

/** Threads found by a subdirectory scan join the workspace's list in memory (not persisted). */
export function applyWorkspaceThreadScan(payload: { workspaceId: string; threads: unknown[]; phase?: string; matched?: number; processed?: number }): void {
  useWorkspaceDataStore.setState((state) => ({
    scanStatus: { ...state.scanStatus, [payload.workspaceId]: { phase: payload.phase ?? "", matched: payload.matched ?? 0, processed: payload.processed ?? 0 } },
  }));
  const found = payload.threads
    .filter((thread) => asRecord(thread).imported !== false)
    .map(normalizeThreadSummary)
    .filter((thread): thread is ThreadSummary => thread !== null);
  if (found.length === 0) return;
  const workspace = useAppShellStore.getState().workspaces.find((entry) => entry.id === payload.workspaceId);
  const cache = useWorkspaceDataStore.getState().threadCache;
  const existing = cache.find((entry) => entry.workspaceId === payload.workspaceId)?.threads ?? [];
  const byId = new Map(existing.map((thread) => [thread.id, thread]));
  for (const thread of found) byId.set(thread.id, { ...byId.get(thread.id), ...thread });
  const merged = workspace
    ? sortThreads([...byId.values()], workspace.pinnedThreadIds)
    : [...byId.values()].sort((a, b) => (b.updatedAt ?? 0) - (a.updatedAt ?? 0));
  useWorkspaceDataStore.setState({ threadCache: updateThreadListCacheEntry(cache, payload.workspaceId, merged.slice(0, THREAD_LIST_LIMIT)) });
}

export async function commitThreadRemoval(workspaceId: string, threadId: string): Promise<void> {
  await removeWorkspaceThread({ workspaceId, threadId });
  const cache = useWorkspaceDataStore.getState().threadCache.map((entry) =>
    entry.workspaceId === workspaceId ? { ...entry, threads: entry.threads.filter((thread) => thread.id !== threadId) } : entry,
  );
  useWorkspaceDataStore.setState({ threadCache: cache });
  await persistCache(cache).catch((error: unknown) => appLog("warn", "thread-delete", "failed to persist optimistic delete cache", error));
}

function threadRoute(workspace: WorkspaceEntry, thread: ThreadSummary) {
  const tab = useChatTabsStore.getState().tabs.find((entry) => entry.workspace.id === workspace.id && entry.threadId === thread.id);
  return {
    profileId: tab?.profileId ?? thread.providerId ?? workspaceProfileId(workspace),
    supplierId: tab?.supplierId ?? thread.supplierId,
    realProviderOverride: tab?.realProviderOverride ?? thread.realProviderOverride,
    sessionProfileId: tab ? runtimeSessionIdForTab(tab.id, tab.terminalRuntimeModeOverride) : null,
  };
}

/** Merges a presentation patch into the listed thread and relabels its tabs. */
export function applyThreadPresentationPatch(workspaceId: string, threadId: string, patch: { name?: string | null; serviceTier?: string | null }): void {
  const cache = useWorkspaceDataStore.getState().threadCache;
  const next = cache.map((entry) =>
    entry.workspaceId !== workspaceId ? entry : { ...entry, threads: entry.threads.map((thread) => (thread.id === threadId ? { ...thread, ...patch } : thread)) },
  );
  useWorkspaceDataStore.setState({ threadCache: next });
  void persistCache(next);
  const name = patch.name?.trim();
  const tabs = useChatTabsStore.getState().tabs.map((tab) =>
    tab.workspace.id === workspaceId && tab.threadId === threadId
      ? { ...tab, ...(name ? { label: name } : {}), ...(patch.serviceTier !== undefined ? { serviceTier: patch.serviceTier } : {}) }
      : tab,
  );
  useChatTabsStore.setState({ tabs });
}

export async function handleRenameThread(workspace: WorkspaceEntry, thread: ThreadSummary, name: string): Promise<void> {
  const answer = await renameThread({ workspaceId: workspace.id, threadId: thread.id, name, ...threadRoute(workspace, thread) });
  const stored = asRecord(asRecord(answer).result).name ?? asRecord(answer).name;
  applyThreadPresentationPatch(workspace.id, thread.id, { name: typeof stored === "string" ? stored : name });
}

export async function handleArchiveWorkspaceThread(workspace: WorkspaceEntry, thread: ThreadSummary): Promise<void> {
  await archiveThread({ workspaceId: workspace.id, threadId: thread.id, ...threadRoute(workspace, thread) });
  await refreshThreadsForWorkspace(workspace.id);
}

export async function handleSetWorkspaceThreadPinned(workspace: WorkspaceEntry, thread: ThreadSummary, pinned: boolean): Promise<void> {
  await setWorkspaceThreadPinned({ workspaceId: workspace.id, threadId: thread.id, pinned });
  const workspaces = await refreshWorkspaces();
  const record = workspaces.find((entry) => entry.id === workspace.id) ?? workspace;
  const cache = useWorkspaceDataStore.getState().threadCache.map((entry) =>
    entry.workspaceId === workspace.id ? { ...entry, threads: sortThreads(entry.threads, record.pinnedThreadIds) } : entry,
  );
  useWorkspaceDataStore.setState({ threadCache: cache });
}

export async function handleRenameWorkspace(workspace: WorkspaceEntry, name: string): Promise<void> {
  await renameWorkspace({ workspaceId: workspace.id, name });
  const workspaces = await refreshWorkspaces();
  const fresh = workspaces.find((entry) => entry.id === workspace.id);
  if (!fresh) return;
  const tabs = useChatTabsStore.getState().tabs.map((tab) =>
    tab.workspace.id !== workspace.id ? tab : { ...tab, workspace: fresh, ...(tab.threadId === null ? { label: workspaceName(fresh) } : {}) },
  );
  useChatTabsStore.setState({ tabs });
}

export async function handleRemoveWorkspace(workspace: WorkspaceEntry, closeTabs: (ids: string[]) => void): Promise<void> {
  await removeWorkspace({ workspaceId: workspace.id });
  closeTabs(useChatTabsStore.getState().tabs.filter((tab) => tab.workspace.id === workspace.id).map((tab) => tab.id));
  useWorkspaceDataStore.setState((state) => ({ threadCache: state.threadCache.filter((entry) => entry.workspaceId !== workspace.id) }));
  await refreshWorkspaces();
}

export interface ImportTexts {
  threadIdRequired: string;
  multipleProfilesDetected: (thread: string, provider: string, labels: string) => string;
  profileResolutionFailed: (thread: string, provider: string) => string;
  cannotConnectSession: (label: string) => string;
  importThreadSuccess: (thread: string, profile: string) => string;
  threadAlreadyImported: (thread: string, workspace: string) => string;
}

/** The profile an imported thread is shown under, or an error text when it cannot be chosen. */
export function chooseImportProfile(input: {
  requestedProfileId: string | null;
  preferredProfileId: string | null;
  matchedProfileIds: string[];
  lookupProfileId: string | null;
}): { profileId: string } | { error: "multiple" | "unresolved" } {
  const requested = input.requestedProfileId && input.requestedProfileId !== INHERIT_PROFILE_SELECTION_ID ? input.requestedProfileId : null;
  if (requested) return { profileId: requested };
  const { preferredProfileId: preferred, matchedProfileIds: matched, lookupProfileId: lookup } = input;
  if (preferred && matched.includes(preferred)) return { profileId: preferred };
  if (matched.length === 1 && matched[0]) return { profileId: matched[0] };
  if (matched.length > 1) return { error: "multiple" };
  if (preferred) return { profileId: preferred };
  if (lookup && lookup !== BUILTIN_DEFAULT_PROFILE_ID) return { profileId: lookup };
  if (lookup === BUILTIN_DEFAULT_PROFILE_ID) return { profileId: BUILTIN_DEFAULT_PROFILE_ID };
  return { error: "unresolved" };
}

export async function handleImportThreadById(threadIdInput: string, requestedProfileId: string | null, texts: ImportTexts): Promise<string> {
  const threadId = threadIdInput.trim();
  if (threadId.length === 0) throw new Error(texts.threadIdRequired);
  useAppShellStore.getState().set({ loading: true });
  try {
    const resolved = asRecord(await resolveThreadImport({ threadId, profileId: requestedProfileId === INHERIT_PROFILE_SELECTION_ID ? null : requestedProfileId }));
    const text = (key: string) => (typeof resolved[key] === "string" && (resolved[key]).length > 0 ? (resolved[key]) : null);
    const matched = Array.isArray(resolved.matchedProfileIds) ? resolved.matchedProfileIds.filter((id): id is string => typeof id === "string") : [];
    const choice = chooseImportProfile({ requestedProfileId, preferredProfileId: text("preferredProfileId"), matchedProfileIds: matched, lookupProfileId: text("lookupProfileId") });
    const provider = text("modelProvider") ?? "unknown";
    const profiles = getAvailableProviderProfiles(useAppShellStore.getState().settings);
    const labelOf = (id: string) => profiles.find((profile) => profile.id === id)?.label ?? id;
    if ("error" in choice) {
      throw new Error(choice.error === "multiple" ? texts.multipleProfilesDetected(threadId, provider, matched.map(labelOf).join(", ")) : texts.profileResolutionFailed(threadId, provider));
    }
    const cwd = text("cwd") ?? "";
    let workspaces = useAppShellStore.getState().workspaces;
    let workspace = workspaces.find((entry) => entry.id === text("existingWorkspaceId")) ?? workspaces.find((entry) => normalizeWorkspacePath(workspacePath(entry)) === normalizeWorkspacePath(cwd));
    if (!workspace) {
      await addWorkspace({ path: cwd, profileId: choice.profileId });
      workspaces = await refreshWorkspaces();
      workspace = workspaces.find((entry) => normalizeWorkspacePath(workspacePath(entry)) === normalizeWorkspacePath(cwd));
      if (!workspace) throw new Error(texts.profileResolutionFailed(threadId, provider));
    }
    const connected = await ensureWorkspaceConnected(workspace, { profileId: choice.profileId, supplierId: defaultSupplierFor(choice.profileId) });
    if (!connected) throw new Error(texts.cannotConnectSession(labelOf(choice.profileId)));
    useAppShellStore.getState().set({ selectedWorkspaceId: connected.id, screen: "home" });
    if (resolved.alreadyImported !== true) {
      await registerImportedThread({
        workspaceId: connected.id,
        thread: { threadId, preview: text("preview"), name: text("name"), cwd, path: text("path"), modelProvider: text("modelProvider"), createdAt: resolved.createdAt ?? null, updatedAt: resolved.updatedAt ?? null, forkedFromId: text("forkedFromId") },
        profileId: choice.profileId,
      });
    }
    const listed = (await refreshThreadsForWorkspace(connected.id, choice.profileId)).find((thread) => thread.id === threadId);
    const label = listed?.name ?? listed?.preview ?? text("name") ?? text("preview") ?? workspaceName(connected);
    return resolved.alreadyImported === true ? texts.threadAlreadyImported(label, workspaceName(connected)) : texts.importThreadSuccess(label, labelOf(choice.profileId));
  } finally {
    useAppShellStore.getState().set({ loading: false });
  }
}

export function defaultSupplierFor(profileId: string): string | null {
  return resolveDefaultSupplierIdForProvider({ providerStore: useWorkspaceDataStore.getState().providerStore, providerId: profileId });
}

export { BUILTIN_DEFAULT_PROFILE_ID };

/** Starts a scan of the workspace's subfolders for threads; progress arrives as scan events. */
export async function handleScanWorkspaceSubdirectoryThreads(workspaceId: string): Promise<void> {
  await scanWorkspaceSubdirectoryThreads({ workspaceId });
}

/** Connects the selected workspace again ("manual"), then lists its threads. */
export async function handleReconnectWorkspace(workspace: WorkspaceEntry): Promise<void> {
  const profileId = workspaceProfileId(workspace);
  await ensureWorkspaceConnected(workspace, { profileId, supplierId: defaultSupplierFor(profileId) }, { mode: "manual" });
  await refreshThreadsForWorkspace(workspace.id, profileId);
}

/** The workspace's own profile (none: inherit); its threads are listed again under the new profile. */
export async function handleWorkspaceDefaultProfileChange(workspace: WorkspaceEntry, profileId: string | null): Promise<void> {
  await setWorkspaceDefaultProfile({ workspaceId: workspace.id, profileId });
  const workspaces = await refreshWorkspaces();
  const updated = workspaces.find((entry) => entry.id === workspace.id) ?? workspace;
  await refreshThreadsForWorkspace(workspace.id, workspaceProfileId(updated));
}

export async function handleProviderStoreChange(store: ProviderStore): Promise<void> {
  await updateProviderStore({ store });
  await refreshSettingsData();
}

export async function handleSupplierStoreChange(store: SupplierStore): Promise<void> {
  await updateSupplierStore({ store });
  await refreshSettingsData();
}

export async function handleRefreshThreads(workspace: WorkspaceEntry, profileId?: string | null): Promise<ThreadSummary[]> {
  return refreshThreadsForWorkspace(workspace.id, profileId ?? workspaceProfileId(workspace));
}
