// The local message queue of a chat tab: messages written while a turn runs
// wait here and are sent one per idle moment unless the queue is paused.
// Pure functions over the queue state; the turn road applies them.
import type { PreparedMessage } from "../composer/composer_document";

export interface QueueState {
  queue: PreparedMessage[];
  paused: boolean;
  /** Set when the user sent past a paused queue: the next completed reply unpauses it. */
  resumeDrainAfterReply: boolean;
}

export interface PageActivity {
  initializing: boolean;
  processing: boolean;
  creatingThread: boolean;
  sendInFlight: boolean;
}

export function isPageBusy(activity: PageActivity): boolean {
  return activity.initializing || activity.processing || activity.creatingThread || activity.sendInFlight;
}

export type SubmitDecision =
  | { action: "dispatch"; state: QueueState }
  | { action: "send-now"; state: QueueState }
  | { action: "enqueue"; state: QueueState };

/** What a composer send does: dispatch at once, send past a paused queue, or wait in the queue. */
export function decideSubmit(state: QueueState, activity: PageActivity, message: PreparedMessage): SubmitDecision {
  const busy = isPageBusy(activity);
  if (!busy && state.queue.length === 0) return { action: "dispatch", state };
  if (state.paused && !busy) return { action: "send-now", state: { ...state, resumeDrainAfterReply: true } };
  return {
    action: "enqueue",
    state: { ...state, queue: [...state.queue, message], resumeDrainAfterReply: state.paused ? true : state.resumeDrainAfterReply },
  };
}

/** The message the auto-drain sends next, or null when it must wait. */
export function nextMessageToDrain(state: QueueState, activity: PageActivity): PreparedMessage | null {
  if (isPageBusy(activity) || state.paused || state.queue.length === 0) return null;
  return state.queue[0] ?? null;
}

export function removeQueued(state: QueueState, id: string): QueueState {
  const queue = state.queue.filter((message) => message.id !== id);
  return queue.length === state.queue.length ? state : { ...state, queue };
}

/** Puts a message back at its former position (clamped into the queue). */
export function restoreQueued(state: QueueState, message: PreparedMessage, index: number): QueueState {
  const queue = state.queue.filter((entry) => entry.id !== message.id);
  const at = Math.max(0, Math.min(index, queue.length));
  return { ...state, queue: [...queue.slice(0, at), message, ...queue.slice(at)] };
}

export function cancelAllQueued(state: QueueState): QueueState {
  return { ...state, queue: [], paused: false };
}

/** Cancelling or editing the last remaining message also unpauses the queue. */
export function takeQueued(state: QueueState, id: string): { state: QueueState; message: PreparedMessage | null; index: number } {
  const index = state.queue.findIndex((message) => message.id === id);
  if (index < 0) return { state, message: null, index: -1 };
  const queue = state.queue.filter((message) => message.id !== id);
  return { state: { ...state, queue, paused: queue.length === 0 ? false : state.paused }, message: state.queue[index] ?? null, index };
}

export function reorderQueued(state: QueueState, movedId: string, targetId: string): QueueState {
  const from = state.queue.findIndex((message) => message.id === movedId);
  const to = state.queue.findIndex((message) => message.id === targetId);
  if (from < 0 || to < 0 || from === to) return state;
  const queue = [...state.queue];
  const [moved] = queue.splice(from, 1);
  if (moved) queue.splice(to, 0, moved);
  return { ...state, queue };
}

/** After a failed drain or an "error" phase with waiting messages, the queue pauses. */
export function pauseQueue(state: QueueState): QueueState {
  return state.paused && !state.resumeDrainAfterReply ? state : { ...state, paused: true, resumeDrainAfterReply: false };
}

/** A completed reply resumes a queue that the user sent past while it was paused. */
export function resumeAfterReply(state: QueueState): QueueState {
  return state.resumeDrainAfterReply ? { ...state, paused: false, resumeDrainAfterReply: false } : state;
}

export function canSubmitQueuedMessages(input: {
  submittingQueuedId: string | null;
  turnRunningOnActiveThread: boolean;
  paused: boolean;
  activity: PageActivity;
}): boolean {
  if (input.submittingQueuedId !== null) return false;
  if (input.turnRunningOnActiveThread) return true;
  return input.paused && !isPageBusy(input.activity);
}
