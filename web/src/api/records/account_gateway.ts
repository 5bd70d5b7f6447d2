// The account gateway's records as its settings pages receive them. Every
// gateway operation answers the gateway envelope: a fresh status beside the
// operation's own result.
import { MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID, MANAGED_ACCOUNT_GATEWAY_SUPPLIER_NAME } from "../../settings/provider_store";
import { asEnum, asFlag, asListOf, asNumber, asNumberOrNull, asRecord, asText, asTextOrNull, isPlainObject, pickField, type JsonRecord } from "../normalize";

export const DEFAULT_UPSTREAM_PROXY_ENV_KEY = "TARNWELL_UPSTREAM_PROXY_URL";
export const DEFAULT_RISK_CONTROL_EVENT_LIMIT = 100;

export const ACCOUNT_GATEWAY_PHASES = ["stopped", "disabled", "starting", "running", "stopping", "error"] as const;
export const RISK_CONTROL_POLICY_SYNC_STATES = ["pending", "synced", "degraded"] as const;

export interface CodexAccountGatewayStatus {
  phase: (typeof ACCOUNT_GATEWAY_PHASES)[number];
  enabled: boolean;
  pid: number | null;
  port: number | null;
  baseUrl: string | null;
  rpcReady: boolean;
  healthReady: boolean;
  accountCount: number | null;
  apiKeyReady: boolean;
  managedSupplierId: string;
  supplierBound: boolean;
  lastError: string | null;
  lastCheckedAtMs: number | null;
  logPath: string | null;
  binarySource: string | null;
  startedAtMs: number | null;
  riskControlPolicySync: (typeof RISK_CONTROL_POLICY_SYNC_STATES)[number];
  riskControlPolicySyncError: string | null;
}

export function normalizeCodexAccountGatewayStatus(value: unknown): CodexAccountGatewayStatus {
  const raw = asRecord(value);
  const field = (name: string) => pickField(raw, name);
  return {
    phase: asEnum(field("phase"), ACCOUNT_GATEWAY_PHASES, "stopped"),
    enabled: asFlag(field("enabled")),
    pid: asNumberOrNull(field("pid")),
    port: asNumberOrNull(field("port")),
    baseUrl: asTextOrNull(field("baseUrl")),
    rpcReady: asFlag(field("rpcReady")),
    healthReady: asFlag(field("healthReady")),
    accountCount: asNumberOrNull(field("accountCount")),
    apiKeyReady: asFlag(field("apiKeyReady")),
    managedSupplierId: asTextOrNull(field("managedSupplierId")) ?? MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID,
    supplierBound: asFlag(field("supplierBound")),
    lastError: asTextOrNull(field("lastError")),
    lastCheckedAtMs: asNumberOrNull(field("lastCheckedAtMs")),
    logPath: asTextOrNull(field("logPath")),
    binarySource: asTextOrNull(field("binarySource")),
    startedAtMs: asNumberOrNull(field("startedAtMs")),
    riskControlPolicySync: asEnum(field("riskControlPolicySync"), RISK_CONTROL_POLICY_SYNC_STATES, "pending"),
    riskControlPolicySyncError: asTextOrNull(field("riskControlPolicySyncError")),
  };
}

export interface CodexAccountGatewayStore {
  enabled: boolean;
  autoStart: boolean;
  managedSupplierId: string;
  displayName: string;
  dataDir: string | null;
  dbPath: string | null;
  tokenFilePath: string | null;
  lastBoundBaseUrl: string | null;
  preferredPort: number | null;
  apiKeyId: string | null;
  importedCliProxyAuthDir: string | null;
  createdAtMs: number;
  updatedAtMs: number;
}

