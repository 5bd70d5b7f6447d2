import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, removeFakeShell } from "../../../api/tests/fake_shell";
import { createDefaultAppSettings, type AppSettings } from "../../../api/settings/app_settings";
import { useAppShellStore, initialShellState } from "../../app_store";
import { I18nProvider } from "../../../i18n/i18n_provider";
import { dynamicIslandSupported, selectedNotificationChoice } from "../onboarding_dialog";
import { getOnboardingText } from "../onboarding_texts";
import { FirstRunOnboarding, onFirstProjectPromptClosed } from "../use_first_run";

describe("onboarding texts", () => {
  it.each(["zh-CN", "en-US"] as const)("name no other platform in %s", (locale) => {
    const texts = Object.values(getOnboardingText(locale)).filter((value): value is string => typeof value === "string");
    expect(texts.filter((text) => /Windows|macOS|Mac OS/.test(text))).toEqual([]);
  });
});

describe("notification choice", () => {
  it.each([
    ["Linux", "Mozilla/5.0 (X11; Linux x86_64) Chrome/140", false],
    ["Windows", "Mozilla/5.0 (Windows NT 10.0; Win64; x64)", true],
    ["macOS", "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", true],
  ])("the island is supported on %s: %s", (_name, agent, expected) => {
    expect(dynamicIslandSupported(agent)).toBe(expected);
  });

  it.each([
    [{ dynamicIslandEnabled: true, tabCompletionSystemNotificationEnabled: true }, true, "island"],
    [{ dynamicIslandEnabled: true, tabCompletionSystemNotificationEnabled: true }, false, "system"],
    [{ dynamicIslandEnabled: true, tabCompletionSystemNotificationEnabled: false }, false, null],
    [{ dynamicIslandEnabled: false, tabCompletionSystemNotificationEnabled: false }, true, null],
  ])("%o with island support %s selects %s", (settings, supported, expected) => {
    expect(selectedNotificationChoice(settings, supported)).toBe(expected);
  });
});

describe("first-run decision", () => {
  let saved: AppSettings[];
  let failSaves = false;
  beforeEach(() => {
    saved = [];
    failSaves = false;
    installFakeShell({
      answer: (cmd, args) => {
        if (cmd === "update_app_settings") {
          if (failSaves) return Promise.reject(new Error("disk full"));
          const settings = (args as { settings: AppSettings }).settings;
          saved.push(settings);
          return settings;
        }
        if (cmd === "check_codex_base_update") return { codexUsable: true, currentVersion: "0.169.0" };
        return null;
      },
    });
  });
  afterEach(() => {
    cleanup();
    removeFakeShell();
    useAppShellStore.setState(initialShellState());
  });

  const start = (settings: Partial<AppSettings>, workspaces: number) => {
    useAppShellStore.setState({
      ...initialShellState(),
      windowContextReady: true,
      screen: "home",
      settingsHydrated: true,
      workspacesHydrated: true,
      settings: { ...createDefaultAppSettings(), ...settings },
      workspaces: Array.from({ length: workspaces }, (_, index) => ({ id: `w${index}`, internal: false }) as never),
    });
    render(
      <I18nProvider locale="en-US" languageSetting="en-US">
        <FirstRunOnboarding />
      </I18nProvider>,
    );
  };
  const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

  it("shows onboarding to a new user and ends with the first-project prompt", async () => {
    start({ onboardingVersion: 0 }, 0);
    await settle();
    expect(screen.getByTestId("onboarding-dialog")).toBeTruthy();
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(screen.getByTestId("onboarding-dialog")).toBeTruthy();
    fireEvent.click(screen.getByTestId("onboarding-skip"));
    await settle();
    expect(saved.at(-1)?.onboardingVersion).toBe(1);
    expect(useAppShellStore.getState().onboardingOpen).toBe(false);
    expect(useAppShellStore.getState().addProjectRequest).toEqual({ firstProject: true });
    onFirstProjectPromptClosed();
    await settle();
    expect(saved.at(-1)).toMatchObject({ onboardingVersion: 1, firstProjectPromptVersion: 1 });
  });

  it("stamps both versions silently for an existing user", async () => {
    start({ onboardingVersion: 0 }, 2);
    await settle();
    expect(screen.queryByTestId("onboarding-dialog")).toBeNull();
    expect(saved.at(-1)).toMatchObject({ onboardingVersion: 1, firstProjectPromptVersion: 1 });
  });

  it("puts the previous settings back when a choice cannot be saved", async () => {
    start({ onboardingVersion: 0, appTheme: "system" }, 0);
    await settle();
    fireEvent.click(screen.getByTestId("onboarding-primary"));
    failSaves = true;
    fireEvent.click(screen.getByRole("radio", { name: /Dark/ }));
    await settle();
    expect(useAppShellStore.getState().settings.appTheme).toBe("system");
    expect(screen.getByText("The setting could not be saved. Try again.")).toBeTruthy();
  });
});
