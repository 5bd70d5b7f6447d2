// Settings commands. Outside the desktop shell the record lives in the
// browser's local storage so that the preview keeps the user's choices.
import { commandWrapper } from "./command_wrapper";
import { isPlainObject } from "./normalize";
import { invokeCommand, isDesktopRuntime } from "./runtime";
import { createDefaultAppSettings, normalizeAppSettings, type AppSettings } from "./settings/app_settings";
import { normalizeThreadAccessStore, normalizeThreadRoutingStore } from "./settings/thread_stores";
import { browserLanguage, normalizeAppLocale } from "../i18n/locale";

export const PREVIEW_SETTINGS_STORAGE_KEY = "zazava.appSettings";

function readPreviewStoredSettings(): Record<string, unknown> {
  try {
    const stored = window.localStorage.getItem(PREVIEW_SETTINGS_STORAGE_KEY);
    if (stored === null) return {};
    const parsed: unknown = JSON.parse(stored);
    return isPlainObject(parsed) ? parsed : {};
  } catch {
    return {};
  }
}

function writePreviewStoredSettings(settings: AppSettings): void {
  try {
    window.localStorage.setItem(PREVIEW_SETTINGS_STORAGE_KEY, JSON.stringify(settings));
  } catch {
    // A full or disabled storage only loses the preview's memory.
  }
}

function overlayDefaults(settings: unknown): AppSettings {
  return normalizeAppSettings({ ...createDefaultAppSettings(), ...(isPlainObject(settings) ? settings : {}) });
}

export async function getAppSettings(): Promise<AppSettings> {
  if (!isDesktopRuntime()) return overlayDefaults(readPreviewStoredSettings());
  return normalizeAppSettings(await invokeCommand("get_app_settings"));
}

export async function updateAppSettings(settings: Record<string, unknown>): Promise<AppSettings> {
  if (!isDesktopRuntime()) {
    const next = overlayDefaults(settings);
    writePreviewStoredSettings(next);
    return next;
  }
  return normalizeAppSettings(await invokeCommand("update_app_settings", { settings }));
}

export async function previewAppSettings(settings: Record<string, unknown>): Promise<AppSettings> {
  if (!isDesktopRuntime()) return normalizeAppSettings(settings);
  return normalizeAppSettings(await invokeCommand("preview_app_settings", { settings }));
}

export const getLaunchOnStartupEnabled = commandWrapper("get_launch_on_startup_enabled", []);
export const setLaunchOnStartupEnabled = commandWrapper("set_launch_on_startup_enabled", ["enabled"]);

/** The system's locale name, or the browser's language outside the shell. */
export async function getSystemLocale(): Promise<string> {
  const fallback = () => {
    const language = browserLanguage();
    return language === null ? "en-US" : normalizeAppLocale(language);
  };
  if (!isDesktopRuntime()) return fallback();
  try {
    const answer = await invokeCommand("get_system_locale");
    return typeof answer === "string" && answer.trim().length > 0 ? answer : fallback();
  } catch {
    return fallback();
  }
}

export const getThreadAccessStore = commandWrapper("get_thread_access_store", [], {
  preview: () => normalizeThreadAccessStore({}),
  normalize: (raw) => normalizeThreadAccessStore(raw),
});

export const getThreadRoutingStore = commandWrapper("get_thread_routing_store", [], {
  preview: () => normalizeThreadRoutingStore({}),
  normalize: (raw) => normalizeThreadRoutingStore(raw),
});

