import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell, removeFakeShell } from "../../api/tests/fake_shell";
import { createComposerDocumentFromPlainText } from "../composer_document";
import { getSideChatText, SideChatPane, type SideChatBinding } from "../side_chat";
import { sideChatTabTitle } from "../side_chat_pane";

const binding: SideChatBinding = {
  workspaceId: "ws",
  parentThreadId: "thr-main",
  profileId: "__default__",
  supplierId: null,
  realProviderOverride: null,
  sessionProfileId: "attached::tab::t",
  accessMode: "default",
  model: null,
  effort: null,
};

async function settle(): Promise<void> {
  for (let index = 0; index < 5; index += 1) await new Promise((resolve) => setTimeout(resolve, 0));
}

describe("side chat pane", () => {
  afterEach(() => removeFakeShell());

  it("creates a side conversation, sends to it and folds its streamed answer", async () => {
    const shell = installFakeShell({
      answer: (cmd) => {
        if (cmd === "start_side_conversation") return { parentThreadId: "thr-main", sideThreadId: "side-1", sessionProfileId: "attached::tab::t" };
        if (cmd === "send_side_conversation_message") return { turnId: "st-1" };
        return null;
      },
    });
    const pane = new SideChatPane(() => getSideChatText("en-US"), () => binding, false);
    await pane.open();
    const tab = pane.store.getState().tabs[0];
    expect(tab).toMatchObject({ threadId: "side-1", status: "idle" });
    pane.setDocument(tab!.id, createComposerDocumentFromPlainText("side question"));
    pane.send(tab!.id);
    await settle();
    const emit = (method: string, params: Record<string, unknown>) =>
      shell.emit("zazava://app-server-event", { workspaceId: "ws", profileId: "attached::tab::t", seq: null, message: { method, params: { threadId: "side-1", turnId: "st-1", ...params } } });
    emit("item/agentMessage/delta", { itemId: "a", delta: "side " });
    emit("item/agentMessage/delta", { itemId: "a", delta: "answer" });
    expect(pane.store.getState().tabs[0]?.messages.at(-1)).toMatchObject({ role: "assistant", content: "side answer", status: "streaming" });
    emit("item/completed", { item: { type: "agentMessage", id: "a", text: "side answer" } });
    emit("turn/completed", { turn: { id: "st-1", status: "completed" } });
    const state = pane.store.getState().tabs[0];
    expect(state?.status).toBe("idle");
    expect(state?.messages.map((message) => [message.role, message.content])).toEqual([
      ["user", "side question"],
      ["assistant", "side answer"],
    ]);
    const send = shell.invoke.mock.calls.find(([cmd]) => cmd === "send_side_conversation_message")?.[1] as unknown;
    expect(send).toMatchObject({ parentThreadId: "thr-main", sideThreadId: "side-1", text: "side question" });
    pane.closeAll();
    await settle();
    expect(shell.invoke.mock.calls.some(([cmd]) => cmd === "close_side_conversation")).toBe(true);
  });

  it("shows why a side chat cannot start without a thread", async () => {
    installFakeShell();
    const pane = new SideChatPane(() => getSideChatText("en-US"), () => null, false);
    await pane.open();
    expect(pane.store.getState().tabs[0]).toMatchObject({ status: "error", error: "This conversation has not started yet, so side chat cannot be created." });
    pane.closeAll();
  });
});

