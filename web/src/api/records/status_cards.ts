// Status-card plug-in records as the status panel receives them: runtime
// snapshots (one per plug-in and scope), the installed packages and the
// plug-in folders.
import { asFlag, asListOf, asNumberOrNull, asRecord, asText, asTextOrNull, isPlainObject, type JsonRecord } from "../normalize";

export const INVALID_STATUS_CARD_SNAPSHOT = "invalid status card runtime snapshot payload";

export interface StatusCardNotice extends JsonRecord {
  tone: string;
}

export interface StatusCardRuntimeSnapshot {
  key: string;
  pluginId: string;
  scope: string;
  ownerId: string | null;
  ownerExpiresAt: number | null;
  document: unknown;
  skeletonDocument: unknown;
  tone: string | null;
  icon: string | null;
  notice: StatusCardNotice | null;
  lastError: string | null;
  pending: boolean;
  refreshIntervalSec: number | null;
  lastSuccessAt: number | null;
  nextRefreshAt: number | null;
  updatedAt: number | null;
}

function normalizeNotice(value: unknown): StatusCardNotice | null {
  if (!isPlainObject(value)) return null;
  return { ...value, tone: asTextOrNull(value.tone) ?? "muted" };
}

/** A snapshot needs its key, plug-in id and scope; null otherwise. */
export function normalizeStatusCardRuntimeSnapshot(value: unknown): StatusCardRuntimeSnapshot | null {
  const raw = asRecord(value);
  const key = asTextOrNull(raw.key);
  const pluginId = asTextOrNull(raw.pluginId);
  const scope = asTextOrNull(raw.scope);
  if (key === null || pluginId === null || scope === null) return null;
  return {
    key,
    pluginId,
    scope,
    ownerId: asTextOrNull(raw.ownerId),
    ownerExpiresAt: asNumberOrNull(raw.ownerExpiresAt),
    document: raw.document ?? null,
    skeletonDocument: raw.skeletonDocument ?? null,
    tone: asTextOrNull(raw.tone),
    icon: asTextOrNull(raw.icon),
    notice: normalizeNotice(raw.notice),
    lastError: asTextOrNull(raw.lastError),
    pending: asFlag(raw.pending),
    refreshIntervalSec: asNumberOrNull(raw.refreshIntervalSec),
    lastSuccessAt: asNumberOrNull(raw.lastSuccessAt),
    nextRefreshAt: asNumberOrNull(raw.nextRefreshAt),
    updatedAt: asNumberOrNull(raw.updatedAt),
  };
}

export function requireStatusCardRuntimeSnapshot(value: unknown): StatusCardRuntimeSnapshot {
  const snapshot = normalizeStatusCardRuntimeSnapshot(value);
  if (snapshot === null) throw new Error(INVALID_STATUS_CARD_SNAPSHOT);
  return snapshot;
}

export function normalizeStatusCardRuntimeSnapshots(value: unknown): StatusCardRuntimeSnapshot[] {
  return asListOf(value, normalizeStatusCardRuntimeSnapshot);
}

export interface StatusCardRuntimeLease {
  acquired: boolean;
  snapshot: StatusCardRuntimeSnapshot | null;
}

export function normalizeStatusCardRuntimeLease(value: unknown): StatusCardRuntimeLease {
  const raw = asRecord(value);
  return { acquired: asFlag(raw.acquired), snapshot: normalizeStatusCardRuntimeSnapshot(raw.snapshot) };
}

export interface StatusCardPluginPackage {
  rootPath: string;
  manifestPath: string;
  cardPath: string;
  entryPath: string;
  manifestContent: string;
  cardContent: string;
  entryContent: string;
  source: string;
  directoryName: string;
  pop: unknown;
  updatedAt: number | null;
}

function lastPathSegment(path: string): string {
  const segments = path.split(/[\\/]+/).filter((segment) => segment.length > 0);
  return segments[segments.length - 1] ?? "";
}

/** A package needs every path and the text of its three files; null otherwise. */
export function normalizeStatusCardPluginPackage(value: unknown): StatusCardPluginPackage | null {
  const raw = asRecord(value);
  const paths = {
    rootPath: asTextOrNull(raw.rootPath),
    manifestPath: asTextOrNull(raw.manifestPath),
    cardPath: asTextOrNull(raw.cardPath),
    entryPath: asTextOrNull(raw.entryPath),
  };
  const contents = [raw.manifestContent, raw.cardContent, raw.entryContent];
  if (Object.values(paths).some((path) => path === null)) return null;
  if (contents.some((content) => typeof content !== "string")) return null;
  const rootPath = paths.rootPath as string;
  return {
    rootPath,
    manifestPath: paths.manifestPath as string,
    cardPath: paths.cardPath as string,
    entryPath: paths.entryPath as string,
    manifestContent: asText(raw.manifestContent),
    cardContent: asText(raw.cardContent),
    entryContent: asText(raw.entryContent),
    source: asTextOrNull(raw.source) ?? "user",
    directoryName: asTextOrNull(raw.directoryName) ?? lastPathSegment(rootPath),
    pop: raw.pop ?? null,
    updatedAt: asNumberOrNull(raw.updatedAt),
  };
}

export function normalizeStatusCardPluginPackages(value: unknown): StatusCardPluginPackage[] {
  return asListOf(value, normalizeStatusCardPluginPackage);
}

export interface StatusCardPluginEnvironment {
  builtinRoot: string;
  userRoot: string;
  cacheRoot: string;
}

export function normalizeStatusCardPluginEnvironment(value: unknown): StatusCardPluginEnvironment {
  const raw = asRecord(value);
  return { builtinRoot: asText(raw.builtinRoot), userRoot: asText(raw.userRoot), cacheRoot: asText(raw.cacheRoot) };
}
