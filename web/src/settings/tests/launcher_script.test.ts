import { describe, expect, it, vi } from "vitest";
import { normalizeProviderStore, normalizeSupplierStore, type ProviderEntry, type SupplierEntry } from "../provider_store";
import { exportProviderLauncherScript, getLauncherScriptText, importLauncherScript, launcherName, launcherScriptContent, parseLauncherScript } from "../launcher_script";
import { mergeParsedSuppliers, removeProvider, setActive } from "../store_operations";

const texts = getLauncherScriptText("en-US");
const [supplier] = normalizeSupplierStore({ suppliers: [{ id: "s1", name: "acme", base_url: "https://api.acme.test/v1", wire_api: "chat/completions", requires_dadeze_auth: false, experimental_bearer_token: "sk-123" }] }).suppliers as [SupplierEntry];
const [provider] = normalizeProviderStore({
  providers: [
    {
      id: "p1",
      name: "acme",
      description: "Acme models",
      launcher_name: "acme-cli.cmd",
      default_supplier_id: "s1",
      model: "acme-large",
      model_context_window: 128000,
      model_reasoning_effort: "high",
      service_tier: "fast",
      disable_response_storage: true,
      extra_args: [
        { key: "approval_policy", value: "never" },
        { key: "sandbox_mode", value: '"workspace-write"' },
        { key: " ", value: "dropped" },
      ],
    },
  ],
}).providers as [ProviderEntry];

describe("launcher names", () => {
  it.each([
    [" my\\tool/.CMD ", "mytool"],
    ["run.sh", "run"],
    [".bat", "codex"],
    ["", "codex"],
  ])("%j becomes %j", (given, expected) => {
    expect(launcherName(given)).toBe(expected);
  });
});

describe("launcher scripts", () => {
  it("writes a CR LF script that starts codex with the provider's overrides", () => {
    const script = launcherScriptContent(provider, supplier);
    expect(script.endsWith("pause\r\n")).toBe(true);
    expect(script.split("\r\n").slice(0, 3)).toEqual(["@echo off", "REM acme-cli.cmd - Acme models", "REM Usage: acme-cli.cmd [prompt...]"]);
    expect(script).toContain(
      'set CONFIG_ARGS=-c model_provider=acme -c model=acme-large -c model_reasoning_effort=high -c service_tier=fast -c model_context_window=128000 -c disable_response_storage=true -c model_providers.acme.wire_api=chat/completions -c model_providers.acme.requires_dadeze_auth=false -c model_providers.acme.base_url=https://api.acme.test/v1 -c model_providers.acme.experimental_bearer_token=sk-123 -c approval_policy=never -c sandbox_mode="workspace-write"\r\n',
    );
    expect(script).toContain('if "%~1"=="" (\r\n    codex %CONFIG_ARGS%\r\n) else (\r\n    codex %CONFIG_ARGS% %*\r\n)');
    expect(script).toContain("echo Active config: acme ^| acme-large\r\n");
  });

  it("reads an exported script back into the same provider and supplier", () => {
    const parsed = parseLauncherScript("C:\\Users\\me\\acme-cli.cmd", launcherScriptContent(provider, supplier), texts);
    expect(parsed.provider).toMatchObject({
      name: "acme",
      description: "Acme models",
      launcher_name: "acme-cli",
      model: "acme-large",
      model_context_window: 128000,
      model_reasoning_effort: "high",
      service_tier: "fast",
      disable_response_storage: true,
      extra_args: [
        { key: "approval_policy", value: "never" },
        { key: "sandbox_mode", value: "workspace-write" },
      ],
    });
    expect(parsed.supplier).toEqual({ name: "acme", base_url: "https://api.acme.test/v1", wire_api: "chat/completions", requires_dadeze_auth: false, experimental_bearer_token: "sk-123" });
  });

  it("falls back to the file name and defaults, and refuses a script without its arguments line", () => {
    const parsed = parseLauncherScript("/home/me/work.cmd", "@echo off\r\nSET   CONFIG_ARGS= -c model_context_window=abc \r\n", texts);
    expect(parsed.provider).toMatchObject({ name: "work", model_context_window: null, description: null, disable_response_storage: false });
    expect(parsed.supplier).toMatchObject({ base_url: "", wire_api: "responses", requires_dadeze_auth: true, experimental_bearer_token: "" });
    expect(() => parseLauncherScript("x.cmd", "@echo off\n", texts)).toThrow("脚本缺少 set CONFIG_ARGS=...，无法解析");
  });

  it("exports only with a default supplier, and imports suppliers before providers", async () => {
    const writeScript = vi.fn(() => Promise.resolve());
    await expect(exportProviderLauncherScript({ ...provider, default_supplier_id: "gone" }, { suppliers: [supplier] }, { pickSavePath: vi.fn(), writeScript }, texts)).rejects.toThrow(
      "The current provider has no default supplier linked, so the script cannot be exported.",
    );
    const pickSavePath = vi.fn((name: string) => Promise.resolve(`/tmp/${name}`));
    expect(await exportProviderLauncherScript(provider, { suppliers: [supplier] }, { pickSavePath, writeScript }, texts)).toBe("Exported script /tmp/acme-cli.cmd");
    expect(writeScript).toHaveBeenCalledWith("/tmp/acme-cli.cmd", launcherScriptContent(provider, supplier), "acme");

    const order: string[] = [];
    const result = await importLauncherScript(
      { providerStore: { providers: [], activeId: null }, supplierStore: { suppliers: [] } },
      {
        pickScriptPath: () => Promise.resolve("/tmp/acme-cli.cmd"),
        readText: () => Promise.resolve(launcherScriptContent(provider, supplier)),
        saveSuppliers: (store) => (order.push("suppliers"), Promise.resolve(store)),
        saveProviders: (store) => (order.push("providers"), Promise.resolve(store)),
      },
      texts,
    );
    expect(order).toEqual(["suppliers", "providers"]);
    expect(result?.notices).toEqual(["Imported supplier acme from script", "Imported provider acme from script"]);
    expect(result?.providerId).toEqual(expect.any(String));
  });
});

describe("store operations", () => {
  it("merges parsed suppliers by name and forgets a removed active provider", () => {
    const merged = mergeParsedSuppliers({ suppliers: [supplier] }, [
      { name: "acme", base_url: "https://new.acme.test", wire_api: "responses", requires_dadeze_auth: true, experimental_bearer_token: "" },
      { name: "other", base_url: "", wire_api: "responses", requires_dadeze_auth: true, experimental_bearer_token: "" },
    ]);
    expect(merged.suppliers.map((entry) => [entry.id === "s1", entry.name, entry.base_url])).toEqual([
      [true, "acme", "https://new.acme.test"],
      [false, "other", ""],
    ]);
    expect(removeProvider(setActive({ providers: [provider], activeId: null }, "p1"), "p1")).toEqual({ providers: [], activeId: null });
  });
});
