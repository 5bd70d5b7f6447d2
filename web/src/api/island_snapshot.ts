// The dynamic island's snapshot, the versioned "floating-island.v1" envelope
// that carries it to outside clients, and the publishing path: the native
// command plus an in-browser mirror (broadcast channels, window events and
// local storage) so that pages of one profile see each other's state even
// when the native round trip fails.
import type { UnlistenFn } from "../bridge/globals";
import { commandWrapper } from "./command_wrapper";
import { EVENT_NAMES, subscribeToEvent } from "./events";
import { asRecord, isFiniteNumber, isPlainObject, type JsonRecord } from "./normalize";
import { emitShellEvent, isDesktopRuntime } from "./runtime";

export type IslandMode = "compact" | "monitor" | "approve" | "ask" | "jump" | "approved";
const MODES: IslandMode[] = ["compact", "monitor", "approve", "ask", "jump", "approved"];
const TASK_STATUSES = ["pending", "running", "completed", "failed"] as const;
const REQUEST_KINDS = ["commandExecution", "fileChange", "mcpElicitation", "permissions", "generic"];

export interface IslandTask {
  id: string;
  title: string;
  subtitle: string | null;
  status: (typeof TASK_STATUSES)[number];
  timestamp: number | null;
  agent: string | null;
}

export interface DynamicIslandSnapshot {
  visible: boolean;
  visibility: "collapsed" | "expanded";
  mode: IslandMode;
  pinned: boolean;
  compact: { title: string; count: number | null; tone: string };
  tasks: IslandTask[];
  permissionRequest: JsonRecord | null;
  question: { title: string; options: Array<{ id: string; label: string }> } | null;
  jump: { eventId: string; tabId: string; title: string; message: string | null } | null;
  approved: { title: string; message: string | null } | null;
  updatedAt: number;
}

export const DEFAULT_FLOATING_ISLAND_SNAPSHOT_TTL_MS = 2_500;
export const DYNAMIC_ISLAND_HEARTBEAT_MS = 1_000;
export const FLOATING_ISLAND_PROTOCOL = "floating-island.v1";
export const SNAPSHOT_EXTENSION_KEY = "ZazavaDynamicIslandSnapshot";

export const MIRROR = {
  snapshotStorageKey: "zazava:dynamic-island:snapshot:v1",
  envelopeStorageKey: "floating-island:snapshot:v1",
  snapshotChannel: "zazava.dynamic-island.snapshot.v1",
  envelopeChannel: "floating-island.snapshot.v1",
  snapshotEvent: "zazava:dynamic-island:snapshot",
  envelopeEvent: "floating-island:snapshot",
} as const;

export function createEmptyDynamicIslandSnapshot(): DynamicIslandSnapshot {
  return {
    visible: false,
    visibility: "expanded",
    mode: "compact",
    pinned: true,
    compact: { title: "Ready", count: 0, tone: "idle" },
    tasks: [],
    permissionRequest: null,
    question: null,
    jump: null,
    approved: null,
    updatedAt: 0,
  };
}

function field(raw: JsonRecord, camel: string): unknown {
  if (raw[camel] !== undefined) return raw[camel];
  return raw[camel.replace(/[A-Z]/g, (letter) => `_${letter.toLowerCase()}`)];
}

function text(value: unknown): string | null {
  return typeof value === "string" && value.length > 0 ? value : null;
}

function normalizeTasks(value: unknown): IslandTask[] {
  return (Array.isArray(value) ? value : []).filter(isPlainObject).flatMap((raw) => {
    const id = text(raw.id);
    const title = text(raw.title);
    if (id === null || title === null) return [];
    const status = (TASK_STATUSES as readonly unknown[]).includes(raw.status) ? (raw.status as IslandTask["status"]) : "pending";
    return [{ id, title, subtitle: text(raw.subtitle), status, timestamp: isFiniteNumber(raw.timestamp) ? raw.timestamp : null, agent: text(raw.agent) }];
  });
}

