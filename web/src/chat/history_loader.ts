// The thread history of a tab, read from the agent page by page: the newest
// page comes with the resume answer, older pages on demand, and after each
// settled turn the tail is synchronised. Two generation counters and a
// serial queue keep stale answers out.
import { listThreadItems, listThreadTurns } from "../api/thread_api";
import {
  extractThreadHistoryBootstrap,
  extractThreadHistoryStart,
  historyProtocolError,
  type HistoryMode,
  type ThreadItemEntry,
  type ThreadTurn,
  type ThreadTurnsPage,
} from "../api/thread_history";
import { buildChatMessagesFromTurns, type ChatMessage } from "./transcript";

export interface HistoryRoute {
  workspaceId: string;
  profileId: string | null;
  supplierId: string | null;
  realProviderOverride: string | null;
  sessionProfileId: string | null;
}

interface TurnPage {
  id: string;
  requestCursor: string | null;
  sortDirection: "asc" | "desc";
  data: ThreadTurn[];
}

export interface HistoryState {
  threadId: string | null;
  historyMode: HistoryMode | null;
  pages: TurnPage[];
  paginatedItems: ThreadItemEntry[];
  nextOlderCursor: string | null;
  nextNewerCursor: string | null;
  metadataOlderCursor: string | null;
  turnsSyncCursor: string | null;
  itemsSyncCursor: string | null;
  loadingDirection: "older" | "newer" | "search" | null;
  searchWindowActive: boolean;
  error: string | null;
}

export const TURN_PAGE_LIMIT = 25;
export const ITEM_PAGE_LIMIT = 100;

function emptyState(threadId: string | null, historyMode: HistoryMode | null = null): HistoryState {
  return {
    threadId,
    historyMode,
    pages: [],
    paginatedItems: [],
    nextOlderCursor: null,
    nextNewerCursor: null,
    metadataOlderCursor: null,
    turnsSyncCursor: null,
    itemsSyncCursor: null,
    loadingDirection: null,
    searchWindowActive: false,
    error: null,
  };
}

function toPage(page: ThreadTurnsPage, cursor: string | null, direction: "asc" | "desc"): TurnPage {
  const data = direction === "desc" ? [...page.data].reverse() : page.data;
  return { id: `${direction}:${cursor ?? "head"}:${data[0]?.id ?? "empty"}`, requestCursor: cursor, sortDirection: direction, data };
}

/** Puts the page before (older) or after (newer) the pages; every turn appears once. */
export function mergeTurnPage(pages: TurnPage[], page: TurnPage, direction: "older" | "newer"): TurnPage[] {
  const incoming = new Set(page.data.map((turn) => turn.id));
  const kept = pages.map((existing) => ({ ...existing, data: existing.data.filter((turn) => !incoming.has(turn.id)) })).filter((existing) => existing.data.length > 0);
  const ordered = direction === "older" ? [page, ...kept] : [...kept, page];
  const seen = new Set<string>();
  return ordered
    .map((existing) => ({
      ...existing,
      data: existing.data.filter((turn) => {
        if (seen.has(turn.id)) return false;
        seen.add(turn.id);
        return true;
      }),
    }))
    .filter((existing) => existing.data.length > 0);
}

function mergeItems(items: ThreadItemEntry[], incoming: ThreadItemEntry[], direction: "older" | "newer"): ThreadItemEntry[] {
  const key = (entry: ThreadItemEntry) => `${entry.turnId}\u0000${String(entry.item.id)}`;
  const known = new Set(items.map(key));
  const fresh = incoming.filter((entry) => !known.has(key(entry)));
  return direction === "older" ? [...[...fresh].reverse(), ...items] : [...items, ...fresh];
}

export function historyTurns(state: HistoryState): ThreadTurn[] {
  const turns = state.pages.flatMap((page) => page.data);
  // A search window holds whole turns, read with their items.
  if (state.historyMode !== "paginated" || state.searchWindowActive) return turns;
  return turns.map((turn) => ({ ...turn, items: state.paginatedItems.filter((entry) => entry.turnId === turn.id).map((entry) => entry.item) }));
}

