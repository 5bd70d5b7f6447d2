import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { normalizeWorkspaceList } from "../../api/workspace_api";
import { installFakeShell, removeFakeShell } from "../../api/tests/fake_shell";
import { initialShellState, useAppShellStore } from "../app_store";
import { codexDoctorSummary, runCodexDoctor } from "../codex_doctor";
import { toastStore } from "../modal/toast_store";
import { confirmQuit, raiseQuitRequest, requestWindowClose, useQuitGuardStore } from "../quit_guard";
import { useChatTabsStore } from "../tabs/chat_tabs_store";
import { createChatTab, type ChatTab } from "../tabs/tab_model";
import { dispatchApplicationShortcut, shortcutTargetTab } from "../use_app_shortcuts";
import { useSleepPrevention } from "../use_sleep_prevention";

const [workspace] = normalizeWorkspaceList([{ id: "w", name: "demo", path: "/tmp/demo" }]);
const tab = (id: string, fields: Partial<ChatTab> = {}) =>
  createChatTab({ id, workspace: workspace!, profileId: "__default__", label: `tab ${id}`, ...fields });

function setTabs(tabs: ChatTab[]): void {
  useChatTabsStore.setState({ tabs, order: tabs.map((entry) => entry.id), revealLatest: {} });
}

beforeEach(() => {
  useAppShellStore.setState({ ...initialShellState(), windowContextReady: true, screen: "home", workspaces: [workspace!] });
  useQuitGuardStore.setState({ request: null, confirmed: false });
  setTabs([]);
});

afterEach(() => removeFakeShell());

describe("tab shortcuts", () => {
  const ids = ["a", "b", "c"];
  it.each([
    [{ id: "selectTabByIndex", index: 0 }, "b", "a"],
    [{ id: "selectTabByIndex", index: 8 }, "a", "c"],
    [{ id: "selectTabByIndex", index: 5 }, "a", null],
    [{ id: "nextTab" }, "c", "a"],
    [{ id: "previousTab" }, "a", "c"],
    [{ id: "nextTab" }, null, "a"],
    [{ id: "previousTab" }, null, "c"],
  ] as const)("%j from %s goes to %s", (shortcut, current, expected) => {
    expect(shortcutTargetTab(shortcut, ids, current)).toBe(expected);
  });

  it("closes the active tab on the chat screen and moves between this window's tabs", () => {
    setTabs([tab("a"), tab("b"), tab("x", { hostWindowId: "detached-1" })]);
    useAppShellStore.setState({ screen: "chat", activeTabId: "a" });
    expect(dispatchApplicationShortcut({ id: "nextTab" }, { repeat: true })).toBe(true);
    expect(useAppShellStore.getState().activeTabId).toBe("b");
    expect(dispatchApplicationShortcut({ id: "nextTab" }, { repeat: false })).toBe(true);
    expect(useAppShellStore.getState().activeTabId).toBe("a");
    expect(dispatchApplicationShortcut({ id: "closeCurrentTab" }, { repeat: false })).toBe(true);
    expect(useChatTabsStore.getState().tabs.map((entry) => entry.id)).toEqual(["b", "x"]);
  });

  it("starts a thread only with a selected workspace", () => {
    expect(dispatchApplicationShortcut({ id: "newThread" }, { repeat: false })).toBe(false);
    useAppShellStore.setState({ selectedWorkspaceId: "w" });
    expect(dispatchApplicationShortcut({ id: "newThread" }, { repeat: false })).toBe(true);
    expect(useAppShellStore.getState().screen).toBe("chat");
    expect(useChatTabsStore.getState().tabs).toHaveLength(1);
  });
});

