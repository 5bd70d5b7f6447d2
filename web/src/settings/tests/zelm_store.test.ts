import { describe, expect, it } from "vitest";
import { applyPreset, defaultRoute, normalizeZelmStore, parseModelList, routeStatus, withRoute } from "../zelm/zelm_store";

describe("model-routing store edits", () => {
  it("fills a route from the Xiaomi MiMo preset and empties it for no preset", () => {
    const chosen = applyPreset({ ...defaultRoute("s"), settings: { keep: 1 } }, "xiaomi_mimo");
    expect(chosen).toMatchObject({
      providerType: "xiaomi_mimo",
      enabled: true,
      capability: "multimodal",
      model: "mimo-v2.5",
      models: ["mimo-v2.5", "mimo-v2-omni", "mimo-v2.5-pro"],
      subagentPreferredModel: "mimo-v2.5",
      settings: { keep: 1, capabilityOverride: false, capabilitySource: "preset" },
    });
    expect(applyPreset(chosen, "")).toMatchObject({ providerType: null, enabled: false, capability: "text_only", model: null, models: [] });
  });

  it.each([
    ["responses", { enabled: false, providerType: null }, "direct"],
    ["chat/completions", { enabled: true, providerType: "custom" }, "configured"],
    ["chat/completions", { enabled: true, providerType: null }, "needs_setup"],
    ["chat/completions", { enabled: false, providerType: "custom" }, "needs_setup"],
  ])("a %s supplier with %o is %s", (wireApi, patch, status) => {
    expect(routeStatus(wireApi, { ...defaultRoute("s"), ...patch })).toBe(status);
  });

  it("adds a route once and replaces it after, keeping the runtime's other fields", () => {
    const store = normalizeZelmStore({ runtime: { enabled: true, binaryMode: "custom", customBinaryPath: "/opt/zelm" }, suppliers: [{ supplierId: "a", enabled: true }] });
    const next = withRoute(withRoute(store, { ...defaultRoute("b"), model: "m1" }), { ...defaultRoute("b"), model: "m2" });
    expect(next.suppliers.map((route) => [route.supplierId, route.model])).toEqual([
      ["a", null],
      ["b", "m2"],
    ]);
    expect(next.runtime).toMatchObject({ enabled: true, autoStart: false, binaryMode: "custom", customBinaryPath: "/opt/zelm" });
    expect(parseModelList(" a, b\n\nc ,")).toEqual(["a", "b", "c"]);
  });
});