export class ThreadHistoryLoader {
  private state: HistoryState = emptyState(null);
  private bootstrapGeneration = 0;
  private requestGeneration = 0;
  private queue: Promise<unknown> = Promise.resolve();
  private cachedMessages: { state: HistoryState; messages: ChatMessage[] } | null = null;
  private readonly listeners = new Set<() => void>();
  /** The live state put aside while a search window is shown. */
  private savedLive: HistoryState | null = null;

  constructor(private route: HistoryRoute) {}

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  getState(): HistoryState {
    return this.state;
  }

  get messages(): ChatMessage[] {
    if (this.cachedMessages?.state !== this.state) {
      this.cachedMessages = { state: this.state, messages: buildChatMessagesFromTurns(historyTurns(this.state)) };
    }
    return this.cachedMessages.messages;
  }

  get hasOlder(): boolean {
    return this.state.nextOlderCursor !== null;
  }

  get hasNewer(): boolean {
    return this.state.nextNewerCursor !== null;
  }

  setRoute(route: HistoryRoute): void {
    const changed = (Object.keys(route) as Array<keyof HistoryRoute>).some((key) => route[key] !== this.route[key]);
    this.route = route;
    if (!changed) return;
    this.bootstrapGeneration += 1;
    this.requestGeneration += 1;
    this.set({ ...this.state, loadingDirection: null, error: null });
  }

  reset(threadId: string | null): void {
    this.savedLive = null;
    this.bootstrapGeneration += 1;
    this.requestGeneration += 1;
    this.queue = Promise.resolve();
    this.set(emptyState(threadId));
  }

  initializeStartedThread(answer: unknown): void {
    const { threadId, historyMode } = extractThreadHistoryStart(answer);
    this.bootstrapGeneration += 1;
    this.requestGeneration += 1;
    this.set(emptyState(threadId, historyMode));
  }

  async bootstrap(answer: unknown, expectedThreadId: string | null): Promise<void> {
    const bootstrap = extractThreadHistoryBootstrap(answer);
    if (expectedThreadId !== null && bootstrap.threadId !== expectedThreadId) {
      throw new Error(`thread/resume returned ${bootstrap.threadId} for ${expectedThreadId}`);
    }
    this.savedLive = null;
    this.bootstrapGeneration += 1;
    this.requestGeneration += 1;
    this.queue = Promise.resolve();
    const generation = this.bootstrapGeneration;
    const initial = toPage(bootstrap.initialTurnsPage, null, "desc");
    let pages = initial.data.length > 0 ? [initial] : [];
    let nextOlderCursor = bootstrap.initialTurnsPage.nextCursor;
    let metadataOlderCursor: string | null = null;
    let items: ThreadItemEntry[] = [];
    if (bootstrap.historyMode === "paginated") {
      metadataOlderCursor = nextOlderCursor;
      nextOlderCursor = null;
      if (bootstrap.itemsBackwardsCursor !== null) {
        const page = await listThreadItems({ ...this.route, threadId: bootstrap.threadId, cursor: bootstrap.itemsBackwardsCursor, limit: ITEM_PAGE_LIMIT, sortDirection: "desc" });
        const completed = await this.completeMetadata(bootstrap.threadId, pages, metadataOlderCursor, page.data);
        pages = completed.pages;
        metadataOlderCursor = completed.cursor;
        items = mergeItems([], page.data, "older");
        nextOlderCursor = page.nextCursor;
      }
    }
    if (generation !== this.bootstrapGeneration) throw new Error("thread history bootstrap was superseded");
    this.set({
      ...emptyState(bootstrap.threadId, bootstrap.historyMode),
      pages,
      paginatedItems: items,
      nextOlderCursor,
      metadataOlderCursor,
      turnsSyncCursor: bootstrap.historyMode === "paginated" ? bootstrap.turnsBackwardsCursor : bootstrap.initialTurnsPage.backwardsCursor,
      itemsSyncCursor: bootstrap.itemsBackwardsCursor,
    });
  }

