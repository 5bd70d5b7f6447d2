// The transcript model: the chat message record and the functions that turn
// the agent's thread items into messages.
import { createFrontendId } from "../api/ids";
import { asRecord, asText, isPlainObject, type JsonRecord } from "../api/normalize";
import type { ThreadTurn } from "../api/thread_history";
import { stripMurrelHiddenContent } from "../markdown/hidden_content";

export type ChatRole = "user" | "assistant" | "system";
export type ChatVariant = "reasoning" | "tool" | "review" | "generatedImage";

export interface ChatAttachment {
  kind: "image";
  path: string | null;
  url: string | null;
}

export type InlineToken =
  | { id: string; kind: "pastedText"; placeholder: string; start: number; end: number; text: string }
  | { id: string; kind: "image"; placeholder: string; start: number; end: number; url: string | null; path: string | null }
  | { id: string; kind: "mention"; placeholder: string; start: number; end: number; label: string; path: string; mentionKind: string }
  | { id: string; kind: "capability"; placeholder: string; start: number; end: number; label: string; path: string; capabilityKind: "skill" | "app" };

export interface FileChange {
  path: string;
  kind: string;
  diff: string;
}

export interface ChatMessage {
  id: string;
  role: ChatRole;
  variant?: ChatVariant;
  content: string;
  timestamp: number | null;
  status: string;
  turnId?: string;
  durationMs?: number | null;
  attachments?: ChatAttachment[];
  inlineTokens?: InlineToken[];
  source?: { kind: "wechat"; senderId: string } | { kind: "mobile"; clientId: string | null };
  toolType?: string;
  title?: string;
  detail?: string;
  changes?: FileChange[];
  mcpApp?: JsonRecord | null;
  reviewState?: "started" | "completed";
  generatedImage?: { revisedPrompt: string | null; savedPath: string | null; imageUrl: string | null; rawData: string | null; mimeType: string };
}

export type ItemPhase = "history" | "started" | "completed";

export function buildSystemMessage(text: string, time: number = Date.now()): ChatMessage {
  return { id: createFrontendId(), role: "system", content: text, timestamp: time, status: "done" };
}

function partText(part: unknown): string {
  if (typeof part === "string") return part;
  if (!isPlainObject(part)) return "";
  for (const key of ["text", "body", "reasoning_content", "reasoningContent"]) {
    if (typeof part[key] === "string") return part[key];
  }
  if (Array.isArray(part.content)) return part.content.map(partText).join("\n");
  if (Array.isArray(part.summary)) return part.summary.map(partText).join("\n\n");
  return "";
}

export function buildReasoningSummaryMessage(parts: unknown[], id?: string, timestamp: number | null = Date.now()): ChatMessage | null {
  const content = parts
    .map((part) => partText(part).trim())
    .filter((text) => text.length > 0)
    .join("\n\n");
  if (content.length === 0) return null;
  return { id: id ?? createFrontendId(), role: "system", variant: "reasoning", content, timestamp, status: "done" };
}

const AGENT_PATH = /^\/(?:morpheus|root(?:\/(?!root(?:\/|$))[a-z0-9_]+)*)$/;
const COMMAND_KEYS = new Set(["cmd", "cwd", "timeout_ms", "sandbox_permissions", "justification", "prefix_rule", "additional_permissions", "login"]);

function isAgentPath(value: unknown): boolean {
  return typeof value === "string" && AGENT_PATH.test(value) && !value.split("/").slice(2).includes("root");
}

/** Agent messages that are tool-call JSON or agent-to-agent routing records are never shown. */
export function isInternalAgentCommandMessageItem(item: JsonRecord): boolean {
  if (item.type !== "agentMessage" || item.phase === "final_answer") return false;
  const text = stripMurrelHiddenContent(asText(item.text)).trim();
  if (!text.startsWith("{")) return false;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return false;
  }
  if (!isPlainObject(parsed)) return false;
  const keys = Object.keys(parsed);
  if (keys.length > 0 && keys.every((key) => COMMAND_KEYS.has(key)) && typeof parsed.cmd === "string" && parsed.cmd.trim().length > 0) {
    return true;
  }
  const others = parsed.other_recipients;
  return (
    isAgentPath(parsed.author) &&
    isAgentPath(parsed.recipient) &&
    (others === undefined || (Array.isArray(others) && others.every(isAgentPath))) &&
    typeof parsed.content === "string" &&
    typeof parsed.trigger_turn === "boolean"
  );
}

