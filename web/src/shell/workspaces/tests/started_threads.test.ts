// Threads started or opened from other screens, and Symphony's store joining
// the cached thread lists.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, removeFakeShell } from "../../../api/tests/fake_shell";
import { normalizeWorkspaceList } from "../../../api/workspace_api";
import { initialShellState, useAppShellStore } from "../../app_store";
import { useChatTabsStore } from "../../tabs/chat_tabs_store";
import { getStartedThreadText, handleOpenSymphonyThread, handleStartSkillThread, handleStartSkinThread } from "../started_threads";
import { applySymphonyStore } from "../symphony_threads";
import { normalizeThreadSummary, type ThreadSummary } from "../thread_list";
import { useWorkspaceDataStore } from "../workspace_controller";

const [workspace] = normalizeWorkspaceList([{ id: "w1", name: "demo", path: "/tmp/demo" }]);
const thread = (id: string) => normalizeThreadSummary({ id, name: id }) as ThreadSummary;

describe("threads started from other screens", () => {
  const texts = getStartedThreadText("en-US");
  beforeEach(() => {
    installFakeShell({ answer: (cmd) => (cmd === "list_threads" ? { result: { data: [{ id: "t-late", name: "late" }] } } : null) });
    useAppShellStore.setState({ ...initialShellState(), workspaces: workspace ? [workspace] : [], windowContextReady: true });
    useChatTabsStore.setState({ tabs: [], order: [] });
    useWorkspaceDataStore.setState({ threadCache: [] });
  });
  afterEach(() => removeFakeShell());

  it("a skill thread needs its SKILL.md path and workspace, and starts with the skill mentioned", () => {
    expect(handleStartSkillThread({ workspaceId: "w1", skillName: "lint", skillPath: " " }, texts)).toEqual({ title: "Cannot create skill thread", message: "skill-creator is missing its SKILL.md path." });
    expect(handleStartSkillThread({ workspaceId: "gone", skillName: "lint", skillPath: "/s/SKILL.md" }, texts)).toEqual({ title: "Cannot create skill thread", message: "The skill workspace was not found." });
    const started = handleStartSkillThread({ workspaceId: "w1", skillName: "lint", skillPath: "/s/SKILL.md" }, texts);
    const tab = useChatTabsStore.getState().tabs[0];
    expect(started).toEqual({ tabId: tab?.id });
    expect(tab?.composerDocument?.body[0]).toEqual(expect.objectContaining({ type: "capability", kind: "skill", label: "lint", path: "/s/SKILL.md", entityId: "/s/SKILL.md" }));
  });

  it("a skin thread ignores an empty prompt, selects its workspace and starts with the prompt", () => {
    const [skins] = normalizeWorkspaceList([{ id: "w-skin", name: "skins", path: "/tmp/skins" }]);
    if (!skins) throw new Error("workspace fixture");
    expect(handleStartSkinThread({ workspace: skins, prompt: "  " })).toBeNull();
    handleStartSkinThread({ workspace: skins, prompt: "make it blue", title: "  Blue  " });
    expect(useAppShellStore.getState().selectedWorkspaceId).toBe("w-skin");
    expect(useAppShellStore.getState().workspaces.map((entry) => entry.id)).toEqual(["w1", "w-skin"]);
    const tab = useChatTabsStore.getState().tabs[0];
    expect(tab?.label).toBe("Blue");
    expect(tab?.composerDocument?.body).toEqual([expect.objectContaining({ type: "text", text: "make it blue" })]);
  });

  it("a Symphony thread missing from the list is read again before it opens", async () => {
    expect(await handleOpenSymphonyThread("w1", "t-none")).toBe(false);
    expect(await handleOpenSymphonyThread("w1", "t-late")).toBe(true);
    expect(useChatTabsStore.getState().tabs.some((tab) => tab.threadId === "t-late")).toBe(true);
    expect(useAppShellStore.getState().selectedWorkspaceId).toBe("w1");
  });
});

describe("Symphony store in the thread lists", () => {
  it("gives each thread its units, primary state, running run or retry", () => {
    const store = {
      roots: [{ workspaceId: "w1", rootThreadId: "t1" }],
      workUnits: [
        { rootThreadId: "t1", childThreadId: "c1", workspaceId: null, workflowState: "Todo", identifier: "ZZ-1" },
        { rootThreadId: "t1", childThreadId: "c2", workspaceId: "w1", isPrimary: true, workflowState: "In Progress", identifier: "ZZ-2", autoRun: true },
        { rootThreadId: "t1", childThreadId: "c3", workspaceId: "w2", workflowState: "Done" },
        { rootThreadId: "t1", childThreadId: "t1" },
      ],
      runs: [
        { workspaceId: "w1", rootThreadId: "t1", status: "completed" },
        { workspaceId: "w1", rootThreadId: "t1", status: "running" },
      ],
      retries: [
        { workspaceId: "w1", rootThreadId: "t2", nextRetryAt: 30, attempt: 3 },
        { workspaceId: "w1", rootThreadId: "t2", nextRetryAt: 10, attempt: 2 },
      ],
    };
    const [entry] = applySymphonyStore([{ workspaceId: "w1", updatedAt: 0, threads: [thread("t1"), thread("t2"), thread("t3")] }], store);
    expect(entry?.threads.map((summary) => [summary.symphonyReference, summary.symphonyWorkflowState, summary.symphonyRunStatus, summary.symphonyRetryAttempt, summary.symphonyAutoRun])).toEqual([
      ["ZZ-2", "In Progress", "running", null, true],
      [null, null, "retrying", 2, false],
      [null, null, null, null, false],
    ]);
  });
});
