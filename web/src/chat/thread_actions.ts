// Thread-level operations of a chat page that reload the thread in the
// agent: reload, archive, rename, a new working directory, and switching the
// thread's route (provider, supplier, provider override).
import { archiveThread, confirmThreadCwdRemap, reconnectWorkspace } from "../api/command_table";
import { pickWorkspaceDirectory } from "../api/dialog_api";
import { asRecord, asText } from "../api/normalize";
import type { ChatSession } from "./chat_session";
import type { TurnRoad } from "./turn_road";

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** Folders compared as the user sees them: trimmed, "/" separators, no trailing separator, any case. */
export function sameFolder(a: string, b: string): boolean {
  const normal = (path: string) => path.trim().replace(/\\/g, "/").replace(/\/+$/, "").toLowerCase();
  return normal(a) === normal(b);
}

export interface RouteSelection {
  profileId: string;
  supplierId: string | null;
  realProviderOverride: string | null;
  /** The supplier's display name for the notice. */
  supplierLabel: string;
  /** The profile uses suppliers and none is chosen (outside the account gateway). */
  supplierMissing: boolean;
}

export interface RouteSwitchHost {
  switchRuntime: (input: {
    threadId: string;
    currentModelId: string | null;
    nextProfileId: string;
    nextSupplierId: string | null;
    nextRealProviderOverride: string | null;
    nextModelId: string | null;
    nextReasoningEffort: string | null;
  }) => Promise<unknown>;
}

export class ThreadActions {
  private busy = false;

  constructor(
    private readonly session: ChatSession,
    private readonly road: TurnRoad,
  ) {}

  private get texts() {
    return this.session.texts;
  }

  /** The thread again from the agent: reconnect, resume, the history and runtime state from the answer. */
  async reloadFromAgent(threadId: string, options: { cwd?: string | null; accessMode?: string } = {}): Promise<void> {
    const session = this.session;
    session.loadedThreads.delete(session.loadedKey(threadId));
    session.invalidateTurnStartContexts();
    await reconnectWorkspace({ id: session.inputs.workspace.id, threadId, ...session.routeArgs() });
    const answer = await session.resumeWithRetry(threadId, options.cwd ?? null, options.accessMode);
    session.resetTurnState();
    session.set({ messages: [] });
    await session.history.bootstrap(answer, threadId);
    session.takeRuntimeState(answer);
    session.loadedThreads.add(session.loadedKey(threadId));
    session.setActiveThread(threadId);
    session.setPhase("ready");
    session.sessionResetCounter += 1;
  }

  async reload(): Promise<void> {
    const threadId = this.session.activeThreadId;
    if (threadId === null) return;
    this.session.setPhase("resuming");
    try {
      await this.reloadFromAgent(threadId);
    } catch (error) {
      this.session.loadedThreads.delete(this.session.loadedKey(threadId));
      this.session.setError(errorText(error));
      this.session.setPhase("error");
      this.session.pushSystemMessage(this.texts.threadReloadFailed(errorText(error)));
    }
  }

  async archive(): Promise<void> {
    const session = this.session;
    const threadId = session.activeThreadId;
    if (threadId === null) return;
    await archiveThread({ workspaceId: session.inputs.workspace.id, threadId, ...session.routeArgs() });
    await session.inputs.onRefreshThreads(session.inputs.workspace.id, session.inputs.profileId);
    session.pushSystemMessage(this.texts.threadArchived);
  }

  /** A new working directory for the thread, chosen in the folder picker (from `from` when given). */
  async changeWorkingDirectory(from?: string | null): Promise<void> {
    const session = this.session;
    const threadId = session.activeThreadId;
    if (this.busy || session.processing || threadId === null) return;
    const start = from?.trim() || session.store.getState().runtime?.cwd || session.inputs.workspace.path;
    const chosen = await pickWorkspaceDirectory(start);
    if (chosen === null || sameFolder(chosen, start)) return;
    this.busy = true;
    session.setPhase("resuming");
    try {
      const answer = asRecord(await confirmThreadCwdRemap({ workspaceId: session.inputs.workspace.id, threadId, cwd: chosen.trim(), updateWorkspace: true }));
      const cwd = asText(answer.cwd) || chosen.trim();
      if (answer.workspaceUpdated === true) session.inputs.onTabUpdate(session.inputs.tabId, { workspacePath: cwd });
      await this.reloadFromAgent(threadId, { cwd });
      session.applyRuntimeOverrides({ cwd });
      await session.inputs.onRefreshThreads(session.inputs.workspace.id, session.inputs.profileId);
      session.pushSystemMessage(this.texts.threadCwdSwitchSuccess(cwd));
    } catch (error) {
      session.setError(errorText(error));
      session.setPhase("error");
      session.pushSystemMessage(this.texts.threadCwdSwitchFailed(errorText(error)));
    } finally {
      this.busy = false;
    }
  }

  /**
   * Applies a route selection. Without a thread the tab just takes the
   * route; with one the shell moves the thread's live session first.
   * Answers the notice to show (also the error text), or null when nothing
   * happened.
   */
  async applyRouteSwitch(selection: RouteSelection, host: RouteSwitchHost, queuesEmpty: boolean): Promise<string | null> {
    const session = this.session;
    if (this.busy || session.initializing || session.processing || !queuesEmpty) return null;
    if (selection.supplierMissing) {
      session.setError(this.texts.routingSelectSupplier);
      return this.texts.routingSelectSupplier;
    }
    const inputs = session.inputs;
    const same = selection.profileId === inputs.profileId && (selection.supplierId ?? null) === (inputs.supplierId ?? null) && (selection.realProviderOverride ?? null) === (inputs.realProviderOverride ?? null);
    if (same) return null;
    const notice = selection.realProviderOverride === "codex" ? this.texts.switchedSupplierWithOverride(selection.supplierLabel) : this.texts.switchedSupplier(selection.supplierLabel);
    const routePatch = { profileId: selection.profileId, supplierId: selection.supplierId, realProviderOverride: selection.realProviderOverride };
    const threadId = session.activeThreadId;
    if (threadId === null) {
      inputs.onTabUpdate(inputs.tabId, { ...routePatch, initialModelOverride: null, initialThinkingOverride: null });
      return notice;
    }
    this.busy = true;
    session.setPhase("switching");
    try {
      const runtime = session.store.getState().runtime;
      const active = this.road.activeModel();
      const answer = await host.switchRuntime({
        threadId,
        currentModelId: runtime?.model ?? session.configuredModel() ?? active.id,
        nextProfileId: selection.profileId,
        nextSupplierId: selection.supplierId,
        nextRealProviderOverride: selection.realProviderOverride,
        nextModelId: active.id,
        nextReasoningEffort: this.road.activeThinking() ?? runtime?.reasoningEffort ?? null,
      });
      await session.history.bootstrap(answer, threadId);
      session.takeRuntimeState(answer);
      this.road.store.setState({ modelOverride: null, thinkingOverride: null });
      inputs.onTabUpdate(inputs.tabId, routePatch);
      await inputs.onRefreshThreads(inputs.workspace.id, selection.profileId);
      session.setPhase("ready");
      return notice;
    } catch (error) {
      session.setError(errorText(error));
      session.setPhase("error");
      return errorText(error);
    } finally {
      this.busy = false;
    }
  }
}
