// Profile helpers that need no native call.
import { asRecord, asTextList, asTextOrNull, isPlainObject, type JsonRecord } from "./normalize";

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
