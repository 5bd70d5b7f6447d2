// The session controller of one chat tab: it connects the workspace,
// resumes the thread, listens to the agent's events and replays the event
// journal, and folds every message into the page state. The turn gate,
// active thread and turn live in plain fields read at the moment of use;
// every asynchronous continuation re-checks them after each await.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { UnlistenFn } from "../bridge/globals";
import { appLog } from "../api/app_log";
import { confirmThreadCwdRemap, connectWorkspace, getThreadCwdStatus, interruptTurn, readAccountRateLimits, readAccountStatus, readCodexConfigRaw, readConfigStatus, readThreadRuntimeStatus, reconnectWorkspace, resumeThread } from "../api/command_table";
import { listenAppServerEvents } from "../api/events";
import { createFrontendId } from "../api/ids";
import { getAppServerEventJournalCursor, readAppServerEventJournal, type AppServerEvent } from "../api/journal_api";
import { asRecord, asText, isPlainObject, type JsonRecord } from "../api/normalize";
import { HISTORY_PROTOCOL_ERROR_PREFIX } from "../api/thread_history";
import type { AppSettings } from "../api/settings/app_settings";
import type { AppLocale } from "../i18n/locale";
import { BUILTIN_DEFAULT_PROFILE_ID, isRiskControlBlockedError } from "../api/profiles";
import { runtimeSessionIdForTab } from "../settings/route_resolution";
import { buildPendingApproval, removePendingApproval, upsertPendingApproval, type PendingApproval } from "./approvals";
import { configuredModelOfConfigText } from "./pickers";
import { getWorkspaceChatPageText, type WorkspaceChatPageText } from "./chat_texts";
import {
  classifyAppServerThreadStatusForTurn,
  classifyTurnActivity,
  createTerminalTurnLedger,
  getAppServerEventThreadId,
  getAppServerEventTurnId,
  getAppServerThreadStatusType,
  isAppServerApprovalRequestMethod,
  isTurnStartContextCurrent,
  recordTerminalTurn,
  registerTurnCompletion,
  shouldDeferAppServerEventToJournal,
  shouldHandleAppServerEventForThread,
  type TurnStartContext,
} from "./event_routing";
import { ThreadHistoryLoader } from "./history_loader";
import { CoalescedTask } from "./coalesced_task";
import { appendToolOutput, ToolOutputBuffer } from "./tool_output_buffer";
import { inspectForRepair, repairTexts, runRepair, type RepairPrompt } from "./thread_repairs";
import type { QueueState } from "./message_queue";
import { applyRuntimeOverrides, deriveRuntimeState, dynamicIslandLivePreview, type RuntimeState } from "./runtime_state";
import {
  cleanStderrLines,
  isStderrNoise,
  isTurnPlanDone,
  normalizeRateLimitsStatus,
  normalizeThreadTokenUsage,
  normalizeTurnPlan,
  tracksRateLimits,
  type ThreadTokenUsage,
  type TurnPlan,
} from "./status_records";
import {
  appendReasoningDelta,
  buildItemMessage,
  buildReasoningSummaryMessage,
  buildSystemMessage,
  deriveReasoningHeader,
  extractCollabChildThreads,
  isInternalAgentCommandMessageItem,
  reasoningEventList,
  trimTranscriptToRecentTurns,
  upsertMessage,
  type ChatMessage,
} from "./transcript";
import type { PreparedMessage } from "../composer/composer_document";

export type SessionPhase = "connecting" | "restoring" | "resuming" | "switching" | "ready" | "sending" | "streaming" | "error";
export type TurnGate = "idle" | "pending-turn" | "active-turn";

export interface ChatWorkspaceRef {
  id: string;
  name: string;
  path: string;
  connectedProfileIds: string[];
}

export interface ThreadSummaryRef {
  id: string;
  name?: string | null;
  preview?: string | null;
  serviceTier?: string | null;
  routeSessionProfileId?: string | null;
  preferredProfileId?: string | null;
}

export interface ChatTabPatch {
  threadId?: string | null;
  title?: string;
  profileId?: string;
  supplierId?: string | null;
  realProviderOverride?: string | null;
  accessMode?: string;
  serviceTier?: string | null;
  threadBootstrapThreadId?: string | null;
  initialPreparedMessage?: null;
  initialModelOverride?: null;
  initialThinkingOverride?: null;
  initialPlanModeEnabled?: null;
  initialGoalComposeMode?: null;
  initialEnvironmentProfileIds?: null;
  /** A workspace moved to a new folder by a working-directory change. */
  workspacePath?: string;
}

export interface ChatViewPatch {
  sessionPhase?: SessionPhase;
  messageQueue?: PreparedMessage[];
  queueAutoDrainPaused?: boolean;
  dynamicIslandLivePreview?: string | null;
  dynamicIslandCompletionSeq?: number;
  messageScrollTop?: number | null;
}

export interface ChatSessionInputs {
  tabId: string;
  workspace: ChatWorkspaceRef;
  profileId: string;
  supplierId: string | null;
  realProviderOverride: string | null;
  tabServiceTier: string | null;
  accessMode: string;
  threadId: string | null;
  terminalRuntimeModeOverride: string | null;
  locale: AppLocale;
  appSettings: AppSettings;
  threads: ThreadSummaryRef[];
  initialEnvironmentProfileIds: string[] | null;
  previewMode?: boolean;
  onTabUpdate: (tabId: string, patch: ChatTabPatch) => void;
  onViewStateChange: (tabId: string, patch: ChatViewPatch) => void;
  onRefreshThreads: (workspaceId: string, profileId: string) => Promise<void> | void;
  onPendingApprovalChange?: (tabId: string, approval: JsonRecord | null) => void;
  onApplyThreadPresentationPatch?: (workspaceId: string, threadId: string, patch: JsonRecord) => void;
}

export interface ChatViewState {
  messages: ChatMessage[];
  live: ChatMessage | null;
  phase: SessionPhase;
  activeThreadId: string | null;
  activeTurnId: string | null;
  error: string | null;
  approvals: PendingApproval[];
  runtime: RuntimeState | null;
  liveReasoningHeader: string | null;
  queue: QueueState;
  threadBootstrap: boolean;
  sendInFlight: boolean;
  tokenUsage: ThreadTokenUsage | null;
  activeTurnPlan: TurnPlan | null;
  historyVersion: number;
  processingStartedAt: number | null;
  completionSeq: number;
  remoteQueue: Array<{ id: string; previewText: string; senderId: string | null }>;
  configStatus: JsonRecord | null;
  accountStatus: JsonRecord | null;
  rateLimitsStatus: JsonRecord | null;
  statusError: string | null;
  cwdDialog: { threadId: string; currentCwd: string | null; suggestedCwd: string; updateWorkspace: boolean } | null;
  repairPrompt: RepairPrompt | null;
}

export const JOURNAL_REPLAY_INTERVAL_MS = 2_500;
export const LIVENESS_PROBE_INTERVAL_MS = 15_000;
export const TURN_IDLE_REPLAY_MS = 2_500;
const STALLED_TURN_MS = 600_000;
const STDERR_FLUSH_MS = 120;
const STDERR_REPEAT_MS = 4_000;
// The IM bridge's action notices have no English form.
const MURREL_ACTION_EXECUTED = "已执行微信动作。";
const MURREL_ACTION_FAILED = "微信动作执行失败。";
const SEQ_MEMORY_HIGH = 24_000;
const SEQ_MEMORY_LOW = 20_000;

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function nextFrame(callback: () => void): () => void {
  if (typeof requestAnimationFrame === "function" && typeof document !== "undefined" && document.visibilityState !== "hidden") {
    const handle = requestAnimationFrame(callback);
    return () => cancelAnimationFrame(handle);
  }
  const handle = setTimeout(callback, 16);
  return () => clearTimeout(handle);
}

