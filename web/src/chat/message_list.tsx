// The message list of a chat tab: history and live messages, each drawn by
// its kind. Older messages are grouped into segments of 32 and revealed
// three segments at a time; the last 24 are always shown.
import { memo, useEffect, useLayoutEffect, useRef, useState, type ReactNode, type RefObject } from "react";
import { useI18n } from "../i18n/use_i18n";
import { useCopyFeedback } from "../shell/use_copy_feedback";
import { formatRelativeTime } from "../i18n/relative_time";
import { FastMarkdownView, HtmlSnapshotView, MarkdownView } from "../markdown/markdown_view";
import { renderMarkdownWithWasm, shouldUseWasmMarkdownRenderer } from "../markdown/wasm_markdown";
import type { WorkspaceChatPageText } from "./chat_texts";
import { GeneratedImageCard, MessageAttachments, SourceBadge, UserContent } from "./message_parts";
import { cutCodePoints, type ChatMessage } from "./transcript";
import { useComposerImageSource } from "../composer/image_source";

export const LIVE_TAIL_SIZE = 24;
const FOLLOW_SLACK_PX = 48;

/** A transcript's scroll box is at its end (within 48 px), so that new messages keep it there. */
export function isScrolledToEnd(element: HTMLElement): boolean {
  return element.scrollHeight - element.scrollTop - element.clientHeight < FOLLOW_SLACK_PX;
}
export const FROZEN_SEGMENT_SIZE = 32;
const INITIAL_SEGMENTS = 3;
const SEGMENTS_PER_REVEAL = 3;

/** Segments shown at first: three, or enough to cover a restored scroll offset (at most 20). */
export function initialVisibleSegments(restoredScrollTop: number | null | undefined): number {
  if (typeof restoredScrollTop !== "number" || !(restoredScrollTop > 48)) return INITIAL_SEGMENTS;
  return Math.min(20, Math.max(INITIAL_SEGMENTS, Math.ceil(Math.ceil(restoredScrollTop / 150) / FROZEN_SEGMENT_SIZE)));
}

/** How the list splits into frozen segments (of which the last `visible` are drawn) and the live tail. */
export function planFrozenSegments(total: number, visible: number): { segments: Array<[number, number]>; hiddenSegments: number; hiddenMessages: number; tailStart: number } {
  const frozen = Math.max(0, total - LIVE_TAIL_SIZE);
  const all: Array<[number, number]> = [];
  for (let start = 0; start < frozen; start += FROZEN_SEGMENT_SIZE) all.push([start, Math.min(frozen, start + FROZEN_SEGMENT_SIZE)]);
  const hiddenSegments = Math.max(0, all.length - visible);
  const segments = all.slice(hiddenSegments);
  return { segments, hiddenSegments, hiddenMessages: segments[0]?.[0] ?? frozen, tailStart: frozen };
}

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
  scrollContainer?: RefObject<HTMLElement | null>;
  initialMessageScrollTop?: number | null;
  /** The history part of a search window, shown framed above the live messages. */
  searchWindow?: { active: boolean; historyMessages: ChatMessage[]; hasNewer: boolean; loadingNewer: boolean; onLoadNewer: () => void; onClose: () => void } | null;
  focusMessageId?: string | null;
  focusRequestKey?: number;
  onOpenMcpApp?: (message: ChatMessage) => void;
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
    case "imageGeneration":
      return { label: "generated", value: message.detail ? baseName(message.detail) : message.title || "image" };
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

const TOOL_ICONS: Record<string, string> = { commandExecution: "⌨", fileChange: "±", webSearch: "🔍", imageView: "🗎", imageGeneration: "🖼" };
// Items this far from the end of a list have even their command output and
// diffs cut, so that long threads stay cheap to draw.
const FULL_CONTENT_TAIL = 40;
const CONTENT_LIMIT = 20_000;

