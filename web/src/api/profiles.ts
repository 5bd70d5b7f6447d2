// Profile helpers that need no native call.
import {
  displaySupplierName,
  MANAGED_ACCOUNT_GATEWAY_PROVIDER_ID,
  MANAGED_ACCOUNT_GATEWAY_PROVIDER_NAME,
  MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID,
  MANAGED_ACCOUNT_GATEWAY_SUPPLIER_NAME,
} from "../settings/provider_store";
import { asRecord, asTextList, asTextOrNull, isPlainObject, pickField, type JsonRecord } from "./normalize";

export const BUILTIN_DEFAULT_PROFILE_ID = "__default__";
export const INHERIT_PROFILE_SELECTION_ID = "__inherit__";

export interface ProviderProfile {
  id: string;
  label: string;
  description: string | null;
  providerId: string | null;
  supplierId: string | null;
  scriptPath: string | null;
  codexHome: string | null;
  configArgs: string[];
}

export const BUILTIN_DEFAULT_PROFILE: ProviderProfile = Object.freeze({
  id: BUILTIN_DEFAULT_PROFILE_ID,
  label: "Default Codex",
  description: "Use the plain codex runtime without imported launcher overrides.",
  providerId: null,
  supplierId: null,
  scriptPath: null,
  codexHome: null,
  configArgs: [],
});

function firstNonEmpty(...values: unknown[]): string | null {
  for (const value of values) {
    const text = asTextOrNull(value);
    if (text !== null) return text;
  }
  return null;
}

export function resolveWorkspaceProfileId(input: {
  explicitProfileId?: unknown;
  workspace?: unknown;
  settings?: unknown;
}): string {
  return (
    firstNonEmpty(
      input.explicitProfileId,
      asRecord(input.workspace).defaultProfileId,
      asRecord(input.settings).defaultProfileId,
    ) ?? BUILTIN_DEFAULT_PROFILE_ID
  );
}

export function getAvailableProviderProfiles(settings: unknown): ProviderProfile[] {
  const profiles: ProviderProfile[] = [{ ...BUILTIN_DEFAULT_PROFILE, configArgs: [] }];
  const seen = new Set<string>([BUILTIN_DEFAULT_PROFILE_ID]);
  const entries = asRecord(settings).providerProfiles;
  for (const entry of Array.isArray(entries) ? entries : []) {
    if (!isPlainObject(entry)) continue;
    const raw: JsonRecord = entry;
    const id = asTextOrNull(raw.id);
    if (id === null || seen.has(id)) continue;
    seen.add(id);
    profiles.push({
      id,
      label: asTextOrNull(raw.label) ?? id,
      description: asTextOrNull(raw.description),
      providerId: asTextOrNull(raw.providerId),
      supplierId: asTextOrNull(raw.supplierId),
      scriptPath: asTextOrNull(raw.scriptPath),
      codexHome: asTextOrNull(raw.codexHome),
      configArgs: asTextList(raw.configArgs).filter((arg) => arg.length > 0),
    });
  }
  return profiles;
}

export function findProviderProfileById(settings: unknown, id: unknown = BUILTIN_DEFAULT_PROFILE_ID): ProviderProfile {
  const wanted = asTextOrNull(id) ?? BUILTIN_DEFAULT_PROFILE_ID;
  return getAvailableProviderProfiles(settings).find((profile) => profile.id === wanted) ?? BUILTIN_DEFAULT_PROFILE;
}

export function isRiskControlBlockedError(text: unknown): boolean {
  return typeof text === "string" && text.toLowerCase().includes("request_blocked_by_risk_control");
}

const LOOPBACK_HOSTS = new Set(["127.0.0.1", "localhost", "[::1]", "::1"]);

/** Whether the address is one of the program's own services on this machine. */
function isOwnLoopbackService(baseUrl: string): boolean {
  try {
    const url = new URL(baseUrl);
    return LOOPBACK_HOSTS.has(url.hostname) && url.pathname.split("/").includes("zazava");
  } catch {
    return false;
  }
}

/**
 * The label of a model provider of the agent's configuration (`providers`
 * maps a provider id to its `name` and `base_url`): the name, followed by the
 * address unless the address is implied (the agent's own provider, the
 * program's own local services), or the gateway supplier's name for the
 * built-in account gateway.
 */
export function formatConfigProviderLabel(providers: unknown, id: unknown, locale: string): string | null {
  const providerId = asTextOrNull(id)?.trim() ?? null;
  if (providerId === null) return null;
  const entry = asRecord(asRecord(providers)[providerId]);
  const name = asTextOrNull(entry.name)?.trim() ?? providerId;
  const isGateway =
    providerId === MANAGED_ACCOUNT_GATEWAY_PROVIDER_ID ||
    [providerId, name].some((value) => value.toLowerCase() === MANAGED_ACCOUNT_GATEWAY_PROVIDER_NAME.toLowerCase());
  if (isGateway) {
    return displaySupplierName({ id: MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID, name: MANAGED_ACCOUNT_GATEWAY_SUPPLIER_NAME }, locale);
  }
  const baseUrl = asTextOrNull(pickField(entry, "baseUrl"))?.trim() ?? null;
  if (baseUrl === null) return name;
  if (isOwnLoopbackService(baseUrl)) return name;
  return `${name} - ${baseUrl}`;
}
