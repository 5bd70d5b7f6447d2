import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { I18nProvider } from "../i18n_provider";
import { normalizeAppLanguageSetting, normalizeAppLocale, resolveAppLocale } from "../locale";
import { getTranslation } from "../shared_texts";
import { useI18n } from "../use_i18n";
import { translateVoiceInputError, voiceInputErrorText } from "../voice_input_errors";

describe("locale resolution", () => {
  it.each([
    ["system", "zh-TW", "zh-CN"],
    ["system", " ZH-hans ", "zh-CN"],
    ["system", "fr-FR", "en-US"],
    ["system", 42, "en-US"],
    ["system", null, "en-US"],
    ["zh-CN", "en-US", "zh-CN"],
    ["en-US", "zh-CN", "en-US"],
    ["de-DE", "zh-CN", "zh-CN"],
    [undefined, "en-GB", "en-US"],
  ])("setting %s with system locale %s resolves to %s", (setting, systemLocale, expected) => {
    expect(resolveAppLocale(setting, systemLocale)).toBe(expected);
  });

  it.each([
    ["zh-CN", "zh-CN"],
    ["system", "system"],
    ["zh", "system"],
    [null, "system"],
  ])("language setting %s normalises to %s", (value, expected) => {
    expect(normalizeAppLanguageSetting(value)).toBe(expected);
  });

  it("normalises non-text locales to en-US", () => {
    expect(normalizeAppLocale({})).toBe("en-US");
  });
});

describe("translations", () => {
  const tables = { "zh-CN": { both: "两者", onlyZh: "中文" }, "en-US": { both: "both {name}", onlyEn: "english" } };

  it.each([
    ["zh-CN", "both", "两者"],
    ["zh-CN", "onlyEn", "english"],
    ["zh-CN", "missing.key", "missing.key"],
    ["en-US", "both", "both "],
  ] as const)("%s %s", (locale, key, expected) => {
    expect(getTranslation(locale, key, {}, tables)).toBe(expected);
  });

  it("fills placeholders from the shared table", () => {
    expect(getTranslation("en-US", "app.codexAvailable", { version: "0.169.0" })).toBe("Codex available · 0.169.0");
    expect(getTranslation("zh-CN", "app.tab.workspaces", { count: 3 })).toBe("3 个工作区");
  });

  it("provides the locale to screens and sets the page language", () => {
    function Probe() {
      const { locale, t } = useI18n();
      return <span>{`${locale}:${t("app.window.settings")}`}</span>;
    }
    render(
      <I18nProvider locale="zh-CN" languageSetting="system">
        <Probe />
      </I18nProvider>,
    );
    expect(screen.getByText("zh-CN:设置")).toBeInTheDocument();
    expect(document.documentElement.lang).toBe("zh-CN");
  });

  it("refuses useI18n outside a provider", () => {
    function Orphan() {
      useI18n();
      return null;
    }
    expect(() => render(<Orphan />)).toThrow("useI18n must be used within I18nProvider");
  });
});

describe("voice input errors", () => {
  it.each([
    ["voice input failed: permission denied", "zh-CN", "未获得麦克风权限，请在系统设置中允许 Zazava 使用麦克风。"],
    ["Voice input failed： permission denied", "en-US", "permission denied"],
    ["   ", "zh-CN", "语音输入暂时不可用，请重试。"],
    ["", "en-US", "Voice input is temporarily unavailable."],
    ["麦克风被占用", "zh-CN", "麦克风被占用"],
    ["Native voice is already listening", "zh-CN", "已有语音输入正在进行。"],
    ["failed to load ASR model: x", "zh-CN", "语音识别模型尚未就绪，请在语音输入设置中检查或重新导入模型。"],
    ["audio capture device lost", "zh-CN", "无法访问麦克风，请检查系统录音设备与权限。"],
    ["something odd", "zh-CN", "语音输入暂时不可用，请重试；若持续失败，请查看诊断日志。"],
  ] as const)("%s (%s)", (raw, locale, expected) => {
    expect(translateVoiceInputError(raw, locale)).toBe(expected);
  });

  it("prefixes the sentence", () => {
    expect(voiceInputErrorText("no audio samples", "zh-CN")).toBe("语音输入失败：没有检测到有效语音，请重新录制。");
  });
});