export class ChatSession {
  readonly store: StoreApi<ChatViewState>;
  readonly history: ThreadHistoryLoader;
  inputs: ChatSessionInputs;

  gate: TurnGate = "idle";
  activeThreadId: string | null;
  activeTurnId: string | null = null;
  phase: SessionPhase;
  sessionToken = createFrontendId();
  sessionResetCounter = 0;
  readonly loadedThreads = new Set<string>();
  private ledger = createTerminalTurnLedger();
  private replySeen = new Set<string>();
  private replySeenWithoutId = false;
  private appliedSeqs = new Set<number>();
  private lastJournalSeq: number | null = null;
  private listening = false;
  private readonly replays = new CoalescedTask(
    () => this.replayOnce(this.scopeAlive),
    (error) => console.warn("[zazava app-server] failed to replay event journal", error),
  );
  private replayTimer: ReturnType<typeof setTimeout> | null = null;
  private turnIdleTimer: ReturnType<typeof setTimeout> | null = null;
  private intervals: Array<ReturnType<typeof setInterval>> = [];
  private unlisten: UnlistenFn | null = null;
  private scopeAlive = 0;
  private started = false;
  private scopeKey: string | null = null;
  lastActivityAt = Date.now();
  private lastProbeAt = 0;
  private probeInFlight = false;
  private interruptRequested = false;
  private turnApprovalIds = new Set<string>();
  private pendingDelta = "";
  private cancelDeltaFrame: (() => void) | null = null;
  private readonly toolOutput = new ToolOutputBuffer((buffers) => this.set({ messages: appendToolOutput(this.store.getState().messages, buffers) }));
  private stderrLines: string[] = [];
  private stderrTimer: ReturnType<typeof setTimeout> | null = null;
  private lastStderr: { text: string; at: number } | null = null;
  private reasoningSummary = new Map<string, string[]>();
  private reasoningContent = new Map<string, string[]>();
  lastAssistantReply: { threadId: string | null; messageId: string; text: string } | null = null;
  private publishedApproval: string | null = null;
  /** Set by the turn road: called when a reply completes or a turn settles. */
  hooks: {
    onAssistantReplyCompleted?: (info: { threadId: string | null; turnId: string | null; status: string }) => void;
    onTurnIdKnown?: (turnId: string) => void;
    onGoalUpdated?: (threadId: string, goal: unknown, turnId: string | null) => void;
    onGoalCleared?: (threadId: string) => void;
  } = {};

  constructor(inputs: ChatSessionInputs) {
    this.inputs = inputs;
    this.activeThreadId = inputs.threadId;
    this.phase = inputs.threadId ? "restoring" : "connecting";
    this.history = new ThreadHistoryLoader(this.historyRoute());
    this.store = createStore<ChatViewState>(() => ({
      messages: [buildSystemMessage(this.texts.enteredWorkspace(inputs.workspace.name))],
      live: null,
      phase: this.phase,
      activeThreadId: inputs.threadId,
      activeTurnId: null,
      error: null,
      approvals: [],
      runtime: null,
      liveReasoningHeader: null,
      queue: { queue: [], paused: false, resumeDrainAfterReply: false },
      threadBootstrap: false,
      sendInFlight: false,
      tokenUsage: null,
      activeTurnPlan: null,
      historyVersion: 0,
      processingStartedAt: null,
      completionSeq: 0,
      remoteQueue: [],
      configStatus: null,
      accountStatus: null,
      rateLimitsStatus: null,
      statusError: null,
      cwdDialog: null,
      repairPrompt: null,
    }));
    this.history.subscribe(() => this.set({ historyVersion: this.store.getState().historyVersion + 1 }));
  }

  get texts(): WorkspaceChatPageText {
    return getWorkspaceChatPageText(this.inputs.locale);
  }

  get sessionProfileId(): string {
    return runtimeSessionIdForTab(this.inputs.tabId, this.inputs.terminalRuntimeModeOverride);
  }

  /** Route fields every command of the page carries. */
  route(): { workspaceId: string; profileId: string; supplierId: string | null; realProviderOverride: string | null; sessionProfileId: string } {
    return {
      workspaceId: this.inputs.workspace.id,
      profileId: this.inputs.profileId,
      supplierId: this.inputs.supplierId,
      realProviderOverride: this.inputs.realProviderOverride,
      sessionProfileId: this.sessionProfileId,
    };
  }

  private historyRoute() {
    return {
      workspaceId: this.inputs.workspace.id,
      profileId: this.inputs.profileId,
      supplierId: this.inputs.supplierId,
      realProviderOverride: this.inputs.realProviderOverride,
      sessionProfileId: runtimeSessionIdForTab(this.inputs.tabId, this.inputs.terminalRuntimeModeOverride),
    };
  }

  acceptedSessionProfileIds(): string[] {
    const thread = this.activeThreadSummary();
    const ids = [this.sessionProfileId, thread?.routeSessionProfileId, thread?.preferredProfileId];
    return [...new Set(ids.filter((id): id is string => typeof id === "string" && id.trim().length > 0))];
  }

  activeThreadSummary(): ThreadSummaryRef | null {
    return this.inputs.threads.find((thread) => thread.id === this.activeThreadId) ?? null;
  }

  threadTitle(threadId: string): string {
    const thread = this.inputs.threads.find((entry) => entry.id === threadId);
    return thread?.name?.trim() || thread?.preview?.trim() || `Thread ${threadId.slice(0, 6)}`;
  }

  loadedKey(threadId: string): string {
    return `${this.sessionProfileId}::${threadId}`;
  }

  set(patch: Partial<ChatViewState>): void {
    this.store.setState(patch);
  }

  setPhase(phase: SessionPhase): void {
    if (this.phase === phase) return;
    const previous = this.phase;
    this.phase = phase;
    const processing = phase === "sending" || phase === "streaming";
    const wasProcessing = previous === "sending" || previous === "streaming";
    this.set({
      phase,
      processingStartedAt: processing ? (wasProcessing ? this.store.getState().processingStartedAt : Date.now()) : null,
    });
    this.inputs.onViewStateChange(this.inputs.tabId, { sessionPhase: phase });
  }

  setActiveThread(threadId: string | null): void {
    if (this.activeThreadId !== threadId) this.set({ tokenUsage: null, activeTurnPlan: null, ...(threadId === null ? { runtime: null } : {}) });
    this.activeThreadId = threadId;
    this.set({ activeThreadId: threadId });
  }

  setActiveTurn(turnId: string | null): void {
    this.activeTurnId = turnId;
    this.set({ activeTurnId: turnId });
    if (turnId !== null) this.hooks.onTurnIdKnown?.(turnId);
  }

  get initializing(): boolean {
    return ["connecting", "restoring", "resuming", "switching"].includes(this.phase);
  }

  get processing(): boolean {
    return this.phase === "sending" || this.phase === "streaming";
  }

  clearErrors(): void {
    this.set({ error: null });
    if (this.phase === "error") this.setPhase("ready");
  }

  setError(text: string | null): void {
    this.set({ error: text });
  }

  pushSystemMessage(text: string): void {
    this.flushAssistantDelta();
    this.set({ messages: [...this.store.getState().messages, buildSystemMessage(text)] });
  }

