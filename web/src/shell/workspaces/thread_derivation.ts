// Threads that start somewhere new: a new thread in a fresh Git worktree
// (registered as its own workspace), a fork of a thread, and a derived copy
// of a thread continued locally or in a new worktree. Each keeps its partial
// work from leaking: a failed start removes what it created.
import { createWorkspaceGitWorktree, forkThread, registerImportedThread, removeWorkspace, removeWorkspaceGitWorktree, removeWorkspaceThread } from "../../api/command_table";
import { asRecord, asText } from "../../api/normalize";
import { extractThreadId } from "../../api/thread_helpers";
import { addWorkspace, type WorkspaceEntry, workspaceName, workspacePath } from "../../api/workspace_api";
import { resolveNewThreadRoute, resolveThreadOpenRoute } from "../../settings/route_resolution";
import { INHERIT_PROFILE_SELECTION_ID } from "../../api/profiles";
import { useAppShellStore } from "../app_store";
import { handleTabUpdate, openTab, useChatTabsStore } from "../tabs/chat_tabs_store";
import {
  effectiveAccessMode,
  ensureWorkspaceConnected,
  handleOpenThread,
  handleStartThread,
  refreshThreadsForWorkspace,
  refreshWorkspaces,
  threadsForWorkspace,
  useWorkspaceDataStore,
  workspaceProfileId,
  type StartThreadOptions,
} from "./workspace_controller";
import type { ThreadSummary } from "./thread_list";

