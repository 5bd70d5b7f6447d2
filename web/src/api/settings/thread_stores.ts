// Per-thread access modes and routes as the native side stores them.
import { asRecord, asText, isFiniteNumber, pickField, type JsonRecord } from "../normalize";

export type ThreadAccessMode = "default" | "read-only" | "full-access";

export function normalizeThreadAccessMode(value: unknown): ThreadAccessMode {
  return value === "read-only" || value === "full-access" ? value : "default";
}

/** Service tiers: "fast"/"priority" and "scale"/"flex" are one tier each. */
export function normalizeServiceTier(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const tier = value.trim().toLowerCase();
  if (tier.length === 0) return null;
  if (tier === "fast" || tier === "priority") return "fast";
  if (tier === "scale" || tier === "flex") return "scale";
  return tier;
}

function updatedAtOf(raw: JsonRecord): number {
  const value = pickField(raw, "updatedAt");
  return isFiniteNumber(value) ? value : Date.now();
}

function textOrNull(value: unknown): string | null {
  return typeof value === "string" && value.trim().length > 0 ? value : null;
}

export interface ThreadAccessEntry {
  threadId: string;
  workspaceId: string;
  accessMode: ThreadAccessMode;
  updatedAt: number;
}

export interface ThreadAccessStore {
  entries: ThreadAccessEntry[];
}

export function normalizeThreadAccessStore(value: unknown): ThreadAccessStore {
  const entries = asRecord(value).entries;
  return {
    entries: (Array.isArray(entries) ? entries : []).map((entry) => {
      const raw = asRecord(entry);
      return {
        threadId: asText(pickField(raw, "threadId")),
        workspaceId: asText(pickField(raw, "workspaceId")),
        accessMode: normalizeThreadAccessMode(pickField(raw, "accessMode")),
        updatedAt: updatedAtOf(raw),
      };
    }),
  };
}

export function findThreadAccessEntry(
  store: ThreadAccessStore | null,
  workspaceId: string,
  threadId: string,
): ThreadAccessEntry | null {
  return store?.entries.find((entry) => entry.workspaceId === workspaceId && entry.threadId === threadId) ?? null;
}

export interface ThreadRoute {
  threadId: string;
  workspaceId: string;
  providerId: string;
  supplierId: string;
  sessionProfileId: string | null;
  modelId: string | null;
  realProviderOverride: string | null;
  reasoningEffort: string | null;
  serviceTier: string | null;
  updatedAt: number;
}

export interface ThreadRoutingStore {
  routes: ThreadRoute[];
}

export function normalizeThreadRoutingStore(value: unknown): ThreadRoutingStore {
  const routes = asRecord(value).routes;
  return {
    routes: (Array.isArray(routes) ? routes : []).map((entry) => {
      const raw = asRecord(entry);
      const effort = pickField(raw, "reasoningEffort");
      return {
        threadId: asText(pickField(raw, "threadId")),
        workspaceId: asText(pickField(raw, "workspaceId")),
        providerId: asText(pickField(raw, "providerId")),
        supplierId: asText(pickField(raw, "supplierId")),
        sessionProfileId: textOrNull(pickField(raw, "sessionProfileId")),
        modelId: textOrNull(pickField(raw, "modelId")),
        realProviderOverride: textOrNull(pickField(raw, "realProviderOverride")),
        reasoningEffort:
          typeof effort === "string" && effort.trim().length > 0 ? effort.trim().toLowerCase() : null,
        serviceTier: normalizeServiceTier(pickField(raw, "serviceTier")),
        updatedAt: updatedAtOf(raw),
      };
    }),
  };
}
