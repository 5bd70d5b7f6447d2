import { render, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { TurnPlan } from "../../status_records";
import { accountLabel } from "../chat_right_panel";
import { getRightPanelText } from "../right_panel_texts";
import { shownStatusCardIds, StatusTab, type StatusTabData } from "../status/status_tab";
import { formatTokenCount, limitToneFromPercent, permissionTone, quotaLight, remainingPercent, resetCountdown } from "../status/status_values";

function data(overrides: Partial<StatusTabData> = {}): StatusTabData {
  return {
    locale: "en-US",
    texts: getRightPanelText("en-US"),
    cardSettings: [],
    workspaceName: "demo",
    workspacePath: "/home/u/demo",
    threadId: "thr_1",
    threadTitle: "Fix the build",
    cwd: null,
    connected: true,
    processing: false,
    queueLength: 0,
    plan: null,
    runtime: { route: "Default Codex", supplier: "--", model: "gpt-test", tier: null, thinking: "medium", permission: "Full access" },
    tokenUsage: null,
    account: { status: null, label: "loading", error: null },
    officialRoute: true,
    rateLimits: null,
    ...overrides,
  };
}

function usage(window: number | null, last: number) {
  const zero = { totalTokens: 0, inputTokens: 0, cachedInputTokens: 0, cacheWriteInputTokens: 0, outputTokens: 0, reasoningOutputTokens: 0 };
  return { total: { ...zero, totalTokens: 2_000_000, inputTokens: 1_250, outputTokens: 999 }, last: { ...zero, totalTokens: last }, modelContextWindow: window };
}

describe("status card layout", () => {
  it("shows each built card once in the stored order, leaves out unknown, disabled and unbuilt cards", () => {
    const stored = [
      { id: "rateLimits", enabled: true },
      { id: "nope", enabled: true },
      { id: "rateLimits", enabled: false },
      { id: "usage", enabled: true },
      { id: "runtime", enabled: false },
      { id: "statistics", enabled: true },
    ];
    expect(shownStatusCardIds(stored)).toEqual(["rateLimits", "usage", "session", "turnPlan", "account"]);
    expect(shownStatusCardIds("not a list")).toEqual(["session", "turnPlan", "runtime", "usage", "account", "rateLimits"]);
  });

  it("hides the official quota card on another route", () => {
    render(<StatusTab data={data({ officialRoute: false })} />);
    expect(screen.queryByTestId("status-card-rateLimits")).toBeNull();
    expect(screen.getByTestId("status-card-usage")).toBeInTheDocument();
  });
});

describe("status values", () => {
  it.each([
    [1_250, "1.3K"],
    [2_000_000, "2M"],
    [999.6, "1000"],
    [12, "12"],
    [3.2e12, "3.2T"],
    [Number.NaN, "n/a"],
    [null, "n/a"],
  ])("token count %s reads %s", (value, text) => {
    expect(formatTokenCount(value)).toBe(text);
  });

  it.each([
    [85, "red"],
    [55, "amber"],
    [54, "green"],
  ] as const)("a limit at %i %% is %s", (percent, tone) => {
    expect(limitToneFromPercent(percent)).toBe(tone);
  });

  it("tones permissions that grant full access amber in either language", () => {
    expect([permissionTone("Full Access"), permissionTone("完全访问"), permissionTone("Default")]).toEqual(["amber", "amber", "green"]);
  });

  it("computes the quota gauge and its reset time", () => {
    expect(remainingPercent({ usedPercent: 12.4, resetsAt: null })).toBe(88);
    expect(remainingPercent({ usedPercent: 140, resetsAt: null })).toBe(0);
    expect(remainingPercent(null)).toBeNull();
    expect([quotaLight(0), quotaLight(9), quotaLight(10), quotaLight(null)]).toEqual(["red", "amber", "green", null]);
    expect(resetCountdown(100, 100_000)).toEqual({ kind: "passed" });
    expect(resetCountdown(100, 99_990)).toEqual({ kind: "in", hours: 0, minutes: 1 });
    expect(resetCountdown(100 + 3_700, 100_000)).toEqual({ kind: "in", hours: 1, minutes: 2 });
    expect(resetCountdown(null, 0)).toEqual({ kind: "unknown" });
  });
});

describe("status cards", () => {
  it.each([
    ["a 10,000-token window is full", 10_000, 500, "100%"],
    ["112,000 with 62,000 used is half", 112_000, 62_000, "50%"],
  ])("usage: %s", (_name, window, last, shown) => {
    render(<StatusTab data={data({ tokenUsage: usage(window, last) })} />);
    const card = screen.getByTestId("status-card-usage");
    expect(within(card).getByText(shown)).toBeInTheDocument();
    expect(within(card).getByText("2M")).toBeInTheDocument();
    expect(within(card).getByText("input: 1.3K / output: 999")).toBeInTheDocument();
  });

  it("usage without records waits for them", () => {
    render(<StatusTab data={data()} />);
    expect(within(screen.getByTestId("status-card-usage")).getByText("Waiting for token usage updates…")).toBeInTheDocument();
  });

  it.each([
    ["no plan during a turn", null, true, "Waiting for task updates."],
    ["no plan between turns", null, false, "No active tasks."],
    ["a plan without steps", { turnId: "t", explanation: "thinking", steps: [] }, true, "No task steps available."],
  ] as Array<[string, TurnPlan | null, boolean, string]>)("turn plan: %s", (_name, plan, processing, text) => {
    render(<StatusTab data={data({ plan, processing })} />);
    expect(within(screen.getByTestId("status-card-turnPlan")).getByText(text)).toBeInTheDocument();
  });

  it("turn plan: shows progress and each step's state", () => {
    const plan = {
      turnId: "t",
      explanation: null,
      steps: [
        { step: "read", status: "completed" as const },
        { step: "edit", status: "inProgress" as const },
        { step: "test", status: "pending" as const },
      ],
    };
    render(<StatusTab data={data({ plan, processing: true })} />);
    const card = screen.getByTestId("status-card-turnPlan");
    expect(card).toHaveAttribute("data-tone", "amber");
    expect(within(card).getByText("1/3")).toBeInTheDocument();
    expect(within(card).getByRole("meter")).toHaveAttribute("aria-valuenow", "33");
    expect(within(card).getAllByText("Running")).toHaveLength(2);
  });

  it("session and runtime: state, queue, thread and the active route", () => {
    render(<StatusTab data={data({ processing: true, queueLength: 2 })} />);
    const session = screen.getByTestId("status-card-session");
    expect(within(session).getByText("running")).toHaveAttribute("data-pulse", "true");
    expect(within(session).getByText("Queue 2")).toHaveAttribute("data-tone", "amber");
    expect(within(session).getByText("/home/u/demo")).toBeInTheDocument();
    expect(within(session).getByText("thr_1")).toBeInTheDocument();
    const runtime = screen.getByTestId("status-card-runtime");
    expect(within(runtime).getByText("Active Runtime")).toBeInTheDocument();
    expect(within(runtime).getByText("Full access")).toHaveAttribute("data-tone", "amber");
    expect(within(runtime).getByText("default")).toBeInTheDocument();
  });

  it("rate limits: the light, both windows and the plan from the record", () => {
    const resetsAt = Math.floor(Date.now() / 1000) + 2 * 3600 + 30 * 60;
    const rateLimits = { rateLimits: { limitId: "codex", limitName: "main", primary: { usedPercent: 93, resetsAt }, secondary: { usedPercent: 40, resetsAt: 1 }, planType: "plus", credits: null }, rateLimitsByLimitId: {} };
    render(<StatusTab data={data({ rateLimits })} />);
    const card = screen.getByTestId("status-card-rateLimits");
    expect(card).toHaveAttribute("data-tone", "amber");
    expect(within(card).getByText("Amber · main")).toBeInTheDocument();
    expect(within(card).getAllByText("7%")).toHaveLength(2);
    expect(within(card).getByText("60%")).toBeInTheDocument();
    expect(within(card).getByText("Reset now")).toBeInTheDocument();
    expect(within(card).getByText(/^2h (29|30)m$/)).toBeInTheDocument();
    expect(within(card).getByText("plus")).toHaveAttribute("data-tone", "green");
  });

  it("rate limits without a record say so", () => {
    render(<StatusTab data={data({ locale: "zh-CN", texts: getRightPanelText("zh-CN") })} />);
    expect(within(screen.getByTestId("status-card-rateLimits")).getByText("还没有 rate limit 数据。")).toBeInTheDocument();
    expect(screen.getByText("Codex 额度")).toBeInTheDocument();
  });

  it("account: shows a read failure, and is absent when the build has no account commands", () => {
    const { rerender } = render(<StatusTab data={data({ account: { status: null, label: "loading", error: "timed out" } })} />);
    expect(within(screen.getByTestId("status-card-account")).getByText("Status read failed: timed out")).toBeInTheDocument();
    rerender(<StatusTab data={data({ account: { status: null, label: "loading", error: "Command account_read is not available yet: App-server pass-through commands is not built" } })} />);
    expect(screen.queryByTestId("status-card-account")).toBeNull();
    expect(screen.queryByText(/not available yet/)).toBeNull();
  });

  it.each([
    ["not read yet", null, "loading"],
    ["an API key", { account: { type: "apiKey" } }, "api key"],
    ["a signed-in account", { account: { type: "chatgpt", email: "a@b.c", planType: "plus" } }, "a@b.c · plus"],
    ["no account, sign-in required", { account: null, requiresOpenaiAuth: true }, "not signed in"],
    ["no account, sign-in not required", { account: null, requiresOpenaiAuth: false }, "not required"],
  ])("account label: %s", (_name, status, label) => {
    expect(accountLabel(status, { accountLoading: "loading", apiKey: "api key", accountNotSignedIn: "not signed in", accountNotRequired: "not required" })).toBe(label);
  });
});
