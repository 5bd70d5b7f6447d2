// Hotkey labels: lower-case modifiers in a fixed order, then one key, joined
// by "+" (for example "alt+shift+enter").

export const DEFAULT_QUEUE_EDIT_LATEST_HOTKEY = "alt+up";
export const DEFAULT_QUEUE_SEND_FIRST_HOTKEY = "alt+shift+enter";
export const DEFAULT_VOICE_INPUT_HOTKEY = "f2";

const MODIFIER_ORDER = ["ctrl", "alt", "shift", "meta"] as const;

const KEY_NAME_REPLACEMENTS: Record<string, string> = {
  " ": "space",
  arrowdown: "down",
  arrowleft: "left",
  arrowright: "right",
  arrowup: "up",
  control: "ctrl",
  escape: "esc",
  return: "enter",
};

export function mapHotkeyKeyName(name: string): string {
  const lower = name.toLowerCase();
  return KEY_NAME_REPLACEMENTS[lower] ?? lower;
}

export function normalizeHotkeyLabel(value: unknown, fallback = DEFAULT_VOICE_INPUT_HOTKEY): string {
  if (typeof value !== "string" || value.trim().length === 0) return fallback;
  const parts = value
    .replace(/\s+/g, "")
    .split("+")
    .map(mapHotkeyKeyName)
    .filter((part) => part.length > 0);
  const modifiers = MODIFIER_ORDER.filter((modifier) => parts.includes(modifier));
  const key = parts.find((part) => !(MODIFIER_ORDER as readonly string[]).includes(part));
  if (key === undefined) return fallback;
  return [...modifiers, key].join("+");
}

const SHOWN_NAMES: Record<string, string> = { ctrl: "Ctrl", alt: "Alt", shift: "Shift", meta: "Meta", esc: "Esc", up: "Up", down: "Down", left: "Left", right: "Right" };

/** A label as shown to the user ("alt+shift+enter" as "Alt+Shift+Enter"); empty stays empty. */
export function formatHotkeyLabel(label: unknown): string {
  const normalized = normalizeHotkeyLabel(label, "");
  if (normalized.length === 0) return "";
  return normalized
    .split("+")
    .map((part) => SHOWN_NAMES[part] ?? (part.length === 1 ? part.toUpperCase() : part.charAt(0).toUpperCase() + part.slice(1)))
    .join("+");
}

export interface QueueHotkeySettings {
  editLatest: string;
  sendFirst: string;
  sendByIndexModifier: "alt+shift";
}

export function normalizeQueueHotkeySettings(settings: Record<string, unknown>): QueueHotkeySettings {
  return {
    editLatest: normalizeHotkeyLabel(settings.queueEditLatestHotkey, DEFAULT_QUEUE_EDIT_LATEST_HOTKEY),
    sendFirst: normalizeHotkeyLabel(settings.queueSendFirstHotkey, DEFAULT_QUEUE_SEND_FIRST_HOTKEY),
    sendByIndexModifier: "alt+shift",
  };
}

/** Alt+Shift+1 … 9 (by key code, so any layout): the zero-based queue index. */
export function queueIndexFromKeyboardEvent(event: Pick<KeyboardEvent, "altKey" | "shiftKey" | "ctrlKey" | "metaKey" | "code">, modifier: string): number | null {
  if (modifier !== "alt+shift" || !event.altKey || !event.shiftKey || event.ctrlKey || event.metaKey) return null;
  const digit = /^Digit([1-9])$/.exec(event.code)?.[1];
  return digit ? Number(digit) - 1 : null;
}