  private async completeMetadata(
    threadId: string,
    pages: TurnPage[],
    cursor: string | null,
    entries: ThreadItemEntry[],
  ): Promise<{ pages: TurnPage[]; cursor: string | null }> {
    const seenCursors = new Set<string>();
    let current = pages;
    let next = cursor;
    for (;;) {
      const known = new Set(current.flatMap((page) => page.data.map((turn) => turn.id)));
      const missing = [...new Set(entries.map((entry) => entry.turnId).filter((turnId) => !known.has(turnId)))];
      if (missing.length === 0) return { pages: current, cursor: next };
      if (next === null) throw historyProtocolError("thread/items/list", `missing turn metadata for ${missing.join(", ")}`);
      if (seenCursors.has(next)) throw historyProtocolError("thread/turns/list", `repeated cursor ${next}`);
      seenCursors.add(next);
      const page = await listThreadTurns({ ...this.route, threadId, cursor: next, limit: ITEM_PAGE_LIMIT, sortDirection: "desc", itemsView: "notLoaded" });
      current = mergeTurnPage(current, toPage(page, next, "desc"), "older");
      next = page.nextCursor;
    }
  }

  async loadOlder(): Promise<void> {
    const state = this.state;
    if (state.threadId === null || state.loadingDirection !== null || state.nextOlderCursor === null) return;
    const generation = this.requestGeneration;
    const threadId = state.threadId;
    const cursor = state.nextOlderCursor;
    this.set({ ...state, loadingDirection: "older", error: null });
    try {
      if (state.historyMode === "paginated" && !state.searchWindowActive) {
        const page = await listThreadItems({ ...this.route, threadId, cursor, limit: ITEM_PAGE_LIMIT, sortDirection: "desc" });
        if (page.nextCursor === cursor) throw historyProtocolError("thread/items/list", `repeated cursor ${cursor}`);
        const completed = await this.completeMetadata(threadId, this.state.pages, this.state.metadataOlderCursor, page.data);
        if (generation !== this.requestGeneration || this.state.threadId !== threadId) return;
        this.set({
          ...this.state,
          pages: completed.pages,
          metadataOlderCursor: completed.cursor,
          paginatedItems: mergeItems(this.state.paginatedItems, page.data, "older"),
          nextOlderCursor: page.nextCursor,
          loadingDirection: null,
        });
      } else {
        const page = await this.readTurnPage(threadId, cursor, TURN_PAGE_LIMIT, "desc", state.historyMode === "paginated");
        if (generation !== this.requestGeneration || this.state.threadId !== threadId) return;
        this.set({
          ...this.state,
          pages: mergeTurnPage(this.state.pages, toPage(page, cursor, "desc"), "older"),
          nextOlderCursor: page.nextCursor,
          loadingDirection: null,
        });
      }
    } catch (error) {
      if (generation !== this.requestGeneration) return;
      this.set({ ...this.state, loadingDirection: null, error: error instanceof Error ? error.message : String(error) });
    }
  }

  /** A page of whole turns: in paginated mode the turns come as shells and their items are read in full. */
  private async readTurnPage(threadId: string, cursor: string | null, limit: number, direction: "asc" | "desc", paginated: boolean): Promise<ThreadTurnsPage> {
    const page = await listThreadTurns({ ...this.route, threadId, cursor, limit, sortDirection: direction, itemsView: paginated ? "notLoaded" : "full" });
    if (!paginated) return page;
    const data = await Promise.all(page.data.map((turn) => this.fillTurnItems(threadId, turn)));
    return { ...page, data };
  }

