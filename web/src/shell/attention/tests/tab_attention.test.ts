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
