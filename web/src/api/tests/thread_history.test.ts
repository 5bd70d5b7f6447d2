import { describe, expect, it } from "vitest";
import {
  extractThreadHistoryBootstrap,
  extractThreadHistoryStart,
  normalizeThreadItemsPage,
  normalizeThreadTurnsPage,
  type TurnItemsView,
} from "../thread_history";

const P = "codex_history_protocol_unsupported:";

function turn(overrides: Record<string, unknown> = {}) {
  return { id: "t1", items: [{ id: "i1", type: "userMessage" }], status: "completed", itemsView: "full", ...overrides };
}

function page(turns: unknown[], extra: Record<string, unknown> = {}) {
  return { data: turns, nextCursor: null, backwardsCursor: null, ...extra };
}

describe("turns page checks", () => {
  const failures: Array<[string, unknown, TurnItemsView | null, string]> = [
    ["no data", { nextCursor: null, backwardsCursor: null }, null, `${P}thread/turns/list:response.data is missing`],
    ["turn without id", page([turn({ id: " " })]), null, `${P}thread/turns/list:turn.id is missing`],
    ["turn without items", page([turn({ items: undefined })]), null, `${P}thread/turns/list:turn t1 is missing items`],
    ["unknown status", page([turn({ status: "running" })]), null, `${P}thread/turns/list:turn t1 has an invalid status`],
    ["status object of unknown type", page([turn({ status: { type: "x" } })]), null, `${P}thread/turns/list:turn t1 has an invalid status`],
    ["item without id", page([turn({ items: [{ type: "x" }] })]), null, `${P}thread/turns/list:turn t1 contains an item without an id`],
    ["item with numeric id", page([turn({ items: [{ id: 5 }] })]), null, `${P}thread/turns/list:turn t1 contains an item without an id`],
    ["invalid items view", page([turn({ itemsView: "partial" })]), null, `${P}thread/turns/list:turn.itemsView is invalid`],
    ["missing nextCursor", { data: [], backwardsCursor: null }, null, `${P}thread/turns/list:response.nextCursor is missing`],
    ["blank backwardsCursor", page([], { backwardsCursor: "" }), null, `${P}thread/turns/list:response.backwardsCursor is invalid`],
    ["numeric nextCursor", page([], { nextCursor: 3 }), null, `${P}thread/turns/list:response.nextCursor is invalid`],
    ["full turn for summary request", page([turn()]), "summary", `${P}thread/turns/list:turn t1 returned full items for summary request`],
  ];

  it.each(failures)("refuses %s", (_name, raw, requested, message) => {
    expect(() => normalizeThreadTurnsPage(raw, requested)).toThrow(message);
  });

  it("normalises a valid page and accepts a status object", () => {
    const result = normalizeThreadTurnsPage(
      page([turn({ status: { type: "inProgress" }, error: {}, startedAt: 10, durationMs: "5", extra: 1 })], {
        nextCursor: "next",
      }),
      "full",
    );
    expect(result).toEqual({
      data: [
        {
          id: "t1",
          items: [{ id: "i1", type: "userMessage" }],
          itemsView: "full",
          status: "inProgress",
          error: null,
          startedAt: 10,
          completedAt: null,
          durationMs: null,
        },
      ],
      nextCursor: "next",
      backwardsCursor: null,
    });
  });
});

describe("items page checks", () => {
  const failures: Array<[string, unknown, string]> = [
    ["no data", { nextCursor: null, backwardsCursor: null }, `${P}thread/items/list:response.data is missing`],
    ["entry without turn id", page([{ item: { id: "i" } }]), `${P}thread/items/list:response contains an invalid item entry`],
    ["entry without item", page([{ turnId: "t" }]), `${P}thread/items/list:response contains an invalid item entry`],
    ["item with blank id", page([{ turnId: "t", item: { id: "" } }]), `${P}thread/items/list:response contains an invalid item entry`],
    ["missing backwardsCursor", { data: [], nextCursor: null }, `${P}thread/items/list:response.backwardsCursor is missing`],
  ];

  it.each(failures)("refuses %s", (_name, raw, message) => {
    expect(() => normalizeThreadItemsPage(raw)).toThrow(message);
  });

  it("keeps valid entries", () => {
    expect(normalizeThreadItemsPage(page([{ turnId: "t", item: { id: "i" } }], { nextCursor: "n" }))).toEqual({
      data: [{ turnId: "t", item: { id: "i" } }],
      nextCursor: "n",
      backwardsCursor: null,
    });
  });
});

describe("thread resume bootstrap", () => {
  function resumeAnswer(thread: Record<string, unknown>, extra: Record<string, unknown> = {}) {
    return {
      result: {
        thread: { id: "th", historyMode: "paginated", turns: [], ...thread },
        initialTurnsPage: page([turn({ itemsView: "notLoaded", items: [] })], { backwardsCursor: "b" }),
        turnsBackwardsCursor: "tb",
        itemsBackwardsCursor: "ib",
        ...extra,
      },
    };
  }

  const failures: Array<[string, unknown, string]> = [
    ["missing thread id", resumeAnswer({ id: undefined }), "thread/resume response is missing thread.id"],
    ["unknown history mode", resumeAnswer({ historyMode: "other" }), `${P}thread/resume:response is missing thread.historyMode`],
    ["turns not an array", resumeAnswer({ turns: undefined }), `${P}thread/resume:response is missing thread.turns`],
    ["turns included", resumeAnswer({ turns: [turn()] }), `${P}thread/resume:excludeTurns was not honored`],
    ["no initial page", resumeAnswer({}, { initialTurnsPage: null }), `${P}thread/resume:initialTurnsPage was not returned`],
    [
      "loaded turn in paginated mode",
      resumeAnswer({}, { initialTurnsPage: page([turn()]) }),
      `${P}thread/resume:initial turn t1 does not match paginated history mode`,
    ],
    [
      "unloaded turn in legacy mode",
      resumeAnswer({ historyMode: "legacy" }),
      `${P}thread/resume:initial turn t1 does not match legacy history mode`,
    ],
  ];

  it.each(failures)("refuses %s", (_name, answer, message) => {
    expect(() => extractThreadHistoryBootstrap(answer)).toThrow(message);
  });

  it("returns the bootstrap of a paginated thread", () => {
    const bootstrap = extractThreadHistoryBootstrap(resumeAnswer({}));
    expect(bootstrap.threadId).toBe("th");
    expect(bootstrap.historyMode).toBe("paginated");
    expect(bootstrap.initialTurnsPage.backwardsCursor).toBe("b");
    expect(bootstrap.turnsBackwardsCursor).toBe("tb");
    expect(bootstrap.itemsBackwardsCursor).toBe("ib");
  });

  it("reads the start answer", () => {
    expect(extractThreadHistoryStart({ result: { thread: { id: "x", historyMode: "legacy" } } })).toEqual({
      threadId: "x",
      historyMode: "legacy",
    });
    expect(() => extractThreadHistoryStart({ result: { thread: {} } })).toThrow("thread/start response is missing thread.id");
  });
});