export interface WorktreeRecoveryError {
  step: "removeWorkspace" | "removeGitWorktree" | "refreshWorkspaces";
  message: string;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

class StartCancelled extends Error {}

interface ThreadRoute {
  profileId: string;
  supplierId: string | null;
  realProviderOverride: string | null;
}

/** The route a fork or derive uses: the thread's open tab, else its routing entry, else its own provider fields. */
function threadRoute(workspace: WorkspaceEntry, thread: ThreadSummary): ThreadRoute & { accessMode: string } {
  const tab = useChatTabsStore.getState().tabs.find((entry) => entry.workspace.id === workspace.id && entry.threadId === thread.id);
  if (tab) return { profileId: tab.profileId, supplierId: tab.supplierId, realProviderOverride: tab.realProviderOverride, accessMode: effectiveAccessMode(workspace.id, thread.id, tab.accessMode) };
  const data = useWorkspaceDataStore.getState();
  const routing = data.routingStore.routes.find((route) => route.workspaceId === workspace.id && route.threadId === thread.id) ?? null;
  const route = resolveThreadOpenRoute({ explicitProfileId: null, explicitSupplierId: null, threadRoute: routing, thread, providerStore: data.providerStore, fallbackProfileId: workspaceProfileId(workspace) });
  return { profileId: route.profileId, supplierId: route.supplierId, realProviderOverride: route.realProviderOverride, accessMode: effectiveAccessMode(workspace.id, thread.id, null) };
}

export async function handleForkWorkspaceThread(workspace: WorkspaceEntry, thread: ThreadSummary): Promise<string | null> {
  const route = threadRoute(workspace, thread);
  const answer = await forkThread({ workspaceId: workspace.id, threadId: thread.id, ...route });
  await refreshThreadsForWorkspace(workspace.id, route.profileId);
  return extractThreadId(answer);
}

async function openForkedThread(workspace: WorkspaceEntry, threadId: string, route: ThreadRoute): Promise<void> {
  const threads = await refreshThreadsForWorkspace(workspace.id, route.profileId);
  const forked = threads.find((entry) => entry.id === threadId) ?? threadsForWorkspace(workspace.id).find((entry) => entry.id === threadId);
  if (!forked) throw new Error(`forked thread ${threadId} not found`);
  useAppShellStore.getState().set({ selectedWorkspaceId: workspace.id });
  handleOpenThread(workspace, forked, route.profileId, route.supplierId);
}

/** Continues a thread as a fork, in this workspace or in a new Git worktree. */
export async function handleDeriveWorkspaceThread(workspace: WorkspaceEntry, thread: ThreadSummary, kind: "local" | "worktree"): Promise<void> {
  const route = threadRoute(workspace, thread);
  if (kind === "local") {
    const forkedId = extractThreadId(await forkThread({ workspaceId: workspace.id, threadId: thread.id, ...route }));
    if (!forkedId) throw new Error("forked thread id missing");
    await openForkedThread(workspace, forkedId, route);
    return;
  }
  const created = asRecord(await createWorkspaceGitWorktree({ workspaceId: workspace.id, suggestion: thread.name?.trim() || thread.preview?.trim() || thread.id, baseBranch: null }));
  const worktreePath = asText(created.path);
  let added: WorkspaceEntry | null = null;
  let forkedId: string | null = null;
  try {
    await addWorkspace({ path: worktreePath, codexBin: null, profileId: route.profileId, supplierId: route.supplierId, realProviderOverride: route.realProviderOverride });
    const workspaces = await refreshWorkspaces();
    added = workspaces.find((entry) => workspacePath(entry) === worktreePath) ?? null;
    if (!added) throw new Error("new worktree workspace missing after refresh");
    const connected = await ensureWorkspaceConnected(added, route, { mode: "auto" });
    if (!connected) throw new Error("failed to connect derived worktree workspace");
    forkedId = extractThreadId(await forkThread({ workspaceId: workspace.id, threadId: thread.id, ...route, targetCwd: worktreePath }));
    if (!forkedId) throw new Error("forked thread id missing");
  } catch (error) {
    if (added) await removeWorkspace({ id: added.id }).catch(() => undefined);
    await removeWorkspaceGitWorktree({ workspaceId: workspace.id, path: worktreePath }).catch(() => undefined);
    await refreshWorkspaces().catch(() => undefined);
    throw error;
  }
  try {
    await openForkedThread(added, forkedId, route);
  } catch {
    await registerImportedThread({ workspaceId: added.id, thread: { threadId: forkedId, cwd: worktreePath, path: null, forkedFromId: thread.id }, profileId: route.profileId });
    await openForkedThread(added, forkedId, route);
  }
  await removeWorkspaceThread({ workspaceId: workspace.id, threadId: forkedId }).catch(() => undefined);
}

/** A new thread in a new Git worktree of the selected workspace, shown in a provisioning tab meanwhile. */
export async function startThreadInWorktree(
  workspace: WorkspaceEntry,
  options: StartThreadOptions,
  route: ThreadRoute,
  baseBranch: string | null,
): Promise<void> {
  const suggestion = options.initialPrompt?.trim() || workspaceName(workspace);
  const created = asRecord(await createWorkspaceGitWorktree({ workspaceId: workspace.id, suggestion, baseBranch }));
  const worktreePath = asText(created.path);
  const branch = asText(created.branch) || worktreePath;
  const tabId = openTab({
    workspace,
    threadId: null,
    ...route,
    label: branch,
    worktreeProvisioning: { stage: "registering", targetLabel: branch },
    sessionPhase: "connecting",
    hostWindowId: "main",
    windowMode: "main",
  });
  const stillOpen = () => {
    if (!useChatTabsStore.getState().tabs.some((tab) => tab.id === tabId)) throw new StartCancelled();
  };
  let added: WorkspaceEntry | null = null;
  try {
    stillOpen();
    await addWorkspace({ path: worktreePath, codexBin: null, ...route });
    stillOpen();
    handleTabUpdate(tabId, { worktreeProvisioning: { stage: "connecting", targetLabel: branch } });
    const workspaces = await refreshWorkspaces();
    added = workspaces.find((entry) => workspacePath(entry) === worktreePath) ?? null;
    if (!added) throw new Error("new worktree workspace missing after refresh");
    stillOpen();
    const connected = await ensureWorkspaceConnected(added, route, { mode: "auto" });
    if (!connected) throw new Error("failed to connect new worktree workspace");
    stillOpen();
    useAppShellStore.getState().set({ selectedWorkspaceId: added.id });
    handleTabUpdate(tabId, { workspace: connected, ...route, title: workspaceName(connected), worktreeProvisioning: null, sessionPhase: "connecting" });
    // The first message and composer options travel with the moved tab.
    handleStartThreadOptionsOnTab(tabId, options);
  } catch (error) {
    const recovery = await recoverWorktreeStart(workspace, added, worktreePath);
    if (error instanceof StartCancelled) {
      if (recovery.errors.length > 0) throw new Error(recovery.errors.map((entry) => entry.message).join("\n"));
      return;
    }
    if (useChatTabsStore.getState().tabs.some((tab) => tab.id === tabId)) {
      handleTabUpdate(tabId, {
        worktreeProvisioning: { stage: "failed", targetLabel: branch, error: errorText(error), recoveryErrors: recovery.errors, worktreeRetained: recovery.retained },
        sessionPhase: "error",
      });
    }
    throw new Error([errorText(error), ...recovery.errors.map((entry) => entry.message)].join("\n"));
  }
}

function handleStartThreadOptionsOnTab(tabId: string, options: StartThreadOptions): void {
  handleTabUpdate(tabId, {
    initialPrompt: options.initialPrompt ?? null,
    initialPreparedMessage: options.initialPreparedMessage ?? null,
    initialPlanModeEnabled: options.planMode ?? null,
    composerDocument: options.composerDocument ?? null,
    ...(options.accessMode ? { accessMode: options.accessMode } : {}),
    ...(options.serviceTier ? { serviceTier: options.serviceTier } : {}),
  });
}

async function recoverWorktreeStart(source: WorkspaceEntry, added: WorkspaceEntry | null, worktreePath: string): Promise<{ errors: WorktreeRecoveryError[]; retained: boolean }> {
  const errors: WorktreeRecoveryError[] = [];
  let retained = false;
  let workspaceRemoved = added === null;
  if (added) {
    try {
      await removeWorkspace({ id: added.id });
      workspaceRemoved = true;
    } catch (error) {
      errors.push({ step: "removeWorkspace", message: errorText(error) });
      retained = true;
    }
  }
  if (workspaceRemoved) {
    try {
      await removeWorkspaceGitWorktree({ workspaceId: source.id, path: worktreePath });
    } catch (error) {
      errors.push({ step: "removeGitWorktree", message: errorText(error) });
      retained = true;
    }
  }
  try {
    await refreshWorkspaces();
  } catch (error) {
    errors.push({ step: "refreshWorkspaces", message: errorText(error) });
  }
  return { errors, retained };
}

/** Starts a thread from the home view in the launch context the user chose. */
export async function handleStartThreadWithContext(
  options: StartThreadOptions,
  route: { profileId: string | null; supplierId: string | null; realProviderOverride?: string | null },
  terminalMode: "attached" | "detached" | null,
  launch: { mode: "local" } | { mode: "worktree"; baseBranch: string | null },
): Promise<void> {
  const shell = useAppShellStore.getState();
  const workspace = shell.workspaces.find((entry) => entry.id === shell.selectedWorkspaceId);
  if (!workspace || shell.windowContext.kind === "detachedTab") return;
  if (launch.mode === "local") {
    const tabId = handleStartThread(options, route.profileId, route.supplierId);
    if (tabId !== null && (terminalMode !== null || route.realProviderOverride)) {
      handleTabUpdate(tabId, { terminalRuntimeModeOverride: terminalMode, ...(route.realProviderOverride ? { realProviderOverride: route.realProviderOverride } : {}) });
    }
    return;
  }
  const fallback = workspaceProfileId(workspace);
  const resolved = resolveNewThreadRoute({
    requestedProfileId: route.profileId,
    fallbackProfileId: fallback === INHERIT_PROFILE_SELECTION_ID ? null : fallback,
    requestedSupplierId: route.supplierId,
    providerStore: useWorkspaceDataStore.getState().providerStore,
  });
  await startThreadInWorktree(workspace, options, { ...resolved, realProviderOverride: route.realProviderOverride ?? resolved.realProviderOverride }, launch.baseBranch);
}
