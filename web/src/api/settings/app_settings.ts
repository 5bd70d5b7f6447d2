// The front end's view of the settings record. Everything that arrives from
// the native side or the preview store passes normalizeAppSettings first, so
// that every field has a valid value even when the record is old or partial.
import { normalizeAppLanguageSetting, type AppLanguageSetting } from "../../i18n/locale";
import { normalizeLumbraAccentColor } from "../../styles/accent_palette";
import { createFrontendId } from "../ids";
import { asRecord, clamp, isFiniteNumber, isPlainObject, type JsonRecord } from "../normalize";
import {
  DEFAULT_QUEUE_EDIT_LATEST_HOTKEY,
  DEFAULT_QUEUE_SEND_FIRST_HOTKEY,
  normalizeHotkeyLabel,
} from "./hotkeys";
import { normalizeGettingStartedCompletedItems, normalizeOnboardingVersion } from "./onboarding";
import { DEFAULT_MOBILE_RELAY_ENDPOINT, normalizeMobileRelayEndpointSetting } from "./relay_endpoint";
import { normalizeRightPanelTabOrder } from "./right_panel";
import { DEFAULT_STARFIELD_SETTINGS, normalizeStarfieldSettings } from "./starfield";
import { normalizeStatusPanelCards } from "./status_panel_cards";
import { normalizeThreadAccessMode } from "./thread_stores";
import { DEFAULT_APPLICATION_ZOOM_SCALE, normalizeApplicationZoomScale } from "./zoom";

export type AppTheme = "light" | "dark" | "system";
export type HomeLayoutMode = "full" | "compact";

export const DEFAULT_HOME_LAYOUT_MODE: HomeLayoutMode = "full";
export const DEFAULT_VOICE_CUE_VOLUME = 0.28;
export const DEFAULT_SETTINGS_VOICE_INPUT_HOTKEY = "alt+shift";
export const DEFAULT_MOBILE_GATEWAY_LAN_PORT = 6767;

/** The settings record; fields the front end does not know pass through. */
export type AppSettings = JsonRecord & {
  appLanguage: AppLanguageSetting;
  appTheme: AppTheme;
  appAccentColor: string;
  appZoomScale: number;
  homeLayoutMode: HomeLayoutMode;
  minimizeToTrayOnClose: boolean;
  preventSystemSleepWhileThreadsRunning: boolean;
  codexBin: string | null;
};

/** Booleans keep whatever non-missing value they were given. */
const BOOLEAN_DEFAULTS: Record<string, boolean> = {
  skinEnabled: false,
  composerActionShortcutPhysicalKeys: false,
  tabCompletionBadgeEnabled: true,
  tabCompletionToastEnabled: true,
  tabCompletionSystemNotificationEnabled: true,
  wrapTabs: false,
  preventSystemSleepWhileThreadsRunning: false,
  dynamicIslandEnabled: false,
  dynamicIslandLiveActivityEnabled: true,
  dynamicIslandHotspotClickExpand: true,
  dynamicIslandCompactClickShowsMonitor: true,
  dynamicIslandJumpClickCollapses: true,
  dynamicIslandRememberPositionPerMonitor: true,
  codexPetWebviewEnabled: true,
  voiceInputAiCorrectionEnabled: false,
  accountGatewayDefaultForNewThreads: false,
  mobileGatewayEnabled: false,
  mobileGatewayLanEnabled: true,
  mobileGatewayLanPreferenceInitialized: true,
  rememberDetachedWindowDesktopOnWindows: false,
  windowsExplorerContextMenuEnabled: false,
  notificationSoundsEnabled: true,
  rememberOpenTabs: false,
  autoInterruptStalledTurnsEnabled: false,
  restoreUnsentInputOnSendFailure: true,
  browserExtensionsEnabled: true,
  minimizeToTrayOnClose: true,
};

const TRIMMED_ID_FIELDS = [
  "codexPetId",
  "assistantProviderId",
  "assistantSupplierId",
  "assistantModelId",
  "voiceInputAiProviderId",
  "voiceInputAiSupplierId",
  "voiceInputAiModelId",
] as const;

const INSTRUCTION_OVERRIDE_FIELDS = [
  "codexBaseInstructionsOverride",
  "codexVantorInstructions",
  "codexDeveloperInstructionsOverride",
] as const;