const utf8Encoder = new TextEncoder();
const utf8Decoder = new TextDecoder();

interface ByteElement {
  start: number;
  end: number;
  placeholder: string | null;
}

function readTextElements(part: JsonRecord, offset: number): ByteElement[] {
  const elements = part.text_elements ?? part.textElements;
  if (!Array.isArray(elements)) return [];
  const result: ByteElement[] = [];
  for (const element of elements) {
    const record = asRecord(element);
    const range = asRecord(record.byteRange ?? record.byte_range);
    if (typeof range.start !== "number" || typeof range.end !== "number") continue;
    result.push({
      start: range.start + offset,
      end: range.end + offset,
      placeholder: typeof record.placeholder === "string" ? record.placeholder : null,
    });
  }
  return result;
}

interface UserText {
  text: string;
  placeholders: Array<{ placeholder: string; covered: string }>;
}

function combineUserText(parts: JsonRecord[]): UserText {
  let combined = "";
  const elements: ByteElement[] = [];
  for (const part of parts) {
    const text = asText(part.text);
    if (combined.length > 0 && !combined.endsWith("\n") && !text.startsWith("\n")) combined += "\n";
    elements.push(...readTextElements(part, utf8Encoder.encode(combined).length));
    combined += text;
  }
  const bytes = utf8Encoder.encode(combined);
  const sorted = elements.filter((element) => element.placeholder !== null).sort((a, b) => a.start - b.start);
  let cursor = 0;
  let result = "";
  const placeholders: UserText["placeholders"] = [];
  for (const element of sorted) {
    if (element.start < cursor || element.end < element.start || element.end > bytes.length) continue;
    result += utf8Decoder.decode(bytes.subarray(cursor, element.start));
    const covered = utf8Decoder.decode(bytes.subarray(element.start, element.end));
    result += element.placeholder as string;
    placeholders.push({ placeholder: element.placeholder as string, covered });
    cursor = element.end;
  }
  result += utf8Decoder.decode(bytes.subarray(cursor));
  return { text: result.trim(), placeholders };
}

const REVIEW_PROMPT_PREFIX = "You are running Zazava structured code review.";
const WECHAT_PREFIX = /^\[WeChat message \| chat_id: ([^\]]+)\]\n?([\s\S]*)$/;
const INTERNAL_LINK = /^(browser|plugin|app|mcp|skill):\/\//;

function buildUserMessage(item: JsonRecord, phase: ItemPhase): ChatMessage {
  const content = Array.isArray(item.content) ? item.content.filter(isPlainObject) : [];
  const textParts = content.filter((part) => part.type === "text");
  const { text, placeholders } = combineUserText(textParts);
  const labels: Array<{ label: string; kind: "skill" | "mention" | "image"; part: JsonRecord; index: number }> = [];
  let imageCount = 0;
  const attachments: ChatAttachment[] = [];
  for (const part of content) {
    if (part.type === "skill") labels.push({ label: `$${asText(part.name)}`, kind: "skill", part, index: labels.length });
    else if (part.type === "mention") labels.push({ label: `@${asText(part.name)}`, kind: "mention", part, index: labels.length });
    else if (part.type === "image" || part.type === "localImage" || part.type === "local_image") {
      imageCount += 1;
      labels.push({ label: `[Image #${imageCount}]`, kind: "image", part, index: labels.length });
      const url = part.type === "image" ? asText(part.url) : "";
      const path = part.type !== "image" ? asText(part.path) : "";
      if (url.length > 0 || path.length > 0) attachments.push({ kind: "image", url: url || null, path: path || null });
    }
  }
  let body: string;
  if (text.length > 0) {
    const hasTokenPlaceholder = placeholders.some((entry) => entry.placeholder.startsWith("@") || entry.placeholder.startsWith("$"));
    const hasImagePlaceholder = placeholders.some((entry) => entry.placeholder.startsWith("[Image #"));
    const tokenLabels = hasTokenPlaceholder ? [] : labels.filter((entry) => entry.kind !== "image").map((entry) => entry.label);
    const imageLabels = hasImagePlaceholder ? [] : labels.filter((entry) => entry.kind === "image").map((entry) => entry.label);
    body = [...tokenLabels, ...imageLabels, text].join(" ");
  } else {
    body = labels.map((entry) => entry.label).join(" ");
  }
  body = stripMurrelHiddenContent(body);
  if (content.length === 0 || body.length === 0) body = "[message]";
  let source: ChatMessage["source"];
  if (body.startsWith(REVIEW_PROMPT_PREFIX)) {
    const target = /^Target: (.*)$/m.exec(body)?.[1]?.trim();
    body = target ? `/review ${target}` : "/review";
  } else {
    const wechat = WECHAT_PREFIX.exec(body);
    if (wechat) {
      body = wechat[2] ?? "";
      source = { kind: "wechat", senderId: wechat[1] ?? "" };
    }
  }
  const tokens = locateInlineTokens(body, labels, placeholders);
  const message: ChatMessage = {
    id: asText(item.id) || createFrontendId(),
    role: "user",
    content: body,
    timestamp: phase === "history" ? null : Date.now(),
    status: "done",
  };
  if (attachments.length > 0) message.attachments = attachments;
  if (tokens.length > 0) message.inlineTokens = tokens;
  if (source) message.source = source;
  return message;
}

