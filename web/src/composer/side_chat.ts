// Side chats: temporary conversations forked from the tab's thread and shown
// beside it. Each side chat is a tab of the pane with its own transcript,
// composer document and queue; the agent's events for its side thread are
// folded here.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { UnlistenFn } from "../bridge/globals";
import { closeSideConversation, interruptSideConversation, sendSideConversationMessage, startSideConversation, turnSteer } from "../api/command_table";
import { listenAppServerEvents } from "../api/events";
import { createFrontendId } from "../api/ids";
import type { AppServerEvent } from "../api/journal_api";
import { asRecord, asText, type JsonRecord } from "../api/normalize";
import { classifyTurnActivity, createTerminalTurnLedger, getAppServerEventThreadId, getAppServerEventTurnId, recordTerminalTurn } from "../chat/event_routing";
import { buildItemMessage, buildSystemMessage, isInternalAgentCommandMessageItem, upsertMessage, type ChatMessage } from "../chat/transcript";
import { createEmptyComposerDocument, prepareComposerDocumentForSend, type ComposerDocument, type PreparedMessage } from "./composer_document";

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
};

export function getSideChatText(locale: string): SideChatTexts {
  return locale === "zh-CN" ? ZH : EN;
}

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

  constructor(
    private readonly texts: () => SideChatTexts,
    private readonly binding: () => SideChatBinding | null,
    private readonly previewMode: boolean,
  ) {
    this.store = createStore(() => ({ tabs: [] as SideChatTab[], selectedId: null as string | null }));
  }

  async open(): Promise<void> {
    this.closed = false;
    if (!this.previewMode && this.unlisten === null) {
      this.unlisten = await listenAppServerEvents((event) => this.accept(event)).catch(() => null);
    }
    if (this.store.getState().tabs.length === 0) await this.createTab();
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
    const base: SideChatTab = { id, threadId: null, activeTurnId: null, binding, messages: [], document: createEmptyComposerDocument(), queue: [], status: "creating", error: null };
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

  send(id: string): void {
    const tab = this.store.getState().tabs.find((entry) => entry.id === id);
    if (!tab || !tab.binding || !tab.threadId || tab.status === "creating") return;
    const prepared = prepareComposerDocumentForSend(tab.document);
    if (prepared === null) return;
    if (prepared.blockedAttachmentIds.length > 0) {
      this.patch(id, { status: "error", error: this.texts().sendFailed(this.texts().attachmentUnsupported) });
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
          modelOverrideExplicit: tab.binding.model !== null,
        }),
      );
      const turnId = asText(asRecord(answer.result).turnId) || asText(answer.turnId);
      if (turnId && classifyTurnActivity({ ledger: this.ledger, eventTurnId: turnId, activeTurnId: tab.activeTurnId, allowReplace: true }) === "apply") {
        this.patch(id, { activeTurnId: turnId });
      }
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
    try {
      await interruptSideConversation({ ...tab.binding, sideThreadId: tab.threadId, turnId: tab.activeTurnId });
    } catch (error) {
      this.patch(id, { error: errorText(error) });
      this.system(id, this.texts().turnFailed(errorText(error)));
    }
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
  }

  select(id: string): void {
    this.store.setState({ selectedId: id });
  }

  /** Folds one agent event of a side thread into its tab. */
  accept(event: AppServerEvent): void {
    const message: JsonRecord = event.message;
    const threadId = getAppServerEventThreadId(message);
    const tab = this.store.getState().tabs.find((entry) => entry.threadId !== null && entry.threadId === threadId);
    if (!tab || event.workspaceId !== tab.binding?.workspaceId) return;
    if (event.seq !== null) {
      if (this.applied.has(event.seq)) return;
      this.applied.add(event.seq);
      if (this.applied.size > 4_000) {
        const newest = [...this.applied].sort((a, b) => a - b).slice(-2_000);
        this.applied.clear();
        newest.forEach((seq) => this.applied.add(seq));
      }
    }
    const method = asText(message.method);
    const params = asRecord(message.params);
    const turnId = getAppServerEventTurnId(message);
    const applies = () => turnId !== null && classifyTurnActivity({ ledger: this.ledger, eventTurnId: turnId, activeTurnId: tab.activeTurnId, allowReplace: method === "turn/started" }) === "apply";
    switch (method) {
      case "turn/started":
        if (applies()) this.patch(tab.id, { activeTurnId: turnId, status: "running" });
        return;
      case "item/agentMessage/delta": {
        if (!applies()) return;
        const key = `${tab.id}:${turnId ?? ""}`;
        const liveId = this.liveMessageIds.get(key) ?? `side-live:${createFrontendId()}`;
        this.liveMessageIds.set(key, liveId);
        this.patch(tab.id, (current) => {
          const existing = current.messages.find((entry) => entry.id === liveId);
          const content = (existing?.content ?? "") + asText(params.delta);
          return { activeTurnId: turnId, status: "running", messages: upsertMessage(current.messages, { id: liveId, role: "assistant", content, timestamp: existing?.timestamp ?? Date.now(), status: "streaming" }) };
        });
        return;
      }
      case "item/completed": {
        const item = asRecord(params.item);
        if (item.type === "agentMessage") {
          const key = `${tab.id}:${turnId ?? ""}`;
          const liveId = this.liveMessageIds.get(key);
          this.liveMessageIds.delete(key);
          if (isInternalAgentCommandMessageItem(item)) {
            if (liveId) this.patch(tab.id, (current) => ({ messages: current.messages.filter((entry) => entry.id !== liveId) }));
            return;
          }
          const built = buildItemMessage(item, "completed");
          if (!built) return;
          this.patch(tab.id, (current) => ({ messages: upsertMessage(current.messages.filter((entry) => entry.id !== liveId), { ...built, status: "done" }) }));
          return;
        }
        const built = buildItemMessage(item, "completed");
        if (built && built.variant === "tool") this.patch(tab.id, (current) => ({ messages: upsertMessage(current.messages, built) }));
        return;
      }
      case "turn/completed": {
        if (turnId === null) return;
        recordTerminalTurn(this.ledger, turnId);
        if (tab.activeTurnId !== null && tab.activeTurnId !== turnId) return;
        const turn = asRecord(params.turn);
        const status = asText(turn.status) || asText(params.status);
        const failure = status === "failed" ? asText(asRecord(turn.error).message) || "This turn failed." : null;
        this.patch(tab.id, (current) => ({
          activeTurnId: null,
          status: failure ? "error" : "idle",
          error: failure,
          messages: current.messages.map((entry) => (entry.status === "streaming" ? { ...entry, status: "done" } : entry)),
        }));
        if (failure) this.system(tab.id, this.texts().turnFailed(failure));
        this.drain(tab.id);
        return;
      }
      default:
        return;
    }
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
