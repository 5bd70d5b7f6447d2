// The default instructions for the optional AI correction of dictated text.
import type { AppLocale } from "../../i18n/locale";

export function normalizeVoiceInputCorrectionPrompt(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const trimmed = value.trim();
  return trimmed.length > 0 ? trimmed : null;
}

export function buildDefaultVoiceInputCorrectionPrompt(locale: AppLocale): string {
  const languageHint =
    locale === "zh-CN"
      ? "The user usually dictates Chinese, but may include code, paths, commands, URLs, and English identifiers."
      : "The user usually dictates English, but may include code, paths, commands, URLs, and mixed-language identifiers.";
  const rules = [
    "Return JSON only.",
    'Schema: {"text":"corrected transcript"}',
    "1. Preserve the user's meaning; do not add facts, commands, files, or intent.",
    "2. Keep code identifiers, file paths, URLs, shell commands, model names, and hotkeys unchanged unless the transcript is clearly wrong.",
    "3. Fix obvious recognition mistakes, spacing, casing, and punctuation only when confidence is high.",
    "4. If the transcript is already acceptable or you are uncertain, return it unchanged.",
  ].join("\n");
  return ["You correct short speech-to-text dictation for a coding chat composer.", languageHint, rules].join("\n");
}
