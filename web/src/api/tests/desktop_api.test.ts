import { afterEach, describe, expect, it, vi } from "vitest";
import { appLog } from "../app_log";
import {
  getAppSettings,
  getDesktopBootInfo,
  getSystemLocale,
  getWindowContext,
  listThreadTurns,
  listWorkspaces,
  markMainWindowReady,
  readAppServerEventJournal,
  resolveWorkspaceProfileId,
  sendUserMessage,
  setTaskbarAttentionBadge,
  startThread,
  interruptTurn,
  updateAppSettings,
  BROWSER_PREVIEW_BOOT_INFO,
} from "../desktop_api";
import { DESKTOP_RUNTIME_UNAVAILABLE_MESSAGE, invokeCommand, isCommandUnavailable, isDesktopRuntime, toError } from "../runtime";
import { PREVIEW_SETTINGS_STORAGE_KEY } from "../settings_api";
import { installFakeShell, removeFakeShell } from "./fake_shell";

afterEach(() => {
  removeFakeShell();
  window.localStorage.clear();
});

describe("outside the desktop shell", () => {
  it("answers with preview fallbacks and sends nothing", async () => {
    window.localStorage.setItem(PREVIEW_SETTINGS_STORAGE_KEY, JSON.stringify({ appTheme: "dark", appZoomScale: 1.2 }));
    const settings = await getAppSettings();
    expect(settings.appTheme).toBe("dark");
    expect(settings.appZoomScale).toBe(1.25);
    expect(settings.minimizeToTrayOnClose).toBe(true);
    expect(await listWorkspaces()).toEqual([]);
    expect(await getWindowContext()).toEqual({ id: "main", kind: "main", tabId: null });
    expect(await markMainWindowReady()).toBe(false);
    expect(await getDesktopBootInfo()).toEqual(BROWSER_PREVIEW_BOOT_INFO);
    expect(await readAppServerEventJournal({ afterSeq: 17 })).toEqual({ events: [], latestSeq: 17 });
    await expect(startThread({ workspaceId: "w" })).rejects.toThrow(DESKTOP_RUNTIME_UNAVAILABLE_MESSAGE);
  });

  it("ignores a stored preview record that is not an object", async () => {
    window.localStorage.setItem(PREVIEW_SETTINGS_STORAGE_KEY, "[1,2]");
    expect((await getAppSettings()).appLanguage).toBe("system");
    window.localStorage.setItem(PREVIEW_SETTINGS_STORAGE_KEY, "{broken");
    expect((await getAppSettings()).appLanguage).toBe("system");
  });

  it("keeps preview settings changes in local storage", async () => {
    await updateAppSettings({ appLanguage: "zh-CN" });
    expect((await getAppSettings()).appLanguage).toBe("zh-CN");
  });

  it("takes the browser's language as the system locale", async () => {
    expect(["zh-CN", "en-US"]).toContain(await getSystemLocale());
  });
});