export function normalizeCodexAccountGatewayStore(value: unknown): CodexAccountGatewayStore {
  const raw = asRecord(value);
  return {
    enabled: asFlag(raw.enabled),
    autoStart: asFlag(raw.autoStart),
    managedSupplierId: asTextOrNull(raw.managedSupplierId) ?? MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID,
    displayName: asTextOrNull(raw.displayName) ?? MANAGED_ACCOUNT_GATEWAY_SUPPLIER_NAME,
    dataDir: asTextOrNull(raw.dataDir),
    dbPath: asTextOrNull(raw.dbPath),
    tokenFilePath: asTextOrNull(raw.tokenFilePath),
    lastBoundBaseUrl: asTextOrNull(raw.lastBoundBaseUrl),
    preferredPort: asNumberOrNull(raw.preferredPort),
    apiKeyId: asTextOrNull(raw.apiKeyId),
    importedCliProxyAuthDir: asTextOrNull(raw.importedCliProxyAuthDir),
    createdAtMs: asNumber(raw.createdAtMs),
    updatedAtMs: asNumber(raw.updatedAtMs),
  };
}

export interface GatewayEnvelope<T = unknown> {
  status: CodexAccountGatewayStatus;
  result: T;
}

/** The envelope with its status normalised and its result passed on (or normalised by `result`). */
export function normalizeGatewayEnvelope<T = unknown>(
  value: unknown,
  result: (raw: unknown) => T = (raw) => (raw ?? null) as T,
): GatewayEnvelope<T> {
  const raw = asRecord(value);
  return { status: normalizeCodexAccountGatewayStatus(raw.status), result: result(raw.result) };
}

export interface AggregateApiEntry extends JsonRecord {
  id: string;
  url: string;
  providerType: string;
  authType: string;
  status: string;
  supplierName: string;
}

export function normalizeAggregateApiEntry(value: unknown): AggregateApiEntry | null {
  if (!isPlainObject(value)) return null;
  const id = asTextOrNull(value.id);
  const url = asTextOrNull(value.url);
  if (id === null || url === null) return null;
  return {
    ...value,
    id,
    url,
    providerType: asTextOrNull(pickField(value, "providerType")) ?? "codex",
    authType: asTextOrNull(pickField(value, "authType")) ?? "apikey",
    status: asTextOrNull(value.status) ?? "disabled",
    supplierName: asTextOrNull(pickField(value, "supplierName")) ?? url,
  };
}

/** The aggregate API list: the result's `items` (or the result itself when it is a list). */
export function normalizeAggregateApiList(value: unknown): AggregateApiEntry[] {
  const items = Array.isArray(value) ? value : asRecord(value).items;
  return asListOf(items, normalizeAggregateApiEntry);
}

export interface UpstreamProxyState {
  proxyUrl: string | null;
  envKey: string;
  requiresRestart: boolean;
}

export function normalizeUpstreamProxyState(value: unknown): UpstreamProxyState {
  const raw = asRecord(value);
  return {
    proxyUrl: asTextOrNull(pickField(raw, "proxyUrl")),
    envKey: asTextOrNull(pickField(raw, "envKey")) ?? DEFAULT_UPSTREAM_PROXY_ENV_KEY,
    requiresRestart: asFlag(pickField(raw, "requiresRestart")),
  };
}

export interface RiskControlStatus extends JsonRecord {
  engineStatus: string;
  remoteModerationStatus: string;
}

export function normalizeRiskControlStatus(value: unknown): RiskControlStatus {
  const raw = asRecord(value);
  return {
    ...raw,
    config: asRecord(raw.config),
    engineStatus: asTextOrNull(raw.engineStatus) ?? "disabled",
    remoteModerationStatus: asTextOrNull(raw.remoteModerationStatus) ?? "unconfigured",
  };
}

/** The events of a list answer (the list itself, or its `events`); events without an id are dropped. */
export function normalizeRiskControlEvents(value: unknown): JsonRecord[] {
  const events = Array.isArray(value) ? value : asRecord(value).events;
  return (Array.isArray(events) ? events : []).filter(
    (event): event is JsonRecord => isPlainObject(event) && asText(event.id).length > 0,
  );
}

export function deletedCount(value: unknown): number {
  return asNumber(asRecord(value).deleted);
}
