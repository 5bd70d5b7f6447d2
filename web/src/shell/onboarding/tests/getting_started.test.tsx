// The getting-started checklist: item states from the settings and stores,
// and marking a concept understood through the settings save path.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, removeFakeShell } from "../../../api/tests/fake_shell";
import { createDefaultAppSettings, type AppSettings } from "../../../api/settings/app_settings";
import type { ProviderStore, SupplierStore, SupplierEntry } from "../../../settings/provider_store";
import { MANAGED_ACCOUNT_GATEWAY_PROVIDER_ID } from "../../../settings/provider_store";
import { GettingStartedPage } from "../getting_started_page";
import { gettingStartedState, type GettingStartedInputs } from "../getting_started_state";

const chatSupplier = { id: "sup-chat", name: "Chat", wire_api: "chat/completions", base_url: "https://chat.example/v1" } as SupplierEntry;
const zelmServing = { runtime: { enabled: true }, suppliers: [{ supplierId: "sup-chat", providerType: "openai", enabled: true }] };
const noProviders: ProviderStore = { providers: [], activeId: null };

function inputs(overrides: Partial<GettingStartedInputs>): GettingStartedInputs {
  return { codexUsable: false, workspaceCount: 0, settings: {}, zelmStore: null, providerStore: noProviders, supplierStore: { suppliers: [] }, ...overrides };
}

describe("getting-started item states", () => {
  it.each([
    ["nothing set up", inputs({}), []],
    ["codex and a project", inputs({ codexUsable: true, workspaceCount: 1 }), ["codexCli", "workspace"]],
    ["system notifications", inputs({ settings: { tabCompletionSystemNotificationEnabled: true } }), ["notifications"]],
    ["concepts marked, unknown ids ignored", inputs({ settings: { gettingStartedCompletedItems: ["routingConcepts", "bogus", "gatewayConcepts"] } }), ["routingConcepts", "gatewayConcepts"]],
    ["Model Routing serving a chat supplier", inputs({ zelmStore: zelmServing, supplierStore: { suppliers: [chatSupplier] } }), ["chatCompletions", "gatewayConcepts"]],
    ["Model Routing switched off", inputs({ zelmStore: { ...zelmServing, runtime: { enabled: false } }, supplierStore: { suppliers: [chatSupplier] } }), []],
    ["an entry without provider type", inputs({ zelmStore: { runtime: { enabled: true }, suppliers: [{ supplierId: "sup-chat", providerType: " ", enabled: true }] }, supplierStore: { suppliers: [chatSupplier] } }), []],
    ["an account-gateway provider", inputs({ providerStore: { providers: [{ id: MANAGED_ACCOUNT_GATEWAY_PROVIDER_ID }], activeId: null } as unknown as ProviderStore }), ["gatewayConcepts"]],
  ])("%s", (_name, given, expected) => {
    const state = gettingStartedState(given);
    expect(Object.entries(state.done).filter(([, done]) => done).map(([id]) => id)).toEqual(expected);
    expect(state.doneCount).toBe(expected.length);
  });
});

describe("getting-started page", () => {
  beforeEach(() => installFakeShell({ answer: (cmd) => (cmd === "get_zelm_store" ? {} : null) }));
  afterEach(() => {
    cleanup();
    removeFakeShell();
  });

  const renderPage = (settings: Partial<AppSettings>, persist: (patch: Partial<AppSettings>) => Promise<void>, extra: { providerStore?: ProviderStore; supplierStore?: SupplierStore } = {}) =>
    render(
      <GettingStartedPage
        locale="zh-CN"
        appSettings={{ ...createDefaultAppSettings(), dynamicIslandEnabled: false, tabCompletionSystemNotificationEnabled: false, ...settings }}
        workspaceCount={0}
        providerStore={extra.providerStore ?? noProviders}
        supplierStore={extra.supplierStore ?? { suppliers: [] }}
        onPersistAppSettings={persist}
        onNavigate={vi.fn()}
        onOpenOnboarding={vi.fn()}
        onOpenAddProject={vi.fn()}
      />,
    );

  it("marks a concept as understood through the settings and offers to undo it", async () => {
    const persist = vi.fn(() => Promise.resolve());
    renderPage({}, persist);
    expect(screen.getByText("0/6 已完成")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: /理解 Provider 与 Supplier/ }));
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "标记为已了解" }));
      await Promise.resolve();
    });
    expect(persist).toHaveBeenCalledWith({ gettingStartedCompletedItems: ["routingConcepts"] });
    cleanup();
    renderPage({ gettingStartedCompletedItems: ["routingConcepts"] }, persist);
    fireEvent.click(screen.getByRole("button", { name: /理解 Provider 与 Supplier/ }));
    expect(screen.getByRole("button", { name: "重新标记为待完成" })).toBeTruthy();
    expect(screen.getByText("1/6 已完成")).toBeTruthy();
  });

  it("shows the gateways as understood while an account-gateway provider exists, even when unmarked", () => {
    const providerStore = { providers: [{ id: MANAGED_ACCOUNT_GATEWAY_PROVIDER_ID }], activeId: null } as unknown as ProviderStore;
    renderPage({ gettingStartedCompletedItems: ["gatewayConcepts"] }, vi.fn(() => Promise.resolve()), { providerStore });
    fireEvent.click(screen.getByRole("button", { name: /理解两个网关/ }));
    fireEvent.click(screen.getByRole("button", { name: "重新标记为待完成" }));
    expect(screen.getByText("已完成")).toBeTruthy();
    expect(screen.getByText("账号网关: 已配置")).toBeTruthy();
  });
});
