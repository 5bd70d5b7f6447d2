import { describe, expect, it } from "vitest";
import {
  classifyAppServerThreadStatusForTurn,
  createTerminalTurnLedger,
  getAppServerEventThreadId,
  getAppServerEventTurnId,
  getAppServerThreadStatusType,
  recordTerminalTurn,
  registerTurnCompletion,
  shouldDeferAppServerEventToJournal,
  shouldHandleAppServerEventForThread,
} from "../event_routing";

describe("ids of a message", () => {
  it("finds the thread in params.thread.id and the turn in params.item.turnId", () => {
    const message = { method: "item/completed", params: { thread: { id: " t1 " }, item: { turnId: "u1" } } };
    expect(getAppServerEventThreadId(message)).toBe("t1");
    expect(getAppServerEventTurnId(message)).toBe("u1");
    expect(getAppServerEventThreadId({ params: {} })).toBeNull();
  });

  it.each([
    [{ status: { type: "notLoaded" } }, "notloaded", "reconcile"],
    [{ status: "IDLE" }, "idle", "await-turn-terminal"],
    [{ status: { kind: "active" } }, "active", "activate"],
    [{ status: "weird" }, "weird", "ignore"],
  ])("status %o", (params, type, notificationClass) => {
    expect(getAppServerThreadStatusType(params)).toBe(type);
    expect(classifyAppServerThreadStatusForTurn(type, "notification")).toBe(notificationClass);
  });

  it("an idle snapshot reconciles", () => {
    expect(classifyAppServerThreadStatusForTurn("idle", "snapshot")).toBe("reconcile");
  });
});

describe("thread routing", () => {
  it.each([
    { currentThreadId: "a", eventThreadId: "b", method: "serverRequest/resolved", expected: true },
    { currentThreadId: "a", eventThreadId: null, method: "item/commandExecution/requestApproval", expected: true },
    { currentThreadId: "a", eventThreadId: "b", method: "item/commandExecution/requestApproval", expected: false },
    { currentThreadId: "a", eventThreadId: "b", acceptedThreadIds: ["b"], method: "turn/started", expected: true },
    { currentThreadId: null, eventThreadId: null, method: "turn/completed", expected: false },
    { currentThreadId: null, eventThreadId: null, method: "account/updated", expected: true },
    { currentThreadId: "a", eventThreadId: null, method: "turn/completed", expected: true },
  ])("$method from $eventThreadId in $currentThreadId → $expected", ({ expected, ...input }) => {
    expect(shouldHandleAppServerEventForThread(input)).toBe(expected);
  });

  it.each([
    ["live", 5, "t", "turn/completed", true],
    ["live", 5, "t", "item/commandExecution/outputDelta", false],
    ["replay", 5, "t", "turn/completed", false],
    ["live", null, "t", "turn/completed", false],
    ["live", 5, null, "turn/completed", false],
  ] as const)("defer %s seq %s thread %s %s → %s", (source, seq, currentThreadId, method, expected) => {
    expect(shouldDeferAppServerEventToJournal({ source, seq, currentThreadId, method })).toBe(expected);
  });
});

describe("terminal turn ledger", () => {
  it("forgets the first turn when the 129th is recorded and reports newness once", () => {
    const ledger = createTerminalTurnLedger();
    for (let index = 1; index <= 129; index += 1) recordTerminalTurn(ledger, `t${index}`);
    expect(ledger.ids.has("t1")).toBe(false);
    expect(ledger.ids.has("t2")).toBe(true);
    expect(recordTerminalTurn(ledger, "t129")).toBe(false);
  });

  it("settles the active turn once, then calls the repeat a duplicate", () => {
    const ledger = createTerminalTurnLedger();
    expect(registerTurnCompletion({ ledger, eventTurnId: "t", activeTurnId: "t", lifecycleActive: true })).toEqual({
      disposition: "settle",
      newlyTerminal: true,
      turnId: "t",
    });
    expect(registerTurnCompletion({ ledger, eventTurnId: "t", activeTurnId: null, lifecycleActive: false })).toEqual({
      disposition: "duplicate",
      newlyTerminal: false,
      turnId: "t",
    });
  });

  it("calls a completion of another turn while one runs stale", () => {
    const ledger = createTerminalTurnLedger();
    expect(registerTurnCompletion({ ledger, eventTurnId: "old", activeTurnId: "new", lifecycleActive: true }).disposition).toBe("stale");
    expect(registerTurnCompletion({ ledger, eventTurnId: "x", activeTurnId: null, lifecycleActive: false }).disposition).toBe("stale");
    expect(registerTurnCompletion({ ledger, eventTurnId: "y", activeTurnId: null, lifecycleActive: true }).disposition).toBe("settle");
  });
});