/** The record used in the browser preview and for fields that are missing. */
export function createDefaultAppSettings(): AppSettings {
  return {
    codexBin: null,
    defaultProfileId: null,
    providerProfiles: [],
    appLanguage: "system",
    appTheme: "system",
    appAccentColor: "blue",
    appZoomScale: DEFAULT_APPLICATION_ZOOM_SCALE,
    activeSkinId: null,
    starfield: { ...DEFAULT_STARFIELD_SETTINGS },
    composerSendBehavior: "enter",
    queueEditLatestHotkey: DEFAULT_QUEUE_EDIT_LATEST_HOTKEY,
    queueSendFirstHotkey: DEFAULT_QUEUE_SEND_FIRST_HOTKEY,
    rightPanelTabOrder: null,
    defaultThreadAccessMode: "default",
    dynamicIslandIdleBehavior: "autoCollapse",
    dynamicIslandWindowOpacity: 1,
    dynamicIslandCompactOpacity: 0.96,
    dynamicIslandPositionXByMonitor: {},
    dynamicIslandLastMonitorKey: null,
    codexPetId: null,
    assistantProviderId: null,
    assistantSupplierId: null,
    assistantModelId: null,
    terminalRuntimeMode: "attached",
    nativeVoiceAsrModel: "contextual",
    voiceInputStartSoundVolume: DEFAULT_VOICE_CUE_VOLUME,
    voiceInputEndSoundVolume: DEFAULT_VOICE_CUE_VOLUME,
    voiceInputHotkey: DEFAULT_SETTINGS_VOICE_INPUT_HOTKEY,
    voiceInputAiProviderId: null,
    voiceInputAiSupplierId: null,
    voiceInputAiModelId: null,
    voiceInputAiCorrectionPrompt: null,
    codexBaseInstructionsOverride: null,
    codexVantorInstructions: null,
    codexDeveloperInstructionsOverride: null,
    mobileGatewayLanPort: DEFAULT_MOBILE_GATEWAY_LAN_PORT,
    mobileGatewayRelayEndpoint: DEFAULT_MOBILE_RELAY_ENDPOINT,
    onboardingVersion: 0,
    firstProjectPromptVersion: 0,
    gettingStartedCompletedItems: [],
    browserRemoteDebuggingPort: null,
    statusPanelCards: [],
    homeLayoutMode: DEFAULT_HOME_LAYOUT_MODE,
    experimentalKestorQuota: { enabled: false, showExpired: false, keys: [] },
    ...BOOLEAN_DEFAULTS,
  } as unknown as AppSettings;
}

function trimmedOrNull(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const trimmed = value.trim();
  return trimmed.length > 0 ? trimmed : null;
}

function nonBlankOrNull(value: unknown): string | null {
  return typeof value === "string" && value.trim().length > 0 ? value : null;
}

function clampedOr(value: unknown, min: number, max: number, fallback: number): number {
  return isFiniteNumber(value) ? clamp(value, min, max) : fallback;
}

export function normalizeAppTheme(value: unknown): AppTheme {
  return value === "light" || value === "dark" || value === "system" ? value : "system";
}

export function normalizeHomeLayoutMode(value: unknown): HomeLayoutMode {
  return value === "compact" ? "compact" : "full";
}

export function normalizeComposerSendBehavior(value: unknown): "enter" | "mod-enter" {
  return value === "mod-enter" ? "mod-enter" : "enter";
}

function normalizePositionMap(value: unknown): Record<string, number> {
  const result: Record<string, number> = {};
  if (!isPlainObject(value)) return result;
  for (const [key, position] of Object.entries(value)) {
    if (key.trim().length > 0 && isFiniteNumber(position)) result[key] = position;
  }
  return result;
}

function normalizeKestorQuota(value: unknown): JsonRecord {
  const raw = asRecord(value);
  const keys: JsonRecord[] = [];
  const seenIds = new Set<string>();
  for (const entry of Array.isArray(raw.keys) ? raw.keys : []) {
    const key = asRecord(entry);
    const id = trimmedOrNull(key.id) ?? createFrontendId();
    const apiKey = typeof key.apiKey === "string" ? key.apiKey.trim() : "";
    if (apiKey.length === 0 || seenIds.has(id)) continue;
    seenIds.add(id);
    keys.push({ id, label: trimmedOrNull(key.label), apiKey, enabled: key.enabled !== false });
  }
  return { enabled: raw.enabled === true, showExpired: raw.showExpired === true, keys };
}

function normalizeLanPort(value: unknown): number {
  return isFiniteNumber(value) ? clamp(Math.trunc(value), 1, 65535) : DEFAULT_MOBILE_GATEWAY_LAN_PORT;
}

function normalizeDebuggingPort(value: unknown): number | null {
  return isFiniteNumber(value) && Number.isInteger(value) && value >= 1 && value <= 65535 ? value : null;
}

