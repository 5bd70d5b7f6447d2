// Thread summaries of a workspace, their sort order and the thread-list
// cache that survives restarts (at most 128 workspaces, 200 threads each).
import { asRecord, isFiniteNumber, isPlainObject, type JsonRecord } from "../../api/normalize";
import { normalizeServiceTier } from "../../api/settings/thread_stores";

export interface ThreadSummary {
  id: string;
  name: string | null;
  preview: string | null;
  messageCount: number | null;
  userMessageCount: number | null;
  lastMessagePreview: string | null;
  lastMessageRole: string | null;
  createdAt: number | null;
  updatedAt: number | null;
  cwd: string | null;
  path: string | null;
  statusType: string | null;
  modelProvider: string | null;
  preferredProfileId: string | null;
  providerId: string | null;
  supplierId: string | null;
  routeSessionProfileId: string | null;
  modelId: string | null;
  serviceTier: string | null;
  realProviderOverride: string | null;
  forkedFromId: string | null;
  imported: boolean | null;
  /** The orchestration of the thread: its primary work unit's reference and workflow state, its run. */
  symphonyReference: string | null;
  symphonyWorkflowState: string | null;
  symphonyRunStatus: string | null;
  symphonyRetryAttempt: number | null;
  symphonyAutoRun: boolean;
}

export interface ThreadListCacheEntry {
  workspaceId: string;
  updatedAt: number;
  threads: ThreadSummary[];
}

export const THREAD_LIST_LIMIT = 200;
export const THREAD_CACHE_ENTRY_LIMIT = 128;

function text(value: unknown): string | null {
  return typeof value === "string" && value.length > 0 ? value : null;
}

function number(value: unknown): number | null {
  return isFiniteNumber(value) ? value : null;
}

export function normalizeThreadSummary(value: unknown): ThreadSummary | null {
  const raw = asRecord(value);
  const id = text(raw.id);
  if (id === null) return null;
  const status = raw.status;
  return {
    id,
    name: text(raw.name),
    preview: text(raw.preview),
    messageCount: number(raw.messageCount),
    userMessageCount: number(raw.userMessageCount),
    lastMessagePreview: text(raw.lastMessagePreview),
    lastMessageRole: text(raw.lastMessageRole),
    createdAt: number(raw.createdAt),
    updatedAt: number(raw.updatedAt),
    cwd: text(raw.cwd),
    path: text(raw.path),
    statusType: text(raw.statusType) ?? (isPlainObject(status) ? text(status.type) : text(status)),
    modelProvider: text(raw.modelProvider),
    preferredProfileId: text(raw.preferredProfileId),
    providerId: text(raw.providerId),
    supplierId: text(raw.supplierId),
    routeSessionProfileId: text(raw.routeSessionProfileId),
    modelId: text(raw.modelId),
    serviceTier: normalizeServiceTier(raw.serviceTier),
    realProviderOverride: text(raw.realProviderOverride),
    forkedFromId: text(raw.forkedFromId),
    imported: typeof raw.imported === "boolean" ? raw.imported : null,
    ...symphonyFields(raw),
  };
}

/** The orchestration fields of a thread from its raw Symphony summary (list answer or store merge). */
export function symphonyFields(raw: JsonRecord): Pick<ThreadSummary, "symphonyReference" | "symphonyWorkflowState" | "symphonyRunStatus" | "symphonyRetryAttempt" | "symphonyAutoRun"> {
  const units = Array.isArray(raw.symphonyWorkUnits) ? raw.symphonyWorkUnits.filter(isPlainObject) : [];
  const primaryId = text(raw.symphonyPrimaryWorkUnitId);
  const primary = units.find((unit) => text(unit.childThreadId) === primaryId || text(unit.id) === primaryId) ?? units.find((unit) => unit.isPrimary === true || unit.primary === true) ?? units[0];
  const retry = asRecord(raw.symphonyRetry);
  return {
    symphonyReference: primary ? text(primary.identifier) : null,
    symphonyWorkflowState: text(raw.symphonyPrimaryWorkflowState),
    symphonyRunStatus: text(raw.symphonyRunStatus),
    symphonyRetryAttempt: number(retry.attempt),
    symphonyAutoRun: raw.symphonyAutoRun === true,
  };
}

/** A workflow state as the chips show it: lower case, blanks as "_", the finished states as "done". */
export function symphonyStateKey(state: string): string {
  const key = state.trim().toLowerCase().replace(/\s+/g, "_");
  return ["done", "closed", "cancelled", "canceled", "duplicate"].includes(key) ? "done" : key;
}

/** Threads of a list answer: `data` of the agent's result, or a bare list. */
export function normalizeThreadListAnswer(answer: unknown): ThreadSummary[] {
  const record = asRecord(answer);
  const result = asRecord(record.result);
  const data = Array.isArray(answer) ? answer : Array.isArray(result.data) ? result.data : Array.isArray(record.data) ? record.data : Array.isArray(record.threads) ? record.threads : [];
  return data.map(normalizeThreadSummary).filter((thread): thread is ThreadSummary => thread !== null);
}

