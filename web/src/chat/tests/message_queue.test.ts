import { describe, expect, it } from "vitest";
import type { PreparedMessage } from "../../composer/composer_document";
import {
  canSubmitQueuedMessages,
  decideSubmit,
  nextMessageToDrain,
  pauseQueue,
  reorderQueued,
  restoreQueued,
  resumeAfterReply,
  takeQueued,
  type PageActivity,
  type QueueState,
} from "../message_queue";

const message = (id: string) => ({ id, previewText: id }) as PreparedMessage;
const idle: PageActivity = { initializing: false, processing: false, creatingThread: false, sendInFlight: false };
const running: PageActivity = { ...idle, processing: true };
const state = (ids: string[], paused = false, resumeDrainAfterReply = false): QueueState => ({
  queue: ids.map(message),
  paused,
  resumeDrainAfterReply,
});
const ids = (value: QueueState) => value.queue.map((entry) => entry.id);

describe("submitting", () => {
  it.each([
    { name: "idle with an empty queue dispatches", given: state([]), activity: idle, action: "dispatch", queue: [] },
    { name: "a running turn queues", given: state([]), activity: running, action: "enqueue", queue: ["new"] },
    { name: "idle behind waiting messages queues", given: state(["a"]), activity: idle, action: "enqueue", queue: ["a", "new"] },
    { name: "idle behind a paused queue sends at once", given: state(["a"], true), activity: idle, action: "send-now", queue: ["a"] },
    { name: "busy behind a paused queue queues", given: state(["a"], true), activity: running, action: "enqueue", queue: ["a", "new"] },
  ])("$name", ({ given, activity, action, queue }) => {
    const decision = decideSubmit(given, activity, message("new"));
    expect(decision.action).toBe(action);
    expect(ids(decision.state)).toEqual(queue);
  });

  it("sending past a paused queue resumes draining after the next reply", () => {
    const decision = decideSubmit(state(["a"], true), idle, message("new"));
    expect(decision.state.resumeDrainAfterReply).toBe(true);
    expect(resumeAfterReply(decision.state)).toMatchObject({ paused: false, resumeDrainAfterReply: false });
  });
});

describe("draining and editing", () => {
  it("drains the first message only while idle and unpaused", () => {
    expect(nextMessageToDrain(state(["a", "b"]), idle)?.id).toBe("a");
    expect(nextMessageToDrain(state(["a"]), running)).toBeNull();
    expect(nextMessageToDrain(state(["a"], true), idle)).toBeNull();
    expect(nextMessageToDrain(state([]), idle)).toBeNull();
  });

  it("a failed drain pauses and keeps the message first in line", () => {
    const paused = pauseQueue(state(["a", "b"]));
    expect(paused.paused).toBe(true);
    expect(ids(paused)).toEqual(["a", "b"]);
  });

  it("taking the only message unpauses; taking one of two keeps the pause", () => {
    expect(takeQueued(state(["a"], true), "a").state.paused).toBe(false);
    const taken = takeQueued(state(["a", "b"], true), "b");
    expect(taken).toMatchObject({ index: 1, state: { paused: true } });
    expect(ids(restoreQueued(taken.state, taken.message as PreparedMessage, taken.index))).toEqual(["a", "b"]);
  });

  it("reorders to the target's position", () => {
    expect(ids(reorderQueued(state(["a", "b", "c"]), "c", "a"))).toEqual(["c", "a", "b"]);
    expect(ids(reorderQueued(state(["a", "b", "c"]), "a", "c"))).toEqual(["b", "c", "a"]);
  });

  it("queued messages can be submitted while a turn runs or while paused and idle", () => {
    const base = { submittingQueuedId: null, turnRunningOnActiveThread: false, paused: false, activity: idle };
    expect(canSubmitQueuedMessages({ ...base, turnRunningOnActiveThread: true })).toBe(true);
    expect(canSubmitQueuedMessages({ ...base, paused: true })).toBe(true);
    expect(canSubmitQueuedMessages({ ...base, paused: true, activity: running })).toBe(false);
    expect(canSubmitQueuedMessages({ ...base, submittingQueuedId: "x", turnRunningOnActiveThread: true })).toBe(false);
    expect(canSubmitQueuedMessages(base)).toBe(false);
  });
});
