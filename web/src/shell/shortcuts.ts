// Application shortcuts: resolution of a key event to a shortcut id.

export type ApplicationShortcut =
  | { id: "nextTab" }
  | { id: "previousTab" }
  | { id: "closeCurrentTab" }
  | { id: "newThread" }
  | { id: "openSettings" }
  | { id: "zoomIn" }
  | { id: "zoomOut" }
  | { id: "resetZoom" }
  | { id: "selectTabByIndex"; index: number };

export interface ShortcutKeyEvent {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

export function resolveApplicationShortcut(event: ShortcutKeyEvent): ApplicationShortcut | null {
  if (event.ctrlKey === event.metaKey || event.altKey) return null;
  const key = event.key.toLowerCase();
  const code = event.code;
  if (key === "tab") return { id: event.shiftKey ? "previousTab" : "nextTab" };
  if (key === "+" || key === "=" || code === "Equal" || code === "NumpadAdd") return { id: "zoomIn" };
  if (!event.shiftKey && (key === "-" || code === "Minus" || code === "NumpadSubtract")) return { id: "zoomOut" };
  if (event.shiftKey) return null;
  if (key === "w") return { id: "closeCurrentTab" };
  if (key === "t") return { id: "newThread" };
  if (key === "," || code === "Comma") return { id: "openSettings" };
  if (key === "0" || code === "Digit0" || code === "Numpad0") return { id: "resetZoom" };
  const digit = /^Digit([1-9])$/.exec(code);
  if (digit?.[1]) return { id: "selectTabByIndex", index: Number(digit[1]) - 1 };
  return null;
}

/** Commands the native application menu sends as "applicationShortcut:<id>". */
export const APPLICATION_MENU_SHORTCUT_IDS = [
  "closeCurrentTab",
  "newThread",
  "openSettings",
  "zoomIn",
  "zoomOut",
  "resetZoom",
] as const;

export function isDevtoolsKeyEvent(event: ShortcutKeyEvent): boolean {
  if (event.key === "F12") return true;
  const primary = event.ctrlKey || event.metaKey;
  return primary && event.shiftKey && (event.key.toLowerCase() === "i" || event.code === "KeyI");
}
