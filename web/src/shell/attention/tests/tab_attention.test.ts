import { describe, expect, it } from "vitest";
import { normalizeWorkspaceList } from "../../../api/workspace_api";
import { createChatTab, type ChatTab } from "../../tabs/tab_model";
import { applyAttentionEvents, detectAttentionEvents, type ObservedTab } from "../tab_attention";

const [workspace] = normalizeWorkspaceList([{ id: "w", name: "demo" }]);
const tab = (id: string, fields: Partial<ChatTab> = {}) => createChatTab({ id, workspace: workspace!, profileId: "__default__", ...fields });

describe("attention", () => {
  it("reports a completion only for an unseen tab that was observed before", () => {
    const observed = new Map<string, ObservedTab>();
    const seen = new Set(["active"]);
    const isSeen = (entry: ChatTab) => seen.has(entry.id);
    expect(detectAttentionEvents([tab("active"), tab("bg")], observed, isSeen)).toEqual([]);
    const events = detectAttentionEvents([tab("active", { dynamicIslandCompletionSeq: 1 }), tab("bg", { dynamicIslandCompletionSeq: 1 })], observed, isSeen);
    expect(events).toEqual([{ tabId: "bg", kind: "completed" }]);
  });

  it.each([
    ["streaming", "error", 1],
    ["ready", "error", 0],
    ["error", "error", 0],
  ] as const)("phase %s → %s gives %i error events", (from, to, count) => {
    const observed = new Map<string, ObservedTab>();
    detectAttentionEvents([tab("bg", { sessionPhase: from })], observed, () => false);
    expect(detectAttentionEvents([tab("bg", { sessionPhase: to })], observed, () => false)).toHaveLength(count);
  });

  it("counts repeated completions, keeps the latest kind and clears seen tabs", () => {
    const tabs = [tab("bg"), tab("front")];
    let records = applyAttentionEvents({}, [{ tabId: "bg", kind: "error" }], tabs, () => false, true);
    records = applyAttentionEvents(records, [{ tabId: "bg", kind: "completed" }], tabs, () => false, true);
    expect(records).toEqual({ bg: { kind: "completed", count: 2 } });
    expect(applyAttentionEvents(records, [], tabs, (entry) => entry.id === "bg", true)).toEqual({});
    expect(applyAttentionEvents(records, [{ tabId: "front", kind: "completed" }], tabs, () => false, false)).toEqual({});
  });
});

describe("island snapshot of the main window", () => {
  it("lists running tabs as tasks and shows a pending approval before a jump card", async () => {
    const { buildIslandSnapshot } = await import("../island_publisher");
    const tabs = [tab("a", { label: "Alpha", sessionPhase: "streaming", dynamicIslandLivePreview: "typing…" }), tab("b", { label: "Beta", sessionPhase: "ready" })];
    const base = { enabled: true, liveActivity: true, idleCollapse: true, tabs, activeTabId: "b", approval: null, jump: null };
    const snapshot = buildIslandSnapshot(base);
    expect(snapshot).toMatchObject({ visible: true, mode: "compact", visibility: "collapsed", compact: { title: "Alpha", count: 1, tone: "work" } });
    expect(snapshot.tasks).toEqual([expect.objectContaining({ id: "a", subtitle: "typing…", agent: "AI / Live", status: "running" })]);
    const jump = { eventId: "e", tabId: "b", title: "Beta", message: "demo" };
    expect(buildIslandSnapshot({ ...base, approval: { requestId: 1 }, jump }).mode).toBe("approve");
    expect(buildIslandSnapshot({ ...base, jump }).mode).toBe("jump");
    expect(buildIslandSnapshot({ ...base, enabled: false }).visible).toBe(false);
  });
});

describe("subdirectory scans", () => {
  it("adds only threads not marked as not imported, and never more than 200", async () => {
    const { applyWorkspaceThreadScan, useWorkspaceDataStore } = await import("../../workspaces/workspace_controller");
    useWorkspaceDataStore.setState({ threadCache: [] });
    const threads = [
      { id: "keep", updatedAt: 5 },
      { id: "skip", imported: false },
      ...Array.from({ length: 250 }, (_, index) => ({ id: `t${index}`, updatedAt: index })),
    ];
    applyWorkspaceThreadScan({ workspaceId: "w", threads });
    const entry = useWorkspaceDataStore.getState().threadCache[0];
    expect(entry?.threads).toHaveLength(200);
    expect(entry?.threads.some((thread) => thread.id === "skip")).toBe(false);
  });
});

describe("import profile choice", () => {
  it.each([
    [{ requestedProfileId: "r", preferredProfileId: "p", matchedProfileIds: ["a", "b"], lookupProfileId: null }, { profileId: "r" }],
    [{ requestedProfileId: "__inherit__", preferredProfileId: "a", matchedProfileIds: ["a", "b"], lookupProfileId: null }, { profileId: "a" }],
    [{ requestedProfileId: null, preferredProfileId: null, matchedProfileIds: ["only"], lookupProfileId: null }, { profileId: "only" }],
    [{ requestedProfileId: null, preferredProfileId: "x", matchedProfileIds: ["a", "b"], lookupProfileId: null }, { error: "multiple" }],
    [{ requestedProfileId: null, preferredProfileId: null, matchedProfileIds: [], lookupProfileId: "__default__" }, { profileId: "__default__" }],
    [{ requestedProfileId: null, preferredProfileId: null, matchedProfileIds: [], lookupProfileId: null }, { error: "unresolved" }],
  ])("%o → %o", async (input, expected) => {
    const { chooseImportProfile } = await import("../../workspaces/workspace_controller");
    expect(chooseImportProfile(input)).toEqual(expected);
  });
});
