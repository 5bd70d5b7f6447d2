// The session controller and the turn road against a stand-in native side:
// what is sent, how events are folded, and what a failure leaves behind.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { sessionInputs, TEST_SESSION } from "./session_fixture";
import { installFakeShell, removeFakeShell, type FakeShell } from "../../api/tests/fake_shell";
import { createComposerDocumentFromPlainText, composerDocumentPlainText } from "../../composer/composer_document";
import { ChatSession } from "../chat_session";
import { TurnRoad } from "../turn_road";

const EVENT = "zazava://app-server-event";

interface World {
  shell: FakeShell;
  sent: Array<Record<string, unknown>>;
  journal: Array<Record<string, unknown>>;
  answers: Record<string, (args: Record<string, unknown>) => unknown>;
}

function setUpWorld(): World {
  const world: World = { shell: undefined as unknown as FakeShell, sent: [], journal: [], answers: {} };
  world.shell = installFakeShell({
    answer: (cmd, raw) => {
      const args = (raw ?? {}) as Record<string, unknown>;
      const custom = world.answers[cmd];
      if (custom) return custom(args);
      switch (cmd) {
        case "get_app_server_event_journal_cursor":
          return { latestSeq: 0 };
        case "read_app_server_event_journal":
          return { events: world.journal.filter((event) => (event.seq as number) > ((args.afterSeq as number | null) ?? 0)), latestSeq: world.journal.length };
        case "start_thread":
          return { result: { thread: { id: "thr-1", historyMode: "legacy", turns: [] } } };
        case "send_user_message":
          world.sent.push(args);
          return { result: { turn: { id: `turn-${world.sent.length}` } } };
        case "list_thread_turns":
          return { result: { data: [], nextCursor: null, backwardsCursor: null } };
        default:
          return null;
      }
    },
  });
  return world;
}


async function settle(): Promise<void> {
  for (let index = 0; index < 6; index += 1) await new Promise((resolve) => setTimeout(resolve, 0));
}

function emit(world: World, message: Record<string, unknown>, seq: number | null = null): void {
  world.shell.emit(EVENT, { workspaceId: "ws-1", profileId: TEST_SESSION, seq, emittedAtMs: 0, message });
}

