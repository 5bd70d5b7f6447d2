// Finds messages of the current thread: in the agent for paginated threads,
// among the loaded messages for legacy ones. Choosing a result asks the page
// to jump there.
import { useEffect, useRef, useState } from "react";
import { searchThreadOccurrences } from "../api/command_table";
import { asRecord, asText } from "../api/normalize";
import type { ChatMessage } from "../chat/transcript";
import { HISTORY_PROTOCOL_ERROR_PREFIX } from "../api/thread_history";

export interface ThreadSearchResult {
  key: string;
  messageId: string;
  turnId: string | null;
  turnCursor: string | null;
  snippet: string;
  role: string | null;
  timestamp: number | null;
}

export interface ThreadSearchTexts {
  title: string;
  placeholder: string;
  hint: string;
  results: (count: number) => string;
  legacyScope: (count: number) => string;
  user: string;
  ai: string;
  system: string;
  jump: string;
  loadMore: string;
  loadingMore: string;
  searching: string;
  noMatches: string;
  typeToSearch: string;
  failed: (message: string) => string;
  updateCodex: string;
  close: string;
}

const ZH: ThreadSearchTexts = {
  title: "搜索当前对话",
  placeholder: "搜索用户消息和 AI 回复",
  hint: "点击结果跳转 · Esc 关闭",
  results: (count) => `找到 ${count} 个结果`,
  legacyScope: (count) => `旧对话仅搜索当前已加载的 ${count} 条消息`,
  user: "用户",
  ai: "AI",
  system: "系统",
  jump: "跳转到这条消息",
  loadMore: "加载更多结果",
  loadingMore: "正在加载更多结果…",
  searching: "搜索中…",
  noMatches: "没有匹配的消息。",
  typeToSearch: "输入关键词搜索当前对话。",
  failed: (message) => `搜索失败: ${message}`,
  updateCodex: "当前 Codex 版本不支持分页对话，请更新 Codex。",
  close: "关闭",
};

const EN: ThreadSearchTexts = {
  title: "Search current conversation",
  placeholder: "Search user messages and AI replies",
  hint: "Click a result to jump · Esc closes",
  results: (count) => `${count} ${count === 1 ? "result" : "results"}`,
  legacyScope: (count) => `Legacy thread search is limited to ${count} loaded ${count === 1 ? "message" : "messages"}`,
  user: "User",
  ai: "AI",
  system: "System",
  jump: "Jump to this message",
  loadMore: "Load more results",
  loadingMore: "Loading more results…",
  searching: "Searching…",
  noMatches: "No matching messages.",
  typeToSearch: "Type to search the current conversation.",
  failed: (message) => `Search failed: ${message}`,
  updateCodex: "This Codex version does not support paginated conversations. Update Codex to continue.",
  close: "Close",
};

export function getThreadSearchText(locale: string): ThreadSearchTexts {
  return locale === "zh-CN" ? ZH : EN;
}

/** A snippet around the hit: 72 characters before and 128 after, with "…" where cut. */
export function buildSearchSnippet(text: string, query: string): string {
  const collapsed = text.replace(/\s+/g, " ").trim();
  const at = collapsed.toLocaleLowerCase().indexOf(query.toLocaleLowerCase());
  if (at < 0) return collapsed.length > 220 ? `${collapsed.slice(0, 220)}…` : collapsed;
  const start = Math.max(0, at - 72);
  const end = Math.min(collapsed.length, at + query.length + 128);
  return `${start > 0 ? "…" : ""}${collapsed.slice(start, end)}${end < collapsed.length ? "…" : ""}`;
}

export function searchLoadedMessages(messages: ChatMessage[], query: string): ThreadSearchResult[] {
  const wanted = query.toLocaleLowerCase();
  return messages.flatMap((message) => {
    const text = [message.title, message.content].filter((part): part is string => typeof part === "string" && part.trim().length > 0).join("\n");
    if (!text.toLocaleLowerCase().includes(wanted)) return [];
    return [{ key: `loaded:${message.id}`, messageId: message.id, turnId: message.turnId ?? null, turnCursor: null, snippet: buildSearchSnippet(text, query), role: message.role, timestamp: message.timestamp }];
  });
}

function errorText(error: unknown, texts: ThreadSearchTexts): string {
  const message = error instanceof Error ? error.message : String(error);
  return message.includes(HISTORY_PROTOCOL_ERROR_PREFIX) ? texts.updateCodex : texts.failed(message);
}

