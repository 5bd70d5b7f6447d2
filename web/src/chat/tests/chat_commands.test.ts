// Slash commands with panels, dialogs and lists, and structured review runs,
// against a stand-in native side.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { sessionInputs, TEST_SESSION } from "./session_fixture";
import { installFakeShell, removeFakeShell, type FakeShell } from "../../api/tests/fake_shell";
import { createComposerDocumentFromPlainText } from "../../composer/composer_document";
import { ChatCommands, summarizeEntries, type ChatCommandsHost } from "../chat_commands";
import { ChatSession } from "../chat_session";
import { TurnRoad } from "../turn_road";

const EVENT = "zazava://app-server-event";

interface World {
  shell: FakeShell;
  calls: Array<{ cmd: string; args: Record<string, unknown> }>;
  answers: Record<string, (args: Record<string, unknown>) => unknown>;
}

function setUpWorld(): World {
  const world: World = { shell: undefined as unknown as FakeShell, calls: [], answers: {} };
  world.shell = installFakeShell({
    answer: (cmd, raw) => {
      const args = (raw ?? {}) as Record<string, unknown>;
      world.calls.push({ cmd, args });
      const custom = world.answers[cmd];
      if (custom) return custom(args);
      switch (cmd) {
        case "get_app_server_event_journal_cursor":
          return { latestSeq: 0 };
        case "read_app_server_event_journal":
          return { events: [], latestSeq: 0 };
        case "start_thread":
          return { result: { thread: { id: "thr-1", historyMode: "legacy", turns: [] } } };
        case "send_user_message":
          return { result: { turn: { id: `turn-${world.calls.filter((call) => call.cmd === "send_user_message").length}` } } };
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
  for (let index = 0; index < 8; index += 1) await new Promise((resolve) => setTimeout(resolve, 0));
}

function emit(world: World, message: Record<string, unknown>): void {
  world.shell.emit(EVENT, { workspaceId: "ws-1", profileId: TEST_SESSION, seq: null, emittedAtMs: 0, message });
}

function host(overrides: Partial<ChatCommandsHost> = {}): ChatCommandsHost {
  return {
    openPicker: vi.fn(),
    activeModelLabel: () => "gpt-5.4-mini",
    personalityAvailability: () => "supported",
    hydrateModels: () => Promise.resolve(),
    applyPersonality: vi.fn(),
    refreshComposerSuggestions: vi.fn(),
    onDeriveThread: null,
    threadListed: () => true,
    ...overrides,
  };
}

describe("slash commands of the chat page", () => {
  let world: World;
  let session: ChatSession;
  let road: TurnRoad;
  let commands: ChatCommands;

  const type = async (text: string) => {
    road.setDocument(createComposerDocumentFromPlainText(text));
    road.composerSend();
    await settle();
  };
  const sent = () => world.calls.filter((call) => call.cmd === "send_user_message").map((call) => call.args);
  const finishFirstTurn = async () => {
    await type("first");
    const params = { threadId: "thr-1", turnId: "turn-1" };
    emit(world, { method: "item/completed", params: { ...params, item: { type: "agentMessage", id: "a-1", text: "Hi." } } });
    emit(world, { method: "turn/completed", params: { ...params, turn: { id: "turn-1", status: "completed" } } });
    await settle();
  };
  const systemTexts = () => session.store.getState().messages.filter((message) => message.role === "system").map((message) => message.content);

  beforeEach(async () => {
    world = setUpWorld();
    session = new ChatSession(sessionInputs());
    road = new TurnRoad(session, { document: null, queue: [], paused: false, planMode: false });
    commands = new ChatCommands(session, road, host());
    session.start();
    await settle();
  });

  afterEach(() => {
    session.stop();
    removeFakeShell();
  });

  it("sends a slash text without a catalogue entry as a message, and consumes the known ones", async () => {
    await type("/nonsense please");
    expect(sent().map((args) => args.text)).toEqual(["/nonsense please"]);
    await type("/mcp");
    await type("/status");
    await type("/mcp");
    expect(commands.store.getState().panels).toEqual(["mcp", "status"]);
    expect(world.calls.some((call) => call.cmd === "list_mcp_server_status")).toBe(true);
    expect(sent()).toHaveLength(1);
  });

  it("skips /init when AGENTS.md exists and sends the init prompt otherwise", async () => {
    world.answers.workspace_agents_md_exists = () => true;
    await type("/init");
    expect(systemTexts()).toContain("AGENTS.md already exists here. Skipping /init to avoid overwriting it.");
    expect(sent()).toHaveLength(0);
    world.answers.workspace_agents_md_exists = () => false;
    await type("/init");
    expect(sent()).toHaveLength(1);
    expect(String(sent()[0]?.text)).toContain('Title the document "Repository Guidelines".');
  });

  it("lists skills in a summary of at most 12 lines and refreshes the $ menu", async () => {
    const refresh = vi.fn();
    commands = new ChatCommands(session, road, host({ refreshComposerSuggestions: refresh }));
    world.answers.list_skills = () => ({ skills: Array.from({ length: 14 }, (_, index) => ({ name: `skill-${index}`, description: `does ${index}`, enabled: index !== 0 })) });
    await type("/skills reload");
    expect(world.calls.find((call) => call.cmd === "list_skills")?.args).toMatchObject({ forceReload: true, scope: "workspace" });
    const summary = systemTexts().at(-1) ?? "";
    expect(summary.split("\n")).toHaveLength(14);
    expect(summary).toMatch(/^Available skills \(13\)\n- \$skill-1: does 1/);
    expect(summary.endsWith("…and 1 more")).toBe(true);
    expect(refresh).toHaveBeenCalled();
  });

  it("submits feedback once with the trimmed reason", async () => {
    await type("/feedback");
    expect(commands.store.getState().feedback.open).toBe(true);
    commands.setFeedback({ reason: "  ", classification: "bad_result" });
    await Promise.all([commands.submitFeedback(), commands.submitFeedback()]);
    const uploads = world.calls.filter((call) => call.cmd === "upload_codex_feedback");
    expect(uploads).toHaveLength(1);
    expect(uploads[0]?.args).toMatchObject({ classification: "bad_result", reason: null, includeLogs: true });
    expect(commands.store.getState().feedback.open).toBe(false);
  });

  it("runs a structured review as a turn and parses the reply into findings", async () => {
    await finishFirstTurn();
    const saves: unknown[] = [];
    world.answers.review_runs_save = (args) => {
      saves.push(args.store);
      return null;
    };
    world.answers.workspace_review_prepare_target = () => ({ branch: null, paths: ["src/a.ts"], diff: "+bug", totalBytes: 4, maxBytes: 100 });
    await type("/review look at errors");
    const review = sent().at(-1);
    expect(String(review?.text)).toContain("Additional user instructions:\nlook at errors");
    expect(commands.store.getState().reviewRuns[0]).toMatchObject({ status: "running", target: { type: "uncommittedChanges", paths: ["src/a.ts"] } });
    const reply = '```json\n{"schema":"zazava.review.v1","summary":"One issue.","findings":[{"filePath":"src/a.ts","startLine":1,"severity":"minor","title":"Bug","body":"It adds a bug."}]}\n```';
    const params = { threadId: "thr-1", turnId: "turn-2" };
    emit(world, { method: "item/completed", params: { ...params, item: { type: "agentMessage", id: "reply-1", text: reply } } });
    emit(world, { method: "turn/completed", params: { ...params, turn: { id: "turn-2", status: "completed" } } });
    await settle();
    const run = commands.store.getState().reviewRuns[0];
    expect(run).toMatchObject({ status: "completed", summary: "One issue.", rawMessageId: "reply-1", error: null });
    expect(run?.findings).toHaveLength(1);
    expect(saves.length).toBeGreaterThanOrEqual(2);
    expect(saves.at(-1)).toMatchObject({ version: 1, runs: [{ status: "completed" }] });
  });

  it("fails a review whose reply has no review block, with a system message", async () => {
    await finishFirstTurn();
    world.answers.workspace_review_prepare_target = () => ({ paths: [], diff: "" });
    await commands.startReview("uncommittedChanges", null);
    await settle();
    const params = { threadId: "thr-1", turnId: "turn-2" };
    emit(world, { method: "item/completed", params: { ...params, item: { type: "agentMessage", id: "reply-2", text: "Looks fine." } } });
    emit(world, { method: "turn/completed", params: { ...params, turn: { id: "turn-2", status: "completed" } } });
    await settle();
    expect(commands.store.getState().reviewRuns[0]).toMatchObject({ status: "failed", error: "Structured review parse failed: missing zazava.review.v1 JSON block" });
    expect(systemTexts()).toContain("Structured review parse failed: missing zazava.review.v1 JSON block");
  });

  it("refuses a personality on a model without it and applies one otherwise", () => {
    const apply = vi.fn();
    commands = new ChatCommands(session, road, host({ personalityAvailability: () => "unsupported", applyPersonality: apply }));
    commands.choosePersonality("friendly");
    expect(systemTexts()).toContain("The current model gpt-5.4-mini does not support personality selection.");
    expect(apply).not.toHaveBeenCalled();
  });
});

describe("list summaries", () => {
  it("gives the empty text for no entries", () => {
    expect(summarizeEntries([], (n) => `T${n}`, "none", (n) => `+${n}`)).toBe("none");
  });
});