  // ---- session scope -------------------------------------------------

  private currentScopeKey(): string {
    const { workspace, profileId, supplierId, realProviderOverride } = this.inputs;
    return [workspace.id, profileId, supplierId ?? "", realProviderOverride ?? "", this.sessionProfileId, String(this.sessionResetCounter)].join("\u0000");
  }

  /** Takes new inputs from the page; a changed scope restarts the session. */
  updateInputs(inputs: ChatSessionInputs): void {
    const previousThread = this.inputs.threadId;
    this.inputs = inputs;
    this.history.setRoute(this.historyRoute());
    if (!this.started) return;
    if (inputs.threadId !== previousThread && inputs.threadId !== this.activeThreadId) {
      this.sessionToken = createFrontendId();
      this.setActiveThread(inputs.threadId);
      this.history.reset(inputs.threadId);
      this.restartScope();
      return;
    }
    if (this.currentScopeKey() !== this.scopeKey) this.restartScope();
  }

  /** Raised after a fork or reload: the controller resumes the (new) thread. */
  resetSession(): void {
    this.sessionResetCounter += 1;
    this.sessionToken = createFrontendId();
    this.restartScope();
  }

  start(): void {
    if (this.started) return;
    this.started = true;
    this.resetForNewTab();
    void this.startScope();
  }

  stop(): void {
    this.endScope();
    this.started = false;
    this.publishApproval(null);
  }

  private restartScope(): void {
    this.endScope();
    this.resetForSwitch();
    void this.startScope();
  }

  private resetForNewTab(): void {
    this.gate = "idle";
    this.setActiveThread(this.inputs.threadId);
    this.setActiveTurn(null);
    this.set({
      live: null,
      messages: [buildSystemMessage(this.texts.enteredWorkspace(this.inputs.workspace.name))],
      error: null,
      approvals: [],
      activeTurnPlan: null,
    });
    this.setPhase(this.inputs.threadId ? "restoring" : "connecting");
  }

  private resetForSwitch(): void {
    this.gate = "idle";
    this.clearLiveAssistantMessage();
    this.setActiveTurn(null);
    this.set({
      error: null,
      approvals: [],
      tokenUsage: null,
      runtime: null,
      liveReasoningHeader: null,
      activeTurnPlan: null,
      statusError: null,
      accountStatus: null,
      rateLimitsStatus: null,
      configStatus: null,
    });
    this.reasoningSummary.clear();
    this.reasoningContent.clear();
    this.setPhase("switching");
  }

  private endScope(): void {
    this.scopeAlive += 1;
    if (this.cwdAnswer) {
      const resolve = this.cwdAnswer;
      this.cwdAnswer = null;
      this.set({ cwdDialog: null });
      resolve(false);
    }
    this.listening = false;
    this.unlisten?.();
    this.unlisten = null;
    for (const interval of this.intervals) clearInterval(interval);
    this.intervals = [];
    for (const timer of [this.replayTimer, this.turnIdleTimer, this.stderrTimer]) if (timer) clearTimeout(timer);
    this.replayTimer = null;
    this.turnIdleTimer = null;
    this.stderrTimer = null;
    this.stderrLines = [];
    this.toolOutput.clear();
    this.cancelDeltaFrame?.();
    this.cancelDeltaFrame = null;
    this.sessionToken = createFrontendId();
  }

  private async startScope(): Promise<void> {
    this.scopeKey = this.currentScopeKey();
    const scope = ++this.scopeAlive;
    const alive = () => scope === this.scopeAlive;
    if (this.inputs.previewMode) {
      this.setPhase("ready");
      return;
    }
    const threadId = this.activeThreadId;
    try {
      this.setPhase(threadId ? "resuming" : "connecting");
      if (!this.inputs.workspace.connectedProfileIds.includes(this.sessionProfileId)) {
        await connectWorkspace({ id: this.inputs.workspace.id, ...this.routeArgs() });
        if (!alive()) return;
      }
      const cursor = await getAppServerEventJournalCursor();
      if (!alive()) return;
      if (cursor.latestSeq !== null) this.lastJournalSeq = cursor.latestSeq;
      if (threadId && this.activeThreadId === threadId && !this.loadedThreads.has(this.loadedKey(threadId))) {
        this.setPhase("resuming");
        const cwd = await this.confirmWorkingDirectory(threadId);
        if (!alive()) return;
        if (cwd === false) {
          this.leaveThread();
          return;
        }
        const answer = await this.resumeWithRetry(threadId, cwd);
        if (!alive() || this.activeThreadId !== threadId) return;
        await this.history.bootstrap(answer, threadId);
        if (!alive()) return;
        this.takeRuntimeState(answer);
        this.loadedThreads.add(this.loadedKey(threadId));
        this.clearLiveAssistantMessage();
        this.set({ messages: [] });
        const thread = asRecord(asRecord(asRecord(answer).result).thread);
        this.inputs.onTabUpdate(this.inputs.tabId, {
          threadId,
          title: asText(thread.name).trim() || asText(thread.preview).trim() || this.threadTitle(threadId),
        });
      }
      this.unlisten = await listenAppServerEvents((event) => this.acceptEvent(event, "live"));
      if (!alive()) {
        this.unlisten();
        this.unlisten = null;
        return;
      }
      this.intervals.push(
        setInterval(() => {
          if (this.gate !== "idle") void this.requestReplay();
        }, JOURNAL_REPLAY_INTERVAL_MS),
        setInterval(() => void this.probeLiveness(scope), LIVENESS_PROBE_INTERVAL_MS),
      );
      this.listening = true;
      void this.requestReplay();
      void this.refreshStatusSnapshot(false);
      if (this.gate === "idle") this.setPhase("ready");
    } catch (error) {
      if (!alive()) return;
      const message = errorText(error);
      this.gate = "idle";
      this.setError(message.includes(HISTORY_PROTOCOL_ERROR_PREFIX) ? this.texts.updateCodexForHistory : message);
      this.setPhase("error");
      this.clearLiveAssistantMessage();
      appLog("warn", "workspace-chat", "session start failed", error);
      const prompt = await this.checkForRepair(message, false);
      if (!alive()) return;
      this.pushSystemMessage(prompt?.kind === "legacy" ? this.texts.threadLoadRepairPromptOpened : this.texts.initializationFailed(message));
    }
  }

  routeArgs() {
    const { profileId, supplierId, realProviderOverride, sessionProfileId } = this.route();
    return { profileId, supplierId, realProviderOverride, sessionProfileId };
  }

  private cwdAnswer: ((cwd: string | false) => void) | null = null;

  /**
   * Asks the user for a new working directory when the recorded one is gone:
   * the new directory, null when none is needed, false when the user cancelled.
   */
  async confirmWorkingDirectory(threadId: string): Promise<string | null | false> {
    let status: JsonRecord;
    try {
      status = asRecord(await getThreadCwdStatus({ workspaceId: this.inputs.workspace.id, threadId }));
    } catch (error) {
      appLog("warn", "workspace-chat", "working directory check failed", error);
      return null;
    }
    if (status.needsRemap !== true) return null;
    const answer = new Promise<string | false>((resolve) => (this.cwdAnswer = resolve));
    this.set({
      cwdDialog: {
        threadId,
        currentCwd: asText(status.cwd) || asText(status.currentCwd) || null,
        suggestedCwd: asText(status.suggestedCwd) || this.inputs.workspace.path,
        updateWorkspace: status.updateWorkspace === true,
      },
    });
    return answer;
  }

