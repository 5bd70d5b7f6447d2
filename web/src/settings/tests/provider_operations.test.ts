import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, removeFakeShell } from "../../api/tests/fake_shell";
import { updateProviderStore, updateSupplierStore } from "../../api/command_table";
import { MANAGED_ACCOUNT_GATEWAY_PROVIDER_ID, normalizeProviderStore, normalizeSupplierStore, type ProviderEntry, type ProviderStore, type SupplierStore } from "../provider_store";
import type { ProviderFields } from "../store_operations";
import { providerOperations } from "../providers/provider_operations";
import { useProviderPagesState } from "../providers/provider_pages_state";
import { getSettingsPageText } from "../settings_text";
import { providerEntry } from "./store_fixtures";

const text = getSettingsPageText("en-US");

function harness(initial: { providers?: ProviderStore; suppliers?: SupplierStore } = {}) {
  const stores = {
    providers: initial.providers ?? { providers: [], activeId: null },
    suppliers: initial.suppliers ?? { suppliers: [] },
  };
  const saveProviderStore = vi.fn((store: ProviderStore) => {
    stores.providers = normalizeProviderStore(store);
    return Promise.resolve();
  });
  const saveSupplierStore = vi.fn((store: SupplierStore) => {
    stores.suppliers = normalizeSupplierStore(store);
    return Promise.resolve();
  });
  const operations = providerOperations(text, "en-US", {
    providerStore: () => stores.providers,
    supplierStore: () => stores.suppliers,
    saveProviderStore,
    saveSupplierStore,
    pickSavePath: vi.fn(),
    writeScript: vi.fn(),
    pickScriptPath: vi.fn(),
    readText: vi.fn(),
  });
  return { stores, operations, saveProviderStore, saveSupplierStore };
}

const page = (name: "provider" | "supplier") => useProviderPagesState.getState()[name];

describe("provider and supplier operations", () => {
  beforeEach(() => {
    useProviderPagesState.setState({
      provider: { selectedId: null, creating: false, notice: null, error: null, busy: false },
      supplier: { selectedId: null, creating: false, notice: null, error: null, busy: false },
    });
  });

  it("creates a supplier with its token, selects it and shows the notice", async () => {
    const { stores, operations } = harness();
    await operations.createSupplier({ name: "fake", base_url: "http://127.0.0.1:9/v1", wire_api: "responses", requires_dadeze_auth: false, experimental_bearer_token: "sk-1" });
    expect(stores.suppliers.suppliers).toMatchObject([{ name: "fake", experimental_bearer_token: "sk-1" }]);
    expect(page("supplier")).toMatchObject({ notice: "Added supplier fake", error: null, busy: false, selectedId: stores.suppliers.suppliers[0]?.id });
  });

  it("keeps the store and shows the error when a save fails", async () => {
    const { stores, operations, saveProviderStore } = harness();
    saveProviderStore.mockRejectedValueOnce(new Error("disk full"));
    await expect(operations.createProvider({ ...emptyProvider(), name: "p" })).rejects.toThrow("disk full");
    expect(stores.providers.providers).toEqual([]);
    expect(page("provider")).toMatchObject({ error: "disk full", notice: null, busy: false });
  });

  it("refuses to change or delete the built-in gateway's provider", async () => {
    const reserved = { ...emptyProvider(), id: MANAGED_ACCOUNT_GATEWAY_PROVIDER_ID, name: "AccountGateway", createdAt: 1 };
    const { operations, saveProviderStore } = harness({ providers: { providers: [reserved], activeId: null } });
    await expect(operations.deleteProvider(reserved.id)).rejects.toThrow(text.builtInGatewayProviderReadOnly);
    await expect(operations.updateProvider(reserved.id, { ...emptyProvider(), name: "x" })).rejects.toThrow();
    expect(saveProviderStore).not.toHaveBeenCalled();
  });

  it("imports two suppliers, gives each a provider and makes the file's default active", async () => {
    const { stores, operations } = harness();
    const entry = (name: string) => ({ name, base_url: `https://${name}.example.com/v1`, wire_api: "responses" as const, requires_dadeze_auth: true, experimental_bearer_token: "" });
    await operations.importSuppliers([entry("a"), entry("b")], "b");
    expect(stores.suppliers.suppliers.map((supplier) => supplier.name)).toEqual(["a", "b"]);
    const providers = stores.providers.providers;
    expect(providers.map((provider) => [provider.name, stores.suppliers.suppliers.find((s) => s.id === provider.default_supplier_id)?.name])).toEqual([
      ["a", "a"],
      ["b", "b"],
    ]);
    expect(stores.providers.activeId).toBe(providers[1]?.id);
    expect(page("provider").notice).toBe("Synced provider references produced by the import");
  });
});

/** The fields of a provider entry, without its id and creation time. */
function emptyProvider(): ProviderFields {
  const fields: Partial<ProviderEntry> = providerEntry({ name: "" });
  delete fields.id;
  delete fields.createdAt;
  return fields as ProviderFields;
}

describe("store writes to the desktop side", () => {
  afterEach(removeFakeShell);

  it("send the stores in the desktop side's field names", async () => {
    const shell = installFakeShell({ answer: (_cmd, args) => (args as { store: unknown }).store });
    await updateSupplierStore({
      store: { suppliers: [{ id: "s", name: "S", base_url: "http://h/v1", wire_api: "chat/completions", requires_dadeze_auth: false, experimental_bearer_token: "sk", createdAt: 1, updatedAt: 2 }] },
    });
    await updateProviderStore({ store: { providers: [{ ...emptyProvider(), id: "p", name: "P", default_supplier_id: "s", model: "m", createdAt: 3 }], activeId: "p" } });
    expect(shell.invoke.mock.calls[0]?.[1]).toEqual({
      store: { suppliers: [{ id: "s", name: "S", baseUrl: "http://h/v1", wireApi: "chat/completions", requiresDadezeAuth: false, experimentalBearerToken: "sk", createdAt: 1, updatedAt: 2 }] },
    });
    expect(shell.invoke.mock.calls[1]?.[1]).toEqual({
      store: { providers: [{ id: "p", name: "P", defaultSupplierId: "s", model: "m", disableResponseStorage: false, extraArgs: [], createdAt: 3 }], activeId: "p" },
    });
  });
});
