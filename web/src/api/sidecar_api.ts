// The sidecars' status records (Zelm and the mobile gateway), which the
// splash checks at start and their settings pages show.
import { commandWrapper } from "./command_wrapper";
import { asFlag, asListOf, asNumber, asNumberOrNull, asRecord, asText, asTextList, asTextOrNull, isPlainObject, type JsonRecord } from "./normalize";

export interface ZelmStoreSummary {
  runtimeEnabled: boolean;
  autoStart: boolean;
  raw: JsonRecord;
}

export function normalizeZelmStoreSummary(value: unknown): ZelmStoreSummary {
  const raw = asRecord(value);
  const runtime = asRecord(raw.runtime);
  return {
    runtimeEnabled: asFlag(runtime.enabled ?? raw.enabled),
    autoStart: asFlag(runtime.autoStart ?? raw.autoStart),
    raw,
  };
}

export const getZelmStore = commandWrapper<ZelmStoreSummary>("get_zelm_store", [], {
  preview: () => normalizeZelmStoreSummary({}),
  normalize: normalizeZelmStoreSummary,
});

export interface ZelmRuntimeStatus {
  enabled: boolean;
  phase: string;
  baseUrl: string | null;
  port: number | null;
  pid: number | null;
  binarySource: string | null;
  targetCount: number;
  startedAtMs: number | null;
  lastError: string | null;
}

export function normalizeZelmRuntimeStatus(value: unknown): ZelmRuntimeStatus {
  const raw = asRecord(value);
  return {
    enabled: asFlag(raw.enabled),
    phase: asText(raw.phase) || "stopped",
    baseUrl: asTextOrNull(raw.baseUrl),
    port: asNumberOrNull(raw.port),
    pid: asNumberOrNull(raw.pid),
    binarySource: asTextOrNull(raw.binarySource),
    targetCount: asNumber(raw.targetCount),
    startedAtMs: asNumberOrNull(raw.startedAtMs),
    lastError: asTextOrNull(raw.lastError),
  };
}

export const getZelmRuntimeStatus = commandWrapper<ZelmRuntimeStatus>("get_zelm_runtime_status", [], {
  preview: () => normalizeZelmRuntimeStatus({}),
  normalize: normalizeZelmRuntimeStatus,
});
export const ensureZelmSidecar = commandWrapper("ensure_zelm_sidecar", [], { normalize: normalizeZelmRuntimeStatus });
export const restartZelmSidecar = commandWrapper("restart_zelm_sidecar", [], { normalize: normalizeZelmRuntimeStatus });
export const stopZelmSidecar = commandWrapper("stop_zelm_sidecar", [], { normalize: normalizeZelmRuntimeStatus });

export interface ZelmDiagnostics extends ZelmRuntimeStatus {
  runtime: JsonRecord;
  suppliers: JsonRecord[];
  appDataDir: string | null;
  logDir: string | null;
  redactionEnabled: boolean;
}

export function normalizeZelmDiagnostics(value: unknown): ZelmDiagnostics {
  const raw = asRecord(value);
  return {
    ...normalizeZelmRuntimeStatus(raw),
    runtime: asRecord(raw.runtime),
    suppliers: (Array.isArray(raw.suppliers) ? raw.suppliers : []).filter(
      (supplier): supplier is JsonRecord => isPlainObject(supplier) && asText(supplier.supplierId).length > 0,
    ),
    appDataDir: asTextOrNull(raw.appDataDir),
    logDir: asTextOrNull(raw.logDir),
    redactionEnabled: asFlag(raw.redactionEnabled),
  };
}

export const getZelmDiagnostics = commandWrapper<ZelmDiagnostics>("get_zelm_diagnostics", [], {
  preview: () => normalizeZelmDiagnostics({}),
  normalize: normalizeZelmDiagnostics,
});

export interface ZelmRequestLog {
  id: string;
  targetId: string;
  supplierId: string | null;
  providerType: string | null;
  requestedModel: string | null;
  routedModel: string | null;
  stream: boolean;
  createdAtMs: number | null;
  firstResponseMs: number | null;
  durationMs: number | null;
  statusCode: number | null;
  error: string | null;
}

function normalizeZelmRequestLog(value: unknown): ZelmRequestLog | null {
  const raw = asRecord(value);
  const id = asTextOrNull(raw.id);
  const targetId = asTextOrNull(raw.targetId);
  if (id === null || targetId === null) return null;
  return {
    id,
    targetId,
    supplierId: asTextOrNull(raw.supplierId),
    providerType: asTextOrNull(raw.providerType),
    requestedModel: asTextOrNull(raw.requestedModel),
    routedModel: asTextOrNull(raw.routedModel),
    stream: asFlag(raw.stream),
    createdAtMs: asNumberOrNull(raw.createdAtMs),
    firstResponseMs: asNumberOrNull(raw.firstResponseMs),
    durationMs: asNumberOrNull(raw.durationMs),
    statusCode: asNumberOrNull(raw.statusCode),
    error: asTextOrNull(raw.error),
  };
}

