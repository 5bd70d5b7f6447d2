// Symphony's store joins the cached thread lists: each thread learns its root,
// its work units, the run that is going and the next retry. The merge lives in
// memory only; the lists are rewritten by the next listing.
import { asRecord, isFiniteNumber, isPlainObject, type JsonRecord } from "../../api/normalize";
import { symphonyFields, type ThreadListCacheEntry, type ThreadSummary } from "./thread_list";

const RUNNING_STATUSES = new Set(["queued", "running", "interrupting"]);

function list(value: unknown): JsonRecord[] {
  return Array.isArray(value) ? value.filter(isPlainObject) : [];
}

function text(value: unknown): string | null {
  return typeof value === "string" && value.length > 0 ? value : null;
}

/** The raw Symphony summary of one thread, in the form a thread listing carries it. */
export function threadSymphonySummary(store: unknown, workspaceId: string, threadId: string): JsonRecord {
  const record = asRecord(store);
  const ofThread = (entry: JsonRecord) => text(entry.workspaceId) === workspaceId && text(entry.rootThreadId) === threadId;
  const root = list(record.roots).find(ofThread) ?? null;
  const units = list(record.workUnits).filter((unit) => {
    const unitWorkspace = text(unit.workspaceId);
    return text(unit.rootThreadId) === threadId && text(unit.childThreadId) !== threadId && (unitWorkspace === null || unitWorkspace === workspaceId);
  });
  const running = list(record.runs).find((run) => ofThread(run) && RUNNING_STATUSES.has(text(run.status) ?? "")) ?? null;
  const retry =
    list(record.retries)
      .filter(ofThread)
      .sort((a, b) => (isFiniteNumber(a.nextRetryAt) ? a.nextRetryAt : Infinity) - (isFiniteNumber(b.nextRetryAt) ? b.nextRetryAt : Infinity))[0] ?? null;
  const primary = units.find((unit) => unit.isPrimary === true || unit.primary === true) ?? units[0] ?? null;
  return {
    symphonyRoot: root,
    symphonyWorkUnitIds: units.map((unit) => text(unit.childThreadId)).filter((id): id is string => id !== null),
    symphonyPrimaryWorkUnitId: primary ? text(primary.childThreadId) : null,
    symphonyPrimaryWorkflowState: primary ? text(primary.workflowState) : null,
    symphonyAutoRun: units.some((unit) => unit.autoRun === true),
    symphonyRunStatus: running ? text(running.status) : retry ? "retrying" : null,
    symphonyRun: running,
    symphonyRetry: retry,
    symphonyWorkUnits: units,
  };
}

/** Every cached thread takes its Symphony fields from the store. */
export function applySymphonyStore(cache: ThreadListCacheEntry[], store: unknown): ThreadListCacheEntry[] {
  return cache.map((entry) => ({
    ...entry,
    threads: entry.threads.map((thread): ThreadSummary => ({ ...thread, ...symphonyFields(threadSymphonySummary(store, entry.workspaceId, thread.id)) })),
  }));
}
