// Side chats: temporary conversations forked from the tab's thread and shown
// beside it. Each side chat is a tab of the pane with its own transcript,
// composer document and queue; the agent's events for its side thread are
// folded here.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { UnlistenFn } from "../bridge/globals";
import { closeSideConversation, interruptSideConversation, sendSideConversationMessage, startSideConversation, turnSteer, updateSideConversationBrowserPolicy } from "../api/command_table";
import { getAppServerEventJournalCursor, readAppServerEventJournal } from "../api/journal_api";
import { listenAppServerEvents } from "../api/events";
import { createFrontendId } from "../api/ids";
import type { AppServerEvent } from "../api/journal_api";
import { asRecord, asText, type JsonRecord } from "../api/normalize";
import { classifyTurnActivity, createTerminalTurnLedger, getAppServerEventThreadId, getAppServerEventTurnId, shouldDeferAppServerEventToJournal } from "../chat/event_routing";
import { buildSystemMessage, type ChatMessage } from "../chat/transcript";
import { appendToolOutput, ToolOutputBuffer } from "../chat/tool_output_buffer";
import { foldSideChatEvent, type SideChatFoldContext } from "./side_chat_fold";
import { CoalescedTask } from "../chat/coalesced_task";
import { cloneComposerDocument, createEmptyComposerDocument, prepareComposerDocumentForSend, type ComposerDocument, type PreparedMessage } from "./composer_document";

export interface SideChatBinding {
  workspaceId: string;
  parentThreadId: string;
  profileId: string;
  supplierId: string | null;
  realProviderOverride: string | null;
  sessionProfileId: string;
  accessMode: string;
  model: string | null;
  effort: string | null;
  modelOverrideExplicit?: boolean;
  serviceTier?: string | null;
  serviceTierExplicit?: boolean;
  collaborationMode?: JsonRecord | null;
}

export interface SideChatTab {
  id: string;
  threadId: string | null;
  activeTurnId: string | null;
  binding: SideChatBinding | null;
  messages: ChatMessage[];
  document: ComposerDocument;
  queue: PreparedMessage[];
  status: "creating" | "idle" | "running" | "error";
  error: string | null;
  liveReasoningHeader: string | null;
  /** The last journal sequence number read for the side thread. */
  journalCursor: number | null;
}

export interface SideChatTexts {
  title: string;
  newChat: string;
  noThread: string;
  previewDisabled: string;
  creating: string;
  running: string;
  inputPlaceholder: string;
  closePane: string;
  closeTab: string;
  send: string;
  creationFailed: (message: string) => string;
  sendFailed: (message: string) => string;
  guideRequiresActiveTurn: string;
  guideFailed: (message: string) => string;
  turnFailed: (message: string) => string;
  attachmentUnsupported: string;
  sideChatAlreadyOpen: string;
  actionName: string;
  actionDescription: string;
  attachmentNotSendable: string;
  goalUnsupported: string;
  unsupportedCommand: (command: string) => string;
  turnFailedDefault: string;
}

const ZH: SideChatTexts = {
  title: "侧边聊天",
  newChat: "新建侧边聊天",
  noThread: "当前对话还没有开始，无法创建侧边聊天。",
  previewDisabled: "UI 预览模式不会启动真实侧边聊天。",
  creating: "正在创建侧边聊天…",
  running: "正在思考",
  inputPlaceholder: "发送到侧边聊天",
  closePane: "关闭侧边聊天面板",
  closeTab: "关闭这个侧边聊天",
  send: "发送",
  creationFailed: (message) => `侧边聊天创建失败: ${message}`,
  sendFailed: (message) => `侧边聊天发送失败: ${message}`,
  guideRequiresActiveTurn: "当前侧边聊天没有可引导的活动轮次。",
  guideFailed: (message) => `侧边聊天引导失败: ${message}`,
  turnFailed: (message) => `错误: ${message}`,
  attachmentUnsupported: "侧边聊天暂未接入独立附件发送协议。",
  sideChatAlreadyOpen: "侧边聊天已打开。",
  actionName: "侧边聊天",
  actionDescription: "在当前对话旁打开一个临时聊天",
  attachmentNotSendable: "当前附件还未接入发送协议。",
  goalUnsupported: "侧边聊天是临时线程，不支持追求目标。",
  unsupportedCommand: (command) => `侧边聊天不支持执行 ${command}`,
  turnFailedDefault: "本轮对话执行失败。",
};