export function normalizeAppSettings(input: unknown): AppSettings {
  const raw = asRecord(input);
  const settings: JsonRecord = { ...createDefaultAppSettings(), ...withoutUndefined(raw) };

  for (const [field, fallback] of Object.entries(BOOLEAN_DEFAULTS)) {
    if (raw[field] === undefined || raw[field] === null) settings[field] = fallback;
  }

  settings.appLanguage = normalizeAppLanguageSetting(raw.appLanguage);
  settings.appTheme = normalizeAppTheme(raw.appTheme);
  settings.appAccentColor = normalizeLumbraAccentColor(raw.appAccentColor);
  settings.appZoomScale = normalizeApplicationZoomScale(raw.appZoomScale);
  settings.homeLayoutMode = normalizeHomeLayoutMode(raw.homeLayoutMode);
  settings.activeSkinId = trimmedOrNull(raw.activeSkinId);
  settings.skinEnabled = raw.skinEnabled === true && settings.activeSkinId !== null;
  settings.starfield = normalizeStarfieldSettings(raw.starfield);
  settings.composerSendBehavior = normalizeComposerSendBehavior(raw.composerSendBehavior);
  settings.queueEditLatestHotkey = normalizeHotkeyLabel(raw.queueEditLatestHotkey, DEFAULT_QUEUE_EDIT_LATEST_HOTKEY);
  settings.queueSendFirstHotkey = normalizeHotkeyLabel(raw.queueSendFirstHotkey, DEFAULT_QUEUE_SEND_FIRST_HOTKEY);
  settings.composerActionShortcutPhysicalKeys = raw.composerActionShortcutPhysicalKeys === true;
  settings.statusPanelCards = normalizeStatusPanelCards(raw.statusPanelCards);
  settings.rightPanelTabOrder = normalizeRightPanelTabOrder(raw.rightPanelTabOrder);
  settings.experimentalKestorQuota = normalizeKestorQuota(raw.experimentalKestorQuota);
  settings.defaultThreadAccessMode = normalizeThreadAccessMode(raw.defaultThreadAccessMode);
  settings.browserRemoteDebuggingPort = normalizeDebuggingPort(raw.browserRemoteDebuggingPort);
  settings.dynamicIslandIdleBehavior = raw.dynamicIslandIdleBehavior === "pinned" ? "pinned" : "autoCollapse";
  settings.dynamicIslandWindowOpacity = clampedOr(raw.dynamicIslandWindowOpacity, 0.1, 1, 1);
  settings.dynamicIslandCompactOpacity = clampedOr(raw.dynamicIslandCompactOpacity, 0.1, 1, 0.96);
  settings.dynamicIslandPositionXByMonitor = normalizePositionMap(raw.dynamicIslandPositionXByMonitor);
  settings.dynamicIslandLastMonitorKey = trimmedOrNull(raw.dynamicIslandLastMonitorKey);
  for (const field of TRIMMED_ID_FIELDS) settings[field] = trimmedOrNull(raw[field]);
  settings.terminalRuntimeMode =
    raw.terminalRuntimeMode === undefined || raw.terminalRuntimeMode === null
      ? "attached"
      : raw.terminalRuntimeMode === "attached" || raw.terminalRuntimeMode === "detached"
        ? raw.terminalRuntimeMode
        : "auto";
  settings.nativeVoiceAsrModel = raw.nativeVoiceAsrModel === "normal" ? "normal" : "contextual";
  settings.voiceInputStartSoundVolume = clampedOr(raw.voiceInputStartSoundVolume, 0, 1, DEFAULT_VOICE_CUE_VOLUME);
  settings.voiceInputEndSoundVolume = clampedOr(raw.voiceInputEndSoundVolume, 0, 1, DEFAULT_VOICE_CUE_VOLUME);
  settings.voiceInputHotkey = normalizeHotkeyLabel(raw.voiceInputHotkey, DEFAULT_SETTINGS_VOICE_INPUT_HOTKEY);
  settings.voiceInputAiCorrectionPrompt = trimmedOrNull(raw.voiceInputAiCorrectionPrompt);
  for (const field of INSTRUCTION_OVERRIDE_FIELDS) settings[field] = nonBlankOrNull(raw[field]);
  settings.mobileGatewayLanPort = normalizeLanPort(raw.mobileGatewayLanPort);
  settings.mobileGatewayRelayEndpoint = normalizeMobileRelayEndpointSetting(raw.mobileGatewayRelayEndpoint);
  settings.onboardingVersion = normalizeOnboardingVersion(raw.onboardingVersion);
  settings.firstProjectPromptVersion = normalizeOnboardingVersion(raw.firstProjectPromptVersion);
  settings.gettingStartedCompletedItems = normalizeGettingStartedCompletedItems(raw.gettingStartedCompletedItems);
  return settings as AppSettings;
}

function withoutUndefined(record: JsonRecord): JsonRecord {
  return Object.fromEntries(Object.entries(record).filter(([, value]) => value !== undefined));
}
