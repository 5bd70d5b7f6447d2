import { describe, expect, it } from "vitest";
import { buildReviewPrompt, isValidReviewPath, normalizeReviewPath, normalizeReviewRunStore, parseStructuredReview } from "../review_runs";

const block = (value: unknown) => "```json\n" + JSON.stringify(value) + "\n```";
const finding = (overrides: Record<string, unknown> = {}) => ({ filePath: "src/a.ts", startLine: 3, severity: "major", title: "Off by one", body: "The loop skips the last item.", ...overrides });

describe("review paths", () => {
  it.each([
    ["./src//a.ts", "src/a.ts", true],
    ["src\\win\\b.ts", "src/win/b.ts", true],
    ["/abs/c.ts/", "abs/c.ts", true],
    ["src/../etc/passwd", "src/../etc/passwd", false],
    ["C:/windows/d.ts", "C:/windows/d.ts", false],
    ["", "", false],
  ])("%s", (raw, normalized, valid) => {
    expect(normalizeReviewPath(raw)).toBe(normalized);
    expect(isValidReviewPath(normalizeReviewPath(raw))).toBe(valid);
  });
});

describe("parsing a review reply", () => {
  it.each([
    ["one block with a finding", block({ schema: "zazava.review.v1", summary: "One bug.", findings: [finding()] }), [], { ok: true }],
    ["the whole reply as JSON", JSON.stringify({ schema: "zazava.review.v1", summary: "Clean.", findings: [] }), [], { ok: true }],
    ["no block", "Looks good to me.", [], { ok: false, reason: "missing zazava.review.v1 JSON block" }],
    ["a block of another schema", block({ schema: "other", summary: "x", findings: [] }), [], { ok: false, reason: "missing zazava.review.v1 JSON block" }],
    ["the block twice", `${block({ schema: "zazava.review.v1", summary: "a", findings: [] })}\n${block({ schema: "zazava.review.v1", summary: "a", findings: [] })}`, [], { ok: false, reason: "expected exactly one zazava.review.v1 JSON block, found 2" }],
    ["a blank summary", block({ schema: "zazava.review.v1", summary: " ", findings: [] }), [], { ok: false, reason: "structured review summary is required" }],
    ["findings not a list", block({ schema: "zazava.review.v1", summary: "s", findings: {} }), [], { ok: false, reason: "structured review findings must be an array" }],
    ["a path climbing out", block({ schema: "zazava.review.v1", summary: "s", findings: [finding(), finding({ filePath: "../secret" })] }), [], { ok: false, reason: "invalid structured review finding at index 2" }],
    ["a drive-letter path", block({ schema: "zazava.review.v1", summary: "s", findings: [finding({ filePath: "D:/x.ts" })] }), [], { ok: false, reason: "invalid structured review finding at index 1" }],
    ["an unknown severity", block({ schema: "zazava.review.v1", summary: "s", findings: [finding({ severity: "critical" })] }), [], { ok: false, reason: "invalid structured review finding at index 1" }],
    ["a path outside the target", block({ schema: "zazava.review.v1", summary: "s", findings: [finding({ filePath: "src/b.ts" })] }), ["src/a.ts"], { ok: false, reason: "finding path is outside the reviewed target: src/b.ts" }],
  ])("%s", (_name, reply, paths, expected) => {
    expect(parseStructuredReview(reply, "run-1", "msg-1", paths)).toMatchObject(expected);
  });

  it("numbers the findings and marks them open from the reply message", () => {
    const parsed = parseStructuredReview(block({ schema: "zazava.review.v1", summary: "s", findings: [finding({ status: "fixed", start_line: undefined, startLine: "7.9" })] }), "run-1", "msg-1", []);
    expect(parsed).toEqual({
      ok: true,
      summary: "s",
      findings: [{ id: "run-1:finding:1", runId: "run-1", filePath: "src/a.ts", startLine: 7, endLine: null, severity: "major", title: "Off by one", body: "The loop skips the last item.", suggestedFix: null, status: "open", sourceMessageId: "msg-1" }],
    });
  });
});

describe("the review run store", () => {
  it("keeps the newest 50 valid runs, reads snake_case members and cuts long diffs", () => {
    const runs = Array.from({ length: 55 }, (_, index) => ({ id: `r${index}`, thread_id: "t", workspace_id: "w", created_at_ms: index, status: "weird", target_diff: index === 54 ? "x".repeat(500_010) : "" }));
    const store = normalizeReviewRunStore({ runs: [...runs, { id: "no-thread" }] });
    expect(store.runs).toHaveLength(50);
    expect(store.runs[0]).toMatchObject({ id: "r54", threadId: "t", status: "failed", diffTruncated: true, source: "zazavaStructuredReview" });
    expect(store.runs[0]?.diff).toHaveLength(500_000);
    expect(store.runs.at(-1)?.id).toBe("r5");
  });
});

describe("the review prompt", () => {
  it("asks for one JSON block, carries the instructions and fences the diff", () => {
    const prompt = buildReviewPrompt({ label: "Review Uncommitted Changes", diff: "--- a\n+++ b", instructions: "focus on errors" });
    expect(prompt).toContain('The JSON object must use schema "zazava.review.v1".');
    expect(prompt).toContain("Additional user instructions:\nfocus on errors");
    expect(prompt).toContain("Target: Review Uncommitted Changes");
    expect(prompt).toContain('  {\n    "schema": "zazava.review.v1",');
    expect(prompt.endsWith("Diff payload:\n\n```diff\n--- a\n+++ b\n```")).toBe(true);
    expect(buildReviewPrompt({ label: "L", diff: "" })).not.toContain("Additional user instructions");
  });
});
