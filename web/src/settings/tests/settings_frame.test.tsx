import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { I18nProvider } from "../../i18n/i18n_provider";
import { initialShellState, useAppShellStore } from "../../shell/app_store";
import { SettingsFrame } from "../../shell/settings_frame";
import { getShellText } from "../../shell/shell_texts";
import { useWorkspaceDataStore } from "../../shell/workspaces/workspace_controller";

function renderFrame(locale: "en-US" | "zh-CN" = "en-US") {
  useAppShellStore.setState({ ...initialShellState(), screen: "settings", settingsPanelMounted: true, settingsHydrated: true });
  useWorkspaceDataStore.setState({
    providerStore: { providers: [{ id: "p1", name: "kestor" } as never], activeId: "p1" },
    supplierStore: { suppliers: [{ id: "a", wire_api: "responses" } as never, { id: "b", wire_api: "chat/completions" } as never] },
  });
  return render(
    <I18nProvider locale={locale} languageSetting={locale}>
      <SettingsFrame texts={getShellText(locale)} />
    </I18nProvider>,
  );
}

const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

describe("settings panel", () => {
  afterEach(() => useAppShellStore.setState(initialShellState()));

  it("lists only the built sections, with their counters and the active provider", async () => {
    renderFrame();
    await settle();
    const nav = screen.getByTestId("settings-nav");
    expect(within(nav).getAllByRole("button").map((button) => button.textContent)).toEqual(["Getting Started", "General", "Shortcuts", "Codex Prompts", "Interface Language", "Model Routing1", "Providers1", "Suppliers2", "Experiments", "About"]);
    expect(within(nav).queryByText("Diagnostics")).toBeNull();
    expect(within(nav).queryByText("Workflow")).toBeNull();
    expect(screen.getByTestId("settings-active-provider")).toHaveTextContent("kestor");
  });

  it("shows the first built section for a request of one that is not built, and switches on click", async () => {
    renderFrame();
    useAppShellStore.setState({ settingsSectionRequest: { section: "codexAccountGateway", revision: 1 } });
    await settle();
    expect(screen.getByTestId("settings-body")).toHaveAttribute("data-section", "gettingStarted");
    fireEvent.click(screen.getByTestId("settings-nav-suppliers"));
    // The page is a module of its own, fetched on first use (slow under load).
    await screen.findByTestId("suppliers-page", {}, { timeout: 15_000 });
    expect(screen.getByTestId("settings-title")).toHaveTextContent("Suppliers");
    expect(screen.getByTestId("settings-nav-suppliers")).toHaveAttribute("aria-current", "page");
  });

  it("closes on Escape unless an input method is composing, and toggles full screen", async () => {
    renderFrame("zh-CN");
    await settle();
    fireEvent.click(screen.getByTestId("settings-fullscreen"));
    expect(useAppShellStore.getState().settingsFullScreen).toBe(true);
    expect(screen.getByTestId("settings-fullscreen")).toHaveTextContent("退出全屏");
    fireEvent.keyDown(window, { key: "Escape", isComposing: true });
    expect(useAppShellStore.getState().screen).toBe("settings");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(useAppShellStore.getState().screen).toBe("home");
    expect(screen.getByTestId("settings-panel")).not.toBeVisible();
  });
});
