// The search window of the thread history: a hit beyond the loaded pages opens
// a window around its turn, pages newer and older within it, and closing it
// brings back the live tail, including a turn that settled meanwhile.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, removeFakeShell } from "../../api/tests/fake_shell";
import { ThreadHistoryLoader } from "../history_loader";

const turnsOf = (count: number) =>
  Array.from({ length: count }, (_, index) => ({
    id: `t${index}`,
    status: "completed",
    itemsView: "full",
    items: [
      { type: "userMessage", id: `u${index}`, content: [{ type: "text", text: `question ${index}` }] },
      { type: "agentMessage", id: `a${index}`, text: `answer ${index}` },
    ],
  }));

describe("history search window", () => {
  let turns = turnsOf(60);
  let loader: ThreadHistoryLoader;

  beforeEach(() => {
    turns = turnsOf(60);
    installFakeShell({
      answer: (cmd, raw) => {
        const args = raw as { cursor: string | null; limit: number; sortDirection: "asc" | "desc" };
        if (cmd !== "list_thread_turns") return null;
        // Cursor "c:N" points at turn N; null is the newest end.
        const at = args.cursor === null ? (args.sortDirection === "desc" ? turns.length - 1 : 0) : Number(args.cursor.slice(2));
        if (args.sortDirection === "desc") {
          const from = Math.max(0, at - args.limit + 1);
          const data = turns.slice(from, at + 1).reverse();
          return { result: { data, nextCursor: from > 0 ? `c:${from - 1}` : null, backwardsCursor: at + 1 < turns.length ? `c:${at + 1}` : `c:${turns.length}` } };
        }
        const data = turns.slice(at, at + args.limit);
        const end = at + data.length;
        return { result: { data, nextCursor: end < turns.length ? `c:${end}` : null, backwardsCursor: null } };
      },
    });
    loader = new ThreadHistoryLoader({ workspaceId: "ws", profileId: null, supplierId: null, realProviderOverride: null, sessionProfileId: null });
  });

  afterEach(() => removeFakeShell());

  const ids = () => loader.messages.filter((message) => message.role === "user").map((message) => message.content);

  it("opens a window at the hit's turn, pages within it and restores the live tail with a turn settled meanwhile", async () => {
    const initial = turns.slice(35, 60).reverse();
    await loader.bootstrap({ result: { thread: { id: "thr", historyMode: "legacy", turns: [] }, initialTurnsPage: { data: initial, nextCursor: "c:34", backwardsCursor: "c:60" } } }, "thr");
    expect(ids()[0]).toBe("question 35");

    expect(await loader.focusTurnCursor("c:10")).toBe(true);
    expect(loader.getState().searchWindowActive).toBe(true);
    expect(ids()[0]).toBe("question 0");
    expect(ids().at(-1)).toBe("question 10");
    expect(loader.hasNewer).toBe(true);

    await loader.loadNewer();
    expect(ids().at(-1)).toBe("question 35");

    // A turn settles while the window is open: the live state takes it, the window stays.
    turns = turnsOf(61);
    expect(await loader.syncLatestTurns("thr", "t60")).toBe(true);
    expect(ids().at(-1)).toBe("question 35");

    loader.restoreTail();
    expect(loader.getState().searchWindowActive).toBe(false);
    expect(ids()[0]).toBe("question 35");
    expect(ids().at(-1)).toBe("question 60");
  });

  it("refuses paging toward newer items in live paginated history", async () => {
    await loader.bootstrap({ result: { thread: { id: "thr", historyMode: "paginated", turns: [] }, initialTurnsPage: { data: [], nextCursor: null, backwardsCursor: null } } }, "thr");
    (loader as unknown as { state: { nextNewerCursor: string } }).state.nextNewerCursor = "c:1";
    await loader.loadNewer();
    expect(loader.getState().error).toBe("paginated live history only pages toward older items");
  });
});

describe("frozen segments", () => {
  it("draws the last 24 live and the last visible segments of 32", async () => {
    const { planFrozenSegments, initialVisibleSegments } = await import("../message_list");
    const plan = planFrozenSegments(1000, 3);
    expect(plan.tailStart).toBe(976);
    expect(plan.segments).toEqual([
      [896, 928],
      [928, 960],
      [960, 976],
    ]);
    expect(plan.hiddenSegments).toBe(28);
    expect(plan.hiddenMessages).toBe(896);
    expect(planFrozenSegments(20, 3)).toEqual({ segments: [], hiddenSegments: 0, hiddenMessages: 0, tailStart: 0 });
    expect([initialVisibleSegments(null), initialVisibleSegments(48), initialVisibleSegments(20_000), initialVisibleSegments(1e7)]).toEqual([3, 3, 5, 20]);
  });
});
