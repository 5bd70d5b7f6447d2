// Dictation against a stand-in native side: one owner per window, the
// model download before listening, and transcripts kept to their session.
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, removeFakeShell, type FakeShell } from "../../api/tests/fake_shell";
import { createDefaultAppSettings } from "../../api/settings/app_settings";
import { DictationController, microphoneFailureText, resetDictationGuard } from "../dictation";
import { voiceInputErrorText } from "../../i18n/voice_input_errors";
import { usePageDictation } from "../use_page_dictation";

async function settle(): Promise<void> {
  for (let index = 0; index < 8; index += 1) await new Promise((resolve) => setTimeout(resolve, 0));
}

describe("dictation", () => {
  let shell: FakeShell;
  let modelState = "ready";
  const calls: string[] = [];
  const made: DictationController[] = [];
  const controller = (ownerId: string) => {
    const page = new DictationController({ ownerId, locale: "en-US", settings: () => createDefaultAppSettings() });
    page.start();
    made.push(page);
    return page;
  };
  const event = (payload: Record<string, unknown>) => shell.emit("dictation-event", payload);

  beforeEach(() => {
    calls.length = 0;
    modelState = "ready";
    resetDictationGuard();
    shell = installFakeShell({
      answer: (cmd) => {
        calls.push(cmd);
        if (cmd === "dictation_request_permission") return true;
        if (cmd === "dictation_model_status") return { modelId: "contextual", state: modelState, error: null };
        if (cmd === "dictation_download_model") return { modelId: "contextual", state: "downloading", error: null };
        return null;
      },
    });
  });
  afterEach(() => {
    for (const page of made.splice(0)) page.stop();
    removeFakeShell();
  });

  it("lets one tab dictate at a time and delivers its transcript", async () => {
    const first = controller("tab-1");
    const second = controller("tab-2");
    first.toggle();
    await settle();
    expect(calls).toContain("dictation_start");
    event({ type: "state", state: "listening" });
    expect(first.store.getState().state).toBe("listening");
    expect(second.store.getState().state).toBe("idle");
    second.toggle();
    await settle();
    expect(second.store.getState().error).toBe("Dictation is already active.");
    expect(first.store.getState().error).toBeNull();
    event({ type: "transcript", text: "  hello world  " });
    await settle();
    expect(first.consumeTranscript("main")).toBe("hello world");
    expect(first.consumeTranscript("main")).toBeNull();
    first.toggle();
    await settle();
    expect(calls).toContain("dictation_stop");
  });

  it("downloads the model first and starts when it is ready, unless cancelled meanwhile", async () => {
    modelState = "missing";
    const page = controller("tab-1");
    page.toggle();
    await settle();
    expect(calls).toContain("dictation_download_model");
    expect(calls).not.toContain("dictation_start");
    shell.emit("dictation-download", { modelId: "contextual", state: "ready", error: null });
    await settle();
    expect(calls).toContain("dictation_start");

    resetDictationGuard();
    calls.length = 0;
    const other = controller("tab-2");
    other.toggle();
    await settle();
    await other.cancel();
    shell.emit("dictation-download", { modelId: "contextual", state: "ready", error: null });
    await settle();
    expect(calls).not.toContain("dictation_start");
  });

  it("never shows the native side's benign errors", async () => {
    const page = controller("tab-1");
    page.toggle();
    await settle();
    event({ type: "error", message: "Dictation is not currently listening" });
    expect(page.store.getState().error).toBeNull();
    event({ type: "error", message: "microphone exploded" });
    expect(page.store.getState().error).toBe("microphone exploded");
  });
});

describe("page dictation delivery", () => {
  let shell: FakeShell;
  beforeEach(() => {
    resetDictationGuard();
    shell = installFakeShell({
      answer: (cmd) => {
        if (cmd === "dictation_request_permission") return true;
        if (cmd === "dictation_model_status") return { modelId: "contextual", state: "ready", error: null };
        return null;
      },
    });
  });
  afterEach(() => removeFakeShell());

  it("hands a transcript to the composer that started the dictation", async () => {
    const main = vi.fn();
    const side = vi.fn();
    const { result, unmount } = renderHook(() =>
      usePageDictation({ tabId: "tab-1", locale: "en-US", settings: createDefaultAppSettings(), active: true, initializing: false, previewMode: false, insertText: main, insertSideText: side, focusComposer: () => undefined }),
    );
    await act(async () => {
      result.current.side.onToggle();
      await settle();
    });
    await act(async () => {
      shell.emit("dictation-event", { type: "state", state: "listening" });
      await settle();
    });
    expect(result.current.side.state).toBe("listening");
    expect(result.current.state).toBe("idle");
    await act(async () => {
      shell.emit("dictation-event", { type: "transcript", text: "from the side" });
      await settle();
    });
    expect(side).toHaveBeenCalledWith("from the side");
    expect(main).not.toHaveBeenCalled();
    unmount();
  });
});

describe("microphone failures", () => {
  afterEach(() => {
    resetDictationGuard();
    removeFakeShell();
  });

  it.each([
    ["a refusal", () => false, "Microphone permission was not granted.", "未获得麦克风权限，请在系统设置中允许 Zazava 使用麦克风。"],
    ["a missing microphone", () => Promise.reject(Object.assign(new Error("Requested device not found"), { name: "NotFoundError" })), "No microphone was found.", "未找到麦克风，请连接录音设备后重试。"],
    ["a busy microphone", () => Promise.reject(Object.assign(new Error("Could not start audio source"), { name: "NotReadableError" })), "The microphone could not be read; another application may be using it.", "无法读取麦克风，它可能正被其他应用占用。"],
    ["a build without dictation", () => Promise.reject(new Error("Command dictation_request_permission is not available yet: Dictation is not built")), "Dictation is unavailable on this platform.", "当前系统不支持语音输入。"],
    ["another failure", () => Promise.reject(new Error("audio server went away")), "audio server went away", "语音输入暂时不可用，请重试；若持续失败，请查看诊断日志。"],
  ])("tells %s apart in both languages", async (_case, answer, english, chinese) => {
    installFakeShell({ answer: (cmd) => (cmd === "dictation_request_permission" ? answer() : null) });
    const page = new DictationController({ ownerId: "tab-1", locale: "en-US", settings: () => createDefaultAppSettings() });
    page.start();
    page.toggle();
    await settle();
    page.stop();
    const error = page.store.getState().error ?? "";
    expect(error).toBe(english);
    expect(voiceInputErrorText(error, "en-US")).toBe(`Voice input failed: ${english}`);
    expect(voiceInputErrorText(error, "zh-CN")).toBe(`语音输入失败：${chinese}`);
    expect(microphoneFailureText(new Error("permission denied"))).toBe("Microphone permission was not granted.");
  });
});