export function normalizeZelmRequestLogs(value: unknown): { items: ZelmRequestLog[]; total: number } {
  const raw = asRecord(value);
  return {
    items: asListOf(raw.items, normalizeZelmRequestLog),
    total: asNumber(raw.total),
  };
}

export const listZelmRequestLogs = commandWrapper("list_zelm_request_logs", ["limit"], {
  preview: () => normalizeZelmRequestLogs({}),
  normalize: normalizeZelmRequestLogs,
});

export const MOBILE_GATEWAY_PROTOCOL = "zazava-mobile/1";

export interface MobileGatewayStatus {
  autoStartEnabled: boolean;
  phase: string;
  protocol: string;
  lanEnabled: boolean;
  lanPort: number;
  directEndpoints: string[];
  relayEndpoint: string | null;
  relayState: string | null;
  pairingScheme: string | null;
  localListen: string | null;
  home: string | null;
  logPath: string | null;
  pid: number | null;
  startedAtMs: number | null;
  binarySource: string | null;
  lastError: string | null;
  activeClientCount: number;
  pairedDeviceCount: number;
  lastDeviceId: string | null;
  lastClientConnectedAt: number | null;
  lastClientSeenAt: number | null;
  lastClientDisconnectedAt: number | null;
}

export function normalizeMobileGatewayStatus(value: unknown): MobileGatewayStatus {
  const raw = asRecord(value);
  return {
    autoStartEnabled: asFlag(raw.autoStartEnabled),
    phase: asText(raw.phase) || "stopped",
    protocol: asText(raw.protocol) || MOBILE_GATEWAY_PROTOCOL,
    lanEnabled: asFlag(raw.lanEnabled),
    lanPort: asNumberOrNull(raw.lanPort) ?? 6767,
    directEndpoints: asTextList(raw.directEndpoints),
    relayEndpoint: asTextOrNull(raw.relayEndpoint),
    relayState: asTextOrNull(raw.relayState),
    pairingScheme: asTextOrNull(raw.pairingScheme),
    localListen: asTextOrNull(raw.localListen),
    home: asTextOrNull(raw.home),
    logPath: asTextOrNull(raw.logPath),
    pid: asNumberOrNull(raw.pid),
    startedAtMs: asNumberOrNull(raw.startedAtMs),
    binarySource: asTextOrNull(raw.binarySource),
    lastError: asTextOrNull(raw.lastError),
    activeClientCount: asNumber(raw.activeClientCount),
    pairedDeviceCount: asNumber(raw.pairedDeviceCount),
    lastDeviceId: asTextOrNull(raw.lastDeviceId),
    lastClientConnectedAt: asNumberOrNull(raw.lastClientConnectedAt),
    lastClientSeenAt: asNumberOrNull(raw.lastClientSeenAt),
    lastClientDisconnectedAt: asNumberOrNull(raw.lastClientDisconnectedAt),
  };
}

export const getMobileGatewayStatus = commandWrapper<MobileGatewayStatus>("get_mobile_gateway_status", [], {
  preview: () => normalizeMobileGatewayStatus({}),
  normalize: normalizeMobileGatewayStatus,
});

export const startMobileGateway = commandWrapper<MobileGatewayStatus>("start_mobile_gateway", [], {
  normalize: normalizeMobileGatewayStatus,
});
export const stopMobileGateway = commandWrapper("stop_mobile_gateway", [], { normalize: normalizeMobileGatewayStatus });
export const restartMobileGateway = commandWrapper("restart_mobile_gateway", [], { normalize: normalizeMobileGatewayStatus });
export const setMobileGatewayEnabled = commandWrapper("set_mobile_gateway_enabled", ["enabled"], { normalize: normalizeMobileGatewayStatus });
export const setMobileGatewayLanEnabled = commandWrapper("set_mobile_gateway_lan_enabled", ["enabled"], { normalize: normalizeMobileGatewayStatus });
export const setMobileGatewayRelayEndpoint = commandWrapper("set_mobile_gateway_relay_endpoint", ["relayEndpoint"], { normalize: normalizeMobileGatewayStatus });

export interface MobileGatewayPairing {
  protocol: string;
  directEndpoints: string[];
  relayEndpoint: string | null;
  url: string;
  expiresAtMs: number | null;
}

export function normalizeMobileGatewayPairing(value: unknown): MobileGatewayPairing {
  const raw = asRecord(value);
  return {
    protocol: asText(raw.protocol) || MOBILE_GATEWAY_PROTOCOL,
    directEndpoints: asTextList(raw.directEndpoints),
    relayEndpoint: asTextOrNull(raw.relayEndpoint),
    url: asText(raw.url),
    expiresAtMs: asNumberOrNull(raw.expiresAtMs),
  };
}

export const getMobileGatewayPairing = commandWrapper("get_mobile_gateway_pairing", [], { normalize: normalizeMobileGatewayPairing });
