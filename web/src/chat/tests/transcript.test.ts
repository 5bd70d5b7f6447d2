import { describe, expect, it } from "vitest";
import { stripMurrelHiddenContent } from "../../markdown/hidden_content";
import { buildChatMessagesFromTurns, buildItemMessage, isInternalAgentCommandMessageItem, keepTail, mergeHistoryAndLive, trimTranscriptToRecentTurns, type ChatMessage } from "../transcript";

describe("building messages from agent items", () => {
  it.each([
    [{ type: "userMessage", id: "u", content: [{ type: "image", url: "data:x" }] }, "[Image #1]"],
    [{ type: "userMessage", id: "u", content: [] }, "[message]"],
    [{ type: "userMessage", id: "u", content: [{ type: "text", text: "[WeChat message | chat_id: c9]\nhi there" }] }, "hi there"],
    [{ type: "userMessage", id: "u", content: [{ type: "text", text: "You are running Zazava structured code review.\n\nTarget: Review Uncommitted Changes" }] }, "/review Review Uncommitted Changes"],
    [{ type: "userMessage", id: "u", content: [{ type: "mention", name: "lint", path: "plugin://lint" }, { type: "text", text: "go" }] }, "@lint go"],
  ])("%o shows %s", (item, content) => {
    expect(buildItemMessage(item, "history")?.content).toBe(content);
  });

  it("replaces placeholder byte ranges in UTF-8, so text after Chinese characters lines up", () => {
    const message = buildItemMessage(
      {
        type: "userMessage",
        id: "u",
        content: [{ type: "text", text: "修复 long pasted body end", text_elements: [{ byteRange: { start: 7, end: 23 }, placeholder: "@Pasted" }] }],
      },
      "history",
    );
    expect(message?.content).toBe("修复 @Pasted end");
    expect(message?.inlineTokens).toEqual([expect.objectContaining({ kind: "pastedText", start: 3, end: 10, text: "long pasted body" })]);
  });

  it("never shows internal command messages and removes hidden bridge blocks", () => {
    expect(isInternalAgentCommandMessageItem({ type: "agentMessage", text: '{"cmd":"ls","cwd":"/tmp"}' })).toBe(true);
    expect(isInternalAgentCommandMessageItem({ type: "agentMessage", phase: "final_answer", text: '{"cmd":"ls"}' })).toBe(false);
    expect(isInternalAgentCommandMessageItem({ type: "agentMessage", text: '{"author":"/root/a","recipient":"/morpheus","content":"x","trigger_turn":true}' })).toBe(true);
    expect(stripMurrelHiddenContent("a <!--ZAZAVA_MURREL_CONTEXT x --> b [[ZAZAVA_MURREL_ACTION y")).toBe("a  b");
  });

  it("builds tool rows from command and file-change items", () => {
    expect(buildItemMessage({ type: "commandExecution", id: "c", command: ["ls", "-la"], cwd: "/w", aggregatedOutput: "out" }, "started")).toMatchObject({
      variant: "tool",
      title: "Command: ls -la",
      detail: "/w",
      content: "out",
      status: "inProgress",
    });
    expect(buildItemMessage({ type: "fileChange", id: "f", changes: [{ path: "a.ts", kind: { type: "add" } }, { path: "b.ts", kind: "update" }] }, "completed")).toMatchObject({
      detail: "A a.ts, M b.ts",
      status: "completed",
    });
  });
});

describe("transcript bookkeeping", () => {
  const message = (id: string, turnId?: string): ChatMessage => ({ id, role: "user", content: id, timestamp: null, status: "done", ...(turnId ? { turnId } : {}) });

  it("keeps only its last 262,144 units and never splits an emoji", () => {
    const text = `${"x".repeat(300_000)}😀`;
    const tail = keepTail(`a${"😀".repeat(140_000)}`);
    expect(keepTail(text)).toHaveLength(262_144);
    expect(tail.charCodeAt(0)).not.toBeGreaterThanOrEqual(0xdc00);
  });

  it("keeps the newest 24 turns, turn-less notices and the active turn", () => {
    const messages = [message("notice"), ...Array.from({ length: 30 }, (_, index) => message(`m${index}`, `t${index}`))];
    const trimmed = trimTranscriptToRecentTurns(messages, "t0");
    expect(trimmed.map((entry) => entry.id)).toEqual(["notice", "m0", ...Array.from({ length: 24 }, (_, index) => `m${index + 6}`)]);
  });

  it("shows a message present in history and live once", () => {
    const merged = mergeHistoryAndLive([message("a", "t1"), message("b", "t2")], [message("b", "t2"), message("c")]);
    expect(merged.messages.map((entry) => entry.id)).toEqual(["a", "b", "c"]);
    expect(merged.connected).toBe(true);
  });

  it("dates history messages from their turn and drops an answer repeating its review", () => {
    const messages = buildChatMessagesFromTurns([
      {
        id: "t",
        itemsView: "full",
        status: "completed",
        error: null,
        startedAt: 10,
        completedAt: 20,
        durationMs: 5,
        items: [
          { type: "userMessage", id: "u", content: [{ type: "text", text: "q" }] },
          { type: "exitedReviewMode", id: "r", review: "all good" },
          { type: "agentMessage", id: "a", text: "all good" },
        ],
      },
    ]);
    expect(messages.map((entry) => [entry.id, entry.timestamp])).toEqual([
      ["u", 10_000],
      ["r", 10_000],
    ]);
  });
});