const EN: SideChatTexts = {
  title: "Side Chat",
  newChat: "New side chat",
  noThread: "This conversation has not started yet, so side chat cannot be created.",
  previewDisabled: "UI preview mode does not start real side chat.",
  creating: "Creating side chat…",
  running: "Thinking",
  inputPlaceholder: "Send to side chat",
  closePane: "Close side chat pane",
  closeTab: "Close this side chat",
  send: "Send",
  creationFailed: (message) => `Side chat creation failed: ${message}`,
  sendFailed: (message) => `Side chat send failed: ${message}`,
  guideRequiresActiveTurn: "There is no active side-chat turn available for steering right now.",
  guideFailed: (message) => `Side chat guide failed: ${message}`,
  turnFailed: (message) => `Error: ${message}`,
  attachmentUnsupported: "Side chat does not have an independent attachment transport yet.",
  sideChatAlreadyOpen: "Side chat is already open.",
  actionName: "Side Chat",
  actionDescription: "Open a temporary chat beside the current conversation",
  attachmentNotSendable: "The current attachment is not sendable yet.",
  goalUnsupported: "Side chat is an ephemeral thread and does not support goals.",
  unsupportedCommand: (command) => `Side chat cannot run ${command}.`,
  turnFailedDefault: "This turn failed.",
};

export function getSideChatText(locale: string): SideChatTexts {
  return locale === "zh-CN" ? ZH : EN;
}