export function normalizeDynamicIslandSnapshot(value: unknown): DynamicIslandSnapshot {
  const raw = asRecord(value);
  const empty = createEmptyDynamicIslandSnapshot();
  const compact = asRecord(raw.compact);
  const request = asRecord(field(raw, "permissionRequest"));
  const requestId = field(request, "requestId");
  const permissionRequest =
    (typeof requestId === "string" || typeof requestId === "number") && text(field(request, "workspaceId")) && text(request.action)
      ? { ...request, kind: REQUEST_KINDS.includes(request.kind as string) ? request.kind : null }
      : null;
  const question = asRecord(raw.question);
  const options = (Array.isArray(question.options) ? question.options : []).filter(isPlainObject).filter((option) => text(option.id) && text(option.label));
  const jump = asRecord(raw.jump);
  const approved = asRecord(raw.approved);
  const updatedAt = field(raw, "updatedAt");
  return {
    visible: typeof raw.visible === "boolean" ? raw.visible : empty.visible,
    visibility: raw.visibility === "collapsed" ? "collapsed" : "expanded",
    mode: MODES.includes(raw.mode as IslandMode) ? (raw.mode as IslandMode) : "compact",
    pinned: typeof raw.pinned === "boolean" ? raw.pinned : true,
    compact: { title: text(compact.title) ?? "Ready", count: isFiniteNumber(compact.count) ? compact.count : null, tone: text(compact.tone) ?? "idle" },
    tasks: normalizeTasks(raw.tasks),
    permissionRequest,
    question: text(question.title) && options.length > 0 ? { title: question.title as string, options: options.map((option) => ({ id: option.id as string, label: option.label as string })) } : null,
    jump:
      text(field(jump, "tabId")) && text(jump.title)
        ? {
            eventId: text(field(jump, "eventId")) ?? [field(jump, "tabId"), jump.title, jump.message ?? ""].join(":"),
            tabId: field(jump, "tabId") as string,
            title: jump.title as string,
            message: text(jump.message),
          }
        : null,
    approved: text(approved.title) ? { title: approved.title as string, message: text(approved.message) } : null,
    updatedAt: isFiniteNumber(updatedAt) ? updatedAt : empty.updatedAt,
  };
}

export function snapshotSignature(snapshot: DynamicIslandSnapshot, includeTime = false): string {
  try {
    return JSON.stringify([
      snapshot.visible,
      snapshot.visibility,
      snapshot.mode,
      snapshot.pinned,
      snapshot.compact,
      snapshot.tasks,
      snapshot.permissionRequest,
      snapshot.question,
      snapshot.jump,
      snapshot.approved,
      includeTime ? snapshot.updatedAt : 0,
    ]);
  } catch {
    return `${snapshot.mode}:${snapshot.tasks.length}:${snapshot.updatedAt}`;
  }
}

let envelopeSeq = 0;

export function createDynamicIslandEnvelope(snapshot: DynamicIslandSnapshot): JsonRecord {
  envelopeSeq += 1;
  const request = snapshot.permissionRequest;
  const file = text(request?.file);
  const action = text(request?.action);
  return {
    protocol: FLOATING_ISLAND_PROTOCOL,
    source: "zazava",
    seq: envelopeSeq,
    ts: Date.now(),
    ttlMs: DEFAULT_FLOATING_ISLAND_SNAPSHOT_TTL_MS,
    snapshot: {
      visible: snapshot.visible,
      visibility: snapshot.visibility,
      mode: snapshot.mode,
      pinned: snapshot.pinned,
      compact: snapshot.compact,
      tasks: snapshot.tasks,
      approval: request
        ? {
            id: String(request.requestId),
            title: file ?? action,
            body: file ? action : text(request.diff),
            actions: [
              { id: "accept", label: "Allow", tone: "positive" },
              { id: "decline", label: "Deny", tone: "danger" },
            ],
          }
        : null,
      question: snapshot.question ? { id: snapshot.question.title, ...snapshot.question } : null,
      jump: snapshot.jump ? { id: snapshot.jump.eventId, title: snapshot.jump.title, message: snapshot.jump.message } : null,
      approved: snapshot.approved,
      stale: false,
    },
    extensions: { [SNAPSHOT_EXTENSION_KEY]: snapshot },
  };
}

export function normalizeFloatingIslandEnvelope(value: unknown): JsonRecord {
  const raw = asRecord(value);
  const seq = isFiniteNumber(raw.seq) && raw.seq >= 0 ? Math.floor(raw.seq) : 0;
  const ttl = isFiniteNumber(raw.ttlMs) && raw.ttlMs > 0 ? Math.floor(raw.ttlMs) : DEFAULT_FLOATING_ISLAND_SNAPSHOT_TTL_MS;
  return {
    protocol: FLOATING_ISLAND_PROTOCOL,
    source: text(raw.source) ?? "unknown",
    seq,
    ts: isFiniteNumber(raw.ts) ? raw.ts : Date.now(),
    ttlMs: ttl,
    snapshot: asRecord(raw.snapshot),
    extensions: isPlainObject(raw.extensions) ? raw.extensions : {},
  };
}

export function dynamicIslandSnapshotFromEnvelope(envelope: unknown): DynamicIslandSnapshot | null {
  const snapshot = asRecord(asRecord(envelope).extensions)[SNAPSHOT_EXTENSION_KEY];
  return isPlainObject(snapshot) ? normalizeDynamicIslandSnapshot(snapshot) : null;
}