  private async fillTurnItems(threadId: string, turn: ThreadTurn): Promise<ThreadTurn> {
    if ((turn.items ?? []).length > 0 || (turn.itemsView !== undefined && turn.itemsView !== "notLoaded")) {
      throw new Error(`turn ${turn.id} is not an empty notLoaded shell`);
    }
    const items: unknown[] = [];
    const seen = new Set<string>();
    let cursor: string | null = null;
    for (;;) {
      const page = await listThreadItems({ ...this.route, threadId, turnId: turn.id, cursor, limit: ITEM_PAGE_LIMIT, sortDirection: "asc" });
      for (const entry of page.data) {
        if (entry.turnId !== turn.id) throw new Error(`turn ${turn.id} received item for ${entry.turnId}`);
        items.push(entry.item);
      }
      if (page.nextCursor === null) break;
      if (seen.has(page.nextCursor)) throw new Error(`turn ${turn.id} returned repeated cursor ${page.nextCursor}`);
      seen.add(page.nextCursor);
      cursor = page.nextCursor;
    }
    return { ...turn, items: items as ThreadTurn["items"], itemsView: "full" };
  }

  /** Newer pages exist only inside a search window. */
  async loadNewer(): Promise<void> {
    const state = this.state;
    if (state.threadId === null || state.loadingDirection !== null || state.nextNewerCursor === null) return;
    if (state.historyMode === "paginated" && !state.searchWindowActive) {
      this.set({ ...state, error: "paginated live history only pages toward older items" });
      return;
    }
    const generation = this.requestGeneration;
    const threadId = state.threadId;
    const cursor = state.nextNewerCursor;
    this.set({ ...state, loadingDirection: "newer", error: null });
    try {
      const page = await this.readTurnPage(threadId, cursor, TURN_PAGE_LIMIT, "asc", state.historyMode === "paginated");
      if (generation !== this.requestGeneration || this.state.threadId !== threadId) return;
      this.set({ ...this.state, pages: mergeTurnPage(this.state.pages, toPage(page, cursor, "asc"), "newer"), nextNewerCursor: page.nextCursor, loadingDirection: null });
    } catch (error) {
      if (generation !== this.requestGeneration) return;
      this.set({ ...this.state, loadingDirection: null, error: error instanceof Error ? error.message : String(error) });
    }
  }

  /** Opens a search window at the turn of a search hit; true when it was opened. */
  async focusTurnCursor(cursor: string): Promise<boolean> {
    const state = this.state;
    if (state.threadId === null || state.historyMode === null || state.loadingDirection !== null) return false;
    const threadId = state.threadId;
    if (!state.searchWindowActive) this.savedLive = state;
    this.requestGeneration += 1;
    const generation = this.requestGeneration;
    this.set({ ...state, loadingDirection: "search", error: null });
    try {
      const paginated = state.historyMode === "paginated";
      const page = await this.readTurnPage(threadId, cursor, paginated ? 1 : TURN_PAGE_LIMIT, "desc", paginated);
      if (generation !== this.requestGeneration || this.state.threadId !== threadId) return false;
      this.set({
        ...this.state,
        pages: page.data.length > 0 ? [toPage(page, cursor, "desc")] : [],
        paginatedItems: [],
        nextOlderCursor: page.nextCursor,
        nextNewerCursor: page.backwardsCursor,
        metadataOlderCursor: null,
        itemsSyncCursor: null,
        loadingDirection: null,
        searchWindowActive: true,
      });
      return true;
    } catch (error) {
      if (generation === this.requestGeneration) this.set({ ...this.state, loadingDirection: null, error: error instanceof Error ? error.message : String(error) });
      return false;
    }
  }

  /** Leaves the search window: the live history comes back. */
  restoreTail(): void {
    this.requestGeneration += 1;
    const saved = this.savedLive;
    this.savedLive = null;
    if (saved !== null && saved.threadId === this.state.threadId) this.set({ ...saved, loadingDirection: null, searchWindowActive: false });
    else this.set({ ...this.state, searchWindowActive: false, loadingDirection: null });
  }

  /** Brings the history up to the settled turn; false when it could not or was superseded. */
  syncLatestTurns(threadId: string, settledTurnId: string | null): Promise<boolean> {
    const run = this.queue.then(() => this.syncOnce(threadId, settledTurnId));
    this.queue = run.catch(() => undefined);
    return run;
  }

