// Pure helpers of the status cards: tones, token counts and the quota
// gauge's numbers, kept apart from the cards so they can be checked alone.
import { asRecord, isFiniteNumber, type JsonRecord } from "../../../api/normalize";

export type StatusTone = "green" | "amber" | "red" | "cyan" | "muted";

export function limitToneFromPercent(percent: number): StatusTone {
  if (percent >= 85) return "red";
  if (percent >= 55) return "amber";
  return "green";
}

export function sessionStateTone(state: { connected: boolean; processing: boolean }): StatusTone {
  if (!state.connected) return "red";
  return state.processing ? "green" : "amber";
}

export function queueTone(length: number): StatusTone {
  return length > 0 ? "amber" : "green";
}

export function permissionTone(label: string): StatusTone {
  return label.toLowerCase().includes("full access") || label.includes("完全访问") ? "amber" : "green";
}

/** Error red, a required agent sign-in amber, else green. */
export function accountTone(status: { error: boolean; signInRequired: boolean }): StatusTone {
  if (status.error) return "red";
  return status.signInRequired ? "amber" : "green";
}

const TOKEN_UNITS: ReadonlyArray<[number, string]> = [
  [1e12, "T"],
  [1e9, "B"],
  [1e6, "M"],
  [1e3, "K"],
];

/** 1,250 → "1.3K", 2,000,000 → "2M", below 1,000 the rounded number, anything else "n/a". */
export function formatTokenCount(value: unknown): string {
  if (!isFiniteNumber(value)) return "n/a";
  for (const [size, suffix] of TOKEN_UNITS) {
    if (Math.abs(value) >= size) {
      const scaled = Math.round((value / size) * 10) / 10;
      return `${Number.isInteger(scaled) ? scaled.toFixed(0) : scaled.toFixed(1)}${suffix}`;
    }
  }
  return String(Math.round(value));
}

export function clampPercent(value: number): number {
  return Math.min(100, Math.max(0, value));
}

export interface QuotaWindow {
  usedPercent: number | null;
  resetsAt: number | null;
}

export interface QuotaSummary {
  name: string;
  primary: QuotaWindow | null;
  secondary: QuotaWindow | null;
  planType: string | null;
  credits: JsonRecord | null;
}

function quotaWindow(value: unknown): QuotaWindow | null {
  const raw = asRecord(value);
  if (Object.keys(raw).length === 0) return null;
  return { usedPercent: isFiniteNumber(raw.usedPercent) ? raw.usedPercent : null, resetsAt: isFiniteNumber(raw.resetsAt) ? raw.resetsAt : null };
}

/** One summary per limit of a rate-limits record, the account's own limit first. */
export function quotaSummaries(status: unknown): QuotaSummary[] {
  const record = asRecord(status);
  const summaries: QuotaSummary[] = [];
  const seen = new Set<string>();
  const add = (value: unknown, fallbackName: string) => {
    const limit = asRecord(value);
    if (Object.keys(limit).length === 0) return;
    const id = typeof limit.limitId === "string" ? limit.limitId : fallbackName;
    if (seen.has(id)) return;
    seen.add(id);
    const name = typeof limit.limitName === "string" && limit.limitName ? limit.limitName : id;
    summaries.push({
      name,
      primary: quotaWindow(limit.primary),
      secondary: quotaWindow(limit.secondary),
      planType: typeof limit.planType === "string" ? limit.planType : null,
      credits: Object.keys(asRecord(limit.credits)).length > 0 ? asRecord(limit.credits) : null,
    });
  };
  add(record.rateLimits, "codex");
  for (const [id, limit] of Object.entries(asRecord(record.rateLimitsByLimitId))) add({ limitId: id, ...asRecord(limit) }, id);
  return summaries;
}

/** round(100 − used %) clamped to 0..100; null when the window or its use is unknown. */
export function remainingPercent(window: QuotaWindow | null): number | null {
  if (!window || window.usedPercent === null) return null;
  return clampPercent(Math.round(100 - window.usedPercent));
}

export type QuotaLight = "red" | "amber" | "green" | null;

export function quotaLight(remaining: number | null): QuotaLight {
  if (remaining === null) return null;
  if (remaining <= 0) return "red";
  return remaining < 10 ? "amber" : "green";
}

/** Time to a window's reset (seconds since the epoch): "passed", whole hours and minutes (at least one minute), or unknown. */
export function resetCountdown(resetsAt: number | null, nowMs: number): { kind: "unknown" } | { kind: "passed" } | { kind: "in"; hours: number; minutes: number } {
  if (resetsAt === null) return { kind: "unknown" };
  const left = resetsAt * 1000 - nowMs;
  if (left <= 0) return { kind: "passed" };
  const total = Math.max(1, Math.ceil(left / 60_000));
  return { kind: "in", hours: Math.floor(total / 60), minutes: total % 60 };
}

export function planTone(label: string): StatusTone {
  const lower = label.toLowerCase();
  if (lower.includes("20x")) return "cyan";
  if (lower.includes("5x")) return "amber";
  if (lower.includes("plus") || lower === "pro") return "green";
  return "muted";
}
