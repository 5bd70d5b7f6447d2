import { describe, expect, it } from "vitest";
import { adoptStoredThreadListCache, normalizeThreadSummary, threadListCacheForStorage, type ThreadListCacheEntry, type ThreadSummary } from "../thread_list";

function summary(id: string, fields: Record<string, unknown> = {}): ThreadSummary {
  const thread = normalizeThreadSummary({ id, cwd: "/w", createdAt: 1, updatedAt: 1, status: { type: "notLoaded" }, ...fields });
  if (thread === null) throw new Error("no summary");
  return thread;
}

describe("thread-list cache writes", () => {
  it("sends rows in the stored form: texts and times where a new thread has none", () => {
    const fresh = normalizeThreadSummary({ id: "t1" });
    const stored = threadListCacheForStorage([{ workspaceId: "w1", updatedAt: 5, threads: [fresh as ThreadSummary] }]);
    expect(stored).toEqual({
      entries: [{ workspaceId: "w1", updatedAt: 5, threads: [expect.objectContaining({ id: "t1", preview: "", cwd: "", statusType: "", createdAt: 0, updatedAt: 0, name: null })] }],
    });
  });

  it("adopts which threads the answer lists, keeping this window's fresher rows", () => {
    const listed = summary("t1", { preview: "first question", messageCount: 8, userMessageCount: 4, updatedAt: 9 });
    const removedHere = summary("gone", { preview: "removed elsewhere" });
    const local: ThreadListCacheEntry[] = [{ workspaceId: "w1", updatedAt: 9, threads: [listed, removedHere] }];
    // Rows rebuilt from the thread tables: no preview yet, counts lost.
    const answer = {
      entries: [
        {
          workspaceId: "w1",
          updatedAt: 10,
          threads: [
            { id: "t1", preview: "", messageCount: 0, userMessageCount: 0, createdAt: 1, updatedAt: 2, cwd: "/w", statusType: "notLoaded" },
            { id: "t2", preview: "from the tables", createdAt: 1, updatedAt: 5, cwd: "/w", statusType: "notLoaded" },
          ],
        },
        { workspaceId: "w2", updatedAt: 3, threads: [{ id: "t3", preview: "other", createdAt: 1, updatedAt: 3, cwd: "/v", statusType: "notLoaded" }] },
      ],
    };
    const adopted = adoptStoredThreadListCache(local, answer, () => []);
    expect(adopted.map((entry) => [entry.workspaceId, entry.threads.map((thread) => thread.preview)])).toEqual([
      ["w1", ["first question", "from the tables"]],
      ["w2", ["other"]],
    ]);
    expect(adopted[0]?.threads[0]).toBe(listed);
  });

  it("sorts the adopted rows with the workspace's pinned threads first", () => {
    const local: ThreadListCacheEntry[] = [{ workspaceId: "w1", updatedAt: 9, threads: [summary("new", { updatedAt: 9 })] }];
    const answer = { entries: [{ workspaceId: "w1", updatedAt: 9, threads: [{ id: "old", preview: "p", createdAt: 1, updatedAt: 1, cwd: "/w", statusType: "" }, { id: "new", preview: "", createdAt: 1, updatedAt: 2, cwd: "/w", statusType: "" }] }] };
    expect(adoptStoredThreadListCache(local, answer, () => ["old"])[0]?.threads.map((thread) => thread.id)).toEqual(["old", "new"]);
    expect(adoptStoredThreadListCache(local, answer, () => [])[0]?.threads.map((thread) => thread.id)).toEqual(["new", "old"]);
  });
});
