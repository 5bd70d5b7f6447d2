// The native dictation settings as the voice-input screens receive them.
import { asEnum, asFlag, asRecord, asText, isPlainObject } from "../normalize";

export const NATIVE_VOICE_ASR_MODELS = ["normal", "contextual"] as const;
export type NativeVoiceAsrModel = (typeof NATIVE_VOICE_ASR_MODELS)[number];

/** At most this many replacements and hotwords are kept. */
export const NATIVE_VOICE_LIST_LIMIT = 20;
/** A hotword is cut to this many characters. */
export const NATIVE_VOICE_HOTWORD_MAX_CHARS = 20;

export interface NativeVoiceReplacement {
  from: string;
  to: string;
}

export interface NativeVoiceSettings {
  asrModel: NativeVoiceAsrModel;
  smartNumbers: boolean;
  filterFillers: boolean;
  removeTrailingPunctuation: boolean;
  replacements: NativeVoiceReplacement[];
  hotwords: string[];
}

function normalizeReplacements(value: unknown): NativeVoiceReplacement[] {
  return (Array.isArray(value) ? value : [])
    .filter(isPlainObject)
    .map((entry) => ({ from: asText(entry.from).trim(), to: asText(entry.to) }))
    .filter((entry) => entry.from.length > 0)
    .slice(0, NATIVE_VOICE_LIST_LIMIT);
}

function normalizeHotwords(value: unknown): string[] {
  return (Array.isArray(value) ? value : [])
    .map((word) => Array.from(asText(word).trim()).slice(0, NATIVE_VOICE_HOTWORD_MAX_CHARS).join(""))
    .filter((word) => word.length > 0)
    .slice(0, NATIVE_VOICE_LIST_LIMIT);
}

export function normalizeNativeVoiceSettings(value: unknown): NativeVoiceSettings {
  const raw = asRecord(value);
  return {
    asrModel: asEnum(raw.asrModel, NATIVE_VOICE_ASR_MODELS, "contextual"),
    smartNumbers: asFlag(raw.smartNumbers),
    filterFillers: asFlag(raw.filterFillers),
    removeTrailingPunctuation: asFlag(raw.removeTrailingPunctuation),
    replacements: normalizeReplacements(raw.replacements),
    hotwords: normalizeHotwords(raw.hotwords),
  };
}