describe("side chat events, replay and commands", () => {
  afterEach(() => removeFakeShell());

  async function openPane(journal: Array<Record<string, unknown>> = []) {
    const shell = installFakeShell({
      answer: (cmd, args) => {
        if (cmd === "start_side_conversation") return { sideThreadId: "side-1", sessionProfileId: "attached::tab::t" };
        if (cmd === "send_side_conversation_message") return { turnId: "st-1" };
        if (cmd === "get_app_server_event_journal_cursor") return { latestSeq: 10 };
        if (cmd === "read_app_server_event_journal") {
          const after = ((args as { afterSeq?: number | null }).afterSeq ?? 0);
          return { events: journal.filter((event) => (event.seq as number) > after), latestSeq: 10 + journal.length };
        }
        return null;
      },
    });
    const pane = new SideChatPane(() => getSideChatText("en-US"), () => binding, false);
    await pane.open();
    const id = pane.store.getState().tabs[0]?.id ?? "";
    return { shell, pane, id, tab: () => pane.store.getState().tabs.find((entry) => entry.id === id) };
  }

  it("claims the turn, keeps reasoning, tool output and a failed turn's error", async () => {
    const { shell, pane, id, tab } = await openPane();
    const emit = (method: string, params: Record<string, unknown>, profileId = "attached::tab::t") =>
      shell.emit("zazava://app-server-event", { workspaceId: "ws", profileId, seq: null, message: { method, params: { threadId: "side-1", turnId: "st-2", ...params } } });
    emit("turn/started", { turn: { id: "st-2" } }, "another-session");
    expect(tab()?.status).toBe("idle");
    emit("turn/started", { turn: { id: "st-2" } });
    expect(tab()).toMatchObject({ status: "running", activeTurnId: "st-2" });
    emit("item/reasoning/summaryTextDelta", { itemId: "r", summaryIndex: 0, delta: "**Reading the tests**" });
    expect(tab()?.liveReasoningHeader).toBe("Reading the tests");
    emit("item/started", { item: { type: "commandExecution", id: "c", command: "ls", status: "inProgress" } });
    emit("item/commandExecution/outputDelta", { itemId: "c", delta: "a.txt\n" });
    await new Promise((resolve) => setTimeout(resolve, 80));
    expect(tab()?.messages.find((message) => message.id === "c")?.content).toBe("a.txt\n");
    emit("turn/completed", { turn: { id: "st-2", status: "failed", error: { message: "model exploded" } } });
    expect(tab()).toMatchObject({ status: "error", error: "model exploded", activeTurnId: null, liveReasoningHeader: null });
    expect(tab()?.messages.at(-1)?.content).toBe("Error: model exploded");
    pane.closeAll();
    void id;
  });

  it("replays journaled events of the side thread once, from the pane's cursor", async () => {
    const journalEvent = (seq: number, method: string, params: Record<string, unknown>) => ({
      workspaceId: "ws",
      profileId: "attached::tab::t",
      seq,
      emittedAtMs: 0,
      message: { method, params: { threadId: "side-1", turnId: "st-3", ...params } },
    });
    const journal = [journalEvent(9, "item/agentMessage/delta", { itemId: "x", delta: "old" }), journalEvent(11, "turn/started", { turn: { id: "st-3" } }), journalEvent(12, "item/agentMessage/delta", { itemId: "a", delta: "fresh" })];
    const { pane, tab } = await openPane(journal);
    await pane.requestReplay();
    await pane.requestReplay();
    expect(tab()?.messages.map((message) => message.content)).toEqual(["fresh"]);
    expect(tab()?.journalCursor).toBe(13);
    pane.closeAll();
  });

  it("runs its own slash commands on the binding and refuses the others", async () => {
    const { pane, id, tab } = await openPane();
    const options = { fastAvailable: true, planModeFor: () => ({ mode: "plan" }) };
    expect(pane.runSlashCommand(id, "fast", options)).toBeNull();
    expect(tab()?.binding).toMatchObject({ serviceTier: "fast", serviceTierExplicit: true });
    expect(pane.runSlashCommand(id, "plan", options)).toBeNull();
    expect(tab()?.binding?.collaborationMode).toEqual({ mode: "plan" });
    expect(pane.runSlashCommand(id, "model", options)).toBe("model");
    expect(pane.runSlashCommand(id, "compact", options)).toBeNull();
    expect(tab()?.error).toBe("Side chat cannot run /compact.");
    pane.closeAll();
  });

  it("titles a tab by its first user message, keeping both ends of a long one", () => {
    const message = (content: string) => ({ id: content, role: "user" as const, content, timestamp: 1, status: "done" });
    expect(sideChatTabTitle({ messages: [] }, 1, "Side Chat")).toBe("Side Chat 2");
    expect(sideChatTabTitle({ messages: [message("  why   so\nslow?  ")] }, 0, "Side Chat")).toBe("why so slow?");
    expect(sideChatTabTitle({ messages: [message("explain the whole build pipeline please")] }, 0, "Side Chat")).toBe("explain the wh... please");
  });
});
