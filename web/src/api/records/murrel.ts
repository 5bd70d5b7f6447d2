// The IM bridge's store as its settings page and status card receive it.
// Every command of the bridge's runtime answers the whole store.
import { asFlag, asNumberOrNull, asRecord, asTextList, asTextOrNull, isPlainObject } from "../normalize";

export interface MurrelAccount {
  token: string;
  baseUrl: string;
  savedAt: number;
  userId: string | null;
}

export interface MurrelThreadTarget {
  workspaceId: string;
  threadId: string;
  profileId: string;
  sessionProfileId: string | null;
  supplierId: string | null;
  realProviderOverride: string | null;
}

export interface MurrelBinding {
  mode: string;
  workspaceId: string | null;
  threadId: string | null;
  profileId: string | null;
  sessionProfileId: string | null;
  supplierId: string | null;
  realProviderOverride: string | null;
}

export interface MurrelStore {
  account: MurrelAccount | null;
  access: { policy: string; allowFrom: string[] };
  pendingPairings: Record<string, { userId: string; expiresAt: number | null }>;
  cursor: string | null;
  hiddenThread: MurrelThreadTarget | null;
  pendingHiddenThread: MurrelThreadTarget | null;
  hiddenThreadAccessMode: string;
  binding: MurrelBinding;
  status: {
    running: boolean;
    polling: boolean;
    hiddenRouteApplyPending: boolean;
    lastSyncAt: number | null;
    lastError: string | null;
  };
}

function normalizeAccount(value: unknown): MurrelAccount | null {
  const raw = asRecord(value);
  const token = asTextOrNull(raw.token);
  const baseUrl = asTextOrNull(raw.baseUrl);
  const savedAt = asNumberOrNull(raw.savedAt);
  if (token === null || baseUrl === null || savedAt === null) return null;
  return { token, baseUrl, savedAt, userId: asTextOrNull(raw.userId) };
}

function routeIds(raw: Record<string, unknown>) {
  return {
    sessionProfileId: asTextOrNull(raw.sessionProfileId),
    supplierId: asTextOrNull(raw.supplierId),
    realProviderOverride: asTextOrNull(raw.realProviderOverride),
  };
}

function normalizeThreadTarget(value: unknown): MurrelThreadTarget | null {
  const raw = asRecord(value);
  const workspaceId = asTextOrNull(raw.workspaceId);
  const threadId = asTextOrNull(raw.threadId);
  const profileId = asTextOrNull(raw.profileId);
  if (workspaceId === null || threadId === null || profileId === null) return null;
  return { workspaceId, threadId, profileId, ...routeIds(raw) };
}

function normalizePendingPairings(value: unknown): MurrelStore["pendingPairings"] {
  const pairings: MurrelStore["pendingPairings"] = {};
  for (const [code, entry] of Object.entries(asRecord(value))) {
    if (!isPlainObject(entry)) continue;
    const userId = asTextOrNull(entry.userId);
    if (code.length === 0 || userId === null) continue;
    pairings[code] = { userId, expiresAt: asNumberOrNull(entry.expiresAt) };
  }
  return pairings;
}

export function normalizeMurrelStore(value: unknown): MurrelStore {
  const raw = asRecord(value);
  const access = asRecord(raw.access);
  const binding = asRecord(raw.binding);
  const status = asRecord(raw.status);
  return {
    account: normalizeAccount(raw.account),
    access: { policy: asTextOrNull(access.policy) ?? "pairing", allowFrom: asTextList(access.allowFrom) },
    pendingPairings: normalizePendingPairings(raw.pendingPairings),
    cursor: asTextOrNull(raw.cursor),
    hiddenThread: normalizeThreadTarget(raw.hiddenThread),
    pendingHiddenThread: normalizeThreadTarget(raw.pendingHiddenThread),
    hiddenThreadAccessMode: asTextOrNull(raw.hiddenThreadAccessMode) ?? "full-access",
    binding: {
      mode: asTextOrNull(binding.mode) ?? "hiddenDefault",
      workspaceId: asTextOrNull(binding.workspaceId),
      threadId: asTextOrNull(binding.threadId),
      profileId: asTextOrNull(binding.profileId),
      ...routeIds(binding),
    },
    status: {
      running: asFlag(status.running),
      polling: asFlag(status.polling),
      hiddenRouteApplyPending: asFlag(status.hiddenRouteApplyPending),
      lastSyncAt: asNumberOrNull(status.lastSyncAt),
      lastError: asTextOrNull(status.lastError),
    },
  };
}
