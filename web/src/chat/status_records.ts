// Records the chat page keeps from the agent's side notifications: the plan
// of the running turn, the thread's token usage, the account's rate limits,
// and the agent's own error output, reduced to what the page shows.
import { asRecord, asText, isFiniteNumber, isPlainObject, type JsonRecord } from "../api/normalize";

export interface TurnPlanStep {
  step: string;
  status: "pending" | "inProgress" | "completed";
}

export interface TurnPlan {
  turnId: string;
  explanation: string | null;
  steps: TurnPlanStep[];
}

function planStepStatus(value: unknown): TurnPlanStep["status"] {
  const status = asText(value).replace(/[^a-z]/gi, "").toLowerCase();
  if (status === "completed" || status === "done") return "completed";
  if (status === "inprogress" || status === "running" || status === "active") return "inProgress";
  return "pending";
}

/** The plan of {turnId, explanation, plan}; null without a turn, or without steps and explanation. */
export function normalizeTurnPlan(value: { turnId: string | null; explanation: unknown; plan: unknown }): TurnPlan | null {
  if (!value.turnId) return null;
  const steps = (Array.isArray(value.plan) ? value.plan : [])
    .filter(isPlainObject)
    .map((entry) => ({ step: asText(entry.step).trim(), status: planStepStatus(entry.status) }))
    .filter((entry) => entry.step.length > 0);
  const explanation = asText(value.explanation).trim() || null;
  if (steps.length === 0 && explanation === null) return null;
  return { turnId: value.turnId, explanation, steps };
}

/** A plan whose every step is completed (and that has steps). */
export function isTurnPlanDone(plan: TurnPlan): boolean {
  return plan.steps.length > 0 && plan.steps.every((step) => step.status === "completed");
}

export interface TokenUsageBreakdown {
  totalTokens: number;
  inputTokens: number;
  cachedInputTokens: number;
  cacheWriteInputTokens: number;
  outputTokens: number;
  reasoningOutputTokens: number;
}

export interface ThreadTokenUsage {
  total: TokenUsageBreakdown;
  last: TokenUsageBreakdown;
  modelContextWindow: number | null;
}

function breakdown(value: unknown): TokenUsageBreakdown {
  const raw = asRecord(value);
  const count = (key: string) => (isFiniteNumber(raw[key]) ? raw[key] : 0);
  return {
    totalTokens: count("totalTokens"),
    inputTokens: count("inputTokens"),
    cachedInputTokens: count("cachedInputTokens"),
    cacheWriteInputTokens: count("cacheWriteInputTokens"),
    outputTokens: count("outputTokens"),
    reasoningOutputTokens: count("reasoningOutputTokens"),
  };
}

/** params.tokenUsage of "thread/tokenUsage/updated"; null when it is empty. */
export function normalizeThreadTokenUsage(value: unknown): ThreadTokenUsage | null {
  const usage = asRecord(value);
  if (Object.keys(usage).length === 0) return null;
  return {
    total: breakdown(usage.total),
    last: breakdown(usage.last),
    modelContextWindow: isFiniteNumber(usage.modelContextWindow) ? usage.modelContextWindow : null,
  };
}

function numberOrNull(value: unknown): number | null {
  return isFiniteNumber(value) ? value : null;
}

function rateLimitWindow(value: unknown): JsonRecord | null {
  if (!isPlainObject(value)) return null;
  return { usedPercent: numberOrNull(value.usedPercent), windowDurationMins: numberOrNull(value.windowDurationMins), resetsAt: numberOrNull(value.resetsAt) };
}

function rateLimit(value: unknown): JsonRecord | null {
  if (!isPlainObject(value)) return null;
  const credits = isPlainObject(value.credits)
    ? { hasCredits: value.credits.hasCredits === true, unlimited: value.credits.unlimited === true, balance: typeof value.credits.balance === "string" || isFiniteNumber(value.credits.balance) ? value.credits.balance : null }
    : null;
  return {
    limitId: asText(value.limitId) || null,
    limitName: asText(value.limitName) || null,
    primary: rateLimitWindow(value.primary),
    secondary: rateLimitWindow(value.secondary),
    credits,
    planType: asText(value.planType) || null,
  };
}

/** {rateLimits, rateLimitsByLimitId} of a rate-limits answer or notification. */
export function normalizeRateLimitsStatus(value: unknown): JsonRecord {
  const raw = asRecord(value);
  const byId: JsonRecord = {};
  for (const [id, limit] of Object.entries(asRecord(raw.rateLimitsByLimitId))) {
    const normalized = rateLimit(limit);
    if (normalized) byId[id] = normalized;
  }
  return { rateLimits: rateLimit(raw.rateLimits), rateLimitsByLimitId: byId };
}

/** Rate limits belong to the agent's own sign-in: the built-in profile, or the codex provider override. */
export function tracksRateLimits(route: { profileId: string; realProviderOverride: string | null }): boolean {
  return route.profileId === "__default__" || route.realProviderOverride === "codex";
}

// eslint-disable-next-line no-control-regex
const ANSI_COLOUR = /\u001b\[[0-9;]*m|\[[0-9;]*m/g;
const STDERR_NOISE = [/Failed to refresh token/i, /refresh_token_reused/i, /Invalid configuration; using defaults\./i, /timed out waiting for cloud requirements after 15s/i];

/** Buffered stderr lines as one text: colours removed, lines trimmed, blank ones dropped. */
export function cleanStderrLines(lines: readonly string[]): string {
  return lines
    .join("\n")
    .replace(ANSI_COLOUR, "")
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line.length > 0)
    .join("\n");
}

/** Known harmless agent output that is never written to the console. */
export function isStderrNoise(text: string): boolean {
  return STDERR_NOISE.some((pattern) => pattern.test(text));
}
