// Shape checks of the agent's paginated history answers. A version of the
// agent that answers in another shape cannot be shown correctly, so these fail
// loudly with a "codex_history_protocol_unsupported:" text instead of guessing.
import {
  asNumberOrNull,
  asRecord,
  asRecordOrNull,
  isPlainObject,
  type JsonRecord,
} from "./normalize";

export const HISTORY_PROTOCOL_ERROR_PREFIX = "codex_history_protocol_unsupported:";

export const TURN_STATUSES = ["completed", "interrupted", "failed", "inProgress"] as const;
export type TurnStatus = (typeof TURN_STATUSES)[number];

export const TURN_ITEMS_VIEWS = ["notLoaded", "summary", "full"] as const;
export type TurnItemsView = (typeof TURN_ITEMS_VIEWS)[number];

export type HistoryMode = "legacy" | "paginated";

export interface ThreadTurn {
  id: string;
  items: JsonRecord[];
  itemsView: TurnItemsView;
  status: TurnStatus;
  error: JsonRecord | null;
  startedAt: number | null;
  completedAt: number | null;
  durationMs: number | null;
}

export interface ThreadTurnsPage {
  data: ThreadTurn[];
  nextCursor: string | null;
  backwardsCursor: string | null;
}

export interface ThreadItemEntry {
  turnId: string;
  item: JsonRecord;
}

export interface ThreadItemsPage {
  data: ThreadItemEntry[];
  nextCursor: string | null;
  backwardsCursor: string | null;
}

export interface ThreadHistoryBootstrap {
  threadId: string;
  historyMode: HistoryMode;
  initialTurnsPage: ThreadTurnsPage;
  turnsBackwardsCursor: string | null;
  itemsBackwardsCursor: string | null;
}

export function historyProtocolError(method: string, detail: string): Error {
  return new Error(`${HISTORY_PROTOCOL_ERROR_PREFIX}${method}:${detail}`);
}

function isNonBlankText(value: unknown): value is string {
  return typeof value === "string" && value.trim().length > 0;
}

function readCursor(page: JsonRecord, name: string, method: string): string | null {
  if (!(name in page)) throw historyProtocolError(method, `response.${name} is missing`);
  const value = page[name];
  if (value === null) return null;
  if (isNonBlankText(value)) return value;
  throw historyProtocolError(method, `response.${name} is invalid`);
}

function turnStatusOf(raw: unknown): TurnStatus | null {
  const status = isPlainObject(raw) ? raw.type : raw;
  return (TURN_STATUSES as readonly unknown[]).includes(status) ? (status as TurnStatus) : null;
}

function normalizeTurn(raw: unknown, method: string): ThreadTurn {
  const turn = asRecord(raw);
  if (!isNonBlankText(turn.id)) throw historyProtocolError(method, "turn.id is missing");
  const id = turn.id;
  if (!Array.isArray(turn.items)) throw historyProtocolError(method, `turn ${id} is missing items`);
  const status = turnStatusOf(turn.status);
  if (status === null) throw historyProtocolError(method, `turn ${id} has an invalid status`);
  const items = turn.items.map((item) => {
    if (!isPlainObject(item) || !isNonBlankText(item.id)) {
      throw historyProtocolError(method, `turn ${id} contains an item without an id`);
    }
    return item;
  });
  if (!(TURN_ITEMS_VIEWS as readonly unknown[]).includes(turn.itemsView)) {
    throw historyProtocolError(method, "turn.itemsView is invalid");
  }
  return {
    id,
    items,
    itemsView: turn.itemsView as TurnItemsView,
    status,
    error: asRecordOrNull(turn.error),
    startedAt: asNumberOrNull(turn.startedAt),
    completedAt: asNumberOrNull(turn.completedAt),
    durationMs: asNumberOrNull(turn.durationMs),
  };
}

/**
 * Checks one page of turns. With a requested items view, every turn must come
 * back in that view.
 */
