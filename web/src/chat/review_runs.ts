// Structured code review runs: the stored form of a thread's runs and their
// findings, the review prompt sent as an ordinary turn, and the parsing of the
// agent's reply (exactly one "zazava.review.v1" JSON block).
import { asRecord, asText, type JsonRecord } from "../api/normalize";

export const REVIEW_SCHEMA = "zazava.review.v1";
export const MAX_REVIEW_RUNS = 50;
export const MAX_REVIEW_FINDINGS = 200;
export const MAX_REVIEW_RAW_OUTPUT = 200_000;
export const MAX_REVIEW_DIFF = 500_000;

export type ReviewRunStatus = "queued" | "running" | "completed" | "failed" | "cancelled";
export type ReviewSeverity = "blocker" | "major" | "minor" | "note";
export type ReviewFindingStatus = "open" | "queued" | "fixed" | "dismissed";
const STATUSES: ReviewRunStatus[] = ["queued", "running", "completed", "failed", "cancelled"];
const SEVERITIES: ReviewSeverity[] = ["blocker", "major", "minor", "note"];
const FINDING_STATUSES: ReviewFindingStatus[] = ["open", "queued", "fixed", "dismissed"];

export type ReviewTarget =
  | { type: "uncommittedChanges"; label: string; paths: string[] }
  | { type: "baseBranch"; label: string; branch: string; paths: string[] }
  | { type: "custom"; label: string; instructions: string; paths: string[] };

export interface ReviewFinding {
  id: string;
  runId: string;
  filePath: string;
  startLine: number;
  endLine: number | null;
  severity: ReviewSeverity;
  title: string;
  body: string;
  suggestedFix: string | null;
  status: ReviewFindingStatus;
  sourceMessageId: string | null;
}

export interface ReviewRun {
  id: string;
  threadId: string;
  workspaceId: string;
  target: ReviewTarget;
  status: ReviewRunStatus;
  createdAtMs: number;
  completedAtMs: number | null;
  source: "zazavaStructuredReview" | "codexReviewStart";
  summary: string;
  rawMessageId: string | null;
  rawOutput: string;
  rawOutputTruncated: boolean;
  diff: string;
  diffTruncated: boolean;
  error: string | null;
  findings: ReviewFinding[];
}

export interface ReviewRunStore {
  version: 1;
  runs: ReviewRun[];
}

/** Slashes unified and collapsed, "./" and outer slashes dropped, trimmed. */
export function normalizeReviewPath(path: string): string {
  return path
    .replace(/\\/g, "/")
    .replace(/\/+/g, "/")
    .replace(/^(\.\/)+/, "")
    .replace(/^\/+|\/+$/g, "")
    .trim();
}

/** A repository-relative path that stays inside the repository. */
export function isValidReviewPath(path: string): boolean {
  if (path === "" || /^[A-Za-z]:/.test(path)) return false;
  return path.split("/").every((segment) => segment !== "" && segment !== "." && segment !== "..");
}

function pick(record: JsonRecord, ...keys: string[]): unknown {
  for (const key of keys) if (record[key] !== undefined) return record[key];
  return undefined;
}

function lineNumber(value: unknown): number | null {
  const number = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  if (!Number.isFinite(number)) return null;
  const truncated = Math.trunc(number);
  return truncated >= 1 ? truncated : null;
}

