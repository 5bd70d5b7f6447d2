import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { MANAGED_ACCOUNT_GATEWAY_PROVIDER_ID, type ProviderStore } from "../provider_store";
import { ProvidersPage, type ProvidersPageProps } from "../providers/providers_page";
import { SuppliersPage, type SuppliersPageProps } from "../providers/suppliers_page";
import { getSettingsPageText } from "../settings_text";
import { providerEntry, supplierEntry } from "./store_fixtures";

const SAVED_TOKEN = "sk-saved-secret-123";

const supplier = supplierEntry;
const provider = providerEntry;

function renderSuppliers(patch: Partial<SuppliersPageProps> = {}, locale = "en-US") {
  const props: SuppliersPageProps = {
    text: getSettingsPageText(locale),
    locale,
    localSupplierStore: { suppliers: [supplier({ experimental_bearer_token: SAVED_TOKEN })] },
    selectedSupplierId: null,
    creatingSupplier: false,
    supplierNotice: null,
    supplierError: null,
    supplierBusy: false,
    onSetSelectedSupplierId: vi.fn(),
    onSetCreatingSupplier: vi.fn(),
    readCodexConfig: vi.fn(() => Promise.resolve(null)),
    onImportSuppliers: vi.fn(() => Promise.resolve()),
    onCreateSupplier: vi.fn(() => Promise.resolve()),
    onUpdateSupplier: vi.fn(() => Promise.resolve()),
    onDeleteSupplier: vi.fn(() => Promise.resolve()),
    ...patch,
  };
  const view = render(<SuppliersPage {...props} />);
  // The shell keeps "creating"; reflect it as the shell does.
  return { props, view, rerender: (next: Partial<SuppliersPageProps>) => view.rerender(<SuppliersPage {...props} {...next} />) };
}

function renderProviders(patch: Partial<ProvidersPageProps> = {}, locale = "en-US") {
  const props: ProvidersPageProps = {
    text: getSettingsPageText(locale),
    locale,
    localProviderStore: { providers: [provider({})], activeId: null },
    localSupplierStore: { suppliers: [supplier({}), supplier({ id: "chat", name: "chat", wire_api: "chat/completions" })] },
    selectedProviderId: null,
    creatingProvider: false,
    providerNotice: null,
    providerError: null,
    providerBusy: false,
    onSetSelectedProviderId: vi.fn(),
    onSetCreatingProvider: vi.fn(),
    onImportProviderLauncher: vi.fn(() => Promise.resolve()),
    onPersistProviderStore: vi.fn(() => Promise.resolve()),
    onCreateProvider: vi.fn(() => Promise.resolve()),
    onUpdateProvider: vi.fn(() => Promise.resolve()),
    onDeleteProvider: vi.fn(() => Promise.resolve()),
    onExportProviderLauncher: vi.fn(() => Promise.resolve()),
    ...patch,
  };
  return { props, view: render(<ProvidersPage {...props} />) };
}

const settle = () => act(() => Promise.resolve());

describe("suppliers page", () => {
  it("creates a supplier with its key after the form's checks pass", async () => {
    const { rerender, props } = renderSuppliers();
    fireEvent.click(screen.getByTestId("supplier-new"));
    expect(props.onSetCreatingSupplier).toHaveBeenCalledWith(true);
    rerender({ creatingSupplier: true });
    const editor = screen.getByTestId("supplier-editor");
    expect(within(editor).getByRole("heading", { name: "Create Supplier" })).toBeTruthy();
    fireEvent.change(screen.getByTestId("supplier-name"), { target: { value: "fake" } });
    fireEvent.change(screen.getByTestId("supplier-base-url"), { target: { value: "ftp://x/v1" } });
    fireEvent.click(screen.getByTestId("supplier-submit"));
    expect(within(editor).getByText("This name already exists")).toBeTruthy();
    expect(within(editor).getByText("Enter a valid URL")).toBeTruthy();
    expect(props.onCreateSupplier).not.toHaveBeenCalled();

    fireEvent.change(screen.getByTestId("supplier-name"), { target: { value: "local" } });
    fireEvent.change(screen.getByTestId("supplier-base-url"), { target: { value: "http://127.0.0.1:8080/v1" } });
    fireEvent.change(screen.getByTestId("supplier-wire-api"), { target: { value: "chat/completions" } });
    fireEvent.change(screen.getByTestId("supplier-token"), { target: { value: "sk-new" } });
    fireEvent.click(screen.getByTestId("supplier-submit"));
    await settle();
    expect(props.onCreateSupplier).toHaveBeenCalledWith({
      name: "local",
      base_url: "http://127.0.0.1:8080/v1",
      wire_api: "chat/completions",
      requires_dadeze_auth: true,
      experimental_bearer_token: "sk-new",
    });
    expect(screen.queryByTestId("supplier-editor")).toBeNull();
  });

  it("never shows a saved key, and keeps it when the field stays empty", async () => {
    const { props } = renderSuppliers();
    fireEvent.click(screen.getByRole("button", { name: "Edit fake" }));
    const token = screen.getByTestId("supplier-token");
    expect(token).toHaveValue("");
    expect(token).toHaveAttribute("type", "password");
    expect(token).toHaveAttribute("placeholder", "The saved token is kept");
    fireEvent.click(screen.getByRole("button", { name: "Show token" }));
    expect(document.body.innerHTML).not.toContain(SAVED_TOKEN);
    fireEvent.click(screen.getByTestId("supplier-submit"));
    await settle();
    expect(props.onUpdateSupplier).toHaveBeenCalledWith("s1", expect.objectContaining({ experimental_bearer_token: SAVED_TOKEN }));
  });

  it("keeps the editor open with the error when the save fails", async () => {
    const { props, rerender } = renderSuppliers({ onUpdateSupplier: vi.fn(() => Promise.reject(new Error("disk full"))) });
    fireEvent.click(screen.getByRole("button", { name: "Edit fake" }));
    fireEvent.click(screen.getByTestId("supplier-submit"));
    await settle();
    rerender({ supplierError: "disk full", onUpdateSupplier: props.onUpdateSupplier });
    expect(within(screen.getByTestId("supplier-editor")).getByRole("alert")).toHaveTextContent("disk full");
  });

  it("shows the Chinese texts for zh-CN only", () => {
    renderSuppliers({}, "zh-CN");
    expect(screen.getByRole("heading", { name: /提供商/ })).toBeTruthy();
    expect(screen.getByTestId("supplier-new")).toHaveTextContent("新增");
    expect(screen.getByRole("button", { name: "导入 API 服务商" })).toBeTruthy();
  });
});