describe("inside the desktop shell", () => {
  it("detects a browser pane as not the desktop runtime", () => {
    installFakeShell({ webviewLabel: "browser-host::tab-1" });
    expect(isDesktopRuntime()).toBe(false);
    installFakeShell({ webviewLabel: "browser-host" });
    expect(isDesktopRuntime()).toBe(false);
    installFakeShell({ webviewLabel: "main" });
    expect(isDesktopRuntime()).toBe(true);
  });

  it("sends every argument key, null or its default when left out", async () => {
    const shell = installFakeShell({ answer: () => ({ ok: true }) });
    await sendUserMessage({ workspaceId: "w", threadId: "t", text: "hi", profileId: "p" });
    expect(shell.invoke).toHaveBeenCalledWith("send_user_message", {
      workspaceId: "w",
      threadId: "t",
      text: "hi",
      inputItems: null,
      model: null,
      modelOverrideExplicit: false,
      effort: null,
      serviceTier: null,
      serviceTierExplicit: false,
      collaborationMode: null,
      personality: null,
      accessMode: null,
      ingressSource: null,
      sourceMessageId: null,
      profileId: "p",
      supplierId: null,
      realProviderOverride: null,
      sessionProfileId: null,
    });
  });

  it("surfaces native error texts unchanged", async () => {
    const shell = installFakeShell();
    // The bridge rejects with the native error text itself, not an Error.
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
    shell.invoke.mockImplementation(() => Promise.reject("Command app_quit not allowed by ACL"));
    await expect(getWindowContext()).rejects.toThrow("Command app_quit not allowed by ACL");
  });

  it.each([
    [{ error: "plain failure" }, "plain failure"],
    [{ error: { message: "structured failure" } }, "structured failure"],
  ])("fails on an agent envelope error %j", async (answer, message) => {
    installFakeShell({ answer: () => answer });
    await expect(interruptTurn({ workspaceId: "w", threadId: "t", turnId: "u" })).rejects.toThrow(message);
  });

  it("turns a wrong-typed field into its default", async () => {
    installFakeShell({ answer: () => ({ id: 7, kind: "weird", tabId: "  " }) });
    expect(await getWindowContext()).toEqual({ id: "main", kind: "main", tabId: null });
  });

  it("checks the requested items view of a turns page", async () => {
    installFakeShell({
      answer: () => ({
        result: {
          data: [{ id: "t1", items: [], status: "completed", itemsView: "full" }],
          nextCursor: null,
          backwardsCursor: null,
        },
      }),
    });
    await expect(listThreadTurns({ workspaceId: "w", threadId: "t", itemsView: "summary" })).rejects.toThrow(
      "codex_history_protocol_unsupported:thread/turns/list:turn t1 returned full items for summary request",
    );
  });

  it("drops journal entries without workspace, profile or message", async () => {
    installFakeShell({
      answer: () => ({
        latestSeq: 9,
        events: [
          { workspaceId: "w", profileId: "", sessionKey: "skill-settings", seq: 3, emittedAtMs: 1, message: { method: "skills/changed" } },
          { workspaceId: "", profileId: "p", seq: 4, message: { method: "x" } },
          { workspaceId: "w", seq: 5, message: { method: "x" } },
          { workspaceId: "w", profileId: "p", seq: 6, message: {} },
          { workspaceId: "w", profileId: "p", sessionKey: "", seq: 7, message: { method: "y" } },
        ],
      }),
    });
    const page = await readAppServerEventJournal({ workspaceId: "w", afterSeq: 2, limit: 20000 });
    expect(page.latestSeq).toBe(9);
    expect(page.events.map((event) => event.seq)).toEqual([3, 7]);
    expect(page.events[1]).not.toHaveProperty("sessionKey");
  });

  it("sends a whole, non-negative badge count", async () => {
    const shell = installFakeShell();
    await setTaskbarAttentionBadge({ count: -3.7, hasError: "yes" });
    await setTaskbarAttentionBadge({ count: 4.9 });
    await setTaskbarAttentionBadge({ count: Number.NaN });
    expect(shell.invoke.mock.calls).toEqual([
      ["set_taskbar_attention_badge", { count: 0, hasError: true }],
      ["set_taskbar_attention_badge", { count: 4, hasError: false }],
      ["set_taskbar_attention_badge", { count: 0, hasError: false }],
    ]);
  });

  it("falls back when the boot info command fails", async () => {
    const shell = installFakeShell();
    shell.invoke.mockImplementation(() => Promise.reject(new Error("boom")));
    expect(await getDesktopBootInfo()).toMatchObject({ shell: "desktop-shell", version: "unknown", platform: "desktop" });
  });
});

describe("profile helpers", () => {
  it.each([
    [{}, "__default__"],
    [{ settings: { defaultProfileId: "s" } }, "s"],
    [{ workspace: { defaultProfileId: "w" }, settings: { defaultProfileId: "s" } }, "w"],
    [{ explicitProfileId: " ", workspace: { defaultProfileId: "w" } }, "w"],
    [{ explicitProfileId: "e", workspace: { defaultProfileId: "w" } }, "e"],
  ])("resolveWorkspaceProfileId(%j) is %s", (input, expected) => {
    expect(resolveWorkspaceProfileId(input)).toBe(expected);
  });
});

describe("commands this build lacks", () => {
  it("reject with a CommandUnavailableError that names the command, which the log keeps out of warnings", async () => {
    installFakeShell({
      answer: (cmd) => {
        if (cmd === "plugin:log|log") return null;
        throw new Error(`Command ${cmd} is not available yet: Data portability is not built`);
      },
    });
    const failure = await invokeCommand("take_pending_config_import_urls").catch((error: unknown) => error);
    expect(isCommandUnavailable(failure)).toBe(true);
    expect(failure).toMatchObject({ command: "take_pending_config_import_urls" });
    expect(isCommandUnavailable(toError("Command x failed: disk full"))).toBe(false);
    expect(isCommandUnavailable(toError(new Error("is not available yet")))).toBe(false);

    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const debug = vi.spyOn(console, "debug").mockImplementation(() => undefined);
    appLog("warn", "config-import", "failed", failure);
    appLog("warn", "config-import", "failed", new Error("disk full"));
    expect(debug).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledTimes(1);
    warn.mockRestore();
    debug.mockRestore();
  });
});