describe("quit guard", () => {
  it.each([
    ["the tray icon is shown", () => 1, "plugin:window|hide"],
    ["the shell has no tray icon", () => null, "plugin:window|minimize"],
    [
      "the shell has no tray at all",
      () => {
        throw new Error("Command plugin:tray|get_by_id is not available yet: its plug-in is not built");
      },
      "plugin:window|minimize",
    ],
  ])("closes the main window to the tray, even while a reply streams, when %s: %s", async (_case, tray, expected) => {
    const shell = installFakeShell({ answer: (cmd) => (cmd === "plugin:tray|get_by_id" ? tray() : null) });
    setTabs([tab("a", { sessionPhase: "streaming" })]);
    requestWindowClose();
    await vi.waitFor(() => expect(shell.invoke).toHaveBeenCalledWith(expected, expect.anything()));
    expect(shell.invoke).toHaveBeenCalledWith("plugin:tray|get_by_id", { id: "main-tray" });
    expect(shell.invoke).not.toHaveBeenCalledWith(expected.endsWith("hide") ? "plugin:window|minimize" : "plugin:window|hide", expect.anything());
    expect(useQuitGuardStore.getState().request).toBeNull();
  });

  it("asks first, naming the streaming tab, when the window would close", () => {
    const shell = installFakeShell();
    useAppShellStore.setState({ settings: { ...useAppShellStore.getState().settings, minimizeToTrayOnClose: false } });
    setTabs([tab("a"), tab("b", { sessionPhase: "sending", label: "x".repeat(60) })]);
    requestWindowClose();
    expect(shell.invoke).not.toHaveBeenCalled();
    expect(useQuitGuardStore.getState().request).toEqual({ tabId: "b", label: `${"x".repeat(48)}...` });
    expect(useAppShellStore.getState()).toMatchObject({ activeTabId: "b", screen: "chat" });

    setTabs([tab("a")]);
    requestWindowClose();
    expect(shell.invoke).toHaveBeenCalledWith("plugin:window|close", expect.anything());
  });

  it("asks for the tray's tab even when it is idle, and says when quitting fails", async () => {
    installFakeShell({
      answer: (cmd) => {
        if (cmd === "app_quit") throw new Error("quit refused");
        return null;
      },
    });
    setTabs([tab("a")]);
    raiseQuitRequest("a");
    expect(useQuitGuardStore.getState().request).toEqual({ tabId: "a", label: "tab a" });
    await confirmQuit("Failed to quit");
    expect(useQuitGuardStore.getState().confirmed).toBe(false);
    expect(toastStore.getState().toasts[0]).toMatchObject({ title: "Failed to quit", description: "quit refused", variant: "destructive" });
  });
});

describe("sleep prevention", () => {
  it("holds one lease per window while its tabs work and the setting asks for it", () => {
    const shell = installFakeShell();
    useAppShellStore.setState({ settings: { ...useAppShellStore.getState().settings, preventSystemSleepWhileThreadsRunning: true } });
    const { unmount } = renderHook(() => useSleepPrevention());
    expect(shell.invoke).not.toHaveBeenCalled();
    act(() => setTabs([tab("a", { sessionPhase: "streaming" })]));
    act(() => setTabs([tab("a", { sessionPhase: "streaming", label: "renamed" })]));
    act(() => setTabs([tab("a", { sessionPhase: "ready" })]));
    act(() => setTabs([tab("a", { sessionPhase: "sending" })]));
    unmount();
    expect(shell.invoke.mock.calls).toEqual([
      ["system_sleep_prevention_update", { sourceId: "app-window:main:running-threads", active: true }],
      ["system_sleep_prevention_update", { sourceId: "app-window:main:running-threads", active: false }],
      ["system_sleep_prevention_update", { sourceId: "app-window:main:running-threads", active: true }],
      ["system_sleep_prevention_update", { sourceId: "app-window:main:running-threads", active: false }],
    ]);
  });
});

describe("codex doctor", () => {
  it.each([
    [{ ok: true, version: "codex 0.169.0" }, "en-US", "Codex available · codex 0.169.0"],
    [{ ok: true, version: null }, "zh-CN", "Codex 可用 · unknown"],
    [{ ok: false, version: "1" }, "en-US", "Codex unavailable. Check the path or PATH."],
  ] as const)("%j in %s reads %s", (answer, locale, summary) => {
    expect(codexDoctorSummary(answer, locale)).toBe(summary);
  });

  it("checks the configured program and shows a failure's text", async () => {
    const shell = installFakeShell({
      answer: () => {
        throw new Error("spawn failed");
      },
    });
    useAppShellStore.setState({ settings: { ...useAppShellStore.getState().settings, codexBin: "  /opt/codex  " } });
    await runCodexDoctor("en-US");
    expect(shell.invoke).toHaveBeenCalledWith("codex_doctor", { codexBin: "/opt/codex" });
    expect(useAppShellStore.getState()).toMatchObject({ doctorSummary: "spawn failed", settingsBusy: false });
  });
});
