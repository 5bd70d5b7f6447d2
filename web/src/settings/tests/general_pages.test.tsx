import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createDefaultAppSettings, type AppSettings } from "../../api/settings/app_settings";
import { BROWSER_PREVIEW_BOOT_INFO } from "../../api/shell_api";
import { AboutPage } from "../general/about_page";
import { ExperimentsPage, type ExperimentsPageProps } from "../general/experiments_page";
import ExperimentsSection from "../general/experiments_section";
import { parseDebuggingPort } from "../general/general_fields";
import { GeneralPage, TYPED_FIELD_SAVE_DELAY_MS, VOLUME_SAVE_DELAY_MS, type GeneralPageProps } from "../general/general_page";
import LanguagePage from "../general/language_page";
import { getSettingsPageText } from "../settings_text";

const LOCALES = ["en-US", "zh-CN"] as const;

function settings(patch: Record<string, unknown> = {}): AppSettings {
  return { ...createDefaultAppSettings(), ...patch };
}

function renderGeneral(patch: Partial<GeneralPageProps> = {}, locale = "en-US") {
  const props: GeneralPageProps = {
    text: getSettingsPageText(locale),
    locale,
    appSettings: settings(),
    localProviderStore: { providers: [{ id: "kestor", name: "Kestor" } as never], activeId: null },
    defaultCodexBinHint: null,
    launchOnStartupEnabled: false,
    launchOnStartupLoading: false,
    onSetLaunchOnStartupEnabled: vi.fn(),
    aiReplySoundId: "default-success",
    aiReplySoundVolume: 0.05,
    onAppSettingsAutoSave: vi.fn(),
    onFlushAppSettingsAutoSave: vi.fn((next?: AppSettings) => Promise.resolve(next ?? settings())),
    onPreviewAiReplySound: vi.fn(),
    onSetDefaultProvider: vi.fn(),
    ...patch,
  };
  return { props, view: render(<GeneralPage {...props} />) };
}

/** The record handed to the last auto-save, and its delay. */
function lastAutoSave(props: GeneralPageProps): [AppSettings, number | undefined] {
  const calls = vi.mocked(props.onAppSettingsAutoSave).mock.calls;
  const call = calls[calls.length - 1];
  if (!call) throw new Error("nothing was saved");
  return [call[0], call[1]];
}

