// The turn road of a chat tab: from a prepared message to `send_user_message`
// (creating or resuming the thread first), the local queue and its
// auto-drain, steering a running turn with a queued message, and
// interrupting. Answers reach the page only through the session's turn-start
// handshake, so an answer that arrives after a thread or route change is
// ignored.
import { createStore, type StoreApi } from "zustand/vanilla";
import { appLog } from "../api/app_log";
import { clearThreadGoal, compactThread, forkThread, getThreadGoal, interruptTurn, listModels, setThreadGoal, readWorkspaceFile, resumeThread, sendUserMessage, startThread, turnSteer } from "../api/command_table";
import { asRecord, asText, type JsonRecord } from "../api/normalize";
import { isRiskControlBlockedError } from "../api/profiles";
import {
  cloneComposerDocument,
  composerDocumentPlainText,
  createComposerDocumentFromPlainText,
  createEmptyComposerDocument,
  prepareComposerDocumentForSend,
  type ComposerDocument,
  type InputItem,
  type PreparedMessage,
} from "../composer/composer_document";
import { DADEZE_CHAT_MODELS, type PickerModel } from "../settings/provider_store";
import { appCanvasPreparedMessage } from "./app_canvas_message";
import { buildServerApprovalResult, removePendingApproval, type PendingApproval } from "./approvals";
import { respondToServerRequest } from "../api/command_table";
import type { ChatSession } from "./chat_session";
import {
  decideSubmit,
  nextMessageToDrain,
  pauseQueue,
  removeQueued,
  restoreQueued,
  resumeAfterReply,
  takeQueued,
  cancelAllQueued,
  reorderQueued,
  type PageActivity,
  type QueueState,
} from "./message_queue";
import { modelSupportsFast, normalizeModelPickerModels, normalizePickerModel, pickerModelsWithActive, resolveActiveModelId, resolveActiveThinkingForModel, resolveTurnServiceTier, type SpeedOverride } from "./pickers";
import { TurnModes } from "./turn_modes";
import { accessModeRuntimeOverrides } from "./runtime_state";
import { getGoalText, goalSummary, normalizeThreadGoal, type GoalTexts, type ThreadGoal } from "./thread_goals";
import { resolveWorkspaceChatSlashCommand } from "../composer/slash_catalogue";
import { buildSystemMessage, type ChatMessage } from "./transcript";

export interface TurnRoadState {
  document: ComposerDocument;
  modelOverride: string | null;
  thinkingOverride: string | null;
  speedOverride: SpeedOverride;
  planMode: boolean;
  models: PickerModel[];
  submittingQueuedId: string | null;
  interruptWhenTurnKnown: boolean;
  rollbackPending: { messageId: string; action: "withdraw" | "edit" } | null;
  modelsHydrated: boolean;
  /** The models are the supplier's own catalogue, not the agent's list. */
  supplierCatalog: boolean;
  goal: ThreadGoal | null;
  goalComposeMode: boolean;
  goalBusy: boolean;
}

interface SentRecord {
  threadId: string;
  turnId: string;
  prepared: PreparedMessage;
}

