// How one agent event of a side thread changes its side-chat tab: claiming
// the turn, the streaming reply, reasoning, tool items and their output, the
// turn's end and errors.
import { asRecord, asText, type JsonRecord } from "../api/normalize";
import { classifyAppServerThreadStatusForTurn, classifyTurnActivity, getAppServerThreadStatusType, recordTerminalTurn, registerTurnCompletion, type createTerminalTurnLedger } from "../chat/event_routing";
import { appendReasoningDelta, buildItemMessage, buildSystemMessage, deriveReasoningHeader, isInternalAgentCommandMessageItem, reasoningEventList, upsertMessage, type ChatMessage } from "../chat/transcript";
import { createFrontendId } from "../api/ids";
import type { ToolOutputBuffer } from "../chat/tool_output_buffer";
import type { SideChatTab, SideChatTexts } from "./side_chat";

export interface SideChatFoldContext {
  ledger: ReturnType<typeof createTerminalTurnLedger>;
  texts: SideChatTexts;
  patch: (patch: Partial<SideChatTab> | ((tab: SideChatTab) => Partial<SideChatTab>)) => void;
  current: () => SideChatTab | null;
  /** Reasoning parts by item id. */
  reasoning: Map<string, { summary: string[]; content: string[] }>;
  /** The streaming reply's message id, by tab and turn. */
  liveMessageIds: Map<string, string>;
  toolOutput: ToolOutputBuffer;
  interrupted: Set<string>;
  settled: () => void;
}

const SHOWN_VARIANTS = new Set(["tool", "review", "generatedImage"]);

/** Takes the event's turn when it applies; answers whether it did. */
function claim(context: SideChatFoldContext, turnId: string | null, allowReplace: boolean): boolean {
  const tab = context.current();
  if (!tab) return false;
  if (classifyTurnActivity({ ledger: context.ledger, eventTurnId: turnId, activeTurnId: tab.activeTurnId, allowReplace }) !== "apply") return false;
  context.patch({ activeTurnId: turnId ?? tab.activeTurnId, status: "running", error: null });
  return true;
}

function liveKey(tab: SideChatTab, turnId: string | null): string {
  return `${tab.id}:${turnId ?? ""}`;
}

function appendReasoning(context: SideChatFoldContext, method: string, params: JsonRecord): void {
  const itemId = asText(params.itemId);
  if (!itemId) return;
  const parts = context.reasoning.get(itemId) ?? { summary: [], content: [] };
  const list = reasoningEventList(method);
  parts[list] = appendReasoningDelta(parts[list], method, params);
  context.reasoning.set(itemId, parts);
  const joined = [...parts.summary, ...parts.content].filter((part) => part.trim().length > 0).join("\n\n");
  context.patch((tab) => ({ liveReasoningHeader: (joined ? deriveReasoningHeader(joined) : null) || tab.liveReasoningHeader || "Thinking" }));
}

function finishAgentMessage(context: SideChatFoldContext, tab: SideChatTab, item: JsonRecord, turnId: string | null): void {
  const key = liveKey(tab, turnId);
  const liveId = context.liveMessageIds.get(key);
  context.liveMessageIds.delete(key);
  if (liveId && isInternalAgentCommandMessageItem(item)) {
    context.patch((current) => ({ messages: current.messages.filter((entry) => entry.id !== liveId) }));
    return;
  }
  const built = buildItemMessage(item, "completed");
  context.patch((current) => {
    const live = liveId ? current.messages.find((entry) => entry.id === liveId) : undefined;
    if (!live) return built ? { messages: upsertMessage(current.messages, { ...built, status: "done" }) } : {};
    if (!built) return { messages: current.messages.map((entry) => (entry.id === liveId ? { ...entry, status: "done" } : entry)) };
    const finished: ChatMessage = { ...built, id: live.id, content: built.content || live.content, timestamp: live.timestamp, status: "done" };
    return { messages: current.messages.map((entry) => (entry.id === liveId ? finished : entry)) };
  });
}

function completeReasoning(context: SideChatFoldContext, item: JsonRecord): JsonRecord {
  const parts = context.reasoning.get(asText(item.id));
  context.reasoning.delete(asText(item.id));
  if (!parts) return item;
  const summary = parts.summary.filter((part) => part.trim().length > 0);
  const content = parts.content.filter((part) => part.trim().length > 0);
  return { ...item, ...(summary.length > 0 ? { summary } : {}), ...(content.length > 0 ? { content } : {}) };
}