  /** The dialog's confirm: remaps the thread's directory natively, then the resume goes on with it. */
  async answerWorkingDirectory(cwd: string | false): Promise<void> {
    const dialog = this.store.getState().cwdDialog;
    const resolve = this.cwdAnswer;
    if (!dialog || !resolve) return;
    if (cwd === false) {
      this.cwdAnswer = null;
      this.set({ cwdDialog: null });
      resolve(false);
      return;
    }
    const answer = asRecord(await confirmThreadCwdRemap({ workspaceId: this.inputs.workspace.id, threadId: dialog.threadId, cwd: cwd.trim(), updateWorkspace: dialog.updateWorkspace }));
    this.cwdAnswer = null;
    this.set({ cwdDialog: null });
    void this.inputs.onRefreshThreads(this.inputs.workspace.id, this.inputs.profileId);
    resolve(asText(answer.cwd) || cwd.trim());
  }

  private readonly repairShownKeys = new Set<string>();

  /** Tests an error text for known damage of the thread's files and opens the repair prompt. */
  async checkForRepair(message: string, checkPermission = true): Promise<RepairPrompt | null> {
    try {
      const prompt = await inspectForRepair({ threadId: this.activeThreadId, message, accessMode: this.inputs.accessMode, shownKeys: this.repairShownKeys, checkPermission });
      if (prompt) this.set({ repairPrompt: prompt });
      return prompt;
    } catch (error) {
      appLog("warn", "workspace-chat", "repair inspection failed", error);
      return null;
    }
  }

  closeRepairPrompt(): void {
    this.set({ repairPrompt: null });
  }

  /** Repairs the thread's files and reloads the thread in the agent. */
  async confirmRepair(): Promise<void> {
    const prompt = this.store.getState().repairPrompt;
    if (!prompt) return;
    const texts = repairTexts(prompt, this.inputs.locale);
    try {
      const result = await runRepair(prompt);
      this.set({ repairPrompt: null });
      this.loadedThreads.delete(this.loadedKey(prompt.threadId));
      if (prompt.kind === "legacy") this.set({ messages: [buildSystemMessage(texts.success(result))] });
      else this.pushSystemMessage(texts.success(result));
      this.resetSession();
    } catch (error) {
      this.setError(texts.failed(errorText(error)));
      this.pushSystemMessage(texts.failed(errorText(error)));
      throw error;
    }
  }

  /** After a cancelled directory confirmation the tab leaves the thread. */
  private leaveThread(): void {
    this.setActiveThread(null);
    this.setActiveTurn(null);
    this.gate = "idle";
    this.clearLiveAssistantMessage();
    this.set({ runtime: null, messages: [buildSystemMessage(this.texts.enteredWorkspace(this.inputs.workspace.name))] });
    this.setPhase("ready");
    this.inputs.onTabUpdate(this.inputs.tabId, { threadId: null, title: this.inputs.workspace.name });
  }

  /** A reload's clean slate: no turn, plan, approvals, reasoning or live message; gate idle. */
  resetTurnState(): void {
    this.gate = "idle";
    if (this.turnIdleTimer) clearTimeout(this.turnIdleTimer);
    this.turnIdleTimer = null;
    this.resetActivityClock();
    this.setActiveTurn(null);
    this.clearLiveAssistantMessage();
    this.reasoningSummary.clear();
    this.reasoningContent.clear();
    this.set({ activeTurnPlan: null, approvals: [], liveReasoningHeader: null });
    this.syncApprovalPublication();
  }

  async resumeWithRetry(threadId: string, cwd: string | null = null, accessMode?: string): Promise<unknown> {
    const args = { workspaceId: this.inputs.workspace.id, threadId, accessMode: accessMode ?? this.inputs.accessMode, cwd, ...this.routeArgs() };
    try {
      return await resumeThread(args);
    } catch (error) {
      if (this.sessionProfileId.startsWith("detached::") && /session not found/i.test(errorText(error))) {
        await reconnectWorkspace({ id: this.inputs.workspace.id, ...this.routeArgs() });
        return resumeThread(args);
      }
      throw error;
    }
  }

  takeRuntimeState(answer: unknown): void {
    const runtime = deriveRuntimeState(answer);
    if (runtime) this.set({ runtime });
  }

  applyRuntimeOverrides(overrides: Partial<RuntimeState>): void {
    this.set({ runtime: applyRuntimeOverrides(this.store.getState().runtime, overrides) });
  }

  // ---- turn-start handshake --------------------------------------------

  captureTurnStartContext(threadId: string): TurnStartContext {
    return { threadId, sessionToken: this.sessionToken };
  }

  acknowledgeTurnStart(context: TurnStartContext, turnId: string): "active" | "terminal" | "stale" {
    const current = isTurnStartContextCurrent({
      context,
      currentThreadId: this.activeThreadId,
      routedThreadId: this.inputs.threadId,
      sessionToken: this.sessionToken,
    });
    if (!current) return "stale";
    if (this.applyTurn(turnId, true)) return "active";
    return recordTerminalTurnHas(this.ledger, turnId) ? "terminal" : "stale";
  }

  invalidateTurnStartContexts(): void {
    this.sessionToken = createFrontendId();
  }

  // ---- turn activity ---------------------------------------------------

  private resetActivityClock(): void {
    this.lastActivityAt = Date.now();
    this.lastProbeAt = 0;
    this.interruptRequested = false;
    this.turnApprovalIds.clear();
  }

  /** True when the turn applies; the gate, active turn and phase then follow it. */
  applyTurn(turnId: string, allowReplace: boolean): boolean {
    const activity = classifyTurnActivity({ ledger: this.ledger, eventTurnId: turnId, activeTurnId: this.activeTurnId, allowReplace });
    if (activity !== "apply") return false;
    this.gate = "active-turn";
    if (turnId !== this.activeTurnId) {
      this.resetActivityClock();
      this.setActiveTurn(turnId);
    } else {
      this.lastActivityAt = Date.now();
    }
    this.setPhase("streaming");
    this.set({ error: null });
    this.armTurnIdleTimer();
    return true;
  }

  private touchTurn(turnId: string | null): void {
    if (turnId !== null && turnId === this.activeTurnId && this.gate === "active-turn") this.lastActivityAt = Date.now();
    else if (turnId !== null) this.applyTurn(turnId, false);
  }

  private armTurnIdleTimer(): void {
    if (this.turnIdleTimer) clearTimeout(this.turnIdleTimer);
    this.turnIdleTimer = setTimeout(() => {
      this.turnIdleTimer = null;
      void this.requestReplay();
    }, TURN_IDLE_REPLAY_MS);
  }

  private activateWithoutTurn(): void {
    this.lastActivityAt = Date.now();
    this.gate = "active-turn";
    this.setPhase("streaming");
    this.set({ error: null });
    this.armTurnIdleTimer();
  }

  private settleLifecycle(failureText: string | null): void {
    this.gate = "idle";
    if (this.turnIdleTimer) clearTimeout(this.turnIdleTimer);
    this.turnIdleTimer = null;
    this.resetActivityClock();
    this.setActiveTurn(null);
    if (failureText !== null) {
      this.setError(failureText);
      this.setPhase("error");
    } else {
      this.set({ error: null });
      this.setPhase("ready");
    }
    this.commitLiveAssistantMessage();
    this.set({ liveReasoningHeader: null });
    this.reasoningSummary.clear();
    this.reasoningContent.clear();
    this.reportLivePreview();
  }

