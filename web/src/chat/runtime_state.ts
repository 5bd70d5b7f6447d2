// The runtime settings of a thread (model, effort, tier, policies, cwd) as
// the agent reports them in command results and notifications.
import { asRecord, isPlainObject, type JsonRecord } from "../api/normalize";
import { normalizeServiceTier } from "../api/settings/thread_stores";

export interface RuntimeState {
  model: string | null;
  modelProvider: string | null;
  reasoningEffort: string | null;
  serviceTier: string | null;
  collaborationMode: string | null;
  personality: string | null;
  approvalPolicy: string | null;
  sandboxType: string | null;
  cwd: string | null;
}

export const EMPTY_RUNTIME_STATE: RuntimeState = Object.freeze({
  model: null,
  modelProvider: null,
  reasoningEffort: null,
  serviceTier: null,
  collaborationMode: null,
  personality: null,
  approvalPolicy: null,
  sandboxType: null,
  cwd: null,
});

function first(...values: unknown[]): string | null {
  for (const value of values) if (typeof value === "string" && value.trim().length > 0) return value;
  return null;
}

function firstRecord(...values: unknown[]): JsonRecord {
  for (const value of values) if (isPlainObject(value) && Object.keys(value).length > 0) return value;
  return {};
}

function policyOf(value: unknown): string | null {
  if (typeof value === "string" && value.length > 0) return value;
  if (isPlainObject(value) && "granular" in value) return "granular";
  return null;
}

function sandboxOf(value: unknown): string | null {
  if (typeof value === "string" && value.length > 0) return value;
  if (isPlainObject(value) && typeof value.type === "string") return value.type;
  return null;
}

/** The record derived from a command answer or a notification, or null when every member is absent. */
export function deriveRuntimeState(source: unknown): RuntimeState | null {
  const top = asRecord(source);
  const result = asRecord(top.result);
  const params = asRecord(top.params);
  const thread = asRecord(result.thread);
  const settings = firstRecord(result.threadSettings, top.threadSettings, params.threadSettings, asRecord(asRecord(top.message).params).threadSettings);
  const settingsMode = asRecord(settings.collaborationMode);
  const state: RuntimeState = {
    model: first(result.model, settings.model),
    modelProvider: first(result.modelProvider, thread.modelProvider, settings.modelProvider, top.modelProvider),
    reasoningEffort: first(result.reasoningEffort, settings.effort, asRecord(settingsMode.settings).reasoning_effort),
    serviceTier: normalizeServiceTier(first(result.serviceTier, thread.serviceTier, settings.serviceTier, top.serviceTier)),
    collaborationMode: first(asRecord(result.collaborationMode).mode, asRecord(thread.collaborationMode).mode, settingsMode.mode),
    personality: first(result.personality, thread.personality, settings.personality),
    approvalPolicy: policyOf(result.approvalPolicy) ?? policyOf(settings.approvalPolicy) ?? policyOf(top.approvalPolicy),
    sandboxType: sandboxOf(result.sandbox ?? top.sandbox) ?? sandboxOf(result.sandboxPolicy) ?? sandboxOf(settings.sandboxPolicy) ?? sandboxOf(top.sandboxPolicy),
    cwd: first(result.cwd, thread.cwd, settings.cwd),
  };
  return Object.values(state).every((value) => value === null) ? null : state;
}

export function applyRuntimeOverrides(current: RuntimeState | null, overrides: Partial<RuntimeState>): RuntimeState {
  return { ...(current ?? EMPTY_RUNTIME_STATE), ...overrides };
}

/** The composer's permission choice for a thread access mode. */
export function permissionForAccessMode(accessMode: string | null | undefined): "read-only" | "default" | "full" {
  return accessMode === "read-only" ? "read-only" : accessMode === "full-access" ? "full" : "default";
}

/** The thread access mode of a composer permission choice. */
export function accessModeForPermission(permission: "read-only" | "default" | "full"): "read-only" | "default" | "full-access" {
  return permission === "full" ? "full-access" : permission;
}

/** The approval policy and sandbox that go with a thread access mode. */
export function accessModeRuntimeOverrides(accessMode: string): Pick<RuntimeState, "approvalPolicy" | "sandboxType"> {
  if (accessMode === "read-only") return { approvalPolicy: "on-request", sandboxType: "readOnly" };
  if (accessMode === "full-access") return { approvalPolicy: "never", sandboxType: "dangerFullAccess" };
  return { approvalPolicy: "on-request", sandboxType: "workspaceWrite" };
}

/** The live reply or reasoning line as the island shows it: one line, at most 160 code points. */
export function dynamicIslandLivePreview(text: string | null): string | null {
  if (text === null) return null;
  const cleaned = text.replace(/\s+/g, " ").replace(/[`*_~]/g, "").trim();
  if (cleaned.length === 0) return null;
  const points = Array.from(cleaned);
  return points.length <= 160 ? cleaned : `...${points.slice(-157).join("")}`;
}

/** Remaining context in percent, after a 12,000-token baseline; null without a window. */
export function contextRemainingPercent(modelContextWindow: number | null, lastTotalTokens: number): number | null {
  if (modelContextWindow === null || modelContextWindow <= 0) return null;
  if (modelContextWindow <= 12_000) return 0;
  const effective = modelContextWindow - 12_000;
  const used = Math.max(0, lastTotalTokens - 12_000);
  return Math.round((Math.max(0, effective - used) / effective) * 100);
}

export function formatProcessingElapsed(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const seconds = total % 60;
  const two = (value: number) => String(value).padStart(2, "0");
  return hours > 0 ? `${hours}:${two(minutes)}:${two(seconds)}` : `${two(minutes)}:${two(seconds)}`;
}
