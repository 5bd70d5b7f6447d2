import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell, removeFakeShell } from "../../api/tests/fake_shell";
import { createComposerDocumentFromPlainText } from "../composer_document";
import { getSideChatText, SideChatPane, type SideChatBinding } from "../side_chat";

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
  });
});