  /** Used when the thread's status says the turn is over. */
  settleFromThreadStatus(status: string): void {
    const turnId = this.activeTurnId;
    const seen = this.consumeReplySeen(turnId);
    const newly = turnId !== null ? recordTerminalTurn(this.ledger, turnId) : false;
    this.settleLifecycle(null);
    const threadId = this.activeThreadId;
    if (seen) this.hooks.onAssistantReplyCompleted?.({ threadId, turnId, status });
    if (newly) void this.onTurnSettled(threadId, turnId);
    void this.inputs.onRefreshThreads(this.inputs.workspace.id, this.inputs.profileId);
  }

  private consumeReplySeen(turnId: string | null): boolean {
    let seen: boolean;
    if (turnId !== null) {
      seen = this.replySeen.has(turnId) || this.replySeenWithoutId;
      this.replySeen.delete(turnId);
    } else {
      seen = this.replySeenWithoutId;
    }
    this.replySeenWithoutId = false;
    return seen;
  }

  private markReplySeen(turnId: string | null): void {
    if (turnId === null) this.replySeenWithoutId = true;
    else this.replySeen.add(turnId);
  }

  private async onTurnSettled(threadId: string | null, turnId: string | null): Promise<void> {
    if (threadId === null || threadId !== this.activeThreadId || this.history.getState().threadId !== threadId) return;
    const synced = await this.history.syncLatestTurns(threadId, turnId).catch(() => false);
    if (synced && threadId === this.activeThreadId) {
      this.set({ messages: trimTranscriptToRecentTurns(this.store.getState().messages, this.activeTurnId) });
    }
  }

  // ---- streaming buffers -------------------------------------------------

  private queueAssistantDelta(text: string): void {
    this.pendingDelta += text;
    if (this.cancelDeltaFrame === null) {
      this.cancelDeltaFrame = nextFrame(() => {
        this.cancelDeltaFrame = null;
        this.flushAssistantDelta();
      });
    }
  }

  flushAssistantDelta(): void {
    this.cancelDeltaFrame?.();
    this.cancelDeltaFrame = null;
    if (this.pendingDelta.length === 0) return;
    const delta = this.pendingDelta;
    this.pendingDelta = "";
    const current = this.store.getState().live;
    const live: ChatMessage = current
      ? { ...current, content: current.content + delta }
      : { id: createFrontendId(), role: "assistant", content: delta, timestamp: Date.now(), status: "streaming" };
    this.set({ live });
    this.reportLivePreview();
  }

  private reportLivePreview(): void {
    const state = this.store.getState();
    const preview = dynamicIslandLivePreview(state.live?.content ?? state.liveReasoningHeader);
    this.inputs.onViewStateChange(this.inputs.tabId, { dynamicIslandLivePreview: preview });
  }

  commitLiveAssistantMessage(): void {
    this.flushAssistantDelta();
    const live = this.store.getState().live;
    if (!live) return;
    this.lastAssistantReply = { threadId: this.activeThreadId, messageId: live.id, text: live.content };
    this.set({ messages: [...this.store.getState().messages, { ...live, status: "done" }], live: null });
  }

  private commitCompletedAssistantMessage(message: ChatMessage): void {
    this.flushAssistantDelta();
    const live = this.store.getState().live;
    const text = message.content.trim().length > 0 ? message.content : live?.content ?? "";
    if (text.trim().length === 0) return;
    const committed: ChatMessage =
      message.content.trim().length > 0
        ? { ...message, timestamp: live?.timestamp ?? message.timestamp ?? Date.now(), status: "done" }
        : { ...(live as ChatMessage), status: "done" };
    this.lastAssistantReply = { threadId: this.activeThreadId, messageId: committed.id, text: committed.content };
    const messages = this.store.getState().messages;
    let next: ChatMessage[];
    if (messages.some((existing) => existing.id === committed.id)) {
      next = upsertMessage(messages, committed);
    } else {
      const last = messages[messages.length - 1];
      const lastText = last?.content.trim() ?? "";
      const newText = committed.content.trim();
      const sameBubble =
        last !== undefined &&
        last.role === "assistant" &&
        last.variant === undefined &&
        (lastText === newText || lastText.startsWith(newText) || newText.startsWith(lastText));
      next = sameBubble ? [...messages.slice(0, -1), { ...committed, timestamp: last.timestamp }] : [...messages, committed];
    }
    this.set({ messages: next, live: null });
  }

  clearLiveAssistantMessage(): void {
    this.cancelDeltaFrame?.();
    this.cancelDeltaFrame = null;
    this.pendingDelta = "";
    this.set({ live: null });
  }

  private updateReasoningHeader(itemId: string): void {
    const summary = this.reasoningSummary.get(itemId) ?? [];
    const content = this.reasoningContent.get(itemId) ?? [];
    const source = summary.some((part) => part.trim().length > 0) ? summary : content;
    this.set({ liveReasoningHeader: deriveReasoningHeader(source.join("\n")) });
    this.reportLivePreview();
  }

  // ---- journal replay ----------------------------------------------------

  requestReplay(): Promise<void> {
    if (!this.listening) return Promise.resolve();
    const scope = this.scopeAlive;
    return this.replays.request(() => scope === this.scopeAlive);
  }

  private scheduleReplay(): void {
    if (this.replayTimer !== null) return;
    if (this.replays.askAgain()) return;
    this.replayTimer = setTimeout(() => {
      this.replayTimer = null;
      void this.requestReplay();
    }, 16);
  }

  private async replayOnce(scope: number): Promise<void> {
    const threadIds = [this.activeThreadId].filter((id): id is string => typeof id === "string" && id.length > 0);
    if (threadIds.length === 0) return;
    const profileIds = this.acceptedSessionProfileIds();
    const page = await readAppServerEventJournal({
      workspaceId: this.inputs.workspace.id,
      profileId: profileIds[0],
      profileIds,
      threadId: threadIds[0],
      threadIds,
      afterSeq: this.lastJournalSeq,
      limit: 20_000,
      includeTransient: false,
    });
    if (scope !== this.scopeAlive) return;
    for (const event of page.events) {
      this.acceptEvent(event, "replay");
      if (event.seq !== null) this.lastJournalSeq = Math.max(this.lastJournalSeq ?? event.seq, event.seq);
    }
    if (page.latestSeq !== null) this.lastJournalSeq = Math.max(this.lastJournalSeq ?? page.latestSeq, page.latestSeq);
  }

  // ---- liveness probe -----------------------------------------------------

