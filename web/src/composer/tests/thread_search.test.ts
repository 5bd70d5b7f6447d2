import { describe, expect, it } from "vitest";
import { buildSearchSnippet, searchLoadedMessages } from "../thread_search_dialog";

describe("thread search over loaded messages", () => {
  it("cuts the snippet around the hit with an ellipsis only where text was cut", () => {
    const text = `${"a".repeat(9)} needle ${"b".repeat(300)}`;
    const snippet = buildSearchSnippet(text, "needle");
    expect(snippet.startsWith("aaa")).toBe(true);
    expect(snippet.endsWith("…")).toBe(true);
    expect(snippet).toHaveLength(10 + 6 + 128 + 1);
    expect(buildSearchSnippet("x".repeat(300), "missing")).toHaveLength(221);
  });

  it("matches title and content case-insensitively, in transcript order", () => {
    const results = searchLoadedMessages(
      [
        { id: "1", role: "user", content: "Fix the Parser", timestamp: 1, status: "done" },
        { id: "2", role: "system", variant: "tool", title: "Command: parser-test", content: "", timestamp: 2, status: "completed" },
        { id: "3", role: "assistant", content: "done", timestamp: 3, status: "done" },
      ],
      "PARSER",
    );
    expect(results.map((result) => result.key)).toEqual(["loaded:1", "loaded:2"]);
  });
});
