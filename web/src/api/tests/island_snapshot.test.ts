import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  createDynamicIslandEnvelope,
  createEmptyDynamicIslandSnapshot,
  getDynamicIslandSnapshot,
  isDynamicIslandSnapshotStale,
  listenDynamicIslandSnapshotUpdated,
  MIRROR,
  normalizeDynamicIslandSnapshot,
  normalizeFloatingIslandEnvelope,
  publishDynamicIslandSnapshot,
  resetDynamicIslandPublisherForTests,
} from "../island_snapshot";
import { installFakeShell, removeFakeShell } from "./fake_shell";

function storedTitle(): string | undefined {
  const stored = JSON.parse(window.localStorage.getItem(MIRROR.snapshotStorageKey) ?? "{}") as { compact?: { title?: string } };
  return stored.compact?.title;
}

describe("island snapshot and envelope", () => {
  afterEach(() => {
    resetDynamicIslandPublisherForTests();
    vi.useRealTimers();
  });

  it("normalises envelopes with defaults", () => {
    expect(normalizeFloatingIslandEnvelope({ ttlMs: -5, seq: 3.7 })).toMatchObject({ ttlMs: 2500, seq: 3, source: "unknown", extensions: {} });
  });

  it("is stale only when visible and older than the time to live", () => {
    const snapshot = { ...createEmptyDynamicIslandSnapshot(), visible: true, updatedAt: 1000 };
    expect(isDynamicIslandSnapshotStale(snapshot, 3501)).toBe(true);
    expect(isDynamicIslandSnapshotStale(snapshot, 3500)).toBe(false);
    expect(isDynamicIslandSnapshotStale({ ...snapshot, visible: false }, 9999)).toBe(false);
  });

  it("turns a permission request into an envelope approval with allow and deny", () => {
    const snapshot = normalizeDynamicIslandSnapshot({ visible: true, permission_request: { requestId: 5, workspaceId: "w", action: "Command approval", diff: "rm -rf x" } });
    const envelope = createDynamicIslandEnvelope(snapshot);
    expect(envelope).toMatchObject({ protocol: "floating-island.v1", source: "zazava", ttlMs: 2500 });
    expect((envelope.snapshot as { approval: unknown }).approval).toMatchObject({ id: "5", title: "Command approval", body: "rm -rf x" });
  });

  it("publishes the same content once, and again with force; writes storage at most every 250 ms", async () => {
    vi.useFakeTimers();
    const events: unknown[] = [];
    window.addEventListener(MIRROR.snapshotEvent, (event) => events.push((event as CustomEvent).detail));
    const first = await publishDynamicIslandSnapshot({ visible: true, compact: { title: "A" } });
    const second = await publishDynamicIslandSnapshot({ visible: true, compact: { title: "A" } });
    expect(second).toBe(first);
    await publishDynamicIslandSnapshot({ visible: true, compact: { title: "A" } }, { force: true });
    expect(events).toHaveLength(2);
    await publishDynamicIslandSnapshot({ visible: true, compact: { title: "B" } });
    await publishDynamicIslandSnapshot({ visible: true, compact: { title: "C" } });
    expect(storedTitle()).toBe("A");
    vi.advanceTimersByTime(250);
    expect(storedTitle()).toBe("C");
  });
});

describe("island snapshot reading and listening", () => {
  beforeEach(() => window.localStorage.clear());
  afterEach(() => {
    resetDynamicIslandPublisherForTests();
    removeFakeShell();
    window.localStorage.clear();
  });

  it("reads the stored mirror outside the desktop shell, the envelope when no snapshot is stored", async () => {
    expect(await getDynamicIslandSnapshot()).toEqual(createEmptyDynamicIslandSnapshot());
    const snapshot = normalizeDynamicIslandSnapshot({ visible: true, compact: { title: "from envelope" } });
    window.localStorage.setItem(MIRROR.envelopeStorageKey, JSON.stringify(createDynamicIslandEnvelope(snapshot)));
    expect((await getDynamicIslandSnapshot()).compact.title).toBe("from envelope");
  });

  it("hears the native event and the mirror once per snapshot", async () => {
    const shell = installFakeShell();
    const titles: string[] = [];
    const stop = listenDynamicIslandSnapshotUpdated((snapshot) => titles.push(snapshot.compact.title));
    await new Promise((resolve) => setTimeout(resolve, 0));
    const native = normalizeDynamicIslandSnapshot({ visible: true, compact: { title: "native" }, updatedAt: 5 });
    shell.emit("zazava://dynamic-island-snapshot-updated", native);
    shell.emit("zazava://dynamic-island-snapshot-updated", native);
    const mirrored = normalizeDynamicIslandSnapshot({ visible: true, compact: { title: "mirror" }, updatedAt: 6 });
    window.dispatchEvent(new CustomEvent(MIRROR.envelopeEvent, { detail: createDynamicIslandEnvelope(mirrored) }));
    window.dispatchEvent(new CustomEvent(MIRROR.snapshotEvent, { detail: mirrored }));
    stop();
    window.dispatchEvent(new CustomEvent(MIRROR.snapshotEvent, { detail: { ...mirrored, updatedAt: 7 } }));
    expect(titles).toEqual(["native", "mirror"]);
  });
});
