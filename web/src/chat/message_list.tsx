// The message list of a chat tab: history and live messages, each drawn by
// its kind. Older messages are grouped into segments of 32 and revealed
// three segments at a time; the last 24 are always shown.
import { memo, useState, type ReactNode } from "react";
import { useI18n } from "../i18n/use_i18n";
import { useCopyFeedback } from "../shell/use_copy_feedback";
import { formatRelativeTime } from "../i18n/relative_time";
import { FastMarkdownView, MarkdownView } from "../markdown/markdown_view";
import { shouldUseWasmMarkdownRenderer } from "../markdown/wasm_markdown";
import type { WorkspaceChatPageText } from "./chat_texts";
import { cutCodePoints, type ChatMessage } from "./transcript";

export const LIVE_TAIL_SIZE = 24;
export const FROZEN_SEGMENT_SIZE = 32;
const INITIAL_SEGMENTS = 3;

export interface MessageListProps {
  messages: ChatMessage[];
  texts: WorkspaceChatPageText;
  isProcessing: boolean;
  liveReasoningHeader: string | null;
  processingElapsedLabel: string | null;
  hasOlder: boolean;
  loadingOlder: boolean;
  historyError: string | null;
  onLoadOlder: () => void;
  rollbackActionMessageId: string | null;
  rollbackActionPending?: { messageId: string; action: "withdraw" | "edit" } | null;
  onRollbackSentMessage?: (messageId: string, action: "withdraw" | "edit") => void;
}

/** Stable order by timestamp; messages without one keep their place relative to their neighbours. */
export function sortLiveMessages(messages: ChatMessage[]): ChatMessage[] {
  return messages
    .map((message, index) => ({ message, index }))
    .sort((a, b) => {
      const left = a.message.timestamp;
      const right = b.message.timestamp;
      if (left === null || right === null || left === right) return a.index - b.index;
      return left - right;
    })
    .map((entry) => entry.message);
}

function toolStatusBadge(status: string): "failed" | "declined" | "running" | "done" {
  const lower = status.toLowerCase();
  if (lower.includes("fail") || lower.includes("error")) return "failed";
  if (lower.includes("decline")) return "declined";
  if (["inprogress", "running", "started"].includes(lower)) return "running";
  return "done";
}

function baseName(path: string): string {
  return path.replace(/\\/g, "/").split("/").pop() ?? path;
}

function toolLabel(message: ChatMessage): { label: string; value: string } {
  switch (message.toolType) {
    case "commandExecution":
      return { label: "command", value: (message.title ?? "Command").replace(/^Command: /, "") };
    case "fileChange": {
      const changes = message.changes ?? [];
      if (changes.length > 1) return { label: "files edited", value: `${baseName(changes[0]?.path ?? "")} +${changes.length - 1}` };
      return { label: "file edited", value: changes[0] ? baseName(changes[0].path) : message.detail || "changes" };
    }
    case "webSearch":
      return { label: "searched", value: message.detail || message.title || "search" };
    case "imageView":
      return { label: "read", value: message.detail ? baseName(message.detail) : message.title || "image" };
    default:
      return { label: "tool", value: message.title || message.detail || message.content || "tool" };
  }
}

function formatDuration(ms: number | null | undefined): string | null {
  if (typeof ms !== "number" || ms < 1000) return null;
  const seconds = Math.floor(ms / 1000);
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}

function limit(text: string, max: number): string {
  return text.length > max ? `${text.slice(0, max - 3)}...` : text;
}

function ToolRow({ message }: { message: ChatMessage }) {
  const [expanded, setExpanded] = useState(false);
  const { label, value } = toolLabel(message);
  const badge = toolStatusBadge(message.status);
  const output = message.toolType === "commandExecution" ? message.content.split("\n").slice(-200).join("\n") : limit(message.content, 20_000);
  return (
    <div className="lu-tool-row" data-testid="tool-row" data-tool-type={message.toolType} data-status={badge}>
      <button type="button" className="lu-tool-row-header" onClick={() => setExpanded((value) => !value)} aria-expanded={expanded}>
        <span className="lu-tool-row-label">{label}</span>
        <span className="lu-tool-row-value">{limit(value, 200)}</span>
        <span className={`lu-tool-badge lu-tool-badge--${badge}`}>{badge}</span>
        {formatDuration(message.durationMs) ? <span className="lu-tool-duration">{formatDuration(message.durationMs)}</span> : null}
      </button>
      {expanded ? (
        <div className="lu-tool-row-body">
          {message.detail ? <div className="lu-tool-detail">{limit(message.detail, 2_000)}</div> : null}
          {message.toolType === "fileChange" && message.changes && message.changes.length > 0 ? (
            message.changes.map((change) => (
              <div key={change.path} className="lu-file-change">
                <div className="lu-file-change-header">
                  {change.kind.toUpperCase()} · {change.path}
                </div>
                <pre>{limit(change.diff, 20_000)}</pre>
              </div>
            ))
          ) : message.toolType === "commandExecution" ? (
            <pre className="lu-terminal-output" data-testid="command-output">
              {output}
            </pre>
          ) : (
            <MarkdownView content={output} />
          )}
        </div>
      ) : null}
    </div>
  );
}