/** Pinned first (in the workspace's pinned ids), then newest update, then id. */
export function sortThreads(threads: ThreadSummary[], pinnedIds: readonly string[]): ThreadSummary[] {
  const pinned = new Set(pinnedIds);
  return [...threads].sort((a, b) => {
    const pinDelta = Number(pinned.has(b.id)) - Number(pinned.has(a.id));
    if (pinDelta !== 0) return pinDelta;
    const timeDelta = (b.updatedAt ?? 0) - (a.updatedAt ?? 0);
    if (timeDelta !== 0) return timeDelta;
    return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
  });
}

function sameSummary(a: ThreadSummary, b: ThreadSummary): boolean {
  return (Object.keys(a) as Array<keyof ThreadSummary>).every((key) => a[key] === b[key]);
}

/** Keeps the previous object of every equal thread so that unchanged lists keep their identity. */
export function mergeThreadLists(previous: readonly ThreadSummary[], next: readonly ThreadSummary[]): ThreadSummary[] {
  const byId = new Map(previous.map((thread) => [thread.id, thread]));
  const merged = next.map((thread) => {
    const old = byId.get(thread.id);
    return old && sameSummary(old, thread) ? old : thread;
  });
  return merged.length === previous.length && merged.every((thread, index) => thread === previous[index]) ? (previous as ThreadSummary[]) : merged;
}

export function normalizeThreadListCache(value: unknown): ThreadListCacheEntry[] {
  const entries = asRecord(value).entries;
  return (Array.isArray(entries) ? entries : [])
    .filter(isPlainObject)
    .map((entry: JsonRecord) => ({
      workspaceId: typeof entry.workspaceId === "string" ? entry.workspaceId : "",
      updatedAt: isFiniteNumber(entry.updatedAt) ? entry.updatedAt : 0,
      threads: (Array.isArray(entry.threads) ? entry.threads : []).map(normalizeThreadSummary).filter((thread): thread is ThreadSummary => thread !== null).slice(0, THREAD_LIST_LIMIT),
    }))
    .filter((entry) => entry.workspaceId.length > 0)
    .slice(0, THREAD_CACHE_ENTRY_LIMIT);
}

/**
 * The cache in the stored row form: the row's own keys (the Symphony fields
 * are not stored), with texts and times where the summary may have none (a
 * new thread has no preview yet).
 */
export function threadListCacheForStorage(cache: readonly ThreadListCacheEntry[]): JsonRecord {
  return {
    entries: cache.map((entry) => ({
      workspaceId: entry.workspaceId,
      updatedAt: entry.updatedAt,
      threads: entry.threads.map((thread) => ({
        id: thread.id,
        preview: thread.preview ?? "",
        messageCount: thread.messageCount,
        userMessageCount: thread.userMessageCount,
        lastMessagePreview: thread.lastMessagePreview,
        lastMessageRole: thread.lastMessageRole,
        createdAt: thread.createdAt ?? 0,
        updatedAt: thread.updatedAt ?? 0,
        cwd: thread.cwd ?? "",
        path: thread.path,
        name: thread.name,
        statusType: thread.statusType ?? "",
        modelProvider: thread.modelProvider,
        preferredProfileId: thread.preferredProfileId,
        providerId: thread.providerId,
        supplierId: thread.supplierId,
        modelId: thread.modelId,
        serviceTier: thread.serviceTier,
        realProviderOverride: thread.realProviderOverride,
        forkedFromId: thread.forkedFromId,
        imported: thread.imported ?? false,
      })),
    })),
  };
}

/**
 * Adopts the native answer to a cache write. The answer decides which
 * threads a workspace lists (removed ones drop out, threads known only to
 * the thread tables join), but its rows are built from the thread tables,
 * which lag behind the agent: a thread this window has just listed keeps the
 * row it listed (preview, counts, last message), object and all.
 */
export function adoptStoredThreadListCache(local: readonly ThreadListCacheEntry[], answer: unknown, pinnedIds: (workspaceId: string) => readonly string[]): ThreadListCacheEntry[] {
  return normalizeThreadListCache(answer).map((entry) => {
    const listed = new Map((local.find((candidate) => candidate.workspaceId === entry.workspaceId)?.threads ?? []).map((thread) => [thread.id, thread]));
    if (listed.size === 0) return entry;
    const threads = entry.threads.map((thread) => listed.get(thread.id) ?? thread);
    return { ...entry, threads: sortThreads(threads, pinnedIds(entry.workspaceId)) };
  });
}

/** The cache with the workspace's entry replaced and moved to the front; the same cache when nothing changed. */
export function updateThreadListCacheEntry(cache: ThreadListCacheEntry[], workspaceId: string, threads: ThreadSummary[], now = Date.now()): ThreadListCacheEntry[] {
  const existing = cache.find((entry) => entry.workspaceId === workspaceId);
  const merged = mergeThreadLists(existing?.threads ?? [], threads.slice(0, THREAD_LIST_LIMIT));
  if (existing && merged === existing.threads) return cache;
  return [{ workspaceId, updatedAt: now, threads: merged }, ...cache.filter((entry) => entry.workspaceId !== workspaceId)].slice(0, THREAD_CACHE_ENTRY_LIMIT);
}

/** "[n msgs, m user]" style label parts; null unless both counts are known. */
export function shortThreadId(id: string): string {
  return id.length > 12 ? `${id.slice(0, 8)}…${id.slice(-4)}` : id;
}