describe("general page", () => {
  it.each(LOCALES)("shows its groups and rows in %s", (locale) => {
    const text = getSettingsPageText(locale);
    renderGeneral({}, locale);
    for (const label of [
      text.generalGroupApplication,
      text.generalGroupDefaults,
      text.generalGroupBrowser,
      text.generalGroupRecovery,
      text.generalGroupNotifications,
      text.aiReplySoundTitle,
      text.tabAttentionTitle,
      text.launchOnStartup,
      text.browserRemoteDebuggingPortHint,
    ])
      expect(screen.getByText(label)).toBeInTheDocument();
    expect(screen.getByTestId("settings-codex-bin")).toHaveAttribute("placeholder", text.diagnosticsDefaultCodexBin);
    expect(screen.getByTestId("settings-default-provider")).toHaveDisplayValue(locale === "zh-CN" ? "系统账号" : "Default Codex");
  });

  it("stores a debugging port only when it is an integer from 1 to 65535", () => {
    const cases: Array<[string, number | null]> = [
      ["9222", 9222],
      [" 1 ", 1],
      ["65535", 65535],
      ["0", null],
      ["65536", null],
      ["92.5", null],
      ["abc", null],
      ["", null],
      ["-1", null],
    ];
    for (const [typed, stored] of cases) expect([typed, parseDebuggingPort(typed)]).toEqual([typed, stored]);
    const { props } = renderGeneral();
    const field = screen.getByTestId("settings-debugging-port");
    fireEvent.change(field, { target: { value: "9222" } });
    expect(lastAutoSave(props)).toEqual([expect.objectContaining({ browserRemoteDebuggingPort: 9222 }), TYPED_FIELD_SAVE_DELAY_MS]);
    fireEvent.change(field, { target: { value: "70000" } });
    expect(lastAutoSave(props)[0].browserRemoteDebuggingPort).toBeNull();
    fireEvent.blur(field);
    expect(props.onFlushAppSettingsAutoSave).toHaveBeenCalledWith(expect.objectContaining({ browserRemoteDebuggingPort: null }));
    expect(field).toHaveValue("");
  });

  it("saves the Codex Bin as typed, an empty field as null, and flushes on blur", () => {
    const { props } = renderGeneral({ appSettings: settings({ codexBin: "/opt/codex" }) });
    const field = screen.getByTestId("settings-codex-bin");
    expect(field).toHaveValue("/opt/codex");
    fireEvent.change(field, { target: { value: "" } });
    expect(lastAutoSave(props)).toEqual([expect.objectContaining({ codexBin: null }), TYPED_FIELD_SAVE_DELAY_MS]);
    fireEvent.blur(field);
    expect(props.onFlushAppSettingsAutoSave).toHaveBeenCalledWith(expect.objectContaining({ codexBin: null }));
  });

  it("shows a stored read-only access as cleared and writes full-access or default", () => {
    const { props } = renderGeneral({ appSettings: settings({ defaultThreadAccessMode: "read-only" }) });
    const box = screen.getByTestId("settings-default-full-access");
    expect(box).not.toBeChecked();
    fireEvent.click(box);
    expect(lastAutoSave(props)[0].defaultThreadAccessMode).toBe("full-access");
    const ticked = renderGeneral({ appSettings: settings({ defaultThreadAccessMode: "full-access" }) });
    fireEvent.click(screen.getAllByTestId("settings-default-full-access")[1] as HTMLElement);
    expect(lastAutoSave(ticked.props)[0].defaultThreadAccessMode).toBe("default");
  });

  it("builds quick edits on each other and toggles a row by a click anywhere on it", () => {
    const { props } = renderGeneral();
    fireEvent.click(screen.getByTestId("settings-remember-open-tabs"));
    fireEvent.click(screen.getByText(getSettingsPageText("en-US").minimizeToTrayOnClose));
    expect(lastAutoSave(props)[0]).toEqual(expect.objectContaining({ rememberOpenTabs: true, minimizeToTrayOnClose: false }));
  });

  it("plays a chosen sound at once at the current volume; moving the slider plays nothing", () => {
    const { props } = renderGeneral({ aiReplySoundVolume: 0.3 });
    fireEvent.change(screen.getByTestId("settings-sound"), { target: { value: "yup-02" } });
    expect(lastAutoSave(props)[0].notificationSoundAiReplyId).toBe("yup-02");
    expect(props.onPreviewAiReplySound).toHaveBeenCalledWith("yup-02", 0.3);
    vi.mocked(props.onPreviewAiReplySound).mockClear();
    fireEvent.change(screen.getByTestId("settings-volume"), { target: { value: "42" } });
    expect(lastAutoSave(props)).toEqual([expect.objectContaining({ notificationSoundAiReplyVolume: 0.42 }), VOLUME_SAVE_DELAY_MS]);
    expect(props.onPreviewAiReplySound).not.toHaveBeenCalled();
    expect(screen.getByText("42%")).toBeInTheDocument();
    fireEvent.mouseUp(screen.getByTestId("settings-volume"));
    expect(props.onFlushAppSettingsAutoSave).toHaveBeenCalledWith(expect.objectContaining({ notificationSoundAiReplyVolume: 0.42 }));
  });

  it("sets the default provider, the first entry clearing it", () => {
    const { props } = renderGeneral({ localProviderStore: { providers: [{ id: "kestor", name: "Kestor" } as never], activeId: "kestor" } });
    const select = screen.getByTestId("settings-default-provider");
    expect(select).toHaveDisplayValue("Kestor");
    fireEvent.change(select, { target: { value: "" } });
    expect(props.onSetDefaultProvider).toHaveBeenCalledWith(null);
    expect(props.onAppSettingsAutoSave).not.toHaveBeenCalled();
  });

  it("leaves out launch on startup where the build cannot change it, and disables it while a change runs", () => {
    renderGeneral({ onSetLaunchOnStartupEnabled: null });
    expect(screen.queryByTestId("settings-launch-on-startup")).toBeNull();
    renderGeneral({ launchOnStartupLoading: true });
    expect(screen.getByTestId("settings-launch-on-startup")).toBeDisabled();
  });
});

