// Symphony's store joins the cached thread lists: each thread learns its
// work units, the run that is going and the next retry. The merge lives in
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

/** Entries of the store grouped by the root thread they belong to, in store order. */
function groupByRoot(entries: JsonRecord[]): Map<string, JsonRecord[]> {
  const groups = new Map<string, JsonRecord[]>();
  for (const entry of entries) {
    const root = text(entry.rootThreadId);
    if (root === null) continue;
    const group = groups.get(root);
    if (group) group.push(entry);
    else groups.set(root, [entry]);
  }
  return groups;
}

interface SymphonyIndex {
  workUnits: Map<string, JsonRecord[]>;
  runs: Map<string, JsonRecord[]>;
  retries: Map<string, JsonRecord[]>;
}

function indexStore(store: unknown): SymphonyIndex {
  const record = asRecord(store);
  return { workUnits: groupByRoot(list(record.workUnits)), runs: groupByRoot(list(record.runs)), retries: groupByRoot(list(record.retries)) };
}

/** The Symphony summary of one thread, in the form a thread listing carries it. */
function threadSymphonySummary(index: SymphonyIndex, workspaceId: string, threadId: string): JsonRecord {
  const ofWorkspace = (entry: JsonRecord) => text(entry.workspaceId) === workspaceId;
  const units = (index.workUnits.get(threadId) ?? []).filter((unit) => {
    const unitWorkspace = text(unit.workspaceId);
    return text(unit.childThreadId) !== threadId && (unitWorkspace === null || unitWorkspace === workspaceId);
  });
  const running = (index.runs.get(threadId) ?? []).find((run) => ofWorkspace(run) && RUNNING_STATUSES.has(text(run.status) ?? "")) ?? null;
  const retry =
    (index.retries.get(threadId) ?? [])
      .filter(ofWorkspace)
      .sort((a, b) => (isFiniteNumber(a.nextRetryAt) ? a.nextRetryAt : Infinity) - (isFiniteNumber(b.nextRetryAt) ? b.nextRetryAt : Infinity))[0] ?? null;
  const primary = units.find((unit) => unit.isPrimary === true || unit.primary === true) ?? units[0] ?? null;
  return {
    symphonyPrimaryWorkUnitId: primary ? text(primary.childThreadId) : null,
    symphonyPrimaryWorkflowState: primary ? text(primary.workflowState) : null,
    symphonyAutoRun: units.some((unit) => unit.autoRun === true),
    symphonyRunStatus: running ? text(running.status) : retry ? "retrying" : null,
    symphonyRetry: retry,
    symphonyWorkUnits: units,
  };
}

/** Every cached thread takes its Symphony fields from the store, which is read once. */
export function applySymphonyStore(cache: ThreadListCacheEntry[], store: unknown): ThreadListCacheEntry[] {
  const index = indexStore(store);
  return cache.map((entry) => ({
    ...entry,
    threads: entry.threads.map((thread): ThreadSummary => ({ ...thread, ...symphonyFields(threadSymphonySummary(index, entry.workspaceId, thread.id)) })),
  }));
}
