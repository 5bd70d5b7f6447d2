// Turns the native side's voice-input error texts into a sentence for the
// user; the English texts are shown as they come.
import type { AppLocale } from "./locale";

const LEADING_FAILURE_PREFIX = /^(voice input failed|语音输入失败)\s*[:：]\s*/i;
const CJK_CHARACTER = /[\u3400-\u9fff\uf900-\ufaff]/;

const ZH_RULES: ReadonlyArray<{ needles: string[]; text: string }> = [
  { needles: ["dictation is not currently listening"], text: "语音输入已经结束，无需再次停止。" },
  { needles: ["dictation is already active", "native voice is already listening"], text: "已有语音输入正在进行。" },
  { needles: ["dictation target is unavailable"], text: "当前输入框无法接收语音内容。" },
  {
    needles: ["microphone permission was not granted", "permission denied", "access is denied"],
    text: "未获得麦克风权限，请在系统设置中允许 Zazava 使用麦克风。",
  },
  {
    needles: ["dictation is not supported on this platform", "dictation is unavailable on this platform"],
    text: "当前系统不支持语音输入。",
  },
  { needles: ["wav contains no audio samples", "no audio samples"], text: "没有检测到有效语音，请重新录制。" },
  {
    needles: [
      "model cache is missing",
      "missing native voice files",
      "model is unavailable",
      "models are not ready",
      "model cache root was not resolved",
      "failed to load asr model",
      "failed to load punc model",
      "model inputs are",
      "model is incomplete",
    ],
    text: "语音识别模型尚未就绪，请在语音输入设置中检查或重新导入模型。",
  },
  { needles: ["no microphone was found"], text: "未找到麦克风，请连接录音设备后重试。" },
  { needles: ["microphone could not be read"], text: "无法读取麦克风，它可能正被其他应用占用。" },
  {
    needles: ["microphone", "input device", "audio input", "audio capture"],
    text: "无法访问麦克风，请检查系统录音设备与权限。",
  },
];

export function translateVoiceInputError(rawError: string, locale: AppLocale): string {
  const rest = rawError.trim().replace(LEADING_FAILURE_PREFIX, "").trim();
  if (locale === "en-US") return rest.length > 0 ? rest : "Voice input is temporarily unavailable.";
  if (rest.length === 0) return "语音输入暂时不可用，请重试。";
  if (CJK_CHARACTER.test(rest)) return rest;
  const lower = rest.toLowerCase();
  for (const rule of ZH_RULES) {
    if (rule.needles.some((needle) => lower.includes(needle))) return rule.text;
  }
  return "语音输入暂时不可用，请重试；若持续失败，请查看诊断日志。";
}

export function voiceInputErrorText(rawError: string, locale: AppLocale): string {
  const prefix = locale === "zh-CN" ? "语音输入失败：" : "Voice input failed: ";
  return prefix + translateVoiceInputError(rawError, locale);
}