export function foldSideChatEvent(context: SideChatFoldContext, tab: SideChatTab, method: string, params: JsonRecord, turnId: string | null): void {
  switch (method) {
    case "turn/started":
      if (claim(context, turnId, true)) context.patch({ liveReasoningHeader: null });
      return;
    case "thread/status/changed": {
      const type = getAppServerThreadStatusType(params);
      if (type === null) return;
      const decision = classifyAppServerThreadStatusForTurn(type, "notification");
      if (decision === "activate") {
        if (turnId !== null) claim(context, turnId, false);
        else context.patch({ status: "running", error: null });
      } else if (decision === "reconcile") {
        if (tab.activeTurnId) recordTerminalTurn(context.ledger, tab.activeTurnId);
        context.patch({ status: "idle", activeTurnId: null });
        context.settled();
      }
      return;
    }
    case "item/agentMessage/delta": {
      if (turnId === null || !claim(context, turnId, false)) return;
      const key = liveKey(tab, turnId);
      const liveId = context.liveMessageIds.get(key) ?? (turnId && tab.threadId ? `side-assistant:${tab.threadId}:${turnId}` : createFrontendId());
      context.liveMessageIds.set(key, liveId);
      context.patch((current) => {
        const existing = current.messages.find((entry) => entry.id === liveId);
        const content = (existing?.content ?? "") + asText(params.delta);
        return { messages: upsertMessage(current.messages, { id: liveId, role: "assistant", content, timestamp: existing?.timestamp ?? Date.now(), status: "streaming" }) };
      });
      return;
    }
    case "item/reasoning/summaryPartAdded":
    case "item/reasoning/summaryTextDelta":
    case "item/reasoning/textDelta":
      claim(context, turnId, false);
      appendReasoning(context, method, params);
      return;
    case "rawResponseItem/completed": {
      const built = buildItemMessage({ ...asRecord(params.item), status: "completed" }, "completed");
      if (built?.variant === "generatedImage") context.patch((current) => ({ messages: upsertMessage(current.messages, built) }));
      return;
    }
    case "item/started": {
      const built = buildItemMessage(asRecord(params.item), "started");
      if (built && SHOWN_VARIANTS.has(built.variant ?? "")) context.patch((current) => ({ messages: upsertMessage(current.messages, built) }));
      claim(context, turnId, false);
      return;
    }
    case "item/completed": {
      const item = asRecord(params.item);
      context.toolOutput.drop(asText(item.id));
      if (item.type === "agentMessage") {
        if (turnId === null || classifyTurnActivity({ ledger: context.ledger, eventTurnId: turnId, activeTurnId: tab.activeTurnId, allowReplace: false }) === "apply") finishAgentMessage(context, tab, item, turnId);
        return;
      }
      const built = buildItemMessage(item.type === "reasoning" ? completeReasoning(context, item) : item, "completed");
      if (built && (built.variant === "reasoning" || SHOWN_VARIANTS.has(built.variant ?? ""))) context.patch((current) => ({ messages: upsertMessage(current.messages, built) }));
      return;
    }
    case "item/commandExecution/outputDelta":
    case "item/fileChange/outputDelta": {
      const itemId = asText(params.itemId);
      const delta = asText(params.delta);
      if (itemId && delta) context.toolOutput.queue(itemId, method.startsWith("item/commandExecution") ? "commandExecution" : "fileChange", delta);
      if (tab.status !== "running" || (turnId !== null && turnId !== tab.activeTurnId)) claim(context, turnId, false);
      return;
    }
    case "turn/completed": {
      context.toolOutput.flush();
      if (turnId !== null) context.interrupted.delete(turnId);
      const completion = registerTurnCompletion({ ledger: context.ledger, eventTurnId: turnId, activeTurnId: tab.activeTurnId, lifecycleActive: tab.status === "running" });
      if (completion.disposition !== "settle") return;
      const turn = asRecord(params.turn);
      const status = asText(turn.status) || asText(params.status);
      const failure = status === "failed" ? asText(asRecord(turn.error).message) || null : null;
      context.patch((current) => ({
        activeTurnId: null,
        status: status === "failed" ? "error" : "idle",
        error: status === "failed" ? (failure ?? context.texts.turnFailedDefault) : null,
        liveReasoningHeader: null,
        messages: current.messages.map((entry) => (entry.status === "streaming" ? { ...entry, status: "done" } : entry)),
      }));
      if (failure) context.patch((current) => ({ messages: [...current.messages, buildSystemMessage(context.texts.turnFailed(failure))] }));
      context.settled();
      return;
    }
    case "error": {
      const text = asText(asRecord(params.error).message) || context.texts.running;
      if (turnId !== null) {
        if (claim(context, turnId, false)) context.patch({ error: text });
        return;
      }
      context.patch((current) => ({
        activeTurnId: null,
        status: "error",
        error: text,
        messages: [...current.messages.map((entry) => (entry.status === "streaming" ? { ...entry, status: "done" } : entry)), buildSystemMessage(context.texts.turnFailed(text))],
      }));
      return;
    }
    default:
  }
}
