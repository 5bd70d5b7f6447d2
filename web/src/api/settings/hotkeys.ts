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