const FILE_REFERENCE_LIMIT_NOTE = 64 * 1024;

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export class TurnRoad {
  readonly store: StoreApi<TurnRoadState>;
  private readonly sentRecords = new Map<string, SentRecord>();
  private readonly manualInterrupts = new Map<string, { threadId: string; requestedAt: number }>();
  private readonly interruptsInFlight = new Map<string, Promise<boolean>>();
  private drainScheduled = false;
  readonly modes: TurnModes;

  constructor(
    private readonly session: ChatSession,
    initial: { document: ComposerDocument | null; queue: PreparedMessage[]; paused: boolean; planMode: boolean; goalComposeMode?: boolean; modelOverride?: string | null; thinkingOverride?: string | null },
  ) {
    this.store = createStore<TurnRoadState>(() => ({
      document: initial.document ?? createEmptyComposerDocument(),
      modelOverride: initial.modelOverride ?? null,
      thinkingOverride: initial.thinkingOverride ?? null,
      speedOverride: null,
      planMode: initial.planMode,
      models: DADEZE_CHAT_MODELS,
      submittingQueuedId: null,
      interruptWhenTurnKnown: false,
      rollbackPending: null,
      modelsHydrated: false,
      supplierCatalog: false,
      goal: null,
      goalComposeMode: initial.goalComposeMode ?? false,
      goalBusy: false,
    }));
    this.modes = new TurnModes(session, this.store, {
      activeModel: () => this.activeModel(),
      resolvedModel: () => this.resolvedModel(),
      activeThinking: () => this.activeThinking(),
    });
    session.set({ queue: { queue: initial.queue, paused: initial.paused && initial.queue.length > 0, resumeDrainAfterReply: false } });
    session.hooks.onAssistantReplyCompleted = (info) => this.onAssistantReplyCompleted(info);
    session.hooks.onTurnIdKnown = (turnId) => {
      if (this.store.getState().interruptWhenTurnKnown) {
        this.store.setState({ interruptWhenTurnKnown: false });
        void this.interrupt(turnId);
      }
    };
    session.hooks.onGoalUpdated = (threadId, raw, turnId) => this.onGoalUpdated(threadId, raw, turnId);
    session.hooks.onGoalCleared = (threadId) => {
      this.notifiedGoalKeys.delete(threadId);
      if (threadId === session.activeThreadId) this.store.setState({ goal: null });
    };
    session.store.subscribe((state, previous) => {
      if (state.activeThreadId !== previous.activeThreadId) {
        void this.loadGoal();
        // The thread created for the first message takes the choices made for that message.
        if (!(previous.activeThreadId === null && state.threadBootstrap)) this.modes.resetForThreadOrRoute();
      }
      if (state.queue !== previous.queue) {
        session.inputs.onViewStateChange(session.inputs.tabId, { messageQueue: state.queue.queue, queueAutoDrainPaused: state.queue.paused });
      }
      if (state.phase === "error" && previous.phase !== "error" && state.queue.queue.length > 0) this.setQueue(pauseQueue(state.queue));
      this.scheduleDrain();
    });
  }

  get texts() {
    return this.session.texts;
  }

  private get queue(): QueueState {
    return this.session.store.getState().queue;
  }

  private setQueue(queue: QueueState): void {
    if (queue !== this.queue) this.session.set({ queue });
  }

  activity(): PageActivity {
    const state = this.session.store.getState();
    return {
      initializing: this.session.initializing,
      processing: this.session.processing,
      creatingThread: state.threadBootstrap,
      sendInFlight: state.sendInFlight,
    };
  }

  setDocument(document: ComposerDocument): void {
    this.store.setState({ document });
  }

  // ---- thread goals ---------------------------------------------------------

  private readonly notifiedGoalKeys = new Map<string, { keys: Set<string>; turnId: string | null }>();

  get goalTexts(): GoalTexts {
    return getGoalText(this.session.inputs.locale);
  }

  private goalArgs(threadId: string): Record<string, unknown> {
    return { workspaceId: this.session.inputs.workspace.id, threadId, accessMode: this.session.inputs.accessMode, ...this.session.routeArgs() };
  }

  async loadGoal(): Promise<void> {
    const threadId = this.session.activeThreadId;
    if (threadId === null || this.session.inputs.previewMode) {
      this.store.setState({ goal: null });
      return;
    }
    try {
      const answer = asRecord(await getThreadGoal(this.goalArgs(threadId)));
      const goal = normalizeThreadGoal(asRecord(answer.result).goal ?? answer.goal ?? answer.result);
      if (threadId === this.session.activeThreadId) this.store.setState({ goal });
    } catch (error) {
      appLog("warn", "workspace-chat.goal", "failed to load thread goal snapshot", error);
      this.store.setState({ goal: null });
    }
  }

  private onGoalUpdated(threadId: string, raw: unknown, turnId: string | null): void {
    const goal = normalizeThreadGoal(raw);
    if (goal === null) return;
    if (goal.status === "active") this.notifiedGoalKeys.delete(threadId);
    if (threadId !== this.session.activeThreadId) return;
    this.store.setState({ goal });
    if (goal.status === "complete") {
      const key = `${goal.objective}\u0000${goal.status}\u0000${String(goal.updatedAt)}`;
      const record = this.notifiedGoalKeys.get(threadId) ?? { keys: new Set<string>(), turnId: null };
      if (!record.keys.has(key)) {
        record.keys.add(key);
        record.turnId = turnId;
        this.notifiedGoalKeys.set(threadId, record);
        this.session.markCompletionNotice();
      }
    }
  }

  private goalResult(answer: unknown): ThreadGoal | null {
    const record = asRecord(answer);
    return normalizeThreadGoal(asRecord(record.result).goal ?? record.goal ?? record.result);
  }

  private async setGoal(threadId: string, fields: { objective?: string; status?: string }): Promise<ThreadGoal | null> {
    const goal = this.goalResult(await setThreadGoal({ ...this.goalArgs(threadId), objective: fields.objective ?? null, status: fields.status ?? null }));
    if (threadId === this.session.activeThreadId) this.store.setState({ goal });
    return goal;
  }

  /** The goal command as a slash command: logged, and a composer emptied for it is refilled when it fails. */
  private async runLoggedGoalCommand(argument: string, fromComposerText: boolean, document?: ComposerDocument): Promise<void> {
    appLog("info", "workspace-chat.slash", "goal command start", { argument });
    const failed = await this.runGoalCommand(argument, fromComposerText);
    appLog("info", "workspace-chat.slash", failed ? "goal command failed" : "goal command complete", { argument });
    if (failed && document && composerDocumentPlainText(this.store.getState().document).trim().length === 0) this.store.setState({ document });
  }

  /** Saves the goal edit dialog's objective; "active" again for a goal that ran out of budget or completed. */
  async editGoalObjective(objective: string): Promise<void> {
    const threadId = this.session.activeThreadId;
    if (threadId === null) throw new Error(this.goalTexts.editNoThread);
    const goal = this.store.getState().goal;
    const status = goal && (goal.status === "budgetLimited" || goal.status === "complete") ? "active" : undefined;
    if (this.store.getState().goalBusy) return;
    this.store.setState({ goalBusy: true });
    try {
      await this.setGoal(threadId, { objective: objective.trim(), ...(status ? { status } : {}) });
    } finally {
      this.store.setState({ goalBusy: false });
    }
  }

  /** The goal command with its (trimmed) arguments; true when it failed. */
  async runGoalCommand(argument: string, fromComposerText: boolean): Promise<boolean> {
    const texts = this.goalTexts;
    const session = this.session;
    const [word = "", ...rest] = argument.split(/\s+/);
    const sub = word.toLowerCase();
    const threadId = session.activeThreadId;
    if (argument.length === 0) {
      this.toggleGoalComposeMode();
      return false;
    }
    if (threadId === null && ["clear", "pause", "resume", "edit"].includes(sub)) {
      session.pushSystemMessage(texts.noThread);
      return false;
    }
    this.store.setState({ goalBusy: true });
    try {
      if (sub === "clear") {
        const answer = asRecord(await clearThreadGoal(this.goalArgs(threadId as string)));
        const cleared = answer.cleared === true || asRecord(answer.result).cleared === true;
        this.store.setState({ goal: null });
        session.pushSystemMessage(cleared ? texts.cleared : texts.nothingToClear);
        return false;
      }
      if (sub === "pause" || sub === "resume") {
        if (this.store.getState().goal === null) {
          session.pushSystemMessage(texts.noGoalYet);
          return false;
        }
        session.pushSystemMessage(goalSummary(await this.setGoal(threadId as string, { status: sub === "pause" ? "paused" : "active" }), texts));
        return false;
      }
      if (sub === "edit") {
        const objective = rest.join(" ").trim();
        if (objective.length === 0) {
          session.pushSystemMessage(texts.editUsage);
          return false;
        }
        const goal = this.store.getState().goal;
        if (goal === null) {
          session.pushSystemMessage(texts.noGoalYet);
          return false;
        }
        const status = goal.status === "budgetLimited" || goal.status === "complete" ? "active" : undefined;
        session.pushSystemMessage(goalSummary(await this.setGoal(threadId as string, { objective, ...(status ? { status } : {}) }), texts));
        return false;
      }
      await this.startGoal(argument, fromComposerText);
      return false;
    } catch (error) {
      session.setError(errorText(error));
      session.pushSystemMessage(this.texts.commandFailed(errorText(error)));
      return true;
    } finally {
      this.store.setState({ goalBusy: false });
    }
  }

  /** A new objective: on the active thread, or on a thread created for it. */
  private async startGoal(objective: string, showAsMessage: boolean): Promise<void> {
    const texts = this.goalTexts;
    const session = this.session;
    let threadId = session.activeThreadId;
    if (threadId === null) {
      const prepared = prepareComposerDocumentForSend(createComposerDocumentFromPlainText(objective));
      if (prepared === null) return;
      if (showAsMessage) {
        session.set({ messages: [...session.store.getState().messages, { id: prepared.id, role: "user", content: `/goal ${objective}`, timestamp: Date.now(), status: "done" }] });
      }
      session.set({ threadBootstrap: true });
      session.setPhase("sending");
      session.gate = "pending-turn";
      appLog("info", "workspace-chat.slash", "goal bootstrap command start", { objective });
      try {
        threadId = await this.ensureThread(prepared);
      } catch (error) {
        session.set({ messages: session.store.getState().messages.filter((message) => message.id !== prepared.id), threadBootstrap: false });
        session.gate = "idle";
        session.setPhase("error");
        throw error;
      }
      session.set({ threadBootstrap: false });
    }
    const current = this.store.getState().goal;
    if (current && current.status !== "complete") {
      session.pushSystemMessage([texts.unfinished, goalSummary(current, texts), texts.unfinishedHint].join("\n"));
      if (session.gate === "pending-turn") {
        session.gate = "idle";
        session.setPhase("ready");
      }
      return;
    }
    if (current?.status === "complete") await clearThreadGoal(this.goalArgs(threadId));
    session.gate = "pending-turn";
    session.setPhase("sending");
    const goal = await this.setGoal(threadId, { objective, status: "active" });
    session.applyRuntimeOverrides(accessModeRuntimeOverrides(session.inputs.accessMode));
    session.pushSystemMessage(goalSummary(goal, texts));
  }

  toggleGoalComposeMode(): void {
    const on = !this.store.getState().goalComposeMode;
    this.store.setState({ goalComposeMode: on });
    if (this.modes.planEnabled()) void this.modes.togglePlan();
  }

  /** The goal controls: pause an active goal, resume any other, or delete it. */
  async setGoalStatus(status: "paused" | "active"): Promise<void> {
    const threadId = this.session.activeThreadId;
    if (threadId === null || this.store.getState().goalBusy) return;
    this.store.setState({ goalBusy: true });
    try {
      await this.setGoal(threadId, { status });
      if (status === "active") {
        this.session.gate = "pending-turn";
        this.session.setPhase("sending");
      }
    } catch (error) {
      this.session.setError(errorText(error));
      this.session.pushSystemMessage(this.texts.commandFailed(errorText(error)));
    } finally {
      this.store.setState({ goalBusy: false });
    }
  }

  async clearGoal(): Promise<void> {
    const threadId = this.session.activeThreadId;
    if (threadId === null || this.store.getState().goalBusy) return;
    this.store.setState({ goalBusy: true });
    try {
      await clearThreadGoal(this.goalArgs(threadId));
      this.store.setState({ goal: null, goalComposeMode: false });
    } catch (error) {
      this.session.setError(errorText(error));
      this.session.pushSystemMessage(this.texts.commandFailed(errorText(error)));
    } finally {
      this.store.setState({ goalBusy: false });
    }
  }

  // ---- model and speed -----------------------------------------------------

  private modelsLoading = false;
  private catalogKey: string | null = null;

  /**
   * The list the pickers offer: a supplier's own catalogue when it has one,
   * else the built-in list until the agent's is read. Another catalogue key
   * (route or runtime session) starts the list over and drops the model
   * override, except the first time.
   */
  selectModelCatalog(key: string, supplierCatalog: PickerModel[] | null): void {
    if (this.catalogKey === key) return;
    const first = this.catalogKey === null;
    this.catalogKey = key;
    if (first && supplierCatalog === null) return;
    this.store.setState({
      models: supplierCatalog ?? DADEZE_CHAT_MODELS,
      modelsHydrated: supplierCatalog !== null,
      supplierCatalog: supplierCatalog !== null,
      ...(first ? {} : { modelOverride: null }),
    });
    if (!first) this.modes.resetForThreadOrRoute();
  }

  /** Replaces the built-in list by the agent's models once the tab's session is connected. */
  async hydrateModels(): Promise<void> {
    if (this.store.getState().modelsHydrated || this.modelsLoading || this.session.inputs.previewMode) return;
    this.modelsLoading = true;
    const key = this.catalogKey;
    try {
      const answer = asRecord(await listModels({ workspaceId: this.session.inputs.workspace.id, includeHidden: true, ...this.session.routeArgs() }));
      const data = asRecord(answer.result).data ?? answer.data;
      const models = normalizeModelPickerModels((Array.isArray(data) ? data : []).map(normalizePickerModel).filter((model): model is PickerModel => model !== null));
      if (models.length > 0 && key === this.catalogKey && !this.store.getState().supplierCatalog) this.store.setState({ models, modelsHydrated: true });
    } catch (error) {
      appLog("warn", "model-picker", "failed to load models", error);
    } finally {
      this.modelsLoading = false;
    }
  }

  activeModel(): { id: string; model: PickerModel | null } {
    const state = this.store.getState();
    const runtime = this.session.store.getState().runtime;
    const id = resolveActiveModelId({ models: state.models, supplierCatalog: state.supplierCatalog, override: state.modelOverride, runtimeModel: runtime?.model ?? null, configuredModel: this.session.configuredModel() });
    return { id, model: this.offeredModels(id).find((model) => model.id === id) ?? null };
  }

  /** The models the pickers offer, the active one among them. */
  offeredModels(activeId = this.activeModel().id): PickerModel[] {
    const state = this.store.getState();
    return pickerModelsWithActive(state.models, activeId, state.supplierCatalog);
  }

  activeThinking(): string | null {
    const { model } = this.activeModel();
    return resolveActiveThinkingForModel({ model, override: this.store.getState().thinkingOverride, baseline: this.session.store.getState().runtime?.reasoningEffort ?? null });
  }

  /** The model the next turn runs on; the request names only an explicit override. */
  resolvedModel(): string {
    const runtime = this.session.store.getState().runtime;
    return this.store.getState().modelOverride ?? runtime?.model ?? this.session.configuredModel() ?? this.activeModel().id;
  }

  // ---- composer send ---------------------------------------------------------

  /** The composer's send: prepare the document and submit it. */
  composerSend(): void {
    const state = this.session.store.getState();
    if (state.threadBootstrap || (state.sendInFlight && this.session.activeThreadId === null)) return;
    const document = this.store.getState().document;
    const plain = composerDocumentPlainText(document).trim();
    if (this.store.getState().goalComposeMode) {
      this.sendGoalFromComposer();
      return;
    }
    const goalCommand = /^\/goal(?:\s+([\s\S]*))?$/i.exec(plain);
    if (goalCommand) {
      this.store.setState({ document: createEmptyComposerDocument() });
      void this.runLoggedGoalCommand((goalCommand[1] ?? "").trim(), true, document);
      return;
    }
    if (plain.startsWith("/") && this.runSlashCommand(plain)) {
      this.store.setState({ document: createEmptyComposerDocument() });
      return;
    }
    const prepared = prepareComposerDocumentForSend(document);
    if (prepared === null) return;
    if (prepared.blockedAttachmentIds.length > 0) {
      this.session.setError(this.texts.attachmentsNotSendable);
      return;
    }
    this.store.setState({ document: createEmptyComposerDocument() });
    this.submit(prepared);
  }

  private sendGoalFromComposer(): void {
    const session = this.session;
    const document = this.store.getState().document;
    const prepared = prepareComposerDocumentForSend(document);
    if (prepared === null) return;
    if (prepared.blockedAttachmentIds.length > 0) {
      session.setError(this.texts.goalBlockedAttachments);
      return;
    }
    if (session.initializing || session.processing || session.store.getState().sendInFlight || this.queue.queue.length > 0) {
      session.setError(this.texts.goalQueueBlocked);
      return;
    }
    if (prepared.inputItems.some((item) => item.type !== "text")) {
      session.setError(this.goalTexts.composeOnlyText);
      return;
    }
    const objective = (prepared.text || prepared.previewText).trim();
    if (objective.length === 0) return;
    this.store.setState({ document: createEmptyComposerDocument(), goalComposeMode: false, goalBusy: true });
    this.startGoal(objective, false)
      .catch((error: unknown) => {
        session.gate = "idle";
        session.setPhase("error");
        this.store.setState({ goalComposeMode: true, document });
        session.pushSystemMessage(this.texts.commandFailed(errorText(error)));
      })
      .finally(() => this.store.setState({ goalBusy: false }));
  }

  submit(prepared: PreparedMessage): void {
    const decision = decideSubmit(this.queue, this.activity(), prepared);
    this.setQueue(decision.state);
    if (decision.action === "dispatch") void this.dispatch(prepared);
    else if (decision.action === "send-now") {
      void this.dispatch(prepared, { restoreOnFailure: true }).then((sent) => {
        if (!sent) this.setQueue({ ...this.queue, resumeDrainAfterReply: false, paused: true });
      });
    }
  }

  /**
   * A message from the app canvas of `threadId`: submitted like a composer
   * message; false when its blocks hold nothing usable. Fails when the canvas'
   * thread is not the active one.
   */
  sendAppCanvasMessage(threadId: string | null, blocks: readonly unknown[]): boolean {
    const texts = this.session.texts;
    if (threadId === null || threadId !== this.session.activeThreadId) throw new Error(texts.appCanvasNoThread);
    const prepared = appCanvasPreparedMessage(blocks, texts.appCanvasImage);
    if (prepared === null) return false;
    this.submit(prepared);
    return true;
  }

  async dispatch(prepared: PreparedMessage, options: { restoreOnFailure?: boolean } = {}): Promise<boolean> {
    const creating = this.session.activeThreadId === null;
    if (creating) {
      this.session.set({ threadBootstrap: true });
      this.session.setPhase("sending");
    }
    this.session.set({ sendInFlight: true });
    try {
      return await this.send(prepared, options.restoreOnFailure ?? true);
    } finally {
      this.session.set({ sendInFlight: false });
      if (this.session.activeThreadId === null || creating) this.session.set({ threadBootstrap: false });
    }
  }

  private async expandFileReferences(prepared: PreparedMessage): Promise<{ text: string; inputItems: InputItem[] }> {
    const items = [...prepared.inputItems];
    const texts = this.texts;
    const workspaceId = this.session.inputs.workspace.id;
    for (const node of prepared.composerDocument.body) {
      if (node.type !== "mention" || node.kind !== "file") continue;
      const reference = asRecord(node.meta?.codeReference);
      const path = asText(reference.path) || node.path;
      const file = asRecord(await readWorkspaceFile({ workspaceId, path }));
      let content = asText(file.content);
      const lines = [texts.fileReferenceHeader, texts.pathLine(path), texts.nameLine(node.label)];
      if (Object.keys(reference).length > 0) {
        const all = content.split("\n");
        const clamp = (value: number) => Math.min(Math.max(1, value), Math.max(1, all.length));
        let start = clamp(Number(reference.startLine) || 1);
        let end = clamp(Number(reference.endLine) || start);
        if (end < start) [start, end] = [end, start];
        content = all.slice(start - 1, end).join("\n");
        lines.push(texts.linesLine(start, end));
      }
      if (file.truncated === true) lines.push(texts.truncatedLine);
      items.push({ type: "text", text: `${lines.join("\n")}\n${content}`, text_elements: [] });
    }
    for (const attachment of prepared.composerDocument.attachments) {
      if (attachment.type !== "file") continue;
      const file = asRecord(await readWorkspaceFile({ workspaceId, path: attachment.path }));
      const lines = [texts.attachedFileHeader, texts.pathLine(attachment.path), texts.nameLine(attachment.name)];
      if (file.truncated === true) lines.push(texts.truncatedLine);
      items.push({ type: "text", text: `${lines.join("\n")}\n${asText(file.content)}`, text_elements: [] });
    }
    void FILE_REFERENCE_LIMIT_NOTE;
    return { text: prepared.text, inputItems: items };
  }

  private async ensureThread(prepared: PreparedMessage): Promise<string> {
    const session = this.session;
    const route = session.routeArgs();
    const workspaceId = session.inputs.workspace.id;
    let threadId = session.activeThreadId;
    if (threadId !== null && !session.loadedThreads.has(session.loadedKey(threadId))) {
      const answer = await resumeThread({ workspaceId, threadId, accessMode: session.inputs.accessMode, ...route });
      await session.history.bootstrap(answer, threadId).catch((error: unknown) => appLog("warn", "thread-history", "bootstrap after resume failed", error));
      session.takeRuntimeState(answer);
      session.loadedThreads.add(session.loadedKey(threadId));
      return threadId;
    }
    if (threadId !== null) return threadId;
    const answer = await startThread({
      workspaceId,
      accessMode: session.inputs.accessMode,
      environmentProfileIds: session.inputs.initialEnvironmentProfileIds,
      ...route,
    });
    session.history.initializeStartedThread(answer);
    const started = session.history.getState().threadId;
    if (started === null) throw new Error("thread/start response is missing thread.id");
    threadId = started;
    session.inputs.onTabUpdate(session.inputs.tabId, { threadBootstrapThreadId: threadId });
    session.takeRuntimeState(answer);
    this.modes.carryPlanIntoNewThread();
    session.loadedThreads.add(session.loadedKey(threadId));
    session.setActiveThread(threadId);
    this.onThreadCreated?.(threadId);
    const title = prepared.previewText.trim().slice(0, 24) || session.inputs.workspace.name;
    session.inputs.onTabUpdate(session.inputs.tabId, {
      threadId,
      title,
      profileId: session.inputs.profileId,
      supplierId: session.inputs.supplierId,
      realProviderOverride: session.inputs.realProviderOverride,
      accessMode: session.inputs.accessMode,
      initialEnvironmentProfileIds: null,
      threadBootstrapThreadId: null,
    });
    await session.inputs.onRefreshThreads(workspaceId, session.inputs.profileId);
    return threadId;
  }

  private buildSendRecord(threadId: string, expanded: { text: string; inputItems: InputItem[] }): JsonRecord {
    const session = this.session;
    const state = this.store.getState();
    const runtime = session.store.getState().runtime;
    const { model } = this.activeModel();
    const resolvedModel = this.resolvedModel();
    if (!resolvedModel) throw new Error("turn model routing requires a resolved model");
    const effort = this.activeThinking() ?? runtime?.reasoningEffort ?? null;
    const tier = resolveTurnServiceTier({
      fastSupported: modelSupportsFast(model, resolvedModel),
      override: state.speedOverride,
      runtimeTier: runtime?.serviceTier ?? null,
      threadPreference: this.modes.threadPreference(threadId),
    });
    return {
      workspaceId: session.inputs.workspace.id,
      threadId,
      text: expanded.text,
      inputItems: expanded.inputItems,
      model: state.modelOverride,
      modelOverrideExplicit: state.modelOverride !== null,
      effort,
      serviceTier: tier.serviceTier,
      serviceTierExplicit: tier.serviceTierExplicit,
      collaborationMode: this.modes.collaborationModeFor(this.modes.planEnabled(), resolvedModel, effort),
      personality: runtime?.personality ?? null,
      accessMode: session.inputs.accessMode,
      ingressSource: "desktop",
      sourceMessageId: null,
      ...session.routeArgs(),
    };
  }

  private async send(prepared: PreparedMessage, restoreOnFailure: boolean): Promise<boolean> {
    const session = this.session;
    let optimisticId: string | null = null;
    try {
      const expanded = await this.expandFileReferences(prepared);
      if (expanded.inputItems.length === 0) return false;
      session.setError(null);
      if (session.inputs.previewMode) {
        const user: ChatMessage = { id: prepared.id, role: "user", content: prepared.previewText, inlineTokens: prepared.previewTokens, attachments: prepared.previewAttachments, timestamp: Date.now(), status: "done" };
        const reply: ChatMessage = { ...buildSystemMessage(this.texts.uiPreviewReply), role: "assistant" };
        session.set({ messages: [...session.store.getState().messages, user, reply] });
        session.setPhase("ready");
        return true;
      }
      optimisticId = prepared.id;
      const optimistic: ChatMessage = {
        id: optimisticId,
        role: "user",
        content: prepared.previewText,
        inlineTokens: prepared.previewTokens,
        attachments: prepared.previewAttachments,
        timestamp: Date.now(),
        status: "done",
      };
      session.set({ messages: [...session.store.getState().messages, optimistic] });
      if (session.activeThreadId === null) {
        session.set({ threadBootstrap: true });
        session.setPhase("sending");
      }
      const created = session.activeThreadId === null;
      const threadId = await this.ensureThread(prepared);
      const record = this.buildSendRecord(threadId, expanded);
      if (created && record.serviceTierExplicit === true) await this.modes.storeCreatedThreadTier(threadId, record.serviceTier as string | null);
      session.setPhase("sending");
      session.gate = "pending-turn";
      const context = session.captureTurnStartContext(threadId);
      let answer: unknown;
      try {
        answer = await sendUserMessage(record);
      } catch (error) {
        if (!/thread not found:/i.test(errorText(error))) throw error;
        const resumed = await resumeThread({ workspaceId: session.inputs.workspace.id, threadId, accessMode: session.inputs.accessMode, ...session.routeArgs() });
        session.takeRuntimeState(resumed);
        session.loadedThreads.add(session.loadedKey(threadId));
        answer = await sendUserMessage(record);
      }
      const envelope = asRecord(answer);
      const errorMessage = asText(asRecord(envelope.error).message);
      if (errorMessage) throw new Error(errorMessage);
      const result = asRecord(envelope.result);
      const turnId = asText(asRecord(result.turn).id) || asText(result.turnId) || asText(envelope.turnId);
      if (turnId) {
        const ack = session.acknowledgeTurnStart(context, turnId);
        if (this.store.getState().interruptWhenTurnKnown) {
          this.store.setState({ interruptWhenTurnKnown: false });
          if (ack === "active") void this.interrupt(turnId);
        }
        if (ack === "stale") {
          appLog("info", "turn-lifecycle", "ignored stale turn/start response", { turnId });
          return true;
        }
        session.set({ messages: session.store.getState().messages.map((message) => (message.id === optimisticId ? { ...message, turnId } : message)) });
        this.sentRecords.set(optimisticId, { threadId, turnId, prepared: { ...prepared, composerDocument: cloneComposerDocument(prepared.composerDocument) } });
      }
      const state = this.store.getState();
      session.applyRuntimeOverrides({
        ...(state.modelOverride !== null ? { model: state.modelOverride } : {}),
        ...(this.activeThinking() !== null ? { reasoningEffort: this.activeThinking() } : {}),
        ...accessModeRuntimeOverrides(session.inputs.accessMode),
        ...(record.serviceTierExplicit === true ? { serviceTier: (record.serviceTier as string | null) ?? "default" } : {}),
      });
      this.store.setState({ modelOverride: null, thinkingOverride: null, speedOverride: null });
      this.onSendOutcome?.(prepared, { ok: true });
      return true;
    } catch (error) {
      this.onSendFailure(prepared, optimisticId, error, restoreOnFailure);
      this.onSendOutcome?.(prepared, { ok: false, error: errorText(error) });
      return false;
    }
  }

  private onSendFailure(prepared: PreparedMessage, optimisticId: string | null, error: unknown, restoreOnFailure: boolean): void {
    const session = this.session;
    const message = errorText(error);
    session.set({ threadBootstrap: false });
    this.store.setState({ interruptWhenTurnKnown: false });
    session.gate = "idle";
    if (optimisticId !== null) this.sentRecords.delete(optimisticId);
    const shown = isRiskControlBlockedError(message) ? this.texts.riskControlBlockedMessage : this.texts.sendFailed(message);
    session.setError(message);
    session.setPhase("error");
    const document = this.store.getState().document;
    const composerEmpty = composerDocumentPlainText(document).trim().length === 0 && document.attachments.length === 0;
    if (restoreOnFailure && session.inputs.appSettings.restoreUnsentInputOnSendFailure !== false && composerEmpty) {
      this.store.setState({ document: cloneComposerDocument(prepared.composerDocument) ?? createComposerDocumentFromPlainText(prepared.previewText) });
    }
    session.set({ messages: session.store.getState().messages.filter((entry) => entry.id !== optimisticId) });
    void session.checkForRepair(message).then((prompt) => {
      const note = prompt?.kind === "encrypted" ? this.texts.encryptedSendFailed : prompt?.kind === "permission" ? this.texts.permissionContextRepairSendFailed : shown;
      const messages = session.store.getState().messages;
      const last = messages[messages.length - 1];
      session.set({
        messages:
          last && last.role === "assistant" && last.status === "streaming"
            ? [...messages.slice(0, -1), { ...buildSystemMessage(note), id: last.id }]
            : [...messages, buildSystemMessage(note)],
      });
    });
  }

  // ---- queue ----------------------------------------------------------------

  private scheduleDrain(): void {
    if (this.drainScheduled) return;
    this.drainScheduled = true;
    queueMicrotask(() => {
      this.drainScheduled = false;
      this.drain();
    });
  }

  private drain(): void {
    const next = nextMessageToDrain(this.queue, this.activity());
    if (next === null) return;
    this.session.set({ sendInFlight: true });
    void this.dispatch(next, { restoreOnFailure: false }).then((sent) => {
      this.setQueue(sent ? removeQueued(this.queue, next.id) : pauseQueue(this.queue));
    });
  }

  cancelQueue(): void {
    this.setQueue(cancelAllQueued(this.queue));
  }

  cancelQueued(id: string): void {
    this.setQueue(takeQueued(this.queue, id).state);
  }

  editQueued(id: string): void {
    const taken = takeQueued(this.queue, id);
    if (!taken.message) return;
    this.setQueue(taken.state);
    this.store.setState({ document: cloneComposerDocument(taken.message.composerDocument) ?? createComposerDocumentFromPlainText(taken.message.previewText) });
  }

  reorderQueued(movedId: string, targetId: string): void {
    this.setQueue(reorderQueued(this.queue, movedId, targetId));
  }

  /** Sends a queued message now: into the running turn (steer) or, while paused and idle, as a new turn. */
  async submitQueued(id: string): Promise<void> {
    if (this.store.getState().submittingQueuedId !== null) return;
    const index = this.queue.queue.findIndex((message) => message.id === id);
    if (index < 0) return;
    const message = this.queue.queue[index] as PreparedMessage;
    this.store.setState({ submittingQueuedId: id });
    try {
      if (this.session.activeThreadId !== null && this.session.activeTurnId !== null && this.session.processing) {
        await this.steer(message, index);
        return;
      }
      if (!this.queue.paused || this.session.initializing || this.session.processing) return;
      this.setQueue({ ...removeQueued(this.queue, id), resumeDrainAfterReply: true });
      const sent = await this.dispatch(message, { restoreOnFailure: false });
      if (!sent) this.setQueue({ ...restoreQueued(this.queue, message, index), resumeDrainAfterReply: false });
    } finally {
      this.store.setState({ submittingQueuedId: null });
    }
  }

  private async steer(message: PreparedMessage, index: number, retried = false): Promise<void> {
    const session = this.session;
    const threadId = session.activeThreadId;
    const turnId = session.activeTurnId;
    if (threadId === null || turnId === null || !session.processing) {
      session.setError(this.texts.guideRequiresActiveTurn);
      session.pushSystemMessage(this.texts.guideRequiresActiveTurn);
      return;
    }
    const expanded = await this.expandFileReferences(message);
    if (expanded.inputItems.length === 0) return;
    this.setQueue(removeQueued(this.queue, message.id));
    const optimistic: ChatMessage = { id: message.id, role: "user", content: message.previewText, inlineTokens: message.previewTokens, timestamp: Date.now(), status: "done", turnId };
    session.set({ messages: [...session.store.getState().messages, optimistic] });
    try {
      await turnSteer({ workspaceId: session.inputs.workspace.id, threadId, turnId, text: expanded.text, inputItems: expanded.inputItems, ...session.routeArgs() });
    } catch (error) {
      const text = errorText(error);
      session.set({ messages: session.store.getState().messages.filter((entry) => entry.id !== message.id) });
      const mismatch = /expected active turn id `([^`]+)` but found `([^`]+)`/i.exec(text);
      const agentTurn = mismatch?.[2];
      if (agentTurn && !retried && agentTurn !== turnId) {
        session.setActiveTurn(agentTurn);
        this.setQueue(restoreQueued(this.queue, message, index));
        await this.steer(message, index, true);
        return;
      }
      this.setQueue(restoreQueued(this.queue, message, index));
      if (/no active turn to steer|cannot steer a (review|compact) turn/i.test(text)) return;
      session.setError(text);
      session.pushSystemMessage(this.texts.guideFailed(text));
    }
  }

  // ---- interrupt --------------------------------------------------------------

  /** The primary button in "interrupt" mode. */
  requestInterrupt(): void {
    if (this.session.activeThreadId === null) return;
    const turnId = this.session.activeTurnId;
    if (turnId === null) {
      if (this.session.gate !== "idle") this.store.setState({ interruptWhenTurnKnown: true });
      return;
    }
    void this.interrupt(turnId);
  }

  interrupt(turnId: string): Promise<boolean> {
    const threadId = this.session.activeThreadId;
    if (threadId === null) return Promise.resolve(false);
    const inFlight = this.interruptsInFlight.get(turnId);
    if (inFlight) return inFlight;
    if (this.manualInterrupts.get(turnId)?.threadId === threadId) return Promise.resolve(true);
    this.manualInterrupts.set(turnId, { threadId, requestedAt: Date.now() });
    if (this.manualInterrupts.size > 32) {
      const newest = [...this.manualInterrupts.entries()].slice(-16);
      this.manualInterrupts.clear();
      for (const [key, value] of newest) this.manualInterrupts.set(key, value);
    }
    const request = interruptTurn({ workspaceId: this.session.inputs.workspace.id, threadId, turnId, ...this.session.routeArgs() })
      .then(() => true)
      .catch((error: unknown) => {
        this.manualInterrupts.delete(turnId);
        console.warn("[zazava] interrupt request failed", error);
        return false;
      })
      .finally(() => this.interruptsInFlight.delete(turnId));
    this.interruptsInFlight.set(turnId, request);
    return request;
  }

  // ---- completion notices ----------------------------------------------------------

  private onAssistantReplyCompleted(info: { threadId: string | null; turnId: string | null; status: string }): void {
    const now = Date.now();
    for (const [turnId, record] of this.manualInterrupts) if (now - record.requestedAt > 300_000) this.manualInterrupts.delete(turnId);
    let suppressed = false;
    const interruptedByHand = info.turnId !== null ? this.manualInterrupts.has(info.turnId) : [...this.manualInterrupts.values()].some((record) => info.threadId === null || record.threadId === info.threadId);
    if (!interruptedByHand) this.onReplyCompleted?.(info);
    const goalRecord = info.threadId ? this.notifiedGoalKeys.get(info.threadId) : undefined;
    if (goalRecord && info.turnId !== null && goalRecord.turnId === info.turnId) {
      appLog("info", "goal-notification", "suppress duplicate turn completion after goal completion", { turnId: info.turnId });
      return;
    }
    const goal = this.store.getState().goal;
    if (goal && goal.status === "active" && goal.threadId === info.threadId) {
      this.setQueue(resumeAfterReply(this.queue));
      appLog("info", "goal-notification", "suppress intermediate turn completion for active goal", { turnId: info.turnId });
      return;
    }
    if (info.turnId !== null && this.manualInterrupts.has(info.turnId)) {
      this.manualInterrupts.delete(info.turnId);
      suppressed = true;
      appLog("info", "dynamic-island", "suppress completion after manual interrupt", { turnId: info.turnId });
    } else if (info.turnId === null) {
      const entry = [...this.manualInterrupts.entries()].find(([, record]) => info.threadId === null || record.threadId === info.threadId);
      if (entry) {
        this.manualInterrupts.delete(entry[0]);
        suppressed = true;
        appLog("info", "dynamic-island", "suppress anonymous completion after manual interrupt", { threadId: info.threadId });
      }
    }
    if (suppressed) return;
    this.setQueue(resumeAfterReply(this.queue));
    if (this.session.inputs.appSettings.notificationSoundsEnabled !== false) this.onCompletionNotice?.();
    this.session.markCompletionNotice();
  }

  // ---- approvals ----------------------------------------------------------------

  async respondToApproval(approval: PendingApproval, decision: "accept" | "decline"): Promise<void> {
    const session = this.session;
    await respondToServerRequest({ workspaceId: session.inputs.workspace.id, requestId: approval.requestId, result: buildServerApprovalResult(approval, decision), threadId: approval.threadId ?? session.activeThreadId, ...session.routeArgs() });
    if (decision === "decline") {
      session.set({ approvals: removePendingApproval(session.store.getState().approvals, approval.requestId) });
      session.syncApprovalPublication();
    }
  }

  // ---- slash commands ---------------------------------------------------------------

  /** Opens a composer picker; set by the page. */
  onOpenPicker: ((picker: "model" | "permission") => void) | null = null;
  /** Commands of the page's panels and dialogs (true when handled); set by the page. */
  onCommand: ((id: string, rawArgument: string) => boolean) | null = null;
  /** Told of every prepared message's send outcome (review runs follow theirs). */
  onSendOutcome: ((prepared: PreparedMessage, outcome: { ok: true } | { ok: false; error: string }) => void) | null = null;
  /** Told of a reply that completed and was not interrupted by hand, before goal suppression. */
  onReplyCompleted: ((info: { threadId: string | null; turnId: string | null }) => void) | null = null;
  /** Told when the first message created the tab's thread. */
  onThreadCreated: ((threadId: string) => void) | null = null;
  /** Plays the reply sound; set by the page. */
  onCompletionNotice: (() => void) | null = null;

  /** A composer text that is a command of the page runs it; false sends the text as a message. */
  private runSlashCommand(text: string): boolean {
    const match = /^\/([A-Za-z0-9_-]+)(?:\s+([\s\S]*))?$/.exec(text);
    if (!match) return false;
    return this.runCommand((match[1] ?? "").toLowerCase(), match[2] ?? "");
  }

  /** Runs the action of a catalogue command; false when the command has none here. */
  runCommand(name: string, rawArgument = ""): boolean {
    const resolved = resolveWorkspaceChatSlashCommand(name);
    const id = resolved?.id ?? name;
    const argument = rawArgument.trim().toLowerCase();
    const session = this.session;
    if (id === "model" || id === "reasoning") {
      this.onOpenPicker?.("model");
      return true;
    }
    if (id === "permissions") {
      this.onOpenPicker?.("permission");
      return true;
    }
    const nameMatches = (wanted: string) => id === wanted;
    if (id === "goal") {
      void this.runLoggedGoalCommand(rawArgument.trim(), false);
      return true;
    }
    if (nameMatches("compact")) {
      if (session.processing) session.pushSystemMessage(this.texts.compactWait);
      else if (session.activeThreadId === null) session.pushSystemMessage(this.texts.compactNoThread);
      else {
        void compactThread({ workspaceId: session.inputs.workspace.id, threadId: session.activeThreadId, ...session.routeArgs() })
          .then(() => session.pushSystemMessage(this.texts.compactRequested))
          .catch((error: unknown) => {
            session.setError(errorText(error));
            session.pushSystemMessage(this.texts.commandFailed(errorText(error)));
          });
      }
      return true;
    }
    if (nameMatches("plan")) {
      void this.modes.togglePlan();
      return true;
    }
    if (this.onCommand?.(id, rawArgument)) return true;
    if (nameMatches("fast")) {
      if (!this.modes.fastSupported()) {
        void this.modes.setFast(false);
        session.pushSystemMessage(this.texts.fastModeOff);
        return true;
      }
      const on = this.modes.fastEnabled();
      if (argument === "" || argument === "on" || argument === "off") {
        const next = argument === "" ? !on : argument === "on";
        void this.modes.setFast(next);
        session.pushSystemMessage(next ? this.texts.fastModeOn : this.texts.fastModeOff);
      } else if (argument === "status") {
        session.pushSystemMessage(this.texts.fastModeStatus(on));
      } else {
        session.pushSystemMessage(this.texts.fastUsage);
      }
      return true;
    }
    return false;
  }

  /** Withdraws or edits the last sent message: the thread is forked before its turn and the page moves to the fork. */
  async rollbackSentMessage(messageId: string, action: "withdraw" | "edit"): Promise<void> {
    const session = this.session;
    const record = this.sentRecords.get(messageId);
    if (!record || this.store.getState().rollbackPending !== null) return;
    this.store.setState({ rollbackPending: { messageId, action } });
    const wait = async (limitMs: number, intervalMs: number, done: () => boolean) => {
      const deadline = Date.now() + limitMs;
      while (!done() && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, intervalMs));
      return done();
    };
    const idle = () => session.activeThreadId === record.threadId && session.activeTurnId === null && session.gate === "idle" && session.phase !== "sending" && session.phase !== "streaming";
    try {
      if (session.activeTurnId === null && !idle()) await wait(10_000, 80, () => session.activeTurnId !== null || idle());
      if (session.activeTurnId !== null) await this.interrupt(session.activeTurnId);
      if (!(await wait(15_000, 120, idle))) throw new Error(this.texts.interruptNotCompleted);
      const answer = asRecord(
        await forkThread({
          workspaceId: session.inputs.workspace.id,
          threadId: record.threadId,
          profileId: session.inputs.profileId,
          supplierId: session.inputs.supplierId,
          realProviderOverride: session.inputs.realProviderOverride,
          accessMode: session.inputs.accessMode,
          beforeTurnId: record.turnId,
          excludeTurns: true,
        }),
      );
      const result = asRecord(answer.result);
      const thread = asRecord(result.thread ?? answer.thread);
      const childId = asText(result.threadId) || asText(answer.threadId) || asText(thread.id);
      if (!childId || childId === record.threadId) throw new Error("thread_fork_invalid_response:missing_distinct_child_thread_id");
      session.invalidateTurnStartContexts();
      session.loadedThreads.delete(session.loadedKey(childId));
      session.clearLiveAssistantMessage();
      session.set({ messages: [] });
      session.setActiveThread(childId);
      session.setActiveTurn(null);
      session.gate = "idle";
      this.store.setState({ interruptWhenTurnKnown: false });
      this.sentRecords.clear();
      session.setPhase("resuming");
      const document = cloneComposerDocument(record.prepared.composerDocument) ?? createComposerDocumentFromPlainText(record.prepared.previewText);
      if (action === "edit") this.store.setState({ document });
      session.inputs.onTabUpdate(session.inputs.tabId, {
        threadId: childId,
        title: asText(thread.name) || asText(thread.preview) || session.threadTitle(record.threadId),
        profileId: session.inputs.profileId,
        supplierId: session.inputs.supplierId,
        realProviderOverride: session.inputs.realProviderOverride,
        serviceTier: session.inputs.tabServiceTier,
        accessMode: session.inputs.accessMode,
        initialPreparedMessage: null,
        initialModelOverride: null,
        initialThinkingOverride: null,
        threadBootstrapThreadId: null,
      });
      session.resetSession();
      await session.inputs.onRefreshThreads(session.inputs.workspace.id, session.inputs.profileId);
    } catch (error) {
      const raw = errorText(error);
      const persistence = /^thread_fork_persistence_failed:([^:]*):(.*)$/s.exec(raw);
      const text = persistence
        ? this.texts.forkPersistenceFailed(persistence[1] ?? "", persistence[2] ?? "")
        : raw.startsWith("thread_fork_invalid_response:")
          ? this.texts.forkInvalid
          : raw.includes("codex_history_protocol_unsupported:")
            ? this.texts.updateCodexForHistory
            : raw;
      session.setError(text);
      session.pushSystemMessage(this.texts.forkFailed(text));
    } finally {
      this.store.setState({ rollbackPending: null });
    }
  }

  /** The message that offers withdraw and edit: the last sent user message with nothing after it. */
  rollbackCandidate(messages: ChatMessage[]): string | null {
    for (let index = messages.length - 1; index >= 0; index -= 1) {
      const message = messages[index];
      if (!message || message.role === "assistant" || message.variant !== undefined) return null;
      if (message.role === "user") return this.sentRecords.has(message.id) ? message.id : null;
    }
    return null;
  }
}

export function emptyDocumentWithText(text: string): ComposerDocument {
  return createComposerDocumentFromPlainText(text);
}