const REPLAY_INTERVAL_MS = 1_200;

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export class SideChatPane {
  readonly store: StoreApi<{ tabs: SideChatTab[]; selectedId: string | null }>;
  private readonly ledger = createTerminalTurnLedger();
  private readonly applied = new Set<number>();
  private readonly liveMessageIds = new Map<string, string>();
  private readonly inFlight = new Set<string>();
  private unlisten: UnlistenFn | null = null;
  private closed = false;
  private initialCursor: number | null = null;
  private readonly replays = new CoalescedTask(
    () => this.replayOnce(),
    (error) => console.warn("[zazava side-chat] event replay failed", error),
  );
  private replayDebounce: ReturnType<typeof setTimeout> | null = null;
  private replayTimer: ReturnType<typeof setInterval> | null = null;
  private readonly reasoning = new Map<string, { summary: string[]; content: string[] }>();
  private readonly toolOutput = new ToolOutputBuffer((buffers) => this.store.setState((state) => ({ tabs: state.tabs.map((tab) => ({ ...tab, messages: appendToolOutput(tab.messages, buffers) })) })));
  private readonly interrupted = new Set<string>();
  private readonly interrupts = new Map<string, Promise<void>>();
  private browserPolicyKey: string | null = null;
  private browserPolicyRevision = 0;
  private browserPolicyFailureLogged = false;

  constructor(
    private readonly texts: () => SideChatTexts,
    private readonly binding: () => SideChatBinding | null,
    private readonly previewMode: boolean,
  ) {
    this.store = createStore(() => ({ tabs: [] as SideChatTab[], selectedId: null as string | null }));
  }

  /** Reads the journal cursor, subscribes, replays, and creates the first side chat. */
  async open(): Promise<void> {
    this.closed = false;
    if (!this.previewMode && this.unlisten === null) {
      const cursor = await getAppServerEventJournalCursor().catch(() => null);
      this.initialCursor = cursor?.latestSeq ?? null;
      this.unlisten = await listenAppServerEvents((event) => this.accept(event, "live")).catch((error: unknown) => {
        console.warn("[zazava side-chat] listen failed", error);
        return null;
      });
      this.replayTimer = setInterval(() => {
        if (this.store.getState().tabs.some((tab) => tab.binding !== null && (tab.status === "running" || tab.status === "creating"))) void this.requestReplay();
      }, REPLAY_INTERVAL_MS);
      void this.requestReplay();
    }
    if (this.store.getState().tabs.length === 0) await this.createTab();
  }

  // ---- journal replay --------------------------------------------------------

  requestReplay(): Promise<void> {
    return this.replays.request(() => !this.closed);
  }

  private scheduleReplay(): void {
    if (this.replayDebounce !== null) return;
    this.replayDebounce = setTimeout(() => {
      this.replayDebounce = null;
      void this.requestReplay();
    }, 16);
  }

  private async replayOnce(): Promise<void> {
    for (const tab of this.store.getState().tabs) {
      if (!tab.binding || !tab.threadId || this.closed) continue;
      const page = await readAppServerEventJournal({
        workspaceId: tab.binding.workspaceId,
        profileId: tab.binding.sessionProfileId,
        profileIds: [tab.binding.sessionProfileId],
        threadId: tab.threadId,
        threadIds: [tab.threadId],
        afterSeq: tab.journalCursor,
        limit: 20_000,
        includeTransient: false,
      });
      let cursor = tab.journalCursor;
      for (const event of page.events) {
        this.accept(event, "replay");
        if (event.seq !== null) cursor = Math.max(cursor ?? event.seq, event.seq);
      }
      if (page.latestSeq !== null) cursor = Math.max(cursor ?? page.latestSeq, page.latestSeq);
      this.patch(tab.id, { journalCursor: cursor });
    }
  }

  // ---- what the next message is sent with -------------------------------------

  /** Edits the selected tab's binding (the next message carries it). */
  editBinding(id: string, edit: (binding: SideChatBinding) => SideChatBinding): void {
    this.patch(id, (tab) => (tab.binding ? { binding: edit(tab.binding) } : {}));
  }

  /** Fast mode on or off for the tab's next message, as an explicit choice. */
  toggleFast(id: string): void {
    this.editBinding(id, (binding) => ({ ...binding, serviceTier: binding.serviceTier === "fast" ? "default" : "fast", serviceTierExplicit: true }));
  }

  /** Plan mode off, or on with the plan collaboration mode for the binding's model and effort. */
  togglePlan(id: string, planModeFor: (binding: SideChatBinding) => JsonRecord | null): void {
    this.editBinding(id, (binding) => ({ ...binding, collaborationMode: binding.collaborationMode ? null : planModeFor(binding) }));
  }

  /**
   * A slash command typed into a side chat: fast, reasoning, model,
   * permissions and plan are the side chat's own; anything else is refused.
   * Answers the picker to open, if any.
   */
  runSlashCommand(id: string, name: string, options: { fastAvailable: boolean; planModeFor: (binding: SideChatBinding) => JsonRecord | null }): "model" | "reasoning" | "permission" | null {
    const command = name.toLowerCase();
    if (command === "fast" && options.fastAvailable) {
      this.toggleFast(id);
      return null;
    }
    if (command === "reasoning") return "reasoning";
    if (command === "model") return "model";
    if (command === "permissions" || command === "approvals") return "permission";
    if (command === "plan") {
      this.togglePlan(id, options.planModeFor);
      return null;
    }
    this.patch(id, { error: this.texts().unsupportedCommand(`/${name}`) });
    return null;
  }

  setError(id: string, error: string | null): void {
    this.patch(id, { error });
  }

  /** The browser's sharing and mute settings for every bound side thread, once per change. */
  updateBrowserPolicy(policy: { sharedWithParent: boolean; audioMuted: boolean }): void {
    const bound = this.store.getState().tabs.filter((tab) => tab.binding !== null && tab.threadId !== null);
    const key = JSON.stringify([policy, bound.map((tab) => [tab.threadId, tab.binding?.parentThreadId])]);
    if (key === this.browserPolicyKey) return;
    this.browserPolicyKey = key;
    this.browserPolicyRevision += 1;
    for (const tab of bound) {
      void updateSideConversationBrowserPolicy({
        workspaceId: tab.binding?.workspaceId,
        parentThreadId: tab.binding?.parentThreadId,
        sideThreadId: tab.threadId,
        sharedWithParent: policy.sharedWithParent,
        audioMuted: policy.audioMuted,
        revision: this.browserPolicyRevision,
      }).catch((error: unknown) => {
        if (this.browserPolicyFailureLogged) return;
        this.browserPolicyFailureLogged = true;
        console.warn("[zazava side-chat] browser policy update failed", error);
      });
    }
  }

  private patch(id: string, patch: Partial<SideChatTab> | ((tab: SideChatTab) => Partial<SideChatTab>)): void {
    this.store.setState((state) => ({
      tabs: state.tabs.map((tab) => (tab.id === id ? { ...tab, ...(typeof patch === "function" ? patch(tab) : patch) } : tab)),
    }));
  }

  private system(id: string, text: string): void {
    this.patch(id, (tab) => ({ messages: [...tab.messages, buildSystemMessage(text)] }));
  }

  async createTab(): Promise<void> {
    const texts = this.texts();
    const binding = this.binding();
    const id = createFrontendId();
    const base: SideChatTab = {
      id,
      threadId: null,
      activeTurnId: null,
      binding,
      messages: [],
      document: createEmptyComposerDocument(),
      queue: [],
      status: "creating",
      error: null,
      liveReasoningHeader: null,
      journalCursor: this.initialCursor,
    };
    this.store.setState((state) => ({ tabs: [...state.tabs, base], selectedId: id }));
    if (this.previewMode || binding === null) {
      const text = this.previewMode ? texts.previewDisabled : texts.noThread;
      this.patch(id, { status: "error", error: text, messages: [buildSystemMessage(text)] });
      return;
    }
    try {
      const answer = asRecord(await startSideConversation({ ...binding, modelOverrideExplicit: binding.model !== null }));
      const result = asRecord(answer.result ?? answer);
      const threadId = asText(result.sideThreadId);
      if (!threadId) throw new Error("start_side_conversation returned no side thread");
      const bound: SideChatBinding = {
        ...binding,
        profileId: asText(result.profileId) || binding.profileId,
        supplierId: (result.supplierId as string | null | undefined) ?? binding.supplierId,
        realProviderOverride: (result.realProviderOverride as string | null | undefined) ?? binding.realProviderOverride,
        sessionProfileId: asText(result.sessionProfileId) || binding.sessionProfileId,
        model: asText(result.model) || binding.model,
      };
      if (this.closed || !this.store.getState().tabs.some((tab) => tab.id === id)) {
        await closeSideConversation({ ...bound, sideThreadId: threadId }).catch((error: unknown) => console.warn("[zazava side-chat] orphaned-start close failed", error));
        return;
      }
      this.patch(id, { threadId, binding: bound, status: "idle" });
    } catch (error) {
      this.patch(id, { status: "error", error: errorText(error) });
      this.system(id, texts.creationFailed(errorText(error)));
    }
  }

  setDocument(id: string, document: ComposerDocument): void {
    this.patch(id, { document });
  }

  cancelQueue(id: string): void {
    this.patch(id, { queue: [] });
  }

  cancelQueued(id: string, messageId: string): void {
    this.patch(id, (tab) => ({ queue: tab.queue.filter((message) => message.id !== messageId) }));
  }

  /** A queued message back in the composer. */
  editQueued(id: string, messageId: string): void {
    this.patch(id, (tab) => {
      const message = tab.queue.find((entry) => entry.id === messageId);
      if (!message) return {};
      return { queue: tab.queue.filter((entry) => entry.id !== messageId), document: cloneComposerDocument(message.composerDocument) };
    });
  }

  send(id: string): void {
    const tab = this.store.getState().tabs.find((entry) => entry.id === id);
    if (!tab || !tab.binding || !tab.threadId || tab.status === "creating") return;
    const prepared = prepareComposerDocumentForSend(tab.document);
    if (prepared === null) return;
    if (prepared.blockedAttachmentIds.length > 0) {
      this.patch(id, { status: "error", error: this.texts().sendFailed(this.texts().attachmentNotSendable) });
      return;
    }
    this.patch(id, { document: createEmptyComposerDocument(), error: null });
    if (tab.status === "running" || tab.queue.length > 0 || this.inFlight.has(id)) {
      this.patch(id, (current) => ({ queue: [...current.queue, prepared] }));
      return;
    }
    void this.sendNow(id, prepared);
  }

  private async sendNow(id: string, prepared: PreparedMessage): Promise<boolean> {
    const tab = this.store.getState().tabs.find((entry) => entry.id === id);
    if (!tab || !tab.binding || !tab.threadId || this.inFlight.has(id)) return false;
    this.inFlight.add(id);
    const text = prepared.text.trim().length > 0 ? prepared.text : prepared.previewText;
    const optimistic: ChatMessage = { id: `side-user:${createFrontendId()}`, role: "user", content: prepared.previewText, inlineTokens: prepared.previewTokens, timestamp: Date.now(), status: "done" };
    this.patch(id, (current) => ({ status: "running", messages: [...current.messages, optimistic] }));
    try {
      const answer = asRecord(
        await sendSideConversationMessage({
          ...tab.binding,
          sideThreadId: tab.threadId,
          text,
          inputItems: prepared.inputItems,
          modelOverrideExplicit: tab.binding.modelOverrideExplicit ?? tab.binding.model !== null,
        }),
      );
      const turnId = asText(asRecord(answer.result).turnId) || asText(answer.turnId);
      if (turnId && classifyTurnActivity({ ledger: this.ledger, eventTurnId: turnId, activeTurnId: tab.activeTurnId, allowReplace: true }) === "apply") {
        this.patch(id, { activeTurnId: turnId });
      }
      void this.requestReplay();
      return true;
    } catch (error) {
      this.patch(id, { activeTurnId: null, status: "error", error: errorText(error) });
      this.system(id, this.texts().sendFailed(errorText(error)));
      return false;
    } finally {
      this.inFlight.delete(id);
    }
  }

  async steer(id: string, messageId: string): Promise<void> {
    const tab = this.store.getState().tabs.find((entry) => entry.id === id);
    const index = tab?.queue.findIndex((message) => message.id === messageId) ?? -1;
    const message = tab?.queue[index];
    if (!tab || !message || !tab.binding || !tab.threadId || !tab.activeTurnId || tab.status !== "running") {
      if (tab) {
        this.patch(id, { error: this.texts().guideRequiresActiveTurn });
        this.system(id, this.texts().guideRequiresActiveTurn);
      }
      return;
    }
    const optimisticId = `side-user:${createFrontendId()}`;
    this.patch(id, (current) => ({
      queue: current.queue.filter((entry) => entry.id !== messageId),
      messages: [...current.messages, { id: optimisticId, role: "user", content: message.previewText, timestamp: Date.now(), status: "done" }],
    }));
    try {
      await turnSteer({ ...tab.binding, threadId: tab.threadId, turnId: tab.activeTurnId, text: message.text, inputItems: message.inputItems });
    } catch (error) {
      this.patch(id, (current) => ({
        queue: current.queue.some((entry) => entry.id === messageId) ? current.queue : [...current.queue.slice(0, index), message, ...current.queue.slice(index)],
        messages: current.messages.filter((entry) => entry.id !== optimisticId),
        error: errorText(error),
      }));
      this.system(id, this.texts().guideFailed(errorText(error)));
    }
  }

  async interrupt(id: string): Promise<void> {
    const tab = this.store.getState().tabs.find((entry) => entry.id === id);
    if (!tab || !tab.binding || !tab.threadId || !tab.activeTurnId) return;
    const turnId = tab.activeTurnId;
    if (this.interrupted.has(turnId)) return;
    const running = this.interrupts.get(turnId);
    if (running) return running;
    const request = (async () => {
      try {
        await interruptSideConversation({ ...tab.binding, sideThreadId: tab.threadId, turnId });
        if (!this.ledger.ids.has(turnId)) this.interrupted.add(turnId);
      } catch (error) {
        if (this.store.getState().tabs.find((entry) => entry.id === id)?.activeTurnId === turnId) {
          this.patch(id, { status: "running", error: errorText(error) });
          this.system(id, this.texts().turnFailed(errorText(error)));
        }
      } finally {
        this.interrupts.delete(turnId);
      }
    })();
    this.interrupts.set(turnId, request);
    return request;
  }

  closeTab(id: string, reason = "tab-close"): void {
    const { tabs, selectedId } = this.store.getState();
    const index = tabs.findIndex((tab) => tab.id === id);
    const tab = tabs[index];
    if (!tab) return;
    if (tab.threadId && tab.binding) {
      void closeSideConversation({ ...tab.binding, sideThreadId: tab.threadId }).catch((error: unknown) => console.warn(`[zazava side-chat] ${reason} close failed`, error));
    }
    const remaining = tabs.filter((entry) => entry.id !== id);
    const selected = selectedId !== id ? selectedId : (remaining[Math.min(index, remaining.length - 1)]?.id ?? null);
    this.store.setState({ tabs: remaining, selectedId: selected });
  }

  closeAll(): void {
    this.closed = true;
    for (const tab of this.store.getState().tabs) this.closeTab(tab.id, "unmount");
    this.unlisten?.();
    this.unlisten = null;
    if (this.replayTimer !== null) clearInterval(this.replayTimer);
    if (this.replayDebounce !== null) clearTimeout(this.replayDebounce);
    this.replayTimer = null;
    this.replayDebounce = null;
    this.toolOutput.clear();
  }

  select(id: string): void {
    this.store.setState({ selectedId: id });
  }

  /** Folds one agent event of a side thread into its tab. */
  accept(event: AppServerEvent, source: "live" | "replay" = "live"): void {
    const message: JsonRecord = event.message;
    const threadId = getAppServerEventThreadId(message);
    const tab = this.store.getState().tabs.find((entry) => entry.threadId !== null && entry.threadId === threadId);
    if (!tab || !tab.binding || event.workspaceId !== tab.binding.workspaceId) return;
    if (event.profileId && tab.binding.sessionProfileId && event.profileId !== tab.binding.sessionProfileId) return;
    const method = asText(message.method);
    if (shouldDeferAppServerEventToJournal({ source, seq: event.seq, currentThreadId: tab.threadId, method })) {
      this.scheduleReplay();
      return;
    }
    if (event.seq !== null) {
      if (this.applied.has(event.seq)) return;
      this.applied.add(event.seq);
      if (this.applied.size > 4_000) {
        const newest = [...this.applied].sort((a, b) => a - b).slice(-2_000);
        this.applied.clear();
        newest.forEach((seq) => this.applied.add(seq));
      }
    }
    foldSideChatEvent(this.foldContext(tab.id), tab, method, asRecord(message.params), getAppServerEventTurnId(message));
  }

  private foldContext(id: string): SideChatFoldContext {
    return {
      ledger: this.ledger,
      texts: this.texts(),
      patch: (patch) => this.patch(id, patch),
      current: () => this.store.getState().tabs.find((tab) => tab.id === id) ?? null,
      reasoning: this.reasoning,
      liveMessageIds: this.liveMessageIds,
      toolOutput: this.toolOutput,
      interrupted: this.interrupted,
      settled: () => this.drain(id),
    };
  }

  private drain(id: string): void {
    const tab = this.store.getState().tabs.find((entry) => entry.id === id);
    const next = tab?.queue[0];
    if (!tab || tab.status !== "idle" || !next || this.inFlight.has(id)) return;
    void this.sendNow(id, next).then((sent) => {
      if (sent) this.patch(id, (current) => ({ queue: current.queue.filter((entry) => entry.id !== next.id) }));
    });
  }
}
