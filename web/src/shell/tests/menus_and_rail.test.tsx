// Menus close the way desktop menus do, and the navigation rail offers only
// entries that do something.
import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell, removeFakeShell } from "../../api/tests/fake_shell";
import { invokeCommand } from "../../api/runtime";
import { EntrySettingsMenu } from "../entry_settings_menu";
import { detachedWindowsAvailable } from "../tabs/tab_strip";
import { WorkspaceRiskControlButton } from "../home/workspace_risk_control";
import { NavigationRail } from "../navigation_rail";
import { getShellText } from "../shell_texts";
import { initialShellState, useAppShellStore } from "../app_store";

afterEach(() => useAppShellStore.setState(initialShellState()));

describe("menus", () => {
  it.each([
    ["the entry settings menu", () => <EntrySettingsMenu texts={getShellText("en-US")} />, "entry-settings-button"],
    ["the workspace risk-control menu", () => <WorkspaceRiskControlButton workspaceId="w" locale="en-US" />, null],
  ])("%s closes on Escape and on a press outside, not on a press inside", (_name, element, buttonTestId) => {
    render(element());
    const opener = buttonTestId ? screen.getByTestId(buttonTestId) : screen.getByRole("button");
    const open = () => {
      act(() => void fireEvent.click(opener));
      return screen.getByRole("menu");
    };
    const menu = open();
    fireEvent.pointerDown(menu.firstElementChild ?? menu);
    expect(screen.queryByRole("menu")).not.toBeNull();
    act(() => void fireEvent.keyDown(document, { key: "Escape" }));
    expect(screen.queryByRole("menu")).toBeNull();
    open();
    act(() => void fireEvent.pointerDown(document.body));
    expect(screen.queryByRole("menu")).toBeNull();
  });
});

describe("navigation rail", () => {
  it.each(["en-US", "zh-CN"] as const)("offers no entry without an action in %s", (locale) => {
    const texts = getShellText(locale);
    render(<NavigationRail texts={texts} />);
    const labels = screen.getAllByRole("button").map((button) => button.textContent);
    expect(labels).not.toContain(texts.rail.automation);
    expect(labels).toEqual(expect.arrayContaining([texts.rail.newThread, texts.rail.home, texts.rail.workspaces, texts.rail.settings]));
  });
});

describe("detaching a tab", () => {
  afterEach(() => removeFakeShell());

  it("is offered until the program answers that this build has no detached windows", async () => {
    installFakeShell({
      answer: (cmd) => {
        if (cmd === "sync_runtime_chat_tabs_state") throw new Error(`Command ${cmd} is not available yet: Windows, tabs and desktop shell is not built`);
        return null;
      },
    });
    expect(detachedWindowsAvailable()).toBe(true);
    await invokeCommand("get_window_layout_store");
    expect(detachedWindowsAvailable()).toBe(true);
    await invokeCommand("sync_runtime_chat_tabs_state").catch(() => undefined);
    expect(detachedWindowsAvailable()).toBe(false);
  });
});