describe("language page", () => {
  it.each(LOCALES)("offers three cards in %s, marks the active one, and saves a choice at once", (locale) => {
    const text = getSettingsPageText(locale);
    const autoSave = vi.fn();
    const flush = vi.fn((next?: AppSettings) => Promise.resolve(next ?? settings()));
    render(
      <LanguagePage
        text={text}
        locale={locale}
        appSettings={settings({ appLanguage: "system" })}
        onAppSettingsAutoSave={autoSave}
        onFlushAppSettingsAutoSave={flush}
        onNavigate={vi.fn()}
      />,
    );
    const cards = screen.getAllByRole("button");
    expect(cards.map((card) => card.getAttribute("data-testid"))).toEqual(["settings-language-system", "settings-language-zh-CN", "settings-language-en-US"]);
    expect(screen.getByText(text.followSystem)).toBeInTheDocument();
    expect(screen.getByText(text.languageSimplifiedChineseHint)).toBeInTheDocument();
    expect(screen.getByTestId("settings-language-system")).toHaveAttribute("aria-pressed", "true");
    fireEvent.click(screen.getByTestId("settings-language-zh-CN"));
    expect(autoSave).toHaveBeenCalledWith(expect.objectContaining({ appLanguage: "zh-CN" }));
    expect(flush).toHaveBeenCalledWith(expect.objectContaining({ appLanguage: "zh-CN" }));
  });
});

describe("experiments page", () => {
  function renderExperiments(patch: Partial<ExperimentsPageProps> = {}, locale = "en-US") {
    const props: ExperimentsPageProps = {
      text: getSettingsPageText(locale),
      appSettings: settings(),
      isWindowsPlatform: false,
      settingsBusy: false,
      onAppSettingsChange: vi.fn(),
      onPersistAppSettings: vi.fn((next: AppSettings) => Promise.resolve(next)),
      onError: vi.fn(),
      ...patch,
    };
    return { props, view: render(<ExperimentsPage {...props} />) };
  }

  it.each(LOCALES)("off Windows keeps the Windows-only rows disabled with their notes (%s)", (locale) => {
    const text = getSettingsPageText(locale);
    renderExperiments({}, locale);
    expect(screen.getByText(text.recoveryTitle)).toBeInTheDocument();
    expect(screen.getByText(text.terminalRuntimeModeHint)).toBeInTheDocument();
    expect(screen.getByText(text.preventSystemSleepWhileThreadsRunningWindowsOnly)).toBeInTheDocument();
    expect(screen.getByText(text.windowsExplorerContextMenuWindowsOnly)).toBeInTheDocument();
    for (const id of ["settings-remember-detached-desktop", "settings-prevent-sleep", "settings-explorer-menu"]) expect(screen.getByTestId(id)).toBeDisabled();
    expect(screen.getByTestId("settings-wrap-tabs")).toBeEnabled();
  });

  it("shows auto for a missing terminal mode and saves each change at once", () => {
    const { props } = renderExperiments({ appSettings: settings({ terminalRuntimeMode: undefined }) });
    expect(screen.getByTestId("settings-terminal-runtime-mode")).toHaveValue("auto");
    fireEvent.change(screen.getByTestId("settings-terminal-runtime-mode"), { target: { value: "detached" } });
    fireEvent.keyDown(screen.getByText("Wrap tabs").closest("[tabindex]") as HTMLElement, { key: " " });
    expect(props.onPersistAppSettings).toHaveBeenLastCalledWith(expect.objectContaining({ terminalRuntimeMode: "detached", wrapTabs: true }));
  });

  it("disables every row while the settings are busy", () => {
    renderExperiments({ settingsBusy: true, isWindowsPlatform: true });
    expect(screen.getByTestId("settings-terminal-runtime-mode")).toBeDisabled();
    for (const id of ["settings-wrap-tabs", "settings-auto-interrupt", "settings-explorer-menu"]) expect(screen.getByTestId(id)).toBeDisabled();
  });

  it("puts the Explorer switch back and reports the error when its save fails", async () => {
    const before = settings({ windowsExplorerContextMenuEnabled: false });
    const { props } = renderExperiments({ appSettings: before, isWindowsPlatform: true, onPersistAppSettings: vi.fn(() => Promise.reject(new Error("registry locked"))) }, "zh-CN");
    fireEvent.click(screen.getByTestId("settings-explorer-menu"));
    await act(() => Promise.resolve());
    expect(props.onAppSettingsChange).toHaveBeenNthCalledWith(1, expect.objectContaining({ windowsExplorerContextMenuEnabled: true }));
    expect(props.onAppSettingsChange).toHaveBeenLastCalledWith(before);
    expect(props.onError).toHaveBeenCalledWith("windows-explorer-context-menu", "Explorer 右键菜单设置保存失败：registry locked");
  });
});

