import { describe, expect, it } from "vitest";
import { normalizeProviderStore } from "../../../settings/provider_store";
import {
  environmentSelectionForMode,
  launchAfterBranchPick,
  normalizeEnvironmentStore,
  projectViewFor,
  resolveLaunchEnvironments,
  supplierAfterProviderSwitch,
  usableEnvironments,
  workspaceDefaultEnvironmentIds,
  type EnvironmentSelection,
} from "../launch_context";

const store = normalizeEnvironmentStore({
  profiles: [
    { id: "g1", name: "Global box", enabled: true, workspaceId: "global" },
    { id: "w1", name: "Workspace box", enabled: true, workspaceId: "ws-1" },
    { id: "w2", name: "Other workspace box", enabled: true, workspaceId: "ws-2" },
    { id: "off", name: "Disabled", enabled: false, workspaceId: "global" },
  ],
  workspaceDefaults: [{ workspaceId: "ws-1", profileIds: ["w1", "off", "gone"] }],
});
const usable = usableEnvironments(store, "ws-1");

describe("launch environments", () => {
  it("offers enabled environments of the workspace and global ones", () => {
    expect(usable.map((profile) => profile.id)).toEqual(["g1", "w1"]);
    expect(workspaceDefaultEnvironmentIds(store, "ws-1")).toEqual(["w1"]);
  });

  it.each<[string, EnvironmentSelection, "local" | "worktree", unknown]>([
    ["workspace default", { kind: "workspaceDefault" }, "local", { ok: true, environmentProfileIds: null }],
    ["no environment", { kind: "none" }, "worktree", { ok: true, environmentProfileIds: [] }],
    ["a global environment in a worktree", { kind: "profile", id: "g1" }, "worktree", { ok: true, environmentProfileIds: ["g1"] }],
    ["a workspace environment locally", { kind: "profile", id: "w1" }, "local", { ok: true, environmentProfileIds: ["w1"] }],
    ["a workspace environment in a worktree", { kind: "profile", id: "w1" }, "worktree", { ok: false, error: "worktreeEnvironmentUnavailable" }],
    ["an environment no longer usable", { kind: "profile", id: "off" }, "local", { ok: false, error: "environmentUnavailable" }],
  ])("%s", (_name, selection, mode, expected) => {
    expect(resolveLaunchEnvironments(selection, mode, usable)).toEqual(expected);
  });

  it("falls back to no environment when switching to a worktree with a workspace-scoped choice", () => {
    expect(environmentSelectionForMode({ kind: "profile", id: "w1" }, "worktree", usable)).toEqual({ kind: "none" });
    expect(environmentSelectionForMode({ kind: "workspaceDefault" }, "worktree", usable)).toEqual({ kind: "none" });
    expect(environmentSelectionForMode({ kind: "profile", id: "g1" }, "worktree", usable)).toEqual({ kind: "profile", id: "g1" });
    expect(environmentSelectionForMode({ kind: "profile", id: "w1" }, "local", usable)).toEqual({ kind: "profile", id: "w1" });
  });
});

describe("supplier after a provider switch", () => {
  const providers = normalizeProviderStore({ providers: [{ id: "p1", name: "p1", default_supplier_id: "s2" }, { id: "p2", name: "p2", default_supplier_id: "missing" }], activeId: null });
  it.each([
    ["the gateway takes its own supplier", "managed-codex-account-gateway-provider", "s1", ["s1"], "managed-codex-account-gateway"],
    ["the built-in default takes none", "__default__", "s1", ["s1"], null],
    ["inherit takes none", "__inherit__", "s1", ["s1"], null],
    ["a still offered supplier stays", "p1", "s1", ["s1", "s2"], "s1"],
    ["else the provider's default", "p1", "gone", ["s1", "s2"], "s2"],
    ["else the first offered", "p2", null, ["s3", "s4"], "s3"],
    ["nothing offered", "p2", null, [], null],
  ])("%s", (_name, providerId, currentSupplierId, offeredSupplierIds, expected) => {
    expect(supplierAfterProviderSwitch({ providerId, currentSupplierId, offeredSupplierIds, providerStore: providers })).toBe(expected);
  });
});

describe("branch picks and project views", () => {
  it("moves the launch to a worktree for another branch and keeps it for the current one", () => {
    expect(launchAfterBranchPick("feature", "main", "local")).toEqual({ mode: "worktree", baseBranch: "feature" });
    expect(launchAfterBranchPick("main", "main", "local")).toEqual({ mode: "local", baseBranch: "main" });
  });

  it.each([
    [6, null, "grid"],
    [7, null, "list"],
    [7, { view: "grid" as const, atCount: 7 }, "grid"],
    [6, { view: "grid" as const, atCount: 7 }, "grid"],
    [6, { view: "list" as const, atCount: 7 }, "grid"],
    [5, { view: "list" as const, atCount: 4 }, "list"],
  ])("%s workspaces with %o give %s", (count, manual, expected) => {
    expect(projectViewFor(count, manual)).toBe(expected);
  });
});
