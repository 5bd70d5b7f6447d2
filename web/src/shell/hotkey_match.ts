import { mapHotkeyKeyName, normalizeHotkeyLabel } from "../api/settings/hotkeys";

export function hotkeyLabelFromKeyboardEvent(event: KeyboardEvent): string {
  const parts: string[] = [];
  if (event.ctrlKey) parts.push("ctrl");
  if (event.altKey) parts.push("alt");
  if (event.shiftKey) parts.push("shift");
  if (event.metaKey) parts.push("meta");
  const key = mapHotkeyKeyName(event.key);
  if (!["ctrl", "alt", "shift", "meta"].includes(key)) parts.push(key);
  return parts.join("+");
}

export function hotkeyLabelMatches(event: KeyboardEvent, label: unknown): boolean {
  const normalized = normalizeHotkeyLabel(label, "");
  return normalized.length > 0 && normalized === hotkeyLabelFromKeyboardEvent(event);
}