/** One finding in its stored form, or null when it is not a valid finding. */
export function normalizeReviewFinding(raw: unknown, runId: string, fallbackId?: string): ReviewFinding | null {
  const record = asRecord(raw);
  const filePath = normalizeReviewPath(asText(pick(record, "filePath", "file_path")));
  if (!isValidReviewPath(filePath)) return null;
  const startLine = lineNumber(pick(record, "startLine", "start_line"));
  if (startLine === null) return null;
  const rawEnd = pick(record, "endLine", "end_line");
  const endLine = rawEnd === undefined || rawEnd === null ? null : lineNumber(rawEnd);
  if (rawEnd !== undefined && rawEnd !== null && endLine === null) return null;
  const severity = asText(record.severity) as ReviewSeverity;
  if (!SEVERITIES.includes(severity)) return null;
  const title = asText(record.title).trim();
  const body = asText(record.body).trim();
  if (title === "" || body === "") return null;
  const suggestedFix = asText(pick(record, "suggestedFix", "suggested_fix")).trim();
  const status = asText(record.status) as ReviewFindingStatus;
  return {
    id: asText(record.id) || fallbackId || `${runId}:finding:${filePath}:${startLine}:${title}`,
    runId,
    filePath,
    startLine,
    endLine,
    severity,
    title,
    body,
    suggestedFix: suggestedFix === "" ? null : suggestedFix,
    status: FINDING_STATUSES.includes(status) ? status : "open",
    sourceMessageId: asText(pick(record, "sourceMessageId", "source_message_id")) || null,
  };
}

function normalizeTarget(raw: unknown): ReviewTarget {
  const record = asRecord(raw);
  const type = asText(record.type);
  const paths = (Array.isArray(record.paths) ? record.paths : []).map((path) => normalizeReviewPath(asText(path))).filter((path) => path !== "");
  const label = asText(record.label).trim() || type || "Review";
  if (type === "baseBranch") return { type, label, branch: asText(record.branch), paths };
  if (type === "custom") return { type, label, instructions: asText(record.instructions), paths };
  return { type: "uncommittedChanges", label, paths };
}

function capped(text: string, limit: number): [string, boolean] {
  return text.length > limit ? [text.slice(0, limit), true] : [text, false];
}

function normalizeRun(raw: unknown): ReviewRun | null {
  const record = asRecord(raw);
  const id = asText(record.id);
  const threadId = asText(pick(record, "threadId", "thread_id"));
  const workspaceId = asText(pick(record, "workspaceId", "workspace_id"));
  if (!id || !threadId || !workspaceId) return null;
  const status = asText(record.status) as ReviewRunStatus;
  const [rawOutput, outputCut] = capped(asText(pick(record, "rawOutput", "raw_output")), MAX_REVIEW_RAW_OUTPUT);
  const [diff, diffCut] = capped(asText(pick(record, "diff", "targetDiff", "target_diff")), MAX_REVIEW_DIFF);
  const findings = (Array.isArray(record.findings) ? record.findings : [])
    .map((finding) => normalizeReviewFinding(finding, id))
    .filter((finding): finding is ReviewFinding => finding !== null)
    .slice(0, MAX_REVIEW_FINDINGS);
  const createdAtMs = Number(pick(record, "createdAtMs", "created_at_ms"));
  const completedAtMs = pick(record, "completedAtMs", "completed_at_ms");
  return {
    id,
    threadId,
    workspaceId,
    target: normalizeTarget(record.target),
    status: STATUSES.includes(status) ? status : "failed",
    createdAtMs: Number.isFinite(createdAtMs) ? createdAtMs : 0,
    completedAtMs: typeof completedAtMs === "number" && Number.isFinite(completedAtMs) ? completedAtMs : null,
    source: asText(record.source) === "codexReviewStart" ? "codexReviewStart" : "zazavaStructuredReview",
    summary: asText(record.summary),
    rawMessageId: asText(pick(record, "rawMessageId", "raw_message_id")) || null,
    rawOutput,
    rawOutputTruncated: outputCut || pick(record, "rawOutputTruncated", "raw_output_truncated") === true,
    diff,
    diffTruncated: diffCut || pick(record, "diffTruncated", "diff_truncated") === true,
    error: asText(record.error) || null,
    findings,
  };
}

