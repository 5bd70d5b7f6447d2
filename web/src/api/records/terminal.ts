// Terminal runs, the terminal policy and terminal services as the terminal
// screens receive them. Runs and services without their identifying ids are
// dropped; unknown states fall back to a fixed one.
import { asEnum, asFlag, asListOf, asNumberOrNull, asRecord, asText, asTextList, asTextOrNull } from "../normalize";

export const TERMINAL_RUN_STATUSES = [
  "pending_approval",
  "queued",
  "running",
  "succeeded",
  "failed",
  "timed_out",
  "cancelled",
  "error",
] as const;
export type TerminalRunStatus = (typeof TERMINAL_RUN_STATUSES)[number];

export interface TerminalRun {
  id: string;
  workspaceId: string;
  threadId: string | null;
  turnId: string | null;
  workUnitId: string | null;
  status: TerminalRunStatus;
  cwd: string | null;
  command: string;
  shell: string | null;
  shellMode: string | null;
  envProfileId: string | null;
  risk: string | null;
  exitCode: number | null;
  childPid: number | null;
  startedAtMs: number | null;
  finishedAtMs: number | null;
  durationMs: number | null;
  outputBytes: number | null;
  stdoutTail: string;
  stderrTail: string;
  stdoutStartByte: number | null;
  stderrStartByte: number | null;
  proofId: string | null;
  approvalId: string | null;
  createdAtMs: number | null;
  updatedAtMs: number | null;
}

export const INVALID_TERMINAL_RUN_RESPONSE = "Invalid terminal run response";

export function normalizeTerminalRun(value: unknown): TerminalRun | null {
  const raw = asRecord(value);
  const id = asTextOrNull(raw.id);
  const workspaceId = asTextOrNull(raw.workspaceId);
  if (id === null || workspaceId === null) return null;
  return {
    id,
    workspaceId,
    threadId: asTextOrNull(raw.threadId),
    turnId: asTextOrNull(raw.turnId),
    workUnitId: asTextOrNull(raw.workUnitId),
    status: asEnum(raw.status, TERMINAL_RUN_STATUSES, "error"),
    cwd: asTextOrNull(raw.cwd),
    command: asText(raw.command),
    shell: asTextOrNull(raw.shell),
    shellMode: asTextOrNull(raw.shellMode),
    envProfileId: asTextOrNull(raw.envProfileId),
    risk: asTextOrNull(raw.risk),
    exitCode: asNumberOrNull(raw.exitCode),
    childPid: asNumberOrNull(raw.childPid),
    startedAtMs: asNumberOrNull(raw.startedAtMs),
    finishedAtMs: asNumberOrNull(raw.finishedAtMs),
    durationMs: asNumberOrNull(raw.durationMs),
    outputBytes: asNumberOrNull(raw.outputBytes),
    stdoutTail: asText(raw.stdoutTail),
    stderrTail: asText(raw.stderrTail),
    stdoutStartByte: asNumberOrNull(raw.stdoutStartByte),
    stderrStartByte: asNumberOrNull(raw.stderrStartByte),
    proofId: asTextOrNull(raw.proofId),
    approvalId: asTextOrNull(raw.approvalId),
    createdAtMs: asNumberOrNull(raw.createdAtMs),
    updatedAtMs: asNumberOrNull(raw.updatedAtMs),
  };
}

/** The answer of a command that must return one run; fails when it does not. */
export function requireTerminalRun(value: unknown): TerminalRun {
  const run = normalizeTerminalRun(value);
  if (run === null) throw new Error(INVALID_TERMINAL_RUN_RESPONSE);
  return run;
}

/** The runs of a list answer, which is the list itself. */
export function normalizeTerminalRunList(value: unknown): TerminalRun[] {
  return asListOf(value, normalizeTerminalRun);
}

export interface TerminalPolicy {
  workspaceId: string;
  mode: string;
  allowNetwork: boolean;
  allowDependencyInstall: boolean;
  allowVcsWrite: boolean;
  allowDeploy: boolean;
  maxRunTimeoutMs: number | null;
  maxOutputBytes: number | null;
  defaultServiceControlPolicy: TerminalServiceControlPolicy;
  trustedCommandPatterns: string[];
  blockedCommandPatterns: string[];
}

export function normalizeTerminalPolicy(value: unknown): TerminalPolicy {
  const raw = asRecord(value);
  return {
    workspaceId: asText(raw.workspaceId),
    mode: asTextOrNull(raw.mode) ?? "auto_safe",
    allowNetwork: asFlag(raw.allowNetwork),
    allowDependencyInstall: asFlag(raw.allowDependencyInstall),
    allowVcsWrite: asFlag(raw.allowVcsWrite),
    allowDeploy: asFlag(raw.allowDeploy),
    maxRunTimeoutMs: asNumberOrNull(raw.maxRunTimeoutMs),
    maxOutputBytes: asNumberOrNull(raw.maxOutputBytes),
    defaultServiceControlPolicy: asEnum(raw.defaultServiceControlPolicy, TERMINAL_SERVICE_CONTROL_POLICIES, "ask"),
    trustedCommandPatterns: asTextList(raw.trustedCommandPatterns),
    blockedCommandPatterns: asTextList(raw.blockedCommandPatterns),
  };
}

