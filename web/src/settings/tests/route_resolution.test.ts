import { describe, expect, it } from "vitest";
import { normalizeProviderStore, normalizeSupplierStore } from "../provider_store";
import {
  normalizeWorkspacePath,
  resolveNewThreadRoute,
  resolveRuntimeSessionProfileId,
  resolveThreadOpenRoute,
  routeProviderChoices,
} from "../route_resolution";

const store = normalizeProviderStore({
  providers: [
    { id: "Q", name: "q", default_supplier_id: "S" },
    { id: "R", name: "r", default_supplier_id: "T" },
  ],
  activeId: "gone",
});

describe("stores", () => {
  it("drops an active id naming no provider and normalises tiers and suppliers", () => {
    expect(store.activeId).toBeNull();
    const tiers = normalizeProviderStore({ providers: [{ service_tier: "Priority" }, { serviceTier: "flex" }, { service_tier: "turbo" }, { service_tier: "" }] });
    expect(tiers.providers.map((provider) => provider.service_tier)).toEqual(["fast", "scale", null, ""]);
    const suppliers = normalizeSupplierStore({ suppliers: [{ id: "a", wire_api: "chat" }] });
    expect(suppliers.suppliers[0]).toMatchObject({ wire_api: "responses", requires_dadeze_auth: true });
  });
});

describe("route resolution", () => {
  it.each([
    [{ requestedProfileId: "R", requestedSupplierId: "S" }, { profileId: "Q", supplierId: "S" }],
    [{}, { profileId: "__default__", supplierId: null }],
    [{ requestedProfileId: "__inherit__", fallbackProfileId: "R" }, { profileId: "R", supplierId: "T" }],
    [{ requestedProfileId: "accountgateway" }, { profileId: "managed-codex-account-gateway-provider", supplierId: "managed-codex-account-gateway" }],
  ])("new thread %o", (request, expected) => {
    expect(resolveNewThreadRoute({ ...request, providerStore: store })).toMatchObject(expected);
  });

  it("treats an explicit __inherit__ profile as not explicit when opening a thread", () => {
    const route = resolveThreadOpenRoute({
      explicitProfileId: "__inherit__",
      threadRoute: { providerId: "R", supplierId: "T", realProviderOverride: "codex" },
      providerStore: store,
    });
    expect(route).toEqual({ profileId: "R", supplierId: "T", realProviderOverride: "codex" });
  });

  it.each([
    [{ providerId: "AccountGateway" }, "managed::managed-codex-account-gateway-provider::managed-codex-account-gateway"],
    [{ sessionProfileIdOverride: "managed::X::managed-codex-account-gateway", providerId: "R" }, "managed::R::T"],
    [{ sessionProfileIdOverride: "detached::tab::7", providerId: "R" }, "detached::tab::7"],
    [{ providerId: "R", realProviderOverride: "codex" }, "__default__"],
    [{ providerId: "Z" }, "Z"],
  ])("session id for %o", (input, expected) => {
    expect(resolveRuntimeSessionProfileId({ ...input, providerStore: store })).toBe(expected);
  });

  it("normalises workspace paths without folding case", () => {
    expect(normalizeWorkspacePath("\\\\?\\UNC\\server\\share\\Proj\\")).toBe("//server/share/Proj");
    expect(normalizeWorkspacePath("/home/me/Proj/")).toBe("/home/me/Proj");
    expect(normalizeWorkspacePath("/home/me/Proj")).not.toBe(normalizeWorkspacePath("/home/me/proj"));
  });
});

describe("route provider menus", () => {
  it.each([
    ["zh-CN", ["系统账号", "q", "r", "内置账号"]],
    ["en-US", ["Default Codex", "q", "r", "AccountGateway"]],
  ])("name the providers for %s", (locale, labels) => {
    const withManaged = normalizeProviderStore({
      providers: [...store.providers, { id: "managed-codex-account-gateway-provider", name: "AccountGateway" }],
    });
    expect(routeProviderChoices(withManaged, locale).map((choice) => choice.label)).toEqual(labels);
    expect(routeProviderChoices(null, locale)[0]).toEqual({ id: "__default__", label: labels[0] });
  });
});
