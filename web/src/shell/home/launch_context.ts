// The rules of the home view's launch context: which remote environments a
// new thread may use, how the environment choice becomes the start request,
// how switching the provider resets the supplier, and how a branch pick
// moves the launch to a new worktree.
import { asRecord, asText } from "../../api/normalize";
import { BUILTIN_DEFAULT_PROFILE_ID, INHERIT_PROFILE_SELECTION_ID } from "../../api/profiles";
import { MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID, type ProviderStore } from "../../settings/provider_store";
import { isManagedAccountGatewayRouteProvider, resolveDefaultSupplierIdForProvider } from "../../settings/route_resolution";

export type LaunchMode = "local" | "worktree";
export type TerminalLaunchMode = "inherit" | "attached" | "detached";

export interface EnvironmentProfile {
  id: string;
  name: string;
  enabled: boolean;
  /** "global" for environments usable by every workspace. */
  workspaceId: string;
}

export interface EnvironmentStore {
  profiles: EnvironmentProfile[];
  workspaceDefaults: { workspaceId: string; profileIds: string[] }[];
}

export type EnvironmentSelection = { kind: "workspaceDefault" } | { kind: "none" } | { kind: "profile"; id: string };

export function normalizeEnvironmentStore(raw: unknown): EnvironmentStore {
  const record = asRecord(raw);
  const profiles = (Array.isArray(record.profiles) ? record.profiles : [])
    .map((entry) => asRecord(entry))
    .filter((entry) => asText(entry.id) !== "")
    .map((entry) => ({ id: asText(entry.id), name: asText(entry.name) || asText(entry.id), enabled: entry.enabled !== false, workspaceId: asText(entry.workspaceId) || "global" }));
  const workspaceDefaults = (Array.isArray(record.workspaceDefaults) ? record.workspaceDefaults : [])
    .map((entry) => asRecord(entry))
    .map((entry) => ({ workspaceId: asText(entry.workspaceId), profileIds: Array.isArray(entry.profileIds) ? entry.profileIds.filter((id): id is string => typeof id === "string") : [] }));
  return { profiles, workspaceDefaults };
}

/** Enabled environments that are global or belong to the workspace. */
export function usableEnvironments(store: EnvironmentStore, workspaceId: string | null): EnvironmentProfile[] {
  return store.profiles.filter((profile) => profile.enabled && (profile.workspaceId === "global" || profile.workspaceId === workspaceId));
}

/** The workspace's default environment ids that are still usable. */
export function workspaceDefaultEnvironmentIds(store: EnvironmentStore, workspaceId: string | null): string[] {
  const usable = new Set(usableEnvironments(store, workspaceId).map((profile) => profile.id));
  const defaults = store.workspaceDefaults.find((entry) => entry.workspaceId === workspaceId)?.profileIds ?? [];
  return defaults.filter((id) => usable.has(id));
}

/** The environment choice after the launch mode changes: worktrees take only global environments. */
export function environmentSelectionForMode(selection: EnvironmentSelection, mode: LaunchMode, usable: EnvironmentProfile[]): EnvironmentSelection {
  if (mode === "local") return selection;
  if (selection.kind === "workspaceDefault") return { kind: "none" };
  if (selection.kind === "profile" && usable.find((profile) => profile.id === selection.id)?.workspaceId !== "global") return { kind: "none" };
  return selection;
}

export type EnvironmentResolution = { ok: true; environmentProfileIds: string[] | null } | { ok: false; error: "environmentUnavailable" | "worktreeEnvironmentUnavailable" };

/** The environments a start request carries: null lets the workspace defaults apply. */
export function resolveLaunchEnvironments(selection: EnvironmentSelection, mode: LaunchMode, usable: EnvironmentProfile[]): EnvironmentResolution {
  if (selection.kind === "workspaceDefault") return { ok: true, environmentProfileIds: null };
  if (selection.kind === "none") return { ok: true, environmentProfileIds: [] };
  const profile = usable.find((entry) => entry.id === selection.id);
  if (!profile) return { ok: false, error: "environmentUnavailable" };
  if (mode === "worktree" && profile.workspaceId !== "global") return { ok: false, error: "worktreeEnvironmentUnavailable" };
  return { ok: true, environmentProfileIds: [profile.id] };
}

/** The supplier after switching the provider of a new thread. */
export function supplierAfterProviderSwitch(input: { providerId: string; currentSupplierId: string | null; offeredSupplierIds: string[]; providerStore: ProviderStore }): string | null {
  const { providerId, currentSupplierId, offeredSupplierIds } = input;
  if (isManagedAccountGatewayRouteProvider(providerId)) return MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID;
  if (providerId === BUILTIN_DEFAULT_PROFILE_ID || providerId === INHERIT_PROFILE_SELECTION_ID) return null;
  if (currentSupplierId !== null && offeredSupplierIds.includes(currentSupplierId)) return currentSupplierId;
  const preferred = resolveDefaultSupplierIdForProvider({ providerStore: input.providerStore, providerId });
  if (preferred !== null && offeredSupplierIds.includes(preferred)) return preferred;
  return offeredSupplierIds[0] ?? null;
}

/** A branch other than the checked-out one can only be the base of a new worktree. */
export function launchAfterBranchPick(branch: string, currentBranch: string | null, mode: LaunchMode): { mode: LaunchMode; baseBranch: string } {
  return { mode: branch !== currentBranch ? "worktree" : mode, baseBranch: branch };
}

/** Grid up to six workspaces, list above; a manual choice holds until the count crosses that line. */
export function projectViewFor(count: number, manual: { view: "grid" | "list"; atCount: number } | null): "grid" | "list" {
  const automatic = count > 6 ? "list" : "grid";
  if (manual === null) return automatic;
  const side = (value: number) => value > 6;
  return side(manual.atCount) === side(count) ? manual.view : automatic;
}