export const TERMINAL_SERVICE_STATUSES = ["running", "stopped", "exited", "error"] as const;
export const TERMINAL_SERVICE_CONTROL_POLICIES = ["ask", "observe", "auto"] as const;
export const TERMINAL_SERVICE_READINESS_MODES = ["none", "process_alive", "port", "http", "log_match"] as const;
export const TERMINAL_SERVICE_READINESS_STATUSES = ["unknown", "ready", "not_ready", "checking", "timed_out"] as const;

export type TerminalServiceControlPolicy = (typeof TERMINAL_SERVICE_CONTROL_POLICIES)[number];

export interface TerminalServiceReadiness {
  mode: (typeof TERMINAL_SERVICE_READINESS_MODES)[number];
  url: string | null;
  port: number | null;
  pattern: string | null;
  timeoutMs: number | null;
}

export interface TerminalService {
  id: string;
  workspaceId: string;
  terminalId: string;
  name: string;
  cwd: string | null;
  command: string;
  controlPolicy: TerminalServiceControlPolicy;
  autostart: boolean;
  kind: string;
  readiness: TerminalServiceReadiness;
  status: (typeof TERMINAL_SERVICE_STATUSES)[number];
  readinessStatus: (typeof TERMINAL_SERVICE_READINESS_STATUSES)[number];
  createdAtMs: number | null;
  updatedAtMs: number | null;
  childPid: number | null;
  childAlive: boolean;
  outputBytes: number | null;
  lastOutputAtMs: number | null;
  lastError: string | null;
}

function normalizeReadiness(value: unknown): TerminalServiceReadiness {
  const raw = asRecord(value);
  return {
    mode: asEnum(raw.mode, TERMINAL_SERVICE_READINESS_MODES, "none"),
    url: asTextOrNull(raw.url),
    port: asNumberOrNull(raw.port),
    pattern: asTextOrNull(raw.pattern),
    timeoutMs: asNumberOrNull(raw.timeoutMs),
  };
}

export function normalizeTerminalService(value: unknown): TerminalService | null {
  const raw = asRecord(value);
  const id = asTextOrNull(raw.id);
  const workspaceId = asTextOrNull(raw.workspaceId);
  const terminalId = asTextOrNull(raw.terminalId);
  if (id === null || workspaceId === null || terminalId === null) return null;
  return {
    id,
    workspaceId,
    terminalId,
    name: asText(raw.name),
    cwd: asTextOrNull(raw.cwd),
    command: asText(raw.command),
    controlPolicy: asEnum(raw.controlPolicy, TERMINAL_SERVICE_CONTROL_POLICIES, "ask"),
    autostart: asFlag(raw.autostart),
    kind: asTextOrNull(raw.kind) ?? "custom",
    readiness: normalizeReadiness(raw.readiness),
    status: asEnum(raw.status, TERMINAL_SERVICE_STATUSES, "stopped"),
    readinessStatus: asEnum(raw.readinessStatus, TERMINAL_SERVICE_READINESS_STATUSES, "unknown"),
    createdAtMs: asNumberOrNull(raw.createdAtMs),
    updatedAtMs: asNumberOrNull(raw.updatedAtMs),
    childPid: asNumberOrNull(raw.childPid),
    childAlive: asFlag(raw.childAlive),
    outputBytes: asNumberOrNull(raw.outputBytes),
    lastOutputAtMs: asNumberOrNull(raw.lastOutputAtMs),
    lastError: asTextOrNull(raw.lastError),
  };
}

export function normalizeTerminalServiceList(value: unknown): TerminalService[] {
  return asListOf(value, normalizeTerminalService);
}

export interface TerminalServiceActivation {
  workspaceId: string;
  threadId: string;
  sessionKey: string;
  profileId: string;
  source: string;
  activatePane: boolean;
  service: TerminalService;
}

/** The payload of a service activation; null when the service record is invalid. */
export function normalizeTerminalServiceActivation(value: unknown): TerminalServiceActivation | null {
  const raw = asRecord(value);
  const service = normalizeTerminalService(raw.service);
  if (service === null) return null;
  return {
    workspaceId: asText(raw.workspaceId),
    threadId: asText(raw.threadId),
    sessionKey: asText(raw.sessionKey),
    profileId: asText(raw.profileId),
    source: asText(raw.source),
    activatePane: asFlag(raw.activatePane),
    service,
  };
}
