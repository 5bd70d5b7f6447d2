// The sidecar status commands that the splash checks at start.
import { commandWrapper } from "./command_wrapper";
import { asFlag, asNumberOrNull, asRecord, asText, asTextOrNull, type JsonRecord } from "./normalize";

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
    lastError: asTextOrNull(raw.lastError),
  };
}

export const getZelmRuntimeStatus = commandWrapper<ZelmRuntimeStatus>("get_zelm_runtime_status", [], {
  preview: () => normalizeZelmRuntimeStatus({}),
  normalize: normalizeZelmRuntimeStatus,
});

export interface MobileGatewayStatus {
  autoStartEnabled: boolean;
  phase: string;
  protocol: string;
  lanPort: number;
  pid: number | null;
  lastError: string | null;
}

export function normalizeMobileGatewayStatus(value: unknown): MobileGatewayStatus {
  const raw = asRecord(value);
  return {
    autoStartEnabled: asFlag(raw.autoStartEnabled),
    phase: asText(raw.phase) || "stopped",
    protocol: asText(raw.protocol) || "zazava-mobile/1",
    lanPort: asNumberOrNull(raw.lanPort) ?? 6767,
    pid: asNumberOrNull(raw.pid),
    lastError: asTextOrNull(raw.lastError),
  };
}

export const getMobileGatewayStatus = commandWrapper<MobileGatewayStatus>("get_mobile_gateway_status", [], {
  preview: () => normalizeMobileGatewayStatus({}),
  normalize: normalizeMobileGatewayStatus,
});

export const startMobileGateway = commandWrapper<MobileGatewayStatus>("start_mobile_gateway", [], {
  normalize: normalizeMobileGatewayStatus,
});
