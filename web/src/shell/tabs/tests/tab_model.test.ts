import { describe, expect, it } from "vitest";
import { normalizeWorkspaceList } from "../../../api/workspace_api";
import {
  buildPersistedTabsState,
  chooseNextActiveTab,
  chooseRememberedTabsState,
  comparePersistedTabsStates,
  createChatTab,
  moveTabWithinSubset,
  normalizePersistedTabsState,
  normalizeTabColor,
  normalizeTabOrder,
  patchTab,
  reconcileStoredTabs,
} from "../tab_model";

const [workspace] = normalizeWorkspaceList([{ id: "w", name: "demo", path: "/tmp/demo" }]);
const tab = (id: string, fields: Record<string, unknown> = {}) => createChatTab({ id, workspace: workspace!, profileId: "__default__", ...fields });

describe("tab model", () => {
  it.each([
    ["#ABC", "#aabbcc"],
    [" #E11D48 ", "#e11d48"],
    ["red", null],
    ["#abcd", null],
  ])("colour %s → %s", (input, expected) => {
    expect(normalizeTabColor(input)).toBe(expected);
  });

  it("closing the active tab skips a pending tab to its right for the nearest shown one before it", () => {
    const tabs = [tab("a"), tab("b"), tab("c", { restorePending: true })];
    expect(chooseNextActiveTab(tabs, new Set(["b"]), "b", "main")).toBe("a");
    expect(chooseNextActiveTab([tab("b"), tab("c", { restorePending: true })], new Set(["b"]), "b", "main")).toBe("c");
    expect(chooseNextActiveTab([tab("b"), tab("c", { hostWindowId: "detached-1" })], new Set(["b"]), "b", "main")).toBeNull();
  });

  it("keeps the order of known ids and appends new tabs; moves within the visible subset", () => {
    expect(normalizeTabOrder(["x", "b", "a"], [tab("a"), tab("b"), tab("c")])).toEqual(["b", "a", "c"]);
    expect(moveTabWithinSubset(["a", "d1", "b", "c"], "c", "a", ["a", "b", "c"])).toEqual(["c", "a", "b", "d1"]);
  });

  it("returns the same tab object when a patch changes nothing", () => {
    const original = tab("a", { label: "x" });
    expect(patchTab(original, { label: "x", threadId: null })).toBe(original);
    expect(patchTab(original, { title: "y" }).label).toBe("y");
  });

  it("saves route changes at once and view changes after a delay", () => {
    const base = buildPersistedTabsState([tab("a")], "a", 1);
    expect(comparePersistedTabsStates(base, base)).toBe("none");
    expect(comparePersistedTabsStates(buildPersistedTabsState([tab("a", { profileId: "other" })], "a", 1), base)).toBe("immediate");
    expect(comparePersistedTabsStates(buildPersistedTabsState([tab("a", { messageScrollTop: 40 })], "a", 1), base)).toBe("delayed");
  });

  it("prefers the newer memory and the local copy on a tie", () => {
    const local = normalizePersistedTabsState({ activeTabId: null, updatedAt: 5, tabs: [] });
    const native = normalizePersistedTabsState({ activeTabId: null, updatedAt: 4, tabs: [] });
    expect(chooseRememberedTabsState(local, native).source).toBe("local");
    expect(chooseRememberedTabsState({ ...local!, updatedAt: 3 }, native).source).toBe("native");
    expect(chooseRememberedTabsState(null, native).source).toBe("native");
  });

  it("rebuilds stored tabs, finding a workspace by path and dropping entries without one", () => {
    const stored = normalizePersistedTabsState({
      activeTabId: "t1",
      updatedAt: 1,
      tabs: [
        { id: "t1", workspaceId: "gone", workspaceName: "demo", workspacePath: "/tmp/demo/", profileId: "__default__", label: "L", threadId: "thr", messageQueue: [{ id: "q" }] },
        { id: "t2", workspaceId: "other", workspaceName: "x", workspacePath: "/elsewhere", profileId: "__default__", label: "M" },
        { id: 3, workspaceId: "w" },
      ],
    });
    const rebuilt = reconcileStoredTabs(stored!, [], [workspace!], () => null);
    expect(rebuilt.map((entry) => [entry.id, entry.workspace.id, entry.threadId, entry.queueAutoDrainPaused])).toEqual([["t1", "w", "thr", true]]);
  });
});

describe("tab dragging", () => {
  it("starts a drag at 6 px of pointer travel", async () => {
    const { isTabDragStart } = await import("../tab_strip");
    expect(isTabDragStart(5, 0)).toBe(false);
    expect(isTabDragStart(6, 0)).toBe(true);
    expect(isTabDragStart(4, 4.5)).toBe(true);
  });
});