export function isDynamicIslandSnapshotStale(snapshot: DynamicIslandSnapshot, now = Date.now()): boolean {
  return snapshot.visible && snapshot.updatedAt > 0 && now - snapshot.updatedAt > DEFAULT_FLOATING_ISLAND_SNAPSHOT_TTL_MS;
}

export function createDynamicIslandDisconnectedSnapshot(snapshot: DynamicIslandSnapshot, locale: string, now = Date.now()): DynamicIslandSnapshot {
  const zh = locale === "zh-CN";
  return {
    ...snapshot,
    visible: true,
    visibility: "expanded",
    mode: "compact",
    compact: { title: zh ? "主应用无响应" : "App not responding", count: snapshot.tasks.length > 0 ? snapshot.tasks.length : null, tone: "idle" },
    tasks: snapshot.tasks.map((task) => ({
      ...task,
      subtitle: task.subtitle ?? (zh ? "保留最后状态" : "Last state retained"),
      status: task.status === "completed" || task.status === "failed" ? task.status : "pending",
    })),
    permissionRequest: null,
    question: null,
    jump: null,
    approved: null,
    updatedAt: now,
  };
}

const nativeUpdate = commandWrapper("update_dynamic_island_snapshot", ["snapshot", "envelope"]);

let lastPublished: DynamicIslandSnapshot | null = null;
let lastWrittenSignature: string | null = null;
let lastWriteAt = 0;
let pendingWrite: { snapshot: DynamicIslandSnapshot; envelope: JsonRecord } | null = null;
let writeTimer: ReturnType<typeof setTimeout> | null = null;
const channels = new Map<string, BroadcastChannel | null>();

function channel(name: string): BroadcastChannel | null {
  if (channels.has(name)) return channels.get(name) ?? null;
  let opened: BroadcastChannel | null = null;
  try {
    opened = typeof BroadcastChannel === "function" ? new BroadcastChannel(name) : null;
  } catch {
    opened = null;
  }
  channels.set(name, opened);
  return opened;
}

function post(name: string, message: unknown): void {
  const target = channel(name);
  if (!target) return;
  try {
    target.postMessage(message);
  } catch {
    channels.set(name, null);
  }
}

function writeStorage(): void {
  writeTimer = null;
  const pending = pendingWrite;
  pendingWrite = null;
  if (!pending) return;
  lastWriteAt = Date.now();
  const signature = snapshotSignature(pending.snapshot);
  if (signature === lastWrittenSignature) return;
  lastWrittenSignature = signature;
  try {
    window.localStorage.setItem(MIRROR.snapshotStorageKey, JSON.stringify(pending.snapshot));
    window.localStorage.setItem(MIRROR.envelopeStorageKey, JSON.stringify(pending.envelope));
  } catch {
    // Storage is one of three paths; the others still carry the snapshot.
  }
}

function scheduleStorageWrite(snapshot: DynamicIslandSnapshot, envelope: JsonRecord): void {
  pendingWrite = { snapshot, envelope };
  if (writeTimer !== null) return;
  const wait = Math.max(0, 250 - (Date.now() - lastWriteAt));
  if (wait === 0) writeStorage();
  else writeTimer = setTimeout(writeStorage, wait);
}

/** Publishes the snapshot once per change (or always with force) on every path. */
export async function publishDynamicIslandSnapshot(value: unknown, options: { force?: boolean } = {}): Promise<DynamicIslandSnapshot> {
  const snapshot = { ...normalizeDynamicIslandSnapshot(value), updatedAt: Date.now() };
  if (!options.force && lastPublished && snapshotSignature(lastPublished) === snapshotSignature(snapshot)) return lastPublished;
  lastPublished = snapshot;
  const envelope = createDynamicIslandEnvelope(snapshot);
  if (typeof window !== "undefined") {
    scheduleStorageWrite(snapshot, envelope);
    post(MIRROR.snapshotChannel, snapshot);
    post(MIRROR.envelopeChannel, envelope);
    window.dispatchEvent(new CustomEvent(MIRROR.snapshotEvent, { detail: snapshot }));
    window.dispatchEvent(new CustomEvent(MIRROR.envelopeEvent, { detail: envelope }));
  }
  if (!isDesktopRuntime()) return snapshot;
  try {
    return normalizeDynamicIslandSnapshot(await nativeUpdate({ snapshot, envelope: createDynamicIslandEnvelope(snapshot) }));
  } catch {
    await emitShellEvent("zazava://dynamic-island-snapshot-updated", snapshot).catch(() => undefined);
    return snapshot;
  }
}