describe("about page", () => {
  beforeEach(() => vi.useRealTimers());
  afterEach(() => vi.restoreAllMocks());

  it.each(LOCALES)("shows the version and the boot facts in %s", async (locale) => {
    const text = getSettingsPageText(locale);
    render(
      <AboutPage
        text={text}
        updaterConfigured={false}
        updaterStage="idle"
        onInstallUpdate={vi.fn()}
        loadBootInfo={() => Promise.resolve({ runtime: "zazava-desktop", shell: "desktop-shell", version: "9.9.9", platform: "linux" })}
      />,
    );
    expect(screen.getByText(text.aboutProductDescription)).toBeInTheDocument();
    expect(screen.getByTestId("settings-about-version")).toHaveTextContent("0.1.14");
    expect(await screen.findByText("linux")).toBeInTheDocument();
    expect(screen.getByText(text.aboutBootVersion)).toBeInTheDocument();
    expect(screen.queryByTestId("settings-about-install")).toBeNull();
  });

  it("offers the installation where an updater exists and holds it while one runs", () => {
    const install = vi.fn();
    const loadBootInfo = () => Promise.resolve(BROWSER_PREVIEW_BOOT_INFO);
    const view = render(<AboutPage text={getSettingsPageText("en-US")} updaterConfigured updaterStage="idle" onInstallUpdate={install} loadBootInfo={loadBootInfo} />);
    fireEvent.click(screen.getByTestId("settings-about-install"));
    expect(install).toHaveBeenCalledTimes(1);
    view.rerender(<AboutPage text={getSettingsPageText("en-US")} updaterConfigured updaterStage="downloading" onInstallUpdate={install} loadBootInfo={loadBootInfo} />);
    expect(screen.getByTestId("settings-about-install")).toBeDisabled();
  });
});

describe("experiments section", () => {
  it("saves through the panel's flush, so that no auto-save still waiting can drop the change", () => {
    const flush = vi.fn((next?: AppSettings) => Promise.resolve(next ?? settings()));
    const autoSave = vi.fn();
    render(
      <ExperimentsSection
        text={getSettingsPageText("en-US")}
        locale="en-US"
        appSettings={settings()}
        onAppSettingsAutoSave={autoSave}
        onFlushAppSettingsAutoSave={flush}
        onNavigate={vi.fn()}
      />,
    );
    fireEvent.click(screen.getByTestId("settings-wrap-tabs"));
    expect(flush).toHaveBeenCalledWith(expect.objectContaining({ wrapTabs: true }));
  });
});