export function ThreadSearchDialog(props: {
  open: boolean;
  locale: string;
  workspaceId: string;
  threadId: string | null;
  historyMode: "legacy" | "paginated" | null;
  loadedMessages: ChatMessage[];
  route: { profileId: string | null; supplierId: string | null; realProviderOverride: string | null; sessionProfileId: string | null };
  onOpenChange: (open: boolean) => void;
  onJumpToResult: (result: { messageId: string; turnId: string | null; turnCursor: string | null }) => Promise<boolean> | boolean;
}) {
  const texts = getThreadSearchText(props.locale);
  const [query, setQuery] = useState("");
  const [results, setResults] = useState<ThreadSearchResult[]>([]);
  const [cursor, setCursor] = useState<string | null>(null);
  const [active, setActive] = useState(0);
  const [searching, setSearching] = useState(false);
  const [loadingMore, setLoadingMore] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const generation = useRef(0);
  const paginated = props.historyMode === "paginated";

  useEffect(() => {
    setQuery("");
    setResults([]);
    setCursor(null);
    setActive(0);
    setError(null);
  }, [props.open, props.threadId]);

  useEffect(() => {
    if (!props.open) return undefined;
    const trimmed = query.trim();
    const current = ++generation.current;
    if (trimmed.length === 0 || props.threadId === null) {
      setResults([]);
      setCursor(null);
      setSearching(false);
      return undefined;
    }
    if (!paginated) {
      setResults(searchLoadedMessages(props.loadedMessages, trimmed));
      setActive(0);
      return undefined;
    }
    setSearching(true);
    const timer = setTimeout(() => {
      searchThreadOccurrences({ workspaceId: props.workspaceId, threadId: props.threadId, searchTerm: trimmed, cursor: null, ...props.route })
        .then((answer) => {
          if (current !== generation.current) return;
          const page = asRecord(asRecord(answer).result ?? answer);
          setResults(toResults(page.data, props.loadedMessages));
          setCursor(asText(page.nextCursor) || null);
          setActive(0);
          setError(null);
        })
        .catch((failure: unknown) => {
          if (current !== generation.current) return;
          setResults([]);
          setError(errorText(failure, texts));
        })
        .finally(() => current === generation.current && setSearching(false));
    }, 150);
    return () => clearTimeout(timer);
    // The loaded messages only add roles and times; a new query starts the search.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [query, props.open, props.threadId, paginated]);

  if (!props.open) return null;

  const choose = (result: ThreadSearchResult) => {
    Promise.resolve(props.onJumpToResult({ messageId: result.messageId, turnId: result.turnId, turnCursor: result.turnCursor }))
      .then((keep) => keep !== false && props.onOpenChange(false))
      .catch((failure: unknown) => setError(errorText(failure, texts)));
  };

  const loadMore = () => {
    if (cursor === null || loadingMore || props.threadId === null) return;
    setLoadingMore(true);
    const current = generation.current;
    searchThreadOccurrences({ workspaceId: props.workspaceId, threadId: props.threadId, searchTerm: query.trim(), cursor, ...props.route })
      .then((answer) => {
        if (current !== generation.current) return;
        const page = asRecord(asRecord(answer).result ?? answer);
        const more = toResults(page.data, props.loadedMessages);
        setResults((previous) => {
          const merged = [...previous];
          for (const entry of more) {
            const index = merged.findIndex((existing) => existing.key === entry.key);
            if (index >= 0) merged[index] = entry;
            else merged.push(entry);
          }
          return merged;
        });
        setCursor(asText(page.nextCursor) || null);
      })
      .catch((failure: unknown) => setError(errorText(failure, texts)))
      .finally(() => setLoadingMore(false));
  };

  const roleLabel = (role: string | null) => (role === "user" ? texts.user : role === "assistant" ? texts.ai : texts.system);
  return (
    <div className="lu-search-overlay" data-testid="thread-search-dialog" onKeyDown={(event) => event.key === "Escape" && props.onOpenChange(false)}>
      <div className="lu-search-card" role="dialog" aria-label={texts.title}>
        <div className="lu-search-header">
          <strong>{texts.title}</strong>
          <button type="button" aria-label={texts.close} onClick={() => props.onOpenChange(false)}>
            ×
          </button>
        </div>
        <input
          autoFocus
          value={query}
          placeholder={texts.placeholder}
          onChange={(event) => setQuery(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "ArrowDown") setActive((value) => Math.min(results.length - 1, value + 1));
            else if (event.key === "ArrowUp") setActive((value) => Math.max(0, value - 1));
            else if (event.key === "Enter" && results[active]) choose(results[active]);
            else return;
            event.preventDefault();
          }}
        />
        <div className="lu-search-hint">
          {texts.hint} · {paginated ? (results.length > 0 ? texts.results(results.length) : "") : texts.legacyScope(props.loadedMessages.length)}
        </div>
        {error ? <div className="lu-search-error">{error}</div> : null}
        <div className="lu-search-results">
          {results.map((result, index) => (
            <button
              key={result.key}
              type="button"
              title={texts.jump}
              className="lu-search-result"
              data-active={index === active}
              onMouseEnter={() => setActive(index)}
              onClick={() => choose(result)}
            >
              <span className="lu-search-role">{roleLabel(result.role)}</span>
              <span className="lu-search-snippet">{result.snippet}</span>
            </button>
          ))}
          {results.length === 0 ? <div className="lu-search-empty">{searching ? texts.searching : query.trim().length > 0 ? texts.noMatches : texts.typeToSearch}</div> : null}
          {cursor !== null ? (
            <button type="button" className="lu-search-more" onClick={loadMore}>
              {loadingMore ? texts.loadingMore : texts.loadMore}
            </button>
          ) : null}
        </div>
      </div>
    </div>
  );
}

function toResults(data: unknown, loaded: ChatMessage[]): ThreadSearchResult[] {
  return (Array.isArray(data) ? data : []).map((entry) => {
    const raw = asRecord(entry);
    const messageId = asText(raw.itemId);
    const message = loaded.find((candidate) => candidate.id === messageId);
    return {
      key: `occurrence:${messageId}:${asText(raw.turnCursor)}`,
      messageId,
      turnId: asText(raw.turnId) || null,
      turnCursor: asText(raw.turnCursor) || null,
      snippet: asText(raw.snippet),
      role: message?.role ?? null,
      timestamp: message?.timestamp ?? null,
    };
  });
}