function ReasoningRow({ message, texts }: { message: ChatMessage; texts: WorkspaceChatPageText }) {
  const [expanded, setExpanded] = useState(false);
  const text = limit(message.content, 20_000);
  const bold = /\*\*([\s\S]+?)\*\*/.exec(text);
  const clean = (line: string) => line.trim().replace(/^[-*•]\s*/, "").replace(/[`*_~]/g, "").replace(/\[([^\]]*)\]\([^)]*\)/g, "$1").trim();
  let title: string;
  let body: string;
  if (bold) {
    title = clean(bold[1] ?? "");
    body = (text.slice(0, bold.index) + text.slice(bold.index + bold[0].length)).trim();
  } else {
    const lines = text.split("\n");
    const first = lines.findIndex((line) => clean(line).length > 0);
    title = first >= 0 ? clean(lines[first] ?? "") : "";
    body = first >= 0 ? lines.slice(first + 1).join("\n").trim() : "";
  }
  return (
    <div className="lu-reasoning-row" data-testid="reasoning-row">
      <button type="button" onClick={() => setExpanded((value) => !value)} disabled={body.length === 0}>
        <span className="lu-reasoning-title">{cutCodePoints(title || "Thinking", 80)}</span>
        <span className="lu-reasoning-label">{texts.reasoningLabel}</span>
      </button>
      {expanded && body ? <MarkdownView content={body} /> : null}
    </div>
  );
}

function UserContent({ message }: { message: ChatMessage }) {
  const tokens = (message.inlineTokens ?? [])
    .filter((token) => token.start >= 0 && token.end <= message.content.length && message.content.slice(token.start, token.end) === token.placeholder)
    .sort((a, b) => a.start - b.start)
    .filter((token, index, list) => index === 0 || token.start >= (list[index - 1]?.end ?? 0));
  const pieces: ReactNode[] = [];
  let cursor = 0;
  for (const token of tokens) {
    if (token.start > cursor) pieces.push(message.content.slice(cursor, token.start));
    pieces.push(
      <span key={token.id} className={`lu-inline-token lu-inline-token--${token.kind}`} data-kind={token.kind}>
        {token.placeholder}
      </span>,
    );
    cursor = token.end;
  }
  if (cursor < message.content.length) pieces.push(message.content.slice(cursor));
  return <div className="lu-user-content">{pieces}</div>;
}

function Bubble(props: {
  message: ChatMessage;
  texts: WorkspaceChatPageText;
  offerRollback: boolean;
  pending?: { messageId: string; action: "withdraw" | "edit" } | null;
  onRollback?: (messageId: string, action: "withdraw" | "edit") => void;
}) {
  const { message, texts } = props;
  const pendingHere = props.pending?.messageId === message.id ? props.pending : null;
  const { locale } = useI18n();
  const { copied, copy } = useCopyFeedback(1200);
  const avatar = message.role === "user" ? "U" : message.role === "assistant" ? "AI" : "S";
  let body: ReactNode;
  if (message.role === "user") body = <UserContent message={message} />;
  else if (message.role === "assistant") {
    body = shouldUseWasmMarkdownRenderer(message) ? <FastMarkdownView content={message.content} /> : <MarkdownView content={message.content} streaming={message.status === "streaming"} />;
  } else body = <div className="lu-system-content">{message.content}</div>;
  return (
    <div className={`lu-bubble lu-bubble--${message.role}`} data-testid={`message-${message.role}`} data-message-id={message.id} data-status={message.status}>
      <span className="lu-bubble-avatar">{avatar}</span>
      <div className="lu-bubble-main">
        {body}
        {message.attachments && message.attachments.length > 0 ? (
          <div className="lu-bubble-attachments">
            {message.attachments.map((attachment, index) =>
              attachment.url ? <img key={index} src={attachment.url} alt="" loading="lazy" className="lu-bubble-image" /> : <span key={index}>{attachment.path}</span>,
            )}
          </div>
        ) : null}
        <div className="lu-bubble-footer">
          {message.timestamp !== null ? <span className="lu-bubble-time">{formatRelativeTime(message.timestamp, locale)}</span> : null}
          {props.offerRollback && props.onRollback ? (
            <>
              <button type="button" data-testid="message-withdraw" disabled={Boolean(props.pending)} onClick={() => props.onRollback?.(message.id, "withdraw")}>
                {pendingHere?.action === "withdraw" ? texts.withdrawing : texts.withdrawMessage}
              </button>
              <button type="button" data-testid="message-edit" disabled={Boolean(props.pending)} onClick={() => props.onRollback?.(message.id, "edit")}>
                {pendingHere?.action === "edit" ? texts.preparingEdit : texts.editMessage}
              </button>
            </>
          ) : null}
          {message.role !== "system" ? (
            <button type="button" className="lu-bubble-copy" onClick={() => copy(message.content)}>
              {copied ? texts.copied : texts.copyContent}
            </button>
          ) : null}
        </div>
      </div>
    </div>
  );
}

function MessageItem(props: {
  message: ChatMessage;
  texts: WorkspaceChatPageText;
  offerRollback: boolean;
  pending?: MessageListProps["rollbackActionPending"];
  onRollback?: MessageListProps["onRollbackSentMessage"];
}) {
  const { message, texts } = props;
  if (message.variant === "reasoning") return <ReasoningRow message={message} texts={texts} />;
  if (message.variant === "tool") return <ToolRow message={message} />;
  if (message.variant === "review") {
    return (
      <div className="lu-review-card" data-testid="review-card">
        <strong>{message.reviewState === "completed" ? texts.reviewCompleted : texts.reviewStarted}</strong>
        <span className="lu-review-badge">Review</span>
        <MarkdownView content={message.content} />
      </div>
    );
  }
  if (message.variant === "generatedImage") {
    const url = message.generatedImage?.imageUrl;
    return (
      <div className="lu-generated-image" data-testid="generated-image">
        <strong>{texts.generatedImageTitle}</strong>
        <div>{message.generatedImage?.revisedPrompt ?? message.content}</div>
        {url ? <img src={url} alt={message.title ?? ""} /> : <div>{texts.generatedImagePending}</div>}
      </div>
    );
  }
  return <Bubble message={message} texts={texts} offerRollback={props.offerRollback} pending={props.pending} onRollback={props.onRollback} />;
}

const MemoMessageItem = memo(MessageItem);

/** Runs of at least two tool messages form a group. */
export function groupToolRuns(messages: ChatMessage[]): Array<ChatMessage | ChatMessage[]> {
  const result: Array<ChatMessage | ChatMessage[]> = [];
  let run: ChatMessage[] = [];
  const flush = () => {
    if (run.length >= 2) result.push(run);
    else result.push(...run);
    run = [];
  };
  for (const message of messages) {
    if (message.variant === "tool") run.push(message);
    else {
      flush();
      result.push(message);
    }
  }
  flush();
  return result;
}

function ToolGroup({ messages, texts }: { messages: ChatMessage[]; texts: WorkspaceChatPageText }) {
  const [collapsed, setCollapsed] = useState(false);
  return (
    <div className="lu-tool-group" data-testid="tool-group">
      <button type="button" className="lu-tool-group-header" onClick={() => setCollapsed((value) => !value)} aria-expanded={!collapsed}>
        {texts.toolCalls(messages.length)}
      </button>
      {collapsed ? null : messages.map((message) => <ToolRow key={message.id} message={message} />)}
    </div>
  );
}

function thinkingLabel(header: string | null, texts: WorkspaceChatPageText): string {
  const cleaned = (header ?? "").trim().replace(/(\.\.\.|…|\.)+$/, "").toLowerCase();
  return cleaned.length === 0 || cleaned === "working" || cleaned === "thinking" ? texts.thinking : (header as string);
}

export function MessageList(props: MessageListProps) {
  const [visibleSegments, setVisibleSegments] = useState(INITIAL_SEGMENTS);
  const { messages, texts } = props;
  const frozenCount = Math.max(0, messages.length - LIVE_TAIL_SIZE);
  const segmentCount = Math.ceil(frozenCount / FROZEN_SEGMENT_SIZE);
  const hiddenSegments = Math.max(0, segmentCount - visibleSegments);
  const firstVisibleFrozen = Math.min(frozenCount, hiddenSegments * FROZEN_SEGMENT_SIZE);
  const shown = messages.slice(firstVisibleFrozen);
  const hasStreaming = messages.some((message) => message.status === "streaming" && message.role === "assistant");
  const grouped = groupToolRuns(shown);
  return (
    <div className="lu-message-list" data-testid="message-list">
      {props.historyError ? <div className="lu-history-error">{props.historyError}</div> : null}
      {hiddenSegments > 0 || props.hasOlder ? (
        <button
          type="button"
          className="lu-load-earlier"
          disabled={props.loadingOlder}
          onClick={() => (hiddenSegments > 0 ? setVisibleSegments((value) => value + 3) : props.onLoadOlder())}
        >
          {hiddenSegments > 0 ? texts.historyShowEarlier(firstVisibleFrozen) : texts.historyLoadEarlier}
        </button>
      ) : null}
      {grouped.map((entry) =>
        Array.isArray(entry) ? (
          <ToolGroup key={entry[0]?.id} messages={entry} texts={texts} />
        ) : (
          <MemoMessageItem
            key={entry.id}
            message={entry}
            texts={texts}
            offerRollback={entry.id === props.rollbackActionMessageId}
            pending={props.rollbackActionPending}
            onRollback={props.onRollbackSentMessage}
          />
        ),
      )}
      {props.isProcessing && !hasStreaming ? (
        <div className="lu-thinking-indicator" data-testid="thinking-indicator">
          <span className="lu-spinner" aria-hidden="true" />
          <span>{thinkingLabel(props.liveReasoningHeader, texts)}</span>
          {props.processingElapsedLabel ? <span className="lu-thinking-elapsed">{props.processingElapsedLabel}</span> : null}
        </div>
      ) : null}
    </div>
  );
}