/** The stored form: valid runs, newest first, at most 50. */
export function normalizeReviewRunStore(raw: unknown): ReviewRunStore {
  const runs = (Array.isArray(asRecord(raw).runs) ? (asRecord(raw).runs as unknown[]) : [])
    .map(normalizeRun)
    .filter((run): run is ReviewRun => run !== null)
    .sort((left, right) => right.createdAtMs - left.createdAtMs)
    .slice(0, MAX_REVIEW_RUNS);
  return { version: 1, runs };
}

export interface ReviewPromptInput {
  label: string;
  diff: string;
  instructions?: string | null;
}

/** The review request sent as the text of an ordinary message. */
export function buildReviewPrompt({ label, diff, instructions }: ReviewPromptInput): string {
  const example = {
    schema: REVIEW_SCHEMA,
    summary: "string",
    findings: [{ filePath: "path/from/diff", startLine: 1, endLine: null, severity: "major", title: "short title", body: "specific explanation", suggestedFix: null }],
  };
  const extra = instructions?.trim() ? `Additional user instructions:\n${instructions.trim()}` : "";
  return [
    "You are running Zazava structured code review.",
    "Review only the diff payload below. Do not review unrelated code.",
    "Return exactly one JSON block and no prose outside it.",
    `The JSON object must use schema "${REVIEW_SCHEMA}".`,
    'Allowed severities are "blocker", "major", "minor", "note".',
    "Use repository-relative file paths from the diff.",
    "If there are no issues, return an empty findings array with a concise summary.",
    extra,
    `Target: ${label}`,
    "Required JSON shape:",
    JSON.stringify(example, null, 2)
      .split("\n")
      .map((line) => `  ${line}`)
      .join("\n"),
    "Diff payload:",
    ["```diff", diff, "```"].join("\n"),
  ]
    .filter((paragraph) => paragraph !== "")
    .join("\n\n");
}

export type ReviewParse = { ok: true; summary: string; findings: ReviewFinding[] } | { ok: false; reason: string };

function reviewObject(text: string): JsonRecord | null {
  try {
    const value: unknown = JSON.parse(text);
    const record = asRecord(value);
    return record.schema === REVIEW_SCHEMA ? record : null;
  } catch {
    return null;
  }
}

/** Reads the reply of a review turn into findings of the run. */
export function parseStructuredReview(reply: string, runId: string, messageId: string | null, targetPaths: string[]): ReviewParse {
  const candidates: JsonRecord[] = [];
  for (const match of reply.matchAll(/```(?:json)?[^\S\n]*\n?([\s\S]*?)```/gi)) {
    const parsed = reviewObject((match[1] ?? "").trim());
    if (parsed) candidates.push(parsed);
  }
  const whole = reviewObject(reply.trim());
  if (whole) candidates.push(whole);
  if (candidates.length === 0) return { ok: false, reason: `missing ${REVIEW_SCHEMA} JSON block` };
  if (candidates.length > 1) return { ok: false, reason: `expected exactly one ${REVIEW_SCHEMA} JSON block, found ${candidates.length}` };
  const review = candidates[0] as JsonRecord;
  const summary = asText(review.summary).trim();
  if (summary === "") return { ok: false, reason: "structured review summary is required" };
  if (!Array.isArray(review.findings)) return { ok: false, reason: "structured review findings must be an array" };
  const allowed = new Set(targetPaths.map(normalizeReviewPath));
  const findings: ReviewFinding[] = [];
  for (const [index, raw] of review.findings.entries()) {
    const finding = normalizeReviewFinding({ ...asRecord(raw), status: "open", sourceMessageId: messageId, id: undefined }, runId, `${runId}:finding:${index + 1}`);
    if (finding === null) return { ok: false, reason: `invalid structured review finding at index ${index + 1}` };
    if (allowed.size > 0 && !allowed.has(finding.filePath)) return { ok: false, reason: `finding path is outside the reviewed target: ${finding.filePath}` };
    findings.push(finding);
  }
  return { ok: true, summary, findings: findings.slice(0, MAX_REVIEW_FINDINGS) };
}