describe("providers page", () => {
  it("makes a provider the default and unsets it again", () => {
    const { props, view } = renderProviders();
    fireEvent.click(screen.getByRole("button", { name: "Edit kestor" }));
    fireEvent.click(screen.getByTestId("provider-toggle-default"));
    expect(props.onPersistProviderStore).toHaveBeenCalledWith({ providers: props.localProviderStore.providers, activeId: "p1" }, "Updated global default provider");
    const active: ProviderStore = { ...props.localProviderStore, activeId: "p1" };
    view.rerender(<ProvidersPage {...props} localProviderStore={active} />);
    expect(screen.getByTestId("provider-toggle-default")).toHaveTextContent("Unset Default");
    fireEvent.click(screen.getByTestId("provider-toggle-default"));
    expect(props.onPersistProviderStore).toHaveBeenLastCalledWith({ ...active, activeId: null }, "Updated global default provider");
  });

  it("refuses a taken or malformed name and accepts its own", async () => {
    const { props } = renderProviders({ localProviderStore: { providers: [provider({}), provider({ id: "p2", name: "other" })], activeId: null } });
    fireEvent.click(screen.getByRole("button", { name: "Edit kestor" }));
    for (const [name, error] of [
      ["other", "This name already exists"],
      ["has space", "Only letters, numbers, _ and - are allowed"],
    ]) {
      fireEvent.change(screen.getByTestId("provider-name"), { target: { value: name } });
      fireEvent.click(screen.getByTestId("provider-submit"));
      expect(screen.getByText(error as string)).toBeTruthy();
    }
    fireEvent.change(screen.getByTestId("provider-name"), { target: { value: "kestor" } });
    fireEvent.click(screen.getByTestId("provider-submit"));
    await settle();
    expect(props.onUpdateProvider).toHaveBeenCalledWith("p1", expect.objectContaining({ name: "kestor" }));
  });

  it("offers model suggestions only for a Responses supplier", () => {
    renderProviders();
    fireEvent.click(screen.getByRole("button", { name: "Edit kestor" }));
    const suggestions = () => screen.getByTestId("provider-model-suggestions").querySelectorAll("option").length;
    fireEvent.change(screen.getByTestId("provider-default-supplier"), { target: { value: "s1" } });
    expect(suggestions()).toBeGreaterThan(0);
    fireEvent.change(screen.getByTestId("provider-default-supplier"), { target: { value: "chat" } });
    expect(suggestions()).toBe(0);
  });

  it("shows the built-in gateway's provider read-only, without delete or export", () => {
    renderProviders({ localProviderStore: { providers: [provider({ id: MANAGED_ACCOUNT_GATEWAY_PROVIDER_ID, name: "AccountGateway" })], activeId: null } });
    fireEvent.click(screen.getByRole("button", { name: "Edit AccountGateway" }));
    expect(screen.getByTestId("provider-readonly")).toHaveTextContent("Follow Account Gateway model routing");
    expect(screen.queryByTestId("provider-form")).toBeNull();
    expect(screen.queryByTestId("provider-delete")).toBeNull();
    expect(screen.queryByRole("button", { name: "Export Script" })).toBeNull();
  });

  it("closes the editor on Escape without letting the key through", () => {
    const outer = vi.fn();
    window.addEventListener("keydown", outer);
    renderProviders();
    fireEvent.click(screen.getByRole("button", { name: "Edit kestor" }));
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(screen.queryByTestId("provider-editor")).toBeNull();
    expect((outer.mock.calls[0]?.[0] as KeyboardEvent | undefined)?.defaultPrevented).toBe(true);
    window.removeEventListener("keydown", outer);
  });
});