  private async probeLiveness(scope: number): Promise<void> {
    const now = Date.now();
    if (this.gate === "idle" || this.probeInFlight || now - this.lastActivityAt < 45_000 || now - this.lastProbeAt < 60_000) return;
    const threadId = this.activeThreadId;
    if (threadId === null) return;
    const turnId = this.activeTurnId;
    const unchanged = () => scope === this.scopeAlive && this.activeThreadId === threadId && this.activeTurnId === turnId && this.gate !== "idle";
    this.probeInFlight = true;
    this.lastProbeAt = now;
    try {
      await this.requestReplay();
      if (!unchanged()) return;
      const answer = asRecord(await readThreadRuntimeStatus({ workspaceId: this.inputs.workspace.id, threadId, ...this.routeArgs() }));
      if (!unchanged()) return;
      const statusType = typeof answer.statusType === "string" ? answer.statusType.toLowerCase() : null;
      if (classifyAppServerThreadStatusForTurn(statusType, "snapshot") === "reconcile") {
        if (statusType === "notloaded") this.loadedThreads.delete(this.loadedKey(threadId));
        this.settleFromThreadStatus(statusType ?? "idle");
        return;
      }
      const flags = (Array.isArray(answer.activeFlags) ? answer.activeFlags : []).map((flag) => String(flag).toLowerCase().replace(/[^a-z0-9]/g, ""));
      const waiting = flags.includes("waitingonapproval") || flags.includes("waitingonuserinput");
      const idleFor = Date.now() - this.lastActivityAt;
      if (
        this.inputs.appSettings.autoInterruptStalledTurnsEnabled === true &&
        statusType === "active" &&
        turnId !== null &&
        !this.interruptRequested &&
        this.turnApprovalIds.size === 0 &&
        !waiting &&
        idleFor >= STALLED_TURN_MS
      ) {
        this.interruptRequested = true;
        try {
          await interruptTurn({ workspaceId: this.inputs.workspace.id, threadId, turnId, ...this.routeArgs() });
          this.pushSystemMessage(this.texts.stalledTurnInterruptRequested);
          appLog("warn", "turn-liveness", "interrupt requested", { workspaceId: this.inputs.workspace.id, threadId, turnId, idleForMs: idleFor });
        } catch (error) {
          this.interruptRequested = false;
          this.setError(this.texts.stalledTurnInterruptFailed(errorText(error)));
          appLog("warn", "turn-liveness", "interrupt failed", error);
        }
      }
    } catch (error) {
      appLog("warn", "turn-liveness", "status probe failed", error);
    } finally {
      this.probeInFlight = false;
    }
  }

  // ---- the fold -----------------------------------------------------------

  acceptEvent(event: AppServerEvent, source: "live" | "replay"): void {
    const message = event.message;
    const method = typeof message.method === "string" ? message.method : "";
    if (event.workspaceId !== this.inputs.workspace.id) return;
    const eventThreadId = getAppServerEventThreadId(message);
    const threadCheck = {
      currentThreadId: this.activeThreadId,
      eventThreadId,
      acceptedThreadIds: [],
      method,
    };
    const inScope =
      event.profileId === this.sessionProfileId ||
      (this.acceptedSessionProfileIds().includes(event.profileId) && shouldHandleAppServerEventForThread(threadCheck));
    if (!inScope) {
      if (isAppServerApprovalRequestMethod(method)) appLog("warn", "app-server-approval", "ignored scope", { method });
      return;
    }
    if (shouldDeferAppServerEventToJournal({ source, seq: event.seq, currentThreadId: this.activeThreadId, method })) {
      this.scheduleReplay();
      return;
    }
    if (!shouldHandleAppServerEventForThread(threadCheck)) {
      if (isAppServerApprovalRequestMethod(method)) appLog("warn", "app-server-approval", "ignored thread route", { method });
      return;
    }
    if (this.activeThreadId === null && eventThreadId !== null) this.armTurnIdleTimer();
    if (event.seq !== null) {
      if (this.appliedSeqs.has(event.seq)) return;
      this.appliedSeqs.add(event.seq);
      if (this.appliedSeqs.size > SEQ_MEMORY_HIGH) {
        const kept = [...this.appliedSeqs].sort((a, b) => a - b).slice(-SEQ_MEMORY_LOW);
        this.appliedSeqs = new Set(kept);
      }
    }
    this.fold(method, message, eventThreadId, getAppServerEventTurnId(message));
  }