describe("chat session and turn road", () => {
  let world: World;
  let session: ChatSession;
  let road: TurnRoad;

  beforeEach(async () => {
    world = setUpWorld();
    session = new ChatSession(sessionInputs());
    road = new TurnRoad(session, { document: null, queue: [], paused: false, planMode: false });
    session.start();
    await settle();
  });

  afterEach(() => {
    session.stop();
    removeFakeShell();
  });

  it("creates the thread with the first message and sends the turn with the tab's route", async () => {
    road.setDocument(createComposerDocumentFromPlainText("hello"));
    road.composerSend();
    await settle();
    expect(world.sent).toHaveLength(1);
    expect(world.sent[0]).toMatchObject({
      workspaceId: "ws-1",
      threadId: "thr-1",
      text: "hello",
      inputItems: [{ type: "text", text: "hello", text_elements: [] }],
      model: null,
      modelOverrideExplicit: false,
      ingressSource: "desktop",
      sessionProfileId: TEST_SESSION,
      collaborationMode: { mode: "default", settings: { model: "gpt-5.4-mini", developer_instructions: null } },
    });
    expect(session.activeThreadId).toBe("thr-1");
    expect(session.store.getState().phase).toBe("streaming");
    expect(session.activeTurnId).toBe("turn-1");
  });

  it("folds streamed deltas into one assistant reply and settles the turn once", async () => {
    road.setDocument(createComposerDocumentFromPlainText("hello"));
    road.composerSend();
    await settle();
    const params = { threadId: "thr-1", turnId: "turn-1" };
    emit(world, { method: "item/agentMessage/delta", params: { ...params, itemId: "a", delta: "Hel" } });
    emit(world, { method: "item/agentMessage/delta", params: { ...params, itemId: "a", delta: "lo!" } });
    session.flushAssistantDelta();
    expect(session.store.getState().live?.content).toBe("Hello!");
    emit(world, { method: "item/completed", params: { ...params, item: { type: "agentMessage", id: "a", text: "Hello!" } } });
    emit(world, { method: "turn/completed", params: { ...params, turn: { id: "turn-1", status: "completed" } } });
    emit(world, { method: "turn/completed", params: { ...params, turn: { id: "turn-1", status: "completed" } } });
    const state = session.store.getState();
    expect(state.phase).toBe("ready");
    expect(state.messages.filter((message) => message.role === "assistant").map((message) => message.content)).toEqual(["Hello!"]);
    expect(state.completionSeq).toBe(1);
  });

  it("commits the streamed text for a blank completed reply and replaces a bubble the next reply repeats", async () => {
    road.setDocument(createComposerDocumentFromPlainText("hello"));
    road.composerSend();
    await settle();
    const params = { threadId: "thr-1", turnId: "turn-1" };
    emit(world, { method: "item/agentMessage/delta", params: { ...params, itemId: "a", delta: "Streamed answer" } });
    emit(world, { method: "item/completed", params: { ...params, item: { type: "agentMessage", id: "a", text: "  " } } });
    emit(world, { method: "item/completed", params: { ...params, item: { type: "agentMessage", id: "b", text: "Streamed answer, in full." } } });
    const assistant = session.store.getState().messages.filter((message) => message.role === "assistant");
    expect(assistant.map((message) => [message.id, message.content])).toEqual([["b", "Streamed answer, in full."]]);
    expect(session.store.getState().live).toBeNull();
  });

  it("keeps the running turn's plan, usage and rate limits, and the IM bridge's action notices", async () => {
    road.setDocument(createComposerDocumentFromPlainText("plan it"));
    road.composerSend();
    await settle();
    const params = { threadId: "thr-1", turnId: "turn-1" };
    const plan = [
      { step: "read", status: "completed" },
      { step: "write", status: "in_progress" },
    ];
    emit(world, { method: "turn/plan/updated", params: { ...params, explanation: "two steps", plan } });
    expect(session.store.getState().activeTurnPlan).toEqual({
      turnId: "turn-1",
      explanation: "two steps",
      steps: [
        { step: "read", status: "completed" },
        { step: "write", status: "inProgress" },
      ],
    });
    emit(world, { method: "thread/tokenUsage/updated", params: { ...params, tokenUsage: { total: { totalTokens: 90 }, last: { totalTokens: 30, outputTokens: 5 }, modelContextWindow: 1000 } } });
    expect(session.store.getState().tokenUsage).toMatchObject({ total: { totalTokens: 90, inputTokens: 0 }, last: { totalTokens: 30, outputTokens: 5 }, modelContextWindow: 1000 });
    const limits = { rateLimits: { limitId: "codex", primary: { usedPercent: 40, windowDurationMins: 300, resetsAt: 7 }, extra: 1 } };
    emit(world, { method: "account/rateLimits/updated", params: limits });
    expect(session.store.getState().rateLimitsStatus).toMatchObject({ rateLimits: { limitId: "codex", primary: { usedPercent: 40 }, secondary: null }, rateLimitsByLimitId: {} });
    emit(world, { method: "zazava/murrel/actionFailed", params: {} });
    expect(session.store.getState().messages.at(-1)?.content).toBe("微信动作执行失败。");
    expect(session.store.getState().error).toBe("微信动作执行失败。");

    // A plan with steps still open outlives its turn; one that is done goes with it.
    emit(world, { method: "turn/completed", params: { ...params, turn: { id: "turn-1", status: "completed" } } });
    expect(session.store.getState().activeTurnPlan?.turnId).toBe("turn-1");
    road.setDocument(createComposerDocumentFromPlainText("again"));
    road.composerSend();
    await settle();
    const next = { threadId: "thr-1", turnId: "turn-2" };
    emit(world, { method: "turn/started", params: { ...next, turn: { id: "turn-2" } } });
    expect(session.store.getState().activeTurnPlan).toBeNull();
    emit(world, { method: "turn/plan/updated", params: { ...next, plan: [{ step: "only", status: "completed" }] } });
    emit(world, { method: "turn/completed", params: { ...next, turn: { id: "turn-2", status: "completed" } } });
    expect(session.store.getState().activeTurnPlan).toBeNull();
  });

  it("writes the agent's error output to the console in bursts, without repeats or known noise", () => {
    vi.useFakeTimers();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    try {
      const line = (message: string) => emit(world, { method: "zazava/app-server/stderr", params: { message } });
      line("\u001b[31mERROR\u001b[0m first");
      line("  ");
      line("[2msecond[0m ");
      vi.advanceTimersByTime(130);
      line("ERROR first\nsecond");
      vi.advanceTimersByTime(130);
      line("Failed to refresh token: expired");
      vi.advanceTimersByTime(130);
      expect(warn.mock.calls.filter(([tag]) => tag === "[zazava stderr]")).toEqual([["[zazava stderr]", "ERROR first\nsecond"]]);
      expect(session.store.getState().messages.some((message) => message.content.includes("first"))).toBe(false);
    } finally {
      vi.useRealTimers();
    }
  });

  it("takes journaled live events from the journal once, by their sequence number", async () => {
    road.setDocument(createComposerDocumentFromPlainText("hello"));
    road.composerSend();
    await settle();
    const message = { method: "item/completed", params: { threadId: "thr-1", turnId: "turn-1", item: { type: "commandExecution", id: "c1", command: "ls", status: "completed", aggregatedOutput: "x" } } };
    world.journal.push({ workspaceId: "ws-1", profileId: TEST_SESSION, seq: 1, message });
    emit(world, message, 1);
    expect(session.store.getState().messages.some((entry) => entry.id === "c1")).toBe(false);
    await new Promise((resolve) => setTimeout(resolve, 40));
    await settle();
    emit(world, message, 1);
    await session.requestReplay();
    expect(session.store.getState().messages.filter((entry) => entry.id === "c1")).toHaveLength(1);
  });

  it("queues a message while a turn runs and sends it after the turn settles", async () => {
    road.setDocument(createComposerDocumentFromPlainText("first"));
    road.composerSend();
    await settle();
    road.setDocument(createComposerDocumentFromPlainText("second"));
    road.composerSend();
    await settle();
    expect(world.sent.map((args) => args.text)).toEqual(["first"]);
    expect(session.store.getState().queue.queue.map((message) => message.previewText)).toEqual(["second"]);
    emit(world, { method: "turn/completed", params: { threadId: "thr-1", turnId: "turn-1", turn: { id: "turn-1", status: "completed" } } });
    await settle();
    expect(world.sent.map((args) => args.text)).toEqual(["first", "second"]);
    expect(session.store.getState().queue.queue).toEqual([]);
  });

  it("a failed send restores the composer, removes the optimistic message and explains why", async () => {
    world.answers.send_user_message = () => {
      throw new Error("request_blocked_by_risk_control: nope");
    };
    road.setDocument(createComposerDocumentFromPlainText("risky"));
    road.composerSend();
    await settle();
    const state = session.store.getState();
    expect(state.phase).toBe("error");
    expect(state.messages.some((message) => message.role === "user" && message.content === "risky")).toBe(false);
    expect(state.messages.at(-1)?.content).toBe("This message was not sent because it was blocked by risk control.");
    expect(composerDocumentPlainText(road.store.getState().document)).toBe("risky");
    expect(session.gate).toBe("idle");
  });

  it("shows an approval request and answers it with the decision for its kind", async () => {
    road.setDocument(createComposerDocumentFromPlainText("go"));
    road.composerSend();
    await settle();
    emit(world, { id: 9, method: "item/commandExecution/requestApproval", params: { threadId: "thr-1", turnId: "turn-1", command: ["rm", "x"] } });
    const approval = session.store.getState().approvals[0];
    expect(approval).toMatchObject({ kind: "commandExecution", title: "Command approval", command: "rm x" });
    await road.respondToApproval(approval!, "decline");
    const answer = world.shell.invoke.mock.calls.find(([cmd]) => cmd === "respond_to_server_request")?.[1] as Record<string, unknown>;
    expect(answer).toMatchObject({ workspaceId: "ws-1", requestId: 9, result: { decision: "decline" }, threadId: "thr-1", sessionProfileId: TEST_SESSION });
    expect(session.store.getState().approvals).toEqual([]);
  });

  it("interrupts as soon as the turn id is known when asked before it", async () => {
    let release: (value: unknown) => void = () => undefined;
    world.answers.send_user_message = () => new Promise((resolve) => (release = resolve));
    road.setDocument(createComposerDocumentFromPlainText("slow"));
    road.composerSend();
    await settle();
    session.setActiveThread("thr-1");
    road.requestInterrupt();
    release({ result: { turn: { id: "turn-9" } } });
    await settle();
    const interrupt = world.shell.invoke.mock.calls.find(([cmd]) => cmd === "turn_interrupt")?.[1] as unknown;
    expect(interrupt).toMatchObject({ threadId: "thr-1", turnId: "turn-9" });
  });

  it("edits the last sent message by forking before its turn and putting it back into the composer", async () => {
    world.answers.fork_thread = () => ({ result: { thread: { id: "thr-fork", name: "fork" } } });
    world.answers.resume_thread = (args) => ({
      result: { thread: { id: args.threadId, historyMode: "legacy", turns: [] }, initialTurnsPage: { data: [], nextCursor: null, backwardsCursor: null }, turnsBackwardsCursor: null, itemsBackwardsCursor: null },
    });
    road.setDocument(createComposerDocumentFromPlainText("oops"));
    road.composerSend();
    await settle();
    emit(world, { method: "turn/completed", params: { threadId: "thr-1", turnId: "turn-1", turn: { id: "turn-1", status: "completed" } } });
    await settle();
    const sentId = session.store.getState().messages.find((message) => message.content === "oops")?.id ?? "";
    expect(road.rollbackCandidate(session.store.getState().messages)).toBe(sentId);
    await road.rollbackSentMessage(sentId, "edit");
    await settle();
    const fork = world.shell.invoke.mock.calls.find(([cmd]) => cmd === "fork_thread")?.[1] as unknown;
    expect(fork).toMatchObject({ threadId: "thr-1", beforeTurnId: "turn-1", excludeTurns: true });
    expect(session.activeThreadId).toBe("thr-fork");
    expect(composerDocumentPlainText(road.store.getState().document)).toBe("oops");
    expect(session.store.getState().messages.some((message) => message.content === "oops")).toBe(false);
  });

  it("/goal with an objective in a new tab creates the thread and sets the goal; a second one is refused", async () => {
    let goal: Record<string, unknown> | null = null;
    world.answers.thread_goal_get = () => ({ result: { goal } });
    world.answers.thread_goal_set = (args) => {
      goal = { threadId: args.threadId, objective: args.objective ?? goal?.objective, status: args.status ?? goal?.status, tokensUsed: 1234, timeUsedSeconds: 3661 };
      return { result: { goal } };
    };
    road.setDocument(createComposerDocumentFromPlainText("/goal ship the parser"));
    road.composerSend();
    await settle();
    const set = world.shell.invoke.mock.calls.find(([cmd]) => cmd === "thread_goal_set")?.[1] as unknown;
    expect(set).toMatchObject({ threadId: "thr-1", objective: "ship the parser", status: "active" });
    expect(road.store.getState().goal).toMatchObject({ objective: "ship the parser", status: "active" });
    expect(session.store.getState().messages.at(-1)?.content).toBe(
      "Goal\nStatus: active\nObjective: ship the parser\nTime used: 1h 1m\nTokens used: 1,234\nCommands: /goal edit <objective>, /goal pause, /goal clear",
    );
    road.setDocument(createComposerDocumentFromPlainText("/goal another"));
    road.composerSend();
    await settle();
    expect(session.store.getState().messages.at(-1)?.content.startsWith("This thread already has an unfinished goal.")).toBe(true);
    expect(world.shell.invoke.mock.calls.filter(([cmd]) => cmd === "thread_goal_set")).toHaveLength(1);
  });

  it("/goal pause in a new tab says there is no thread", async () => {
    road.setDocument(createComposerDocumentFromPlainText("/goal pause"));
    road.composerSend();
    await settle();
    expect(session.store.getState().messages.at(-1)?.content).toBe("There is no active thread. Use /goal <objective> to create a new goal thread.");
  });
});

describe("working directory before a resume", () => {
  afterEach(() => removeFakeShell());

  it("asks for a new directory and, when cancelled, leaves the thread without error", async () => {
    const world = setUpWorld();
    world.answers.data_portability_thread_cwd_status = () => ({ needsRemap: true, cwd: "/gone", suggestedCwd: "/tmp/demo" });
    const onTabUpdate = vi.fn();
    const session = new ChatSession(sessionInputs({ threadId: "thr-old", onTabUpdate }));
    session.start();
    await settle();
    expect(session.store.getState().cwdDialog).toMatchObject({ threadId: "thr-old", currentCwd: "/gone", suggestedCwd: "/tmp/demo" });
    await session.answerWorkingDirectory(false);
    await settle();
    expect(session.activeThreadId).toBeNull();
    expect(session.store.getState().phase).toBe("ready");
    expect(session.store.getState().messages.map((message) => message.content)).toEqual(["Entered workspace demo"]);
    expect(onTabUpdate).toHaveBeenCalledWith("tab-1", { threadId: null, title: "demo" });
    expect(world.shell.invoke.mock.calls.some(([cmd]) => cmd === "resume_thread")).toBe(false);
    session.stop();
  });
});