/** Publishes a snapshot; the desktop API's name for it. */
export function updateDynamicIslandSnapshot(snapshot: unknown, options: { force?: boolean } = {}): Promise<DynamicIslandSnapshot> {
  return publishDynamicIslandSnapshot(snapshot, options);
}

const nativeRead = commandWrapper("get_dynamic_island_snapshot", []);

/** The two forms the mirror carries a snapshot in, each with its broadcast channel, window event and storage key. */
const MIRROR_FORMS: ReadonlyArray<{ channel: string; event: string; storageKey: string; read: (value: unknown) => DynamicIslandSnapshot | null }> = [
  {
    channel: MIRROR.snapshotChannel,
    event: MIRROR.snapshotEvent,
    storageKey: MIRROR.snapshotStorageKey,
    read: (value) => (isPlainObject(value) ? normalizeDynamicIslandSnapshot(value) : null),
  },
  { channel: MIRROR.envelopeChannel, event: MIRROR.envelopeEvent, storageKey: MIRROR.envelopeStorageKey, read: dynamicIslandSnapshotFromEnvelope },
];

/** The stored text parsed as JSON; null when absent or unreadable. */
function parseStored(text: string | null): unknown {
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

/** The snapshot in local storage, else the one in the stored envelope. */
function readStoredSnapshot(): DynamicIslandSnapshot | null {
  for (const form of MIRROR_FORMS) {
    let text: string | null = null;
    try {
      text = window.localStorage.getItem(form.storageKey);
    } catch {
      // Storage that cannot be read holds nothing.
    }
    const snapshot = form.read(parseStored(text));
    if (snapshot) return snapshot;
  }
  return null;
}

/** The native snapshot, else the last one this page published, else the stored mirror, else the empty one. */
export async function getDynamicIslandSnapshot(): Promise<DynamicIslandSnapshot> {
  if (isDesktopRuntime()) {
    try {
      return normalizeDynamicIslandSnapshot(await nativeRead());
    } catch {
      // The page's own copy and the mirror stand in for a failed read.
    }
  }
  if (lastPublished) return lastPublished;
  return (typeof window === "undefined" ? null : readStoredSnapshot()) ?? createEmptyDynamicIslandSnapshot();
}

/**
 * One callback fed by the native event and by the in-browser mirror
 * (broadcast channels, window events, storage events); a snapshot already
 * delivered (same signature, time included) is not delivered again.
 */
export function listenDynamicIslandSnapshotUpdated(callback: (snapshot: DynamicIslandSnapshot) => void): UnlistenFn {
  let lastNativeSignature: string | null = null;
  let lastMirrorSignature: string | null = null;
  const stops: Array<() => void> = [];
  stops.push(
    subscribeToEvent(EVENT_NAMES.dynamicIslandSnapshotUpdated, (payload) => {
      const snapshot = normalizeDynamicIslandSnapshot(payload);
      const signature = snapshotSignature(snapshot, true);
      if (signature === lastNativeSignature) return;
      lastNativeSignature = signature;
      callback(snapshot);
    }),
  );
  if (typeof window === "undefined") return () => stops.forEach((stop) => stop());
  const fromMirror = (snapshot: DynamicIslandSnapshot | null) => {
    if (!snapshot) return;
    const signature = snapshotSignature(snapshot, true);
    if (signature === lastMirrorSignature) return;
    lastMirrorSignature = signature;
    lastPublished = snapshot;
    callback(snapshot);
  };
  for (const form of MIRROR_FORMS) {
    if (typeof BroadcastChannel === "function") {
      try {
        const listener = new BroadcastChannel(form.channel);
        listener.onmessage = (event: MessageEvent) => fromMirror(form.read(event.data));
        stops.push(() => listener.close());
      } catch {
        // One path fewer; the others still carry the snapshot.
      }
    }
    const handler = (event: Event) => fromMirror(form.read((event as CustomEvent).detail));
    window.addEventListener(form.event, handler);
    stops.push(() => window.removeEventListener(form.event, handler));
  }
  const onStorage = (event: StorageEvent) => {
    const form = MIRROR_FORMS.find((entry) => entry.storageKey === event.key);
    if (form && event.newValue !== null) fromMirror(form.read(parseStored(event.newValue)));
  };
  window.addEventListener("storage", onStorage);
  stops.push(() => window.removeEventListener("storage", onStorage));
  return () => stops.forEach((stop) => stop());
}

/** For tests: forget what this page published. */
export function resetDynamicIslandPublisherForTests(): void {
  lastPublished = null;
  lastWrittenSignature = null;
  lastWriteAt = 0;
  pendingWrite = null;
  if (writeTimer) clearTimeout(writeTimer);
  writeTimer = null;
}