export function normalizeThreadTurnsPage(
  raw: unknown,
  requestedItemsView: TurnItemsView | null = null,
  method = "thread/turns/list",
): ThreadTurnsPage {
  const page = asRecord(raw);
  if (!Array.isArray(page.data)) throw historyProtocolError(method, "response.data is missing");
  const data = page.data.map((turn) => normalizeTurn(turn, method));
  const nextCursor = readCursor(page, "nextCursor", method);
  const backwardsCursor = readCursor(page, "backwardsCursor", method);
  if (requestedItemsView !== null) {
    for (const turn of data) {
      if (turn.itemsView !== requestedItemsView) {
        throw historyProtocolError(
          method,
          `turn ${turn.id} returned ${turn.itemsView} items for ${requestedItemsView} request`,
        );
      }
    }
  }
  return { data, nextCursor, backwardsCursor };
}

export function normalizeThreadItemsPage(raw: unknown): ThreadItemsPage {
  const method = "thread/items/list";
  const page = asRecord(raw);
  if (!Array.isArray(page.data)) throw historyProtocolError(method, "response.data is missing");
  const data = page.data.map((entry): ThreadItemEntry => {
    const record = asRecord(entry);
    const item = record.item;
    if (!isNonBlankText(record.turnId) || !isPlainObject(item) || !isNonBlankText(item.id)) {
      throw historyProtocolError(method, "response contains an invalid item entry");
    }
    return { turnId: record.turnId, item };
  });
  return {
    data,
    nextCursor: readCursor(page, "nextCursor", method),
    backwardsCursor: readCursor(page, "backwardsCursor", method),
  };
}

/** The agent's result, whether given the whole envelope or the result alone. */
function resultOf(answer: unknown): JsonRecord {
  const record = asRecord(answer);
  return isPlainObject(record.result) ? record.result : record;
}

function readHistoryMode(thread: JsonRecord, method: string): HistoryMode {
  const mode = thread.historyMode;
  if (mode === "legacy" || mode === "paginated") return mode;
  throw historyProtocolError(method, "response is missing thread.historyMode");
}

/** Checks the answer of a thread resume that was asked to leave its turns out. */
export function extractThreadHistoryBootstrap(answer: unknown): ThreadHistoryBootstrap {
  const method = "thread/resume";
  const result = resultOf(answer);
  const thread = asRecord(result.thread);
  if (!isNonBlankText(thread.id)) throw new Error("thread/resume response is missing thread.id");
  const historyMode = readHistoryMode(thread, method);
  if (!Array.isArray(thread.turns)) throw historyProtocolError(method, "response is missing thread.turns");
  if (thread.turns.length > 0) throw historyProtocolError(method, "excludeTurns was not honored");
  if (!isPlainObject(result.initialTurnsPage)) {
    throw historyProtocolError(method, "initialTurnsPage was not returned");
  }
  const initialTurnsPage = normalizeThreadTurnsPage(result.initialTurnsPage, null, method);
  for (const turn of initialTurnsPage.data) {
    const matches =
      historyMode === "paginated"
        ? turn.itemsView === "notLoaded" && turn.items.length === 0
        : turn.itemsView === "full";
    if (!matches) {
      throw historyProtocolError(method, `initial turn ${turn.id} does not match ${historyMode} history mode`);
    }
  }
  return {
    threadId: thread.id,
    historyMode,
    initialTurnsPage,
    turnsBackwardsCursor: isNonBlankText(result.turnsBackwardsCursor) ? result.turnsBackwardsCursor : null,
    itemsBackwardsCursor: isNonBlankText(result.itemsBackwardsCursor) ? result.itemsBackwardsCursor : null,
  };
}

export function extractThreadHistoryStart(answer: unknown): { threadId: string; historyMode: HistoryMode } {
  const result = resultOf(answer);
  const thread = asRecord(result.thread);
  if (!isNonBlankText(thread.id)) throw new Error("thread/start response is missing thread.id");
  return { threadId: thread.id, historyMode: readHistoryMode(thread, "thread/start") };
}
