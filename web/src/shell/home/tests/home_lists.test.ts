import { describe, expect, it } from "vitest";
import type { WorkspaceEntry } from "../../../api/workspace_api";
import { normalizeThreadSummary, symphonyStateKey } from "../../workspaces/thread_list";
import { getHomeText } from "../home_texts";
import { orderProjects } from "../home_view";

describe("home lists", () => {
  it("orders projects pinned first, then newest, then by name", () => {
    const workspace = (id: string, name: string, createdAt: number, pinned = false) => ({ id, name, path: `/w/${id}`, createdAt, pinned }) as unknown as WorkspaceEntry;
    const ordered = orderProjects([workspace("a", "beta", 1), workspace("b", "Alpha", 1), workspace("c", "old", 0, true), workspace("d", "new", 5)]);
    expect(ordered.map((entry) => entry.id)).toEqual(["c", "d", "b", "a"]);
  });

  it("reads a thread's orchestration for its chips", () => {
    const thread = normalizeThreadSummary({
      id: "t1",
      symphonyPrimaryWorkUnitId: "child-2",
      symphonyWorkUnits: [
        { childThreadId: "child-1", identifier: "SYM-1" },
        { childThreadId: "child-2", identifier: "SYM-2" },
      ],
      symphonyPrimaryWorkflowState: "Human Review",
      symphonyRunStatus: "retrying",
      symphonyRetry: { attempt: 3 },
      symphonyAutoRun: true,
    });
    expect(thread).toMatchObject({ symphonyReference: "SYM-2", symphonyWorkflowState: "Human Review", symphonyRunStatus: "retrying", symphonyRetryAttempt: 3, symphonyAutoRun: true });
    const texts = getHomeText("en-US");
    expect(["In Progress", "human review", "CANCELED", "duplicate", "backlog"].map((state) => texts.symphonyState(symphonyStateKey(state)))).toEqual(["In Progress", "Human Review", "Done", "Done", "Todo"]);
    expect([texts.symphonyRetry(3), texts.symphonyRetry(null), getHomeText("zh-CN").symphonyRetry(2)]).toEqual(["Retry #3", "Retrying", "重试 #2"]);
  });
});