  private fold(method: string, message: JsonRecord, eventThreadId: string | null, turnId: string | null): void {
    const params = asRecord(message.params);
    switch (method) {
      case "turn/started":
        if (turnId === null || !this.applyTurn(turnId, true)) return;
        this.replySeen.delete(turnId);
        this.replySeenWithoutId = false;
        this.set({ liveReasoningHeader: null });
        if (this.store.getState().activeTurnPlan?.turnId !== turnId) this.set({ activeTurnPlan: null });
        return;
      case "turn/plan/updated":
        if (turnId === null || !this.applyTurn(turnId, false)) return;
        this.set({ activeTurnPlan: normalizeTurnPlan({ turnId, explanation: params.explanation, plan: params.plan }) });
        return;
      case "thread/started": {
        this.clearErrors();
        const thread = asRecord(params.thread);
        const id = asText(thread.id) || eventThreadId;
        if (id) this.loadedThreads.add(this.loadedKey(id));
        const provider = asText(thread.modelProvider) || asText(params.modelProvider);
        if (provider) this.applyRuntimeOverrides({ modelProvider: provider });
        return;
      }
      case "thread/name/updated": {
        const name = asText(params.threadName) || asText(params.thread_name);
        if (eventThreadId && name) this.inputs.onApplyThreadPresentationPatch?.(this.inputs.workspace.id, eventThreadId, { name });
        return;
      }
      case "thread/settings/updated": {
        this.clearErrors();
        const runtime = deriveRuntimeState(message);
        if (runtime) this.set({ runtime });
        return;
      }
      case "thread/status/changed": {
        const type = getAppServerThreadStatusType(params);
        if (eventThreadId === null || type === null) return;
        const decision = classifyAppServerThreadStatusForTurn(type, "notification");
        if (decision === "activate" && eventThreadId === this.activeThreadId) {
          if (turnId !== null) this.applyTurn(turnId, false);
          else this.activateWithoutTurn();
          return;
        }
        if (type === "notloaded") this.loadedThreads.delete(this.loadedKey(eventThreadId));
        if (decision === "reconcile" && eventThreadId === this.activeThreadId && this.gate !== "idle") this.settleFromThreadStatus(type);
        return;
      }
      case "thread/goal/updated": {
        const goal = asRecord(params.goal);
        const threadId = asText(params.threadId) || eventThreadId || asText(goal.threadId);
        if (threadId && Object.keys(goal).length > 0) this.hooks.onGoalUpdated?.(threadId, goal, turnId);
        return;
      }
      case "thread/goal/cleared": {
        const threadId = asText(params.threadId) || eventThreadId;
        if (threadId) this.hooks.onGoalCleared?.(threadId);
        return;
      }
      case "thread/closed":
        if (eventThreadId) this.loadedThreads.delete(this.loadedKey(eventThreadId));
        return;
      case "error": {
        const text = asText(asRecord(params.error).message) || this.texts.turnFailedDefault;
        if (turnId !== null && classifyTurnActivity({ ledger: this.ledger, eventTurnId: turnId, activeTurnId: this.activeTurnId, allowReplace: false }) !== "apply") return;
        if (params.willRetry === true) {
          this.lastActivityAt = Date.now();
          this.setError(text);
          return;
        }
        void this.checkForRepair(text, false);
        if (turnId !== null) {
          this.setError(text);
          return;
        }
        this.gate = "idle";
        if (this.turnIdleTimer) clearTimeout(this.turnIdleTimer);
        this.resetActivityClock();
        this.setActiveTurn(null);
        this.setPhase("error");
        this.commitLiveAssistantMessage();
        this.setError(text);
        return;
      }
      case "item/agentMessage/delta":
        if (turnId === null || !this.applyTurn(turnId, false)) return;
        this.markReplySeen(turnId);
        this.queueAssistantDelta(asText(params.delta));
        this.armTurnIdleTimer();
        return;
      case "item/reasoning/summaryPartAdded":
      case "item/reasoning/summaryTextDelta":
      case "item/reasoning/textDelta": {
        if (turnId === null || !this.applyTurn(turnId, false)) return;
        const itemId = asText(params.itemId);
        if (!itemId) return;
        const map = reasoningEventList(method) === "summary" ? this.reasoningSummary : this.reasoningContent;
        map.set(itemId, appendReasoningDelta(map.get(itemId) ?? [], method, params));
        this.updateReasoningHeader(itemId);
        return;
      }
      case "turn/completed":
        this.completeTurn(params, eventThreadId, turnId);
        return;
      case "thread/tokenUsage/updated": {
        this.clearErrors();
        if (this.gate !== "idle" && (turnId === null || turnId === this.activeTurnId)) this.lastActivityAt = Date.now();
        this.set({ tokenUsage: normalizeThreadTokenUsage(params.tokenUsage) });
        return;
      }
      case "rawResponseItem/completed": {
        const built = buildItemMessage({ ...asRecord(params.item), status: "completed" }, "completed");
        if (!built || built.variant !== "generatedImage") return;
        if (turnId !== null && this.applyTurn(turnId, false)) this.markReplySeen(turnId);
        this.upsert({ ...built, turnId: turnId ?? undefined });
        return;
      }
      case "item/started": {
        if (turnId !== null) this.applyTurn(turnId, false);
        const built = buildItemMessage(asRecord(params.item), "started");
        if (built && (built.variant === "tool" || built.variant === "review" || built.variant === "generatedImage")) {
          this.upsert({ ...built, turnId: turnId ?? undefined });
        }
        return;
      }
      case "item/completed":
        this.completeItem(asRecord(params.item), turnId);
        return;
      case "item/commandExecution/outputDelta":
      case "item/fileChange/outputDelta": {
        this.touchTurn(turnId);
        const itemId = asText(params.itemId);
        const delta = asText(params.delta);
        if (itemId && delta.length > 0) this.toolOutput.queue(itemId, method.startsWith("item/commandExecution") ? "commandExecution" : "fileChange", delta);
        return;
      }
      case "serverRequest/resolved": {
        const requestId = params.requestId;
        if (typeof requestId !== "string" && typeof requestId !== "number") return;
        this.set({ approvals: removePendingApproval(this.store.getState().approvals, requestId) });
        if (this.turnApprovalIds.delete(String(requestId))) this.lastActivityAt = Date.now();
        this.syncApprovalPublication();
        appLog("info", "app-server-approval", "resolved", { requestId });
        return;
      }
      case "zazava/murrel/queueUpdated": {
        const items = Array.isArray(params.items) ? params.items.filter(isPlainObject) : [];
        this.set({
          remoteQueue: items
            .filter((item) => typeof item.id === "string" && typeof item.previewText === "string")
            .map((item) => ({ id: item.id as string, previewText: item.previewText as string, senderId: typeof item.senderId === "string" ? item.senderId : null })),
        });
        return;
      }
      case "zazava/murrel/actionExecuted":
        this.pushSystemMessage(asText(params.message) || MURREL_ACTION_EXECUTED);
        return;
      case "zazava/murrel/actionFailed": {
        const text = asText(params.message) || MURREL_ACTION_FAILED;
        this.pushSystemMessage(text);
        this.setError(text);
        return;
      }
      case "zazava/app-server/stderr":
        this.bufferStderr(asText(params.message));
        return;
      case "zazava/app-server/parse-error":
        console.error("[zazava parse-error]", params.error);
        return;
      case "account/rateLimits/updated":
        if (tracksRateLimits(this.inputs)) this.set({ rateLimitsStatus: normalizeRateLimitsStatus(params) });
        return;
      case "zazava/workspace/connected":
        void this.refreshStatusSnapshot(false);
        return;
      case "account/updated":
        void readAccountStatus({ workspaceId: this.inputs.workspace.id, refreshToken: false, profileId: "__default__", supplierId: null, realProviderOverride: null, sessionProfileId: this.sessionProfileId })
          .then((account) => this.set({ accountStatus: asRecord(account) }))
          .catch(() => undefined);
        return;
      case "zazava/mobile/ingress":
      case "zazava/murrel/ingress":
        this.acceptIngress(method, params);
        return;
      default:
        if (isAppServerApprovalRequestMethod(method)) this.acceptApprovalRequest(message, turnId);
    }
  }

  /** The agent's error output reaches the console only, in bursts, without repeats or known noise. */
  private bufferStderr(line: string): void {
    if (line.length === 0) return;
    this.stderrLines.push(line);
    if (this.stderrTimer) clearTimeout(this.stderrTimer);
    this.stderrTimer = setTimeout(() => {
      this.stderrTimer = null;
      const text = cleanStderrLines(this.stderrLines);
      this.stderrLines = [];
      const now = Date.now();
      const repeated = this.lastStderr !== null && this.lastStderr.text === text && now - this.lastStderr.at < STDERR_REPEAT_MS;
      if (text.length === 0 || repeated || isStderrNoise(text)) return;
      this.lastStderr = { text, at: now };
      console.warn("[zazava stderr]", text);
    }, STDERR_FLUSH_MS);
  }

  private upsert(message: ChatMessage): void {
    this.set({ messages: upsertMessage(this.store.getState().messages, message) });
  }

  private completeItem(item: JsonRecord, turnId: string | null): void {
    const itemId = asText(item.id);
    if (itemId) this.toolOutput.drop(itemId);
    const applied = turnId !== null && this.applyTurn(turnId, false);
    if (item.type === "reasoning") {
      const summary = this.reasoningSummary.get(itemId) ?? [];
      const content = this.reasoningContent.get(itemId) ?? [];
      const summaryParts: unknown[] = summary.some((part) => part.trim().length > 0) ? summary : Array.isArray(item.summary) ? (item.summary as unknown[]) : [];
      const contentParts: unknown[] = content.some((part) => part.trim().length > 0) ? content : Array.isArray(item.content) ? (item.content as unknown[]) : [];
      const message = buildReasoningSummaryMessage([...summaryParts, ...contentParts], itemId || undefined);
      this.reasoningSummary.delete(itemId);
      this.reasoningContent.delete(itemId);
      if (message) this.set({ messages: [...this.store.getState().messages, { ...message, turnId: turnId ?? undefined }] });
      if (applied) this.set({ liveReasoningHeader: null });
      return;
    }
    if (item.type === "agentMessage") {
      if (applied) this.markReplySeen(turnId);
      const built = buildItemMessage(item, "completed");
      if (built && built.content.trim().length > 0) {
        const message = { ...built, turnId: turnId ?? undefined };
        if (applied) this.commitCompletedAssistantMessage(message);
        else this.upsert({ ...message, status: "done" });
      } else if (applied) {
        if (isInternalAgentCommandMessageItem(item)) this.clearLiveAssistantMessage();
        else this.commitLiveAssistantMessage();
      }
      return;
    }
    const built = buildItemMessage(item, "completed");
    if (built && (built.variant === "tool" || built.variant === "review" || built.variant === "generatedImage")) {
      this.upsert({ ...built, turnId: turnId ?? undefined });
    }
    const children = extractCollabChildThreads(item);
    for (const child of children) this.loadedThreads.add(this.loadedKey(child.threadId));
    if (children.length > 0) void this.inputs.onRefreshThreads(this.inputs.workspace.id, this.inputs.profileId);
  }

