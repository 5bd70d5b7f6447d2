import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { createDefaultAppSettings, type AppSettings } from "../../api/settings/app_settings";
import { getSettingsPageText } from "../settings_text";
import { ShortcutsPage } from "../shortcuts/shortcuts_page";
import { APPLICATION_RESERVED_HOTKEYS, conflictingHotkeys, formatApplicationShortcutBinding, primaryModifierLabel } from "../shortcuts/shortcut_table";

function renderPage(settingsPatch: Record<string, unknown> = {}, locale = "en-US") {
  const autoSave = vi.fn();
  const flush = vi.fn((next?: AppSettings) => Promise.resolve(next ?? createDefaultAppSettings()));
  render(
    <ShortcutsPage
      text={getSettingsPageText(locale)}
      appSettings={{ ...createDefaultAppSettings(), ...settingsPatch }}
      primaryLabel="Ctrl"
      onAppSettingsAutoSave={autoSave}
      onFlushAppSettingsAutoSave={flush}
    />,
  );
  return { autoSave, flush };
}

describe("shortcut table", () => {
  it("reserves the 36 application hotkeys and formats bindings for the platform", () => {
    expect(APPLICATION_RESERVED_HOTKEYS).toHaveLength(36);
    expect(formatApplicationShortcutBinding("primary+shift+tab")).toBe("Ctrl+Shift+Tab");
    expect(formatApplicationShortcutBinding("primary+plus", "Cmd")).toBe("Cmd++");
    expect(formatApplicationShortcutBinding("tab / shift+tab / arrow keys")).toBe("Tab / Shift+Tab / Arrow keys");
    expect([primaryModifierLabel("MacIntel"), primaryModifierLabel("Linux x86_64")]).toEqual(["Cmd", "Ctrl"]);
  });

  it("finds a hotkey used twice", () => {
    expect([...conflictingHotkeys(["alt+up", "alt+shift+enter", "f2"])]).toEqual([]);
    expect([...conflictingHotkeys(["alt+up", "alt+shift+enter", "ctrl+t"])]).toEqual(["ctrl+t"]);
  });
});

describe("shortcuts page", () => {
  it.each(["en-US", "zh-CN"])("shows its groups and bindings in %s", (locale) => {
    const text = getSettingsPageText(locale);
    renderPage({}, locale);
    for (const label of [text.shortcutsGroupApplication, text.shortcutsGroupComposer, text.shortcutsGroupQueue, text.shortcutsReadonly, text.shortcutsNewThreadScope, text.shortcutsQueueSendIndexedScope])
      expect(screen.getByText(label)).toBeInTheDocument();
    expect(screen.getByTestId("shortcut-newThread")).toHaveTextContent("Ctrl+T");
    expect(screen.getByTestId("shortcut-queue-edit-latest-recorder")).toHaveTextContent("Alt+Up");
    expect(screen.queryByText(text.shortcutsConflict)).toBeNull();
  });

  it("records a combination, ignoring lone modifiers, and Escape gives up", () => {
    const { autoSave, flush } = renderPage();
    const recorder = screen.getByTestId("shortcut-queue-edit-latest-recorder");
    fireEvent.click(recorder);
    expect(recorder).toHaveAttribute("data-zazava-shortcut-recorder", "true");
    expect(recorder).toHaveTextContent("Press a new combination");
    fireEvent.keyDown(recorder, { key: "Shift", shiftKey: true });
    expect(autoSave).not.toHaveBeenCalled();
    fireEvent.keyDown(recorder, { key: "A", ctrlKey: true, shiftKey: true });
    expect(autoSave).toHaveBeenCalledWith(expect.objectContaining({ queueEditLatestHotkey: "ctrl+shift+a" }), 0);
    expect(flush).toHaveBeenCalledWith(expect.objectContaining({ queueEditLatestHotkey: "ctrl+shift+a" }));
    expect(recorder).not.toHaveAttribute("data-zazava-shortcut-recorder");
    fireEvent.click(screen.getByTestId("shortcut-queue-send-first-recorder"));
    fireEvent.keyDown(screen.getByTestId("shortcut-queue-send-first-recorder"), { key: "Escape" });
    expect(autoSave).toHaveBeenCalledTimes(1);
  });

  it("resets a hotkey to its default and saves the send mode", () => {
    const { autoSave, flush } = renderPage({ queueSendFirstHotkey: "ctrl+q" });
    fireEvent.click(screen.getByTestId("shortcut-queue-send-first-reset"));
    expect(flush).toHaveBeenLastCalledWith(expect.objectContaining({ queueSendFirstHotkey: "alt+shift+enter" }));
    fireEvent.change(screen.getByTestId("shortcuts-send-mode"), { target: { value: "mod-enter" } });
    expect(autoSave).toHaveBeenLastCalledWith(expect.objectContaining({ composerSendBehavior: "mod-enter" }), undefined);
  });

  it("flags both rows when a recorded hotkey takes an application shortcut", () => {
    renderPage({ queueEditLatestHotkey: "ctrl+t" });
    expect(screen.getByTestId("shortcut-queue-edit-latest")).toHaveAttribute("data-conflict", "true");
    expect(screen.getByTestId("shortcut-newThread")).toHaveAttribute("data-conflict", "true");
    expect(screen.getByTestId("shortcut-openSettings")).not.toHaveAttribute("data-conflict");
  });
});
