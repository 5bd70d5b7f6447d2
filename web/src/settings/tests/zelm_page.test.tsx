import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell, removeFakeShell } from "../../api/tests/fake_shell";
import { createDefaultAppSettings } from "../../api/settings/app_settings";
import { useWorkspaceDataStore } from "../../shell/workspaces/workspace_controller";
import { getSettingsPageText } from "../settings_text";
import { ZelmPage } from "../zelm/zelm_page";
import { supplierEntry } from "./store_fixtures";

function renderPage() {
  const saves: unknown[] = [];
  installFakeShell({
    answer: (cmd, args) => {
      if (cmd === "get_zelm_store") return { runtime: { enabled: false }, suppliers: [] };
      if (cmd === "get_zelm_runtime_status") return { enabled: false, phase: "stopped" };
      if (cmd === "update_zelm_store") {
        const store = (args as { store: unknown }).store;
        saves.push(store);
        return store;
      }
      return null;
    },
  });
  useWorkspaceDataStore.setState({
    supplierStore: { suppliers: [supplierEntry({ id: "direct", name: "direct" }), supplierEntry({ id: "chat", name: "chat", wire_api: "chat/completions" })] },
    providerStore: { providers: [], activeId: null },
  });
  const noop = () => undefined;
  render(
    <ZelmPage
      text={getSettingsPageText("en-US")}
      locale="en-US"
      appSettings={createDefaultAppSettings()}
      onAppSettingsAutoSave={noop}
      onFlushAppSettingsAutoSave={() => Promise.resolve(createDefaultAppSettings())}
      onNavigate={noop}
    />,
  );
  return saves;
}

const wait = (ms: number) => act(() => new Promise((resolve) => setTimeout(resolve, ms)));

describe("model-routing page", () => {
  afterEach(removeFakeShell);

  it("keeps Start disabled and reads disabled while routing is off", async () => {
    renderPage();
    await wait(0);
    expect(screen.getByTestId("zelm-start")).toBeDisabled();
    expect(within(screen.getByTestId("zelm-runtime")).getByText("disabled")).toBeTruthy();
    fireEvent.click(screen.getByTestId("zelm-enable"));
    expect(screen.getByTestId("zelm-start")).toBeEnabled();
  });

  it("shows a Responses supplier as direct, and saves quick route edits once", async () => {
    const saves = renderPage();
    await wait(0);
    const cards = screen.getAllByTestId("zelm-supplier-card");
    expect(cards[0]).toHaveTextContent("direct");
    expect(cards[1]).toHaveTextContent("needs setup");
    fireEvent.change(screen.getByTestId("zelm-route-preset"), { target: { value: "deepseek" } });
    fireEvent.change(screen.getByTestId("zelm-route-model"), { target: { value: "deepseek-v4-pro" } });
    expect(cards[1]).toHaveTextContent("configured");
    await wait(700);
    expect(saves).toHaveLength(1);
    expect(saves[0]).toMatchObject({ suppliers: [{ supplierId: "chat", providerType: "deepseek", enabled: true, model: "deepseek-v4-pro" }] });
    fireEvent.click(cards[0] as HTMLElement);
    expect(screen.getByText("Responses suppliers connect directly; no routing needed.")).toBeTruthy();
  });
});
