// The display language: a setting of "zh-CN", "en-US" or "system", resolved to
// one of the two locales the front end has texts for.

export type AppLocale = "zh-CN" | "en-US";
export type AppLanguageSetting = AppLocale | "system";

export const APP_LOCALES: readonly AppLocale[] = ["zh-CN", "en-US"];
export const FALLBACK_LOCALE: AppLocale = "en-US";

export function normalizeAppLanguageSetting(value: unknown): AppLanguageSetting {
  return value === "zh-CN" || value === "en-US" || value === "system" ? value : "system";
}

export function normalizeAppLocale(value: unknown): AppLocale {
  return typeof value === "string" && value.trim().toLowerCase().startsWith("zh") ? "zh-CN" : "en-US";
}

export function resolveAppLocale(languageSetting: unknown, systemLocale: unknown): AppLocale {
  const setting = normalizeAppLanguageSetting(languageSetting);
  return setting === "system" ? normalizeAppLocale(systemLocale) : setting;
}

/** The browser's own language, or null when it names none. */
export function browserLanguage(): string | null {
  if (typeof navigator === "undefined") return null;
  const language = navigator.language;
  return typeof language === "string" && language.trim().length > 0 ? language : null;
}