  private async syncOnce(threadId: string, settledTurnId: string | null): Promise<boolean> {
    const generation = this.bootstrapGeneration;
    const start = this.savedLive ?? this.state;
    const current = () => generation === this.bootstrapGeneration && this.state.threadId === threadId;
    try {
      if (start.threadId !== threadId || start.historyMode === null) {
        throw new Error(`thread history is not initialized for ${threadId}`);
      }
      let pages = start.pages;
      let items = start.paginatedItems;
      let turnsCursor = start.turnsSyncCursor;
      let itemsCursor = start.itemsSyncCursor;
      let nextOlderCursor = start.nextOlderCursor;
      const paginated = start.historyMode === "paginated";
      const limit = paginated ? ITEM_PAGE_LIMIT : TURN_PAGE_LIMIT;
      const itemsView = paginated ? "notLoaded" : "full";
      if (turnsCursor === null && pages.length === 0) {
        const page = await listThreadTurns({ ...this.route, threadId, cursor: null, limit, sortDirection: "desc", itemsView });
        pages = mergeTurnPage(pages, toPage(page, null, "desc"), "older");
        turnsCursor = page.backwardsCursor;
        if (!paginated) nextOlderCursor = page.nextCursor;
      } else {
        if (turnsCursor === null) {
          throw new Error(paginated ? `thread turn sync cursor is missing for ${threadId}` : `thread history sync cursor is missing for ${threadId}`);
        }
        const seen = new Set<string>();
        let cursor: string | null = turnsCursor;
        while (cursor !== null) {
          if (seen.has(cursor)) throw historyProtocolError("thread/turns/list", `repeated cursor ${cursor}`);
          seen.add(cursor);
          const page: ThreadTurnsPage = await listThreadTurns({ ...this.route, threadId, cursor, limit, sortDirection: "asc", itemsView });
          pages = mergeTurnPage(pages, toPage(page, cursor, "asc"), "newer");
          cursor = page.nextCursor;
        }
        const newest = await listThreadTurns({ ...this.route, threadId, cursor: null, limit: 1, sortDirection: "desc", itemsView });
        turnsCursor = newest.backwardsCursor ?? turnsCursor;
      }
      if (paginated) {
        if (itemsCursor === null && items.length === 0) {
          const page = await listThreadItems({ ...this.route, threadId, cursor: null, limit: ITEM_PAGE_LIMIT, sortDirection: "desc" });
          items = mergeItems(items, page.data, "older");
          nextOlderCursor = page.nextCursor;
        } else {
          if (itemsCursor === null) throw new Error(`thread item sync cursor is missing for ${threadId}`);
          const seen = new Set<string>();
          let cursor: string | null = itemsCursor;
          while (cursor !== null) {
            if (seen.has(cursor)) throw historyProtocolError("thread/items/list", `repeated cursor ${cursor}`);
            seen.add(cursor);
            const page = await listThreadItems({ ...this.route, threadId, cursor, limit: ITEM_PAGE_LIMIT, sortDirection: "asc" });
            items = mergeItems(items, page.data, "newer");
            cursor = page.nextCursor;
          }
        }
        const newestItem = await listThreadItems({ ...this.route, threadId, cursor: null, limit: 1, sortDirection: "desc" });
        itemsCursor = newestItem.backwardsCursor ?? itemsCursor;
      }
      if (settledTurnId !== null && !pages.some((page) => page.data.some((turn) => turn.id === settledTurnId))) {
        throw new Error(`thread/turns/list did not return settled turn ${settledTurnId}`);
      }
      if (!current()) return false;
      if (this.savedLive !== null) {
        // The user reads a search window: the synchronised tail waits in the saved live state.
        this.savedLive = { ...this.savedLive, pages, paginatedItems: items, turnsSyncCursor: turnsCursor, itemsSyncCursor: itemsCursor, nextOlderCursor };
        return true;
      }
      this.set({ ...this.state, pages, paginatedItems: items, turnsSyncCursor: turnsCursor, itemsSyncCursor: itemsCursor, nextOlderCursor });
      return true;
    } catch (error) {
      if (current()) console.warn("[zazava thread-history] tail synchronization failed", error);
      return false;
    }
  }

  private set(state: HistoryState): void {
    this.state = state;
    for (const listener of [...this.listeners]) listener();
  }
}