/** Command output as a terminal: its last 200 lines, following the bottom while the reader is there. */
function TerminalOutput({ text }: { text: string }) {
  const element = useRef<HTMLPreElement>(null);
  const following = useRef(true);
  useLayoutEffect(() => {
    const node = element.current;
    if (node && following.current) node.scrollTop = node.scrollHeight;
  }, [text]);
  return (
    <pre
      ref={element}
      className="lu-terminal-output"
      data-testid="command-output"
      onScroll={(event) => {
        const node = event.currentTarget;
        following.current = node.scrollHeight - node.scrollTop - node.clientHeight <= 6;
      }}
    >
      {text.split("\n").slice(-200).join("\n")}
    </pre>
  );
}

function ToolImage({ path }: { path: string }) {
  const { src } = useComposerImageSource({ path });
  return src ? <img className="lu-tool-image" src={src} alt="" loading="lazy" /> : null;
}

function ToolRow({ message, clipped, texts, onOpenMcpApp }: { message: ChatMessage; clipped: boolean; texts: WorkspaceChatPageText; onOpenMcpApp?: (message: ChatMessage) => void }) {
  const [expanded, setExpanded] = useState(false);
  const { label, value } = toolLabel(message);
  const badge = toolStatusBadge(message.status);
  const fullContent = (message.toolType === "commandExecution" || message.toolType === "fileChange") && !clipped;
  const content = fullContent ? message.content : limit(message.content, CONTENT_LIMIT);
  const showsImage = (message.toolType === "imageGeneration" || message.toolType === "imageView") && Boolean(message.detail);
  const hasApp = Boolean(message.mcpApp) && onOpenMcpApp !== undefined;
  return (
    <div className="lu-tool-row" data-testid="tool-row" data-tool-type={message.toolType} data-status={badge}>
      <button type="button" className="lu-tool-row-header" onClick={() => setExpanded((value) => !value)} aria-expanded={expanded}>
        <span className="lu-tool-row-icon" aria-hidden="true">
          {TOOL_ICONS[message.toolType ?? ""] ?? "🔧"}
        </span>
        <span className="lu-tool-row-label">{label}</span>
        <span className="lu-tool-row-value">{limit(value, 200)}</span>
        <span className={`lu-tool-badge lu-tool-badge--${badge}`}>{badge}</span>
        {formatDuration(message.durationMs) ? <span className="lu-tool-duration">{formatDuration(message.durationMs)}</span> : null}
      </button>
      {hasApp ? (
        <button type="button" className="lu-tool-open-app" onClick={() => onOpenMcpApp?.(message)}>
          {texts.openAppCanvas}
        </button>
      ) : null}
      {expanded ? (
        <div className="lu-tool-row-body">
          {message.detail ? <div className="lu-tool-detail">{limit(message.detail, 2_000)}</div> : null}
          {showsImage && message.detail ? <ToolImage path={message.detail} /> : null}
          {message.toolType === "fileChange" && message.changes && message.changes.length > 0 ? (
            message.changes.map((change) => (
              <div key={change.path} className="lu-file-change">
                <div className="lu-file-change-header">
                  {change.kind.toUpperCase()} · {change.path}
                </div>
                <pre>{clipped ? limit(change.diff, CONTENT_LIMIT) : change.diff}</pre>
              </div>
            ))
          ) : message.toolType === "commandExecution" ? (
            <TerminalOutput text={content} />
          ) : message.toolType === "fileChange" ? (
            <pre className="lu-tool-text">{content}</pre>
          ) : (
            <MarkdownView content={content} />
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

function Bubble(props: {
  message: ChatMessage;
  texts: WorkspaceChatPageText;
  offerRollback: boolean;
  pending?: { messageId: string; action: "withdraw" | "edit" } | null;
  onRollback?: (messageId: string, action: "withdraw" | "edit") => void;
  prerenderedHtml?: string;
}) {
  const { message, texts } = props;
  const pendingHere = props.pending?.messageId === message.id ? props.pending : null;
  const { locale } = useI18n();
  const { copied, copy } = useCopyFeedback(1200);
  const avatar = message.role === "user" ? "U" : message.role === "assistant" ? "AI" : "S";
  let body: ReactNode;
  if (message.role === "user") body = <UserContent message={message} />;
  else if (message.role === "assistant") {
    body = shouldUseWasmMarkdownRenderer(message) ? (
      props.prerenderedHtml !== undefined ? <HtmlSnapshotView html={props.prerenderedHtml} /> : <FastMarkdownView content={message.content} />
    ) : <MarkdownView content={message.content} streaming={message.status === "streaming"} />;
  } else body = <div className="lu-system-content">{message.content}</div>;
  return (
    <div className={`lu-bubble lu-bubble--${message.role}`} data-testid={`message-${message.role}`} data-message-id={message.id} data-status={message.status}>
      {pendingHere ? (
        <div className="lu-bubble-revision-overlay" data-testid="revision-overlay">
          <span className="lu-spinner" aria-hidden="true" />
          {pendingHere.action === "withdraw" ? texts.withdrawing : texts.preparingEdit}
        </div>
      ) : null}
      <span className="lu-bubble-avatar">{avatar}</span>
      <div className="lu-bubble-main">
        {body}
        {message.attachments && message.attachments.length > 0 ? <MessageAttachments attachments={message.attachments} /> : null}
        <div className="lu-bubble-footer">
          {message.timestamp !== null ? <span className="lu-bubble-time">{formatRelativeTime(message.timestamp, locale)}</span> : null}
          <SourceBadge source={message.source} />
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
  prerenderedHtml?: string;
  clipped?: boolean;
  onOpenMcpApp?: (message: ChatMessage) => void;
}) {
  const { message, texts } = props;
  if (message.variant === "reasoning") return <ReasoningRow message={message} texts={texts} />;
  if (message.variant === "tool") return <ToolRow message={message} clipped={props.clipped ?? false} texts={texts} onOpenMcpApp={props.onOpenMcpApp} />;
  if (message.variant === "review") {
    return (
      <div className="lu-review-card" data-testid="review-card">
        <strong>{message.reviewState === "completed" ? texts.reviewCompleted : texts.reviewStarted}</strong>
        <span className="lu-review-badge">Review</span>
        <MarkdownView content={message.content} />
      </div>
    );
  }
  if (message.variant === "generatedImage") return <GeneratedImageCard message={message} texts={texts} badge={toolStatusBadge(message.status)} />;
  return <Bubble message={message} texts={texts} offerRollback={props.offerRollback} pending={props.pending} onRollback={props.onRollback} prerenderedHtml={props.prerenderedHtml} />;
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

function ToolGroup({ messages, texts, clipped, onOpenMcpApp }: { messages: ChatMessage[]; texts: WorkspaceChatPageText; clipped: ReadonlySet<string>; onOpenMcpApp?: (message: ChatMessage) => void }) {
  const [collapsed, setCollapsed] = useState(false);
  return (
    <div className="lu-tool-group" data-testid="tool-group">
      <button type="button" className="lu-tool-group-header" onClick={() => setCollapsed((value) => !value)} aria-expanded={!collapsed}>
        {texts.toolCalls(messages.length)}
      </button>
      {collapsed ? null : messages.map((message) => <ToolRow key={message.id} message={message} clipped={clipped.has(message.id)} texts={texts} onOpenMcpApp={onOpenMcpApp} />)}
    </div>
  );
}

function thinkingLabel(header: string | null, texts: WorkspaceChatPageText): string {
  const cleaned = (header ?? "").trim().replace(/(\.\.\.|…|\.)+$/, "").toLowerCase();
  return cleaned.length === 0 || cleaned === "working" || cleaned === "thinking" ? texts.thinking : (header as string);
}

interface RenderOptions {
  texts: WorkspaceChatPageText;
  rollbackActionMessageId: string | null;
  pending: MessageListProps["rollbackActionPending"];
  onRollback: MessageListProps["onRollbackSentMessage"];
  prerendered: Map<string, string>;
  onOpenMcpApp?: (message: ChatMessage) => void;
}

function renderMessages(messages: ChatMessage[], options: RenderOptions): ReactNode[] {
  const clipped = new Set(messages.slice(0, Math.max(0, messages.length - FULL_CONTENT_TAIL)).map((message) => message.id));
  return groupToolRuns(messages).map((entry) =>
    Array.isArray(entry) ? (
      <ToolGroup key={entry[0]?.id} messages={entry} texts={options.texts} clipped={clipped} onOpenMcpApp={options.onOpenMcpApp} />
    ) : (
      <MemoMessageItem
        key={entry.id}
        message={entry}
        clipped={clipped.has(entry.id)}
        onOpenMcpApp={options.onOpenMcpApp}
        texts={options.texts}
        offerRollback={entry.id === options.rollbackActionMessageId}
        pending={options.pending}
        onRollback={options.onRollback}
        prerenderedHtml={options.prerendered.get(entry.id)}
      />
    ),
  );
}

/** A frozen block of 32 messages: drawn again only when one of its messages, the pre-render version or the revision state changes. */
const FrozenSegment = memo(
  function FrozenSegment(props: { messages: ChatMessage[]; options: RenderOptions; version: number }) {
    return <div className="lu-frozen-segment">{renderMessages(props.messages, props.options)}</div>;
  },
  (before, after) =>
    before.version === after.version &&
    before.options.texts === after.options.texts &&
    before.options.pending === after.options.pending &&
    before.options.rollbackActionMessageId === after.options.rollbackActionMessageId &&
    before.messages.length === after.messages.length &&
    before.messages.every((message, index) => message === after.messages[index]),
);

export function MessageList(props: MessageListProps) {
  const [visibleSegments, setVisibleSegments] = useState(() => initialVisibleSegments(props.initialMessageScrollTop));
  const { texts } = props;
  const searchActive = props.searchWindow?.active === true;
  const historyPart = searchActive ? (props.searchWindow?.historyMessages ?? []) : [];
  const messages = searchActive ? props.messages.filter((message) => !historyPart.includes(message)) : props.messages;
  const plan = planFrozenSegments(messages.length, visibleSegments);
  const hasStreaming = messages.some((message) => message.status === "streaming" && message.role === "assistant");

  // Pre-rendered HTML of long finished answers in the visible frozen segments.
  const prerendered = useRef(new Map<string, string>());
  const rendering = useRef(new Set<string>());
  const [version, setVersion] = useState(0);
  const { locale } = useI18n();
  const frozenVisible = plan.segments.flatMap(([start, end]) => messages.slice(start, end));
  const frozenKey = frozenVisible.map((message) => message.id).join("|");
  useEffect(() => {
    for (const message of frozenVisible) {
      if (!shouldUseWasmMarkdownRenderer(message) || prerendered.current.has(message.id) || rendering.current.has(message.id)) continue;
      rendering.current.add(message.id);
      renderMarkdownWithWasm(message.content, locale)
        .then((html) => {
          prerendered.current.set(message.id, html);
          setVersion((value) => value + 1);
        })
        .catch(() => undefined)
        .finally(() => rendering.current.delete(message.id));
    }
    // The key lists the messages that matter.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [frozenKey, locale]);

  // Revealing or loading earlier content keeps the same text in view.
  const anchor = useRef<{ height: number; top: number; frozenBefore: number; loading: boolean } | null>(null);
  const saveAnchor = (loading: boolean) => {
    const container = props.scrollContainer?.current;
    anchor.current = { height: container?.scrollHeight ?? 0, top: container?.scrollTop ?? 0, frozenBefore: Math.max(0, messages.length - LIVE_TAIL_SIZE), loading };
  };
  const frozenNow = Math.max(0, messages.length - LIVE_TAIL_SIZE);
  useLayoutEffect(() => {
    const saved = anchor.current;
    if (saved === null) return;
    if (saved.loading) {
      if (frozenNow <= saved.frozenBefore) return;
      setVisibleSegments((value) => value + Math.ceil((frozenNow - saved.frozenBefore) / FROZEN_SEGMENT_SIZE));
    }
    anchor.current = null;
    const container = props.scrollContainer?.current;
    if (container) container.scrollTop = saved.top + container.scrollHeight - saved.height;
  }, [props.scrollContainer, frozenNow, visibleSegments]);

  // A focus request centres its message.
  useEffect(() => {
    if (!props.focusMessageId) return;
    const element = props.scrollContainer?.current?.querySelector<HTMLElement>(`[data-message-id="${CSS.escape(props.focusMessageId)}"]`);
    element?.scrollIntoView?.({ block: "center" });
    // The request key asks again for the same message.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.focusMessageId, props.focusRequestKey]);

  const options: RenderOptions = {
    texts,
    rollbackActionMessageId: props.rollbackActionMessageId,
    pending: props.rollbackActionPending,
    onRollback: props.onRollbackSentMessage,
    prerendered: prerendered.current,
    onOpenMcpApp: props.onOpenMcpApp,
  };
  const search = props.searchWindow;
  return (
    <div className="lu-message-list" data-testid="message-list">
      {props.historyError ? <div className="lu-history-error">{props.historyError}</div> : null}
      {searchActive && search ? (
        <section className="lu-search-window" data-testid="search-window">
          <header className="lu-search-window-header">
            <strong>{texts.searchWindowTitle}</strong>
            <button type="button" aria-label={texts.closeSearchWindow} onClick={search.onClose}>
              ×
            </button>
          </header>
          {props.hasOlder ? (
            <button type="button" className="lu-load-earlier" disabled={props.loadingOlder} onClick={props.onLoadOlder}>
              {props.loadingOlder ? <span className="lu-spinner lu-spinner--small" aria-hidden="true" /> : null}
              {texts.historyLoadEarlier}
            </button>
          ) : null}
          {historyPart.map((message) => (
            <div key={message.id} className={message.id === props.focusMessageId ? "lu-search-focus" : undefined}>
              {renderMessages([message], options)}
            </div>
          ))}
          {search.hasNewer ? (
            <button type="button" className="lu-load-earlier" disabled={search.loadingNewer} onClick={search.onLoadNewer}>
              {search.loadingNewer ? <span className="lu-spinner lu-spinner--small" aria-hidden="true" /> : null}
              {texts.historyLoadNewer}
            </button>
          ) : null}
        </section>
      ) : plan.hiddenSegments > 0 || props.hasOlder ? (
        <button
          type="button"
          className="lu-load-earlier"
          data-testid="load-earlier"
          disabled={props.loadingOlder}
          onClick={() => {
            saveAnchor(plan.hiddenSegments === 0);
            if (plan.hiddenSegments > 0) setVisibleSegments((value) => value + SEGMENTS_PER_REVEAL);
            else props.onLoadOlder();
          }}
        >
          {plan.hiddenSegments > 0 ? texts.historyShowEarlier(Math.min(plan.hiddenMessages, FROZEN_SEGMENT_SIZE * plan.hiddenSegments)) : texts.historyLoadEarlier}
        </button>
      ) : null}
      {plan.segments.map(([start, end]) => {
        const slice = messages.slice(start, end);
        return <FrozenSegment key={`${slice[0]?.id}:${slice.at(-1)?.id}`} messages={slice} options={options} version={version} />;
      })}
      {renderMessages(messages.slice(plan.tailStart), options)}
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