function locateInlineTokens(
  content: string,
  labels: Array<{ label: string; kind: "skill" | "mention" | "image"; part: JsonRecord }>,
  placeholders: Array<{ placeholder: string; covered: string }>,
): InlineToken[] {
  const tokens: InlineToken[] = [];
  let cursor = 0;
  const images = labels.filter((entry) => entry.kind === "image");
  const mentions = labels.filter((entry) => entry.kind === "mention");
  const candidates: Array<{ placeholder: string; make: (start: number, end: number, index: number) => InlineToken | null }> = [];
  for (const entry of placeholders) {
    const { placeholder, covered } = entry;
    if (placeholder.startsWith("[Image #")) {
      const number = Number(/\[Image #(\d+)\]/.exec(placeholder)?.[1] ?? "0");
      const image = images[number - 1]?.part;
      candidates.push({
        placeholder,
        make: (start, end, index) => ({
          id: `history-image-${index}-${start}`,
          kind: "image",
          placeholder,
          start,
          end,
          url: image && image.type === "image" ? asText(image.url) || null : null,
          path: image && image.type !== "image" ? asText(image.path) || null : null,
        }),
      });
    } else if (placeholder.startsWith("@")) {
      const part = mentions.find((mention) => mention.label === placeholder)?.part;
      const linkPath = INTERNAL_LINK.test(covered) ? covered : null;
      const path = part ? asText(part.path) : linkPath;
      if (path === null && placeholder !== covered) {
        candidates.push({
          placeholder,
          make: (start, end, index) => ({ id: `history-pasted-${index}-${start}`, kind: "pastedText", placeholder, start, end, text: covered }),
        });
      } else {
        const resolved = path ?? placeholder.slice(1);
        const mentionKind = resolved.startsWith("plugin://") ? "plugin" : resolved.startsWith("browser://") ? "browser" : "file";
        candidates.push({
          placeholder,
          make: (start, end, index) => ({
            id: `history-mention-${index}-${start}`,
            kind: "mention",
            placeholder,
            start,
            end,
            label: placeholder.slice(1),
            path: resolved,
            mentionKind,
          }),
        });
      }
    } else if (placeholder.startsWith("$")) {
      const part = labels.find((entry) => entry.kind === "skill" && entry.label === placeholder)?.part;
      const path = part ? asText(part.path) : covered;
      candidates.push({
        placeholder,
        make: (start, end, index) => ({
          id: `history-capability-${index}-${start}`,
          kind: "capability",
          placeholder,
          start,
          end,
          label: placeholder.slice(1),
          path,
          capabilityKind: path.startsWith("app://") ? "app" : "skill",
        }),
      });
    } else if (placeholder !== covered) {
      candidates.push({
        placeholder,
        make: (start, end, index) => ({ id: `history-pasted-${index}-${start}`, kind: "pastedText", placeholder, start, end, text: covered }),
      });
    }
  }
  candidates.forEach((candidate, index) => {
    const start = content.indexOf(candidate.placeholder, cursor);
    if (start < 0) return;
    const end = start + candidate.placeholder.length;
    const token = candidate.make(start, end, index);
    if (token) tokens.push(token);
    cursor = end;
  });
  return tokens;
}

function toolStatus(item: JsonRecord, phase: ItemPhase): string {
  if (typeof item.status === "string" && item.status.length > 0) return item.status;
  return phase === "started" ? "inProgress" : "completed";
}

function durationOf(item: JsonRecord): number | null {
  return typeof item.durationMs === "number" ? item.durationMs : null;
}

function toolMessage(item: JsonRecord, phase: ItemPhase, fields: Partial<ChatMessage>): ChatMessage {
  return {
    id: asText(item.id) || createFrontendId(),
    role: "system",
    variant: "tool",
    toolType: asText(item.type),
    content: "",
    timestamp: phase === "history" ? null : Date.now(),
    status: toolStatus(item, phase),
    durationMs: durationOf(item),
    ...fields,
  };
}

function commandText(command: unknown): string {
  if (Array.isArray(command)) return command.map((part) => String(part)).join(" ");
  return asText(command);
}

function changeKind(kind: unknown): string {
  if (typeof kind === "string") return kind.toLowerCase();
  return asText(asRecord(kind).type).toLowerCase();
}

function mcpResultText(result: unknown): string {
  const record = asRecord(result);
  const parts = Array.isArray(record.content) ? record.content : [];
  const texts = parts
    .map((part) => asRecord(part))
    .filter((part) => part.type === "text" && typeof part.text === "string")
    .map((part) => part.text as string);
  if (texts.length > 0) return texts.join("\n\n");
  if (record.structuredContent !== undefined && record.structuredContent !== null) {
    return JSON.stringify(record.structuredContent, null, 2);
  }
  return "";
}

function resultOrError(item: JsonRecord): string {
  const result = item.result;
  if (typeof result === "string" && result.length > 0) return result;
  if (isPlainObject(result) || Array.isArray(result)) return JSON.stringify(result, null, 2);
  const error = item.error;
  if (typeof error === "string" && error.length > 0) return error;
  if (isPlainObject(error) && typeof error.message === "string") return error.message;
  return asText(item.aggregatedOutput);
}

function mcpAppOf(item: JsonRecord): JsonRecord | null {
  const app = item.mcpApp ?? item.app;
  if (isPlainObject(app) && typeof app.resourceUri === "string") return app;
  const meta = asRecord(item.meta ?? item._meta);
  const ui = asRecord(meta.ui);
  const resourceUri = typeof ui.resourceUri === "string" ? ui.resourceUri : null;
  if (resourceUri === null) return null;
  return { callId: asText(item.id), server: asText(item.server), tool: asText(item.tool), resourceUri };
}

function buildGeneratedImage(item: JsonRecord, phase: ItemPhase): ChatMessage {
  const revisedPrompt = asText(item.revisedPrompt ?? item.revised_prompt) || null;
  const savedPath = asText(item.savedPath ?? item.saved_path) || null;
  const rawData = asText(item.result) || null;
  const imageUrl = savedPath === null && rawData !== null ? (rawData.startsWith("data:") ? rawData : `data:image/png;base64,${rawData}`) : null;
  const status = asText(item.status).toLowerCase();
  let messageStatus: string;
  if (status === "failed" || status === "error" || status.includes("cancel")) messageStatus = "failed";
  else if (status === "completed" || status === "done" || phase === "completed" || (phase === "history" && (rawData !== null || savedPath !== null))) {
    messageStatus = "completed";
  } else messageStatus = "inProgress";
  const message: ChatMessage = {
    id: asText(item.id) || createFrontendId(),
    role: "assistant",
    variant: "generatedImage",
    title: revisedPrompt ?? "Generated image",
    content: revisedPrompt ?? "",
    timestamp: phase === "history" ? null : Date.now(),
    status: messageStatus,
    durationMs: durationOf(item),
    generatedImage: { revisedPrompt, savedPath, imageUrl, rawData, mimeType: "image/png" },
  };
  if (savedPath !== null || imageUrl !== null) message.attachments = [{ kind: "image", path: savedPath, url: imageUrl }];
  return message;
}

export function buildItemMessage(item: JsonRecord, phase: ItemPhase): ChatMessage | null {
  const timestamp = phase === "history" ? null : Date.now();
  switch (item.type) {
    case "userMessage":
      return buildUserMessage(item, phase);
    case "agentMessage":
      if (isInternalAgentCommandMessageItem(item)) return null;
      return {
        id: asText(item.id) || createFrontendId(),
        role: "assistant",
        content: stripMurrelHiddenContent(asText(item.text)),
        timestamp,
        status: "done",
      };
    case "reasoning": {
      const summary: unknown[] = Array.isArray(item.summary) ? (item.summary as unknown[]) : [];
      const content: unknown[] = Array.isArray(item.content) ? (item.content as unknown[]) : [];
      return buildReasoningSummaryMessage([...summary, ...content], asText(item.id) || undefined, timestamp);
    }
    case "imageGeneration":
    case "image_generation_call":
      return buildGeneratedImage(item, phase);
    case "commandExecution": {
      const command = commandText(item.command);
      return toolMessage(item, phase, {
        title: command.length > 0 ? `Command: ${command}` : "Command",
        detail: asText(item.cwd),
        content: asText(item.aggregatedOutput),
      });
    }
    case "fileChange": {
      const changes = (Array.isArray(item.changes) ? item.changes : [])
        .map((change) => asRecord(change))
        .filter((change) => typeof change.path === "string")
        .map((change) => ({ path: change.path as string, kind: changeKind(change.kind), diff: asText(change.diff) }));
      const detail = changes
        .map((change) => (change.kind === "add" ? `A ${change.path}` : change.kind === "delete" ? `D ${change.path}` : change.kind ? `M ${change.path}` : change.path))
        .join(", ");
      return toolMessage(item, phase, {
        title: "File changes",
        changes,
        detail: detail || "Pending changes",
        content: changes.map((change) => change.diff).filter((diff) => diff.length > 0).join("\n\n"),
      });
    }
    case "mcpToolCall": {
      const server = asText(item.server);
      const tool = asText(item.tool);
      const args = item.arguments;
      const detail =
        args !== undefined && args !== null ? JSON.stringify(args, null, 2) : asText(item.prompt) || asText(item.cwd);
      const resultText = mcpResultText(item.result);
      const error = asRecord(item.error);
      const content = resultText || asText(error.message) || asText(item.error) || asText(item.aggregatedOutput);
      return toolMessage(item, phase, { title: tool ? `Tool: ${server} / ${tool}` : `Tool: ${server}`, detail, content, mcpApp: mcpAppOf(item) });
    }
    case "collabToolCall":
    case "collabAgentToolCall": {
      const receivers = Array.isArray(item.receiverThreadIds) ? item.receiverThreadIds.map(String) : [];
      const prompt = asText(item.prompt);
      const states = asRecord(item.agentsStates);
      const agentLines = Object.entries(states).map(([threadId, state]) => {
        const record = asRecord(state);
        return [threadId, asText(record.status), asText(record.message)].filter((part) => part.length > 0).join(" · ");
      });
      const blocks: string[] = [];
      if (prompt.length > 0) blocks.push(`Prompt:\n${prompt}`);
      if (agentLines.length > 0) blocks.push(`Agents:\n${agentLines.join("\n")}`);
      return toolMessage(item, phase, {
        title: `Collab: ${asText(item.tool) || "tool"}`,
        detail: receivers.length > 0 ? receivers.join(", ") : prompt,
        content: blocks.length > 0 ? blocks.join("\n\n") : asText(item.error),
      });
    }
    case "webSearch":
      return toolMessage(item, phase, { title: "Web search", detail: asText(item.query), content: resultOrError(item) });
    case "imageView":
      return toolMessage(item, phase, { title: "Image view", detail: asText(item.path), content: resultOrError(item) });
    case "enteredReviewMode":
    case "exitedReviewMode": {
      const entered = item.type === "enteredReviewMode";
      return {
        id: asText(item.id) || createFrontendId(),
        role: "system",
        variant: "review",
        reviewState: entered ? "started" : "completed",
        title: entered ? "Review started" : "Review completed",
        content: asText(item.review),
        timestamp,
        status: entered && phase === "started" ? "inProgress" : "completed",
      };
    }
    default:
      return null;
  }
}

export function extractCollabChildThreads(item: JsonRecord): Array<{ threadId: string; status: string | null; message: string | null }> {
  if (item.type !== "collabToolCall" && item.type !== "collabAgentToolCall") return [];
  const states = asRecord(item.agentsStates);
  const describe = (threadId: string) => {
    const state = asRecord(states[threadId]);
    return { threadId, status: asText(state.status) || null, message: asText(state.message) || null };
  };
  const receivers = Array.isArray(item.receiverThreadIds) ? item.receiverThreadIds.filter((id): id is string => typeof id === "string") : [];
  return receivers.length > 0 ? receivers.map(describe) : Object.keys(states).map(describe);
}

export function buildChatMessagesFromTurns(turns: ThreadTurn[]): ChatMessage[] {
  const messages: ChatMessage[] = [];
  for (const turn of turns) {
    for (const item of turn.items) {
      const message = buildItemMessage(item, "history");
      if (!message) continue;
      message.turnId = turn.id;
      if (message.timestamp === null) {
        const seconds =
          message.role === "assistant" ? turn.completedAt ?? turn.startedAt : turn.startedAt ?? turn.completedAt;
        message.timestamp = seconds === null ? null : seconds * 1000;
      }
      if (message.role === "assistant" && message.variant === undefined && turn.durationMs !== null) message.durationMs = turn.durationMs;
      const previous = messages[messages.length - 1];
      if (
        message.role === "assistant" &&
        message.variant === undefined &&
        previous?.variant === "review" &&
        previous.reviewState === "completed" &&
        previous.content.trim() === message.content.trim()
      ) {
        continue;
      }
      messages.push(message);
    }
  }
  return messages;
}

/** Replaces the message with the same id (keeping its timestamp) or appends it. */
export function upsertMessage(messages: ChatMessage[], message: ChatMessage): ChatMessage[] {
  const index = messages.findIndex((existing) => existing.id === message.id);
  if (index < 0) return [...messages, message];
  const next = [...messages];
  next[index] = { ...message, timestamp: messages[index]?.timestamp ?? message.timestamp };
  return next;
}

/** What the list shows: history messages not already in the live part, then the live part. */
export function mergeHistoryAndLive(history: ChatMessage[], live: ChatMessage[]): { messages: ChatMessage[]; connected: boolean } {
  const liveIds = new Set(live.map((message) => message.id));
  const liveTurns = new Set(live.map((message) => message.turnId).filter((turnId): turnId is string => Boolean(turnId)));
  let connected = false;
  const kept = history.filter((message) => {
    const overlaps = liveIds.has(message.id) || (message.turnId !== undefined && liveTurns.has(message.turnId));
    if (overlaps) connected = true;
    return !overlaps;
  });
  return { messages: [...kept, ...live], connected };
}

export const TRANSCRIPT_TURN_LIMIT = 24;

/** Keeps turn-less messages, the active turn and the newest 24 other turns. */
export function trimTranscriptToRecentTurns(messages: ChatMessage[], activeTurnId: string | null): ChatMessage[] {
  const keptTurns = new Set<string>();
  for (let index = messages.length - 1; index >= 0; index -= 1) {
    const turnId = messages[index]?.turnId;
    if (!turnId || turnId === activeTurnId || keptTurns.has(turnId)) continue;
    if (keptTurns.size >= TRANSCRIPT_TURN_LIMIT) continue;
    keptTurns.add(turnId);
  }
  const result = messages.filter((message) => !message.turnId || message.turnId === activeTurnId || keptTurns.has(message.turnId));
  return result.length === messages.length ? messages : result;
}

/** Which part list a streamed reasoning event adds to: the summary's, or (text deltas) the content's. */
export function reasoningEventList(method: string): "summary" | "content" {
  return method === "item/reasoning/textDelta" ? "content" : "summary";
}

/** A reasoning item's part list after one of its streamed events: grown to the event's part index, its delta appended. */
export function appendReasoningDelta(parts: readonly string[], method: string, params: JsonRecord): string[] {
  const summary = reasoningEventList(method) === "summary";
  const index = Math.max(0, Number(summary ? params.summaryIndex : params.contentIndex) || 0);
  const next = [...parts];
  while (next.length <= index) next.push("");
  if (method !== "item/reasoning/summaryPartAdded") next[index] += asText(params.delta);
  return next;
}

/** The one-line title of reasoning being streamed. */
export function deriveReasoningHeader(text: string): string {
  const bold = /\*\*([\s\S]+?)\*\*/.exec(text);
  const source = bold?.[1] ?? text;
  for (const line of source.split("\n")) {
    const cleaned = line.trim().replace(/^[-*•]\s*/, "").replace(/[`*_~]/g, "").trim();
    if (cleaned.length > 0) return cutCodePoints(cleaned, 80);
  }
  return "Thinking";
}

export function cutCodePoints(text: string, limit: number): string {
  const points = Array.from(text);
  return points.length <= limit ? text : `${points.slice(0, limit - 3).join("")}...`;
}

export const LIVE_TOOL_OUTPUT_LIMIT = 262_144;

/** The last `limit` UTF-16 units, never starting inside a surrogate pair. */
export function keepTail(text: string, limit: number = LIVE_TOOL_OUTPUT_LIMIT): string {
  if (text.length <= limit) return text;
  let start = text.length - limit;
  const code = text.charCodeAt(start);
  if (code >= 0xdc00 && code <= 0xdfff) start += 1;
  return text.slice(start);
}
