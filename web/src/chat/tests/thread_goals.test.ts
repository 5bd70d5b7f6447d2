import { describe, expect, it } from "vitest";
import { formatGoalDuration, normalizeThreadGoal } from "../thread_goals";

describe("thread goals", () => {
  it.each([
    [-5, false, "0s"],
    [59, false, "59s"],
    [3600, false, "1h"],
    [3661, false, "1h 1m"],
    [86_400, false, "1d 0h"],
    [86_400, true, "1d"],
  ])("%i seconds (drop zero hours %s) → %s", (seconds, drop, expected) => {
    expect(formatGoalDuration(seconds, drop)).toBe(expected);
  });

  it("needs a thread, an objective and a status; accepts snake_case", () => {
    expect(normalizeThreadGoal({ thread_id: "t", objective: "o", status: "paused", tokens_used: 5 })).toMatchObject({ threadId: "t", tokensUsed: 5 });
    expect(normalizeThreadGoal({ threadId: "t", objective: "o" })).toBeNull();
  });
});