  private completeTurn(params: JsonRecord, eventThreadId: string | null, turnId: string | null): void {
    this.toolOutput.flush();
    const turn = asRecord(params.turn);
    const status = asText(turn.status && isPlainObject(turn.status) ? (turn.status).type : turn.status) || asText(params.status);
    const failureText = status === "failed" ? asText(asRecord(turn.error).message) || this.texts.turnFailedDefault : null;
    const completion = registerTurnCompletion({
      ledger: this.ledger,
      eventTurnId: turnId,
      activeTurnId: this.activeTurnId,
      lifecycleActive: this.gate !== "idle",
    });
    if (completion.disposition === "unidentified") return;
    const settledTurn = completion.turnId ?? turnId;
    const threadId = eventThreadId ?? this.activeThreadId;
    const seen = this.consumeReplySeen(settledTurn);
    const plan = this.store.getState().activeTurnPlan;
    if (status === "completed" && plan !== null && plan.turnId === settledTurn && isTurnPlanDone(plan)) this.set({ activeTurnPlan: null });
    if (completion.disposition === "settle") this.settleLifecycle(failureText);
    if (completion.newlyTerminal) {
      void this.onTurnSettled(threadId, settledTurn);
      void this.inputs.onRefreshThreads(this.inputs.workspace.id, this.inputs.profileId);
    }
    if (status === "completed" && completion.newlyTerminal && seen) {
      this.hooks.onAssistantReplyCompleted?.({ threadId, turnId: settledTurn, status });
    }
    if (status === "failed" && completion.disposition === "settle" && completion.newlyTerminal && failureText !== null) {
      void this.checkForRepair(failureText, false);
      this.pushSystemMessage(isRiskControlBlockedError(failureText) ? this.texts.riskControlBlockedMessage : this.texts.turnFailed(failureText));
    }
  }

  private acceptApprovalRequest(message: JsonRecord, turnId: string | null): void {
    if (turnId !== null) {
      if (!this.applyTurn(turnId, false)) return;
    } else {
      this.activateWithoutTurn();
    }
    const approval = buildPendingApproval(message, this.texts);
    if (!approval) return;
    this.set({ approvals: upsertPendingApproval(this.store.getState().approvals, approval) });
    this.turnApprovalIds.add(String(approval.requestId));
    this.syncApprovalPublication();
    appLog("info", "app-server-approval", "request", { requestId: approval.requestId, kind: approval.kind });
  }

  private acceptIngress(method: string, params: JsonRecord): void {
    const attachments = (Array.isArray(params.attachments) ? params.attachments : [])
      .map((entry) => asRecord(entry))
      .filter((entry) => entry.kind === "image" && (typeof entry.path === "string" || typeof entry.url === "string"))
      .map((entry) => ({ kind: "image" as const, path: asText(entry.path) || null, url: asText(entry.url) || null }));
    let id: string;
    let source: ChatMessage["source"];
    const text = asText(params.text);
    if (method === "zazava/murrel/ingress") {
      const ingressId = asText(params.ingressId) || asText(params.ingress_id);
      if (!ingressId || !text) return;
      id = `murrel:${ingressId}`;
      const senderId = asText(params.senderId);
      source = senderId ? { kind: "wechat", senderId } : undefined;
    } else {
      const sourceId = asText(params.sourceMessageId) || asText(params.source_message_id) || asText(params.messageId) || asText(params.message_id);
      if (!sourceId || (!text && attachments.length === 0)) return;
      id = `mobile:${sourceId}`;
      source = { kind: "mobile", clientId: asText(params.clientId) || null };
    }
    const messages = this.store.getState().messages;
    if (messages.some((message) => message.id === id)) return;
    const message: ChatMessage = { id, role: "user", content: text, timestamp: Date.now(), status: "done" };
    if (source) message.source = source;
    if (attachments.length > 0) message.attachments = attachments;
    this.set({ messages: [...messages, message] });
  }

  /** Publishes the oldest pending approval to the shell (island); withdraws the previous one. */
  syncApprovalPublication(): void {
    const active = this.store.getState().approvals[0] ?? null;
    const key = active ? String(active.requestId) : null;
    if (key === this.publishedApproval) return;
    this.publishApproval(active);
  }

  private publishApproval(active: PendingApproval | null): void {
    const key = active ? String(active.requestId) : null;
    if (this.publishedApproval !== null) this.inputs.onPendingApprovalChange?.(this.inputs.tabId, null);
    this.publishedApproval = key;
    if (active === null) return;
    appLog("info", "dynamic-island-approval", "publish approval request", { tabId: this.inputs.tabId, requestId: active.requestId, kind: active.kind, threadId: this.activeThreadId });
    const route = this.route();
    this.inputs.onPendingApprovalChange?.(this.inputs.tabId, {
      requestId: active.requestId,
      kind: active.kind,
      workspaceId: route.workspaceId,
      threadId: this.activeThreadId,
      profileId: route.profileId,
      supplierId: route.supplierId,
      realProviderOverride: route.realProviderOverride,
      sessionProfileId: route.sessionProfileId,
      action: active.title,
      file: active.description,
      diff: active.command,
      permissions: active.permissions ?? null,
    });
  }

  /** Account, configuration and rate limits for the status surfaces and the configured model. */
  async refreshStatusSnapshot(force: boolean): Promise<void> {
    if (this.inputs.previewMode) return;
    const workspaceId = this.inputs.workspace.id;
    const sessionProfileId = this.sessionProfileId;
    const official = { profileId: "__default__", supplierId: null, realProviderOverride: null, sessionProfileId };
    this.set({ statusError: null });
    const [account, config] = await Promise.allSettled([
      readAccountStatus({ workspaceId, refreshToken: force, ...official }),
      readConfigStatus({ workspaceId, ...this.routeArgs() }),
    ]);
    const rateLimits = await readAccountRateLimits({ workspaceId, ...official }).catch(() => null);
    const failure = [account, config].find((entry) => entry.status === "rejected");
    this.set({
      accountStatus: account.status === "fulfilled" ? asRecord(account.value) : null,
      configStatus: config.status === "fulfilled" ? asRecord(asRecord(config.value).result ?? config.value) : await this.configFileStatus(),
      rateLimitsStatus: rateLimits === null ? null : normalizeRateLimitsStatus(rateLimits),
      statusError: failure && failure.status === "rejected" ? errorText(failure.reason) : null,
    });
  }

  /**
   * Without the agent's own answer, the default route's model is the one its
   * configuration file names (what a turn then runs on).
   */
  private async configFileStatus(): Promise<Record<string, unknown> | null> {
    const { profileId, supplierId, realProviderOverride } = this.route();
    const defaultRoute = profileId === BUILTIN_DEFAULT_PROFILE_ID && supplierId === null && realProviderOverride === null;
    if (!defaultRoute) return null;
    const raw = await readCodexConfigRaw().catch(() => null);
    const model = typeof raw === "string" ? configuredModelOfConfigText(raw) : null;
    return model === null ? null : { config: { model } };
  }

  /** The model the agent's configuration names, if any. */
  configuredModel(): string | null {
    const config = this.store.getState().configStatus;
    const model = asRecord(config?.config).model ?? config?.model;
    return typeof model === "string" && model.trim().length > 0 ? model : null;
  }

  markCompletionNotice(): void {
    const completionSeq = this.store.getState().completionSeq + 1;
    this.set({ completionSeq });
    this.inputs.onViewStateChange(this.inputs.tabId, { dynamicIslandCompletionSeq: completionSeq });
  }
}

function recordTerminalTurnHas(ledger: ReturnType<typeof createTerminalTurnLedger>, turnId: string): boolean {
  return ledger.ids.has(turnId.trim());
}
