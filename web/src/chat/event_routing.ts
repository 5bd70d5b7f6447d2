// Pure routing of app-server messages: which thread and turn a message is
// about, how a thread status bears on the running turn, and the ledger of
// turns that have ended so that late or repeated turn events change nothing.
import { asRecord, isPlainObject, type JsonRecord } from "../api/normalize";

function firstTrimmed(...values: unknown[]): string | null {
  for (const value of values) {
    if (typeof value === "string" && value.trim().length > 0) return value.trim();
  }
  return null;
}

export function getAppServerEventThreadId(message: JsonRecord): string | null {
  const params = asRecord(message.params);
  const turn = asRecord(params.turn);
  const item = asRecord(params.item);
  const thread = asRecord(params.thread);
  return firstTrimmed(
    params.threadId,
    params.thread_id,
    turn.threadId,
    turn.thread_id,
    item.threadId,
    item.thread_id,
    thread.id,
    thread.threadId,
    thread.thread_id,
  );
}

export function getAppServerEventTurnId(message: JsonRecord): string | null {
  const params = asRecord(message.params);
  const turn = asRecord(params.turn);
  const item = asRecord(params.item);
  return firstTrimmed(turn.id, turn.turnId, turn.turn_id, params.turnId, params.turn_id, item.turnId, item.turn_id);
}

export function getAppServerThreadStatusType(params: JsonRecord): string | null {
  const status = params.status;
  const text = isPlainObject(status) ? firstTrimmed(status.type, status.kind, status.status) : firstTrimmed(status);
  return text === null ? null : text.toLowerCase();
}

export type ThreadStatusClass = "activate" | "reconcile" | "await-turn-terminal" | "ignore";

export function classifyAppServerThreadStatusForTurn(type: string | null, source: "notification" | "snapshot"): ThreadStatusClass {
  switch (type) {
    case "active":
      return "activate";
    case "notloaded":
      return "reconcile";
    case "systemerror":
      return "await-turn-terminal";
    case "idle":
      return source === "snapshot" ? "reconcile" : "await-turn-terminal";
    default:
      return "ignore";
  }
}

export function isAppServerApprovalRequestMethod(method: string): boolean {
  return method.endsWith("requestApproval") || method === "mcpServer/elicitation/request";
}

export function isAppServerRequestResolutionMethod(method: string): boolean {
  return method === "serverRequest/resolved";
}

const THREAD_SCOPED_METHODS = new Set([
  "error",
  "thread/closed",
  "thread/goal/cleared",
  "thread/goal/updated",
  "thread/name/updated",
  "thread/settings/updated",
  "thread/started",
  "thread/status/changed",
  "thread/tokenUsage/updated",
]);

function isThreadScopedMethod(method: string): boolean {
  return THREAD_SCOPED_METHODS.has(method) || method.startsWith("turn/") || method.startsWith("item/");
}

export function shouldHandleAppServerEventForThread(input: {
  currentThreadId: string | null;
  eventThreadId: string | null;
  acceptedThreadIds?: readonly string[];
  method: string;
}): boolean {
  const { currentThreadId, eventThreadId, method } = input;
  const accepted = input.acceptedThreadIds ?? [];
  if (isAppServerRequestResolutionMethod(method)) return true;
  if (isAppServerApprovalRequestMethod(method)) {
    if (currentThreadId === null || eventThreadId === null) return true;
    return currentThreadId === eventThreadId || accepted.includes(eventThreadId);
  }
  if (eventThreadId !== null) return eventThreadId === currentThreadId || accepted.includes(eventThreadId);
  return !(currentThreadId === null && isThreadScopedMethod(method));
}

const LIVE_ONLY_METHODS = new Set(["item/started", "item/commandExecution/outputDelta", "item/fileChange/outputDelta"]);

export function shouldDeferAppServerEventToJournal(input: {
  source: "live" | "replay";
  seq: number | null | undefined;
  currentThreadId: string | null;
  method: string;
}): boolean {
  return (
    input.source === "live" &&
    typeof input.seq === "number" &&
    Number.isFinite(input.seq) &&
    input.currentThreadId !== null &&
    !LIVE_ONLY_METHODS.has(input.method)
  );
}

export const TERMINAL_TURN_LEDGER_LIMIT = 128;

export interface TerminalTurnLedger {
  order: string[];
  ids: Set<string>;
}

export function createTerminalTurnLedger(): TerminalTurnLedger {
  return { order: [], ids: new Set() };
}

export function hasTerminalTurn(ledger: TerminalTurnLedger, turnId: string | null): boolean {
  return turnId !== null && ledger.ids.has(turnId.trim());
}

/** Adds the turn; true when it was not recorded before. */
export function recordTerminalTurn(ledger: TerminalTurnLedger, turnId: string): boolean {
  const id = turnId.trim();
  if (id.length === 0 || ledger.ids.has(id)) return false;
  ledger.ids.add(id);
  ledger.order.push(id);
  while (ledger.order.length > TERMINAL_TURN_LEDGER_LIMIT) {
    const dropped = ledger.order.shift();
    if (dropped !== undefined) ledger.ids.delete(dropped);
  }
  return true;
}

export type TurnActivity = "unidentified" | "terminal" | "stale" | "apply";

export function classifyTurnActivity(input: {
  ledger: TerminalTurnLedger;
  eventTurnId: string | null;
  activeTurnId: string | null;
  allowReplace: boolean;
}): TurnActivity {
  if (input.eventTurnId === null) return "unidentified";
  if (hasTerminalTurn(input.ledger, input.eventTurnId)) return "terminal";
  if (input.activeTurnId !== null && input.activeTurnId !== input.eventTurnId && !input.allowReplace) return "stale";
  return "apply";
}

export interface TurnCompletion {
  disposition: "unidentified" | "settle" | "duplicate" | "stale";
  newlyTerminal: boolean;
  turnId: string | null;
}

export function registerTurnCompletion(input: {
  ledger: TerminalTurnLedger;
  eventTurnId: string | null;
  activeTurnId: string | null;
  lifecycleActive: boolean;
}): TurnCompletion {
  const turnId = input.eventTurnId;
  if (turnId === null) return { disposition: "unidentified", newlyTerminal: false, turnId: null };
  const wasTerminal = hasTerminalTurn(input.ledger, turnId);
  const newlyTerminal = recordTerminalTurn(input.ledger, turnId);
  let disposition: TurnCompletion["disposition"];
  if (input.activeTurnId === turnId) disposition = "settle";
  else if (input.activeTurnId === null && input.lifecycleActive && !wasTerminal) disposition = "settle";
  else if (input.activeTurnId === null && wasTerminal) disposition = "duplicate";
  else disposition = "stale";
  return { disposition, newlyTerminal, turnId };
}

export interface TurnStartContext {
  threadId: string;
  sessionToken: string;
}

export function isTurnStartContextCurrent(input: {
  context: TurnStartContext;
  currentThreadId: string | null;
  routedThreadId: string | null;
  sessionToken: string;
}): boolean {
  const threadId = input.context.threadId.trim();
  if (threadId.length === 0 || threadId !== input.currentThreadId) return false;
  if (input.routedThreadId !== null && input.routedThreadId !== threadId) return false;
  return input.context.sessionToken === input.sessionToken;
}
