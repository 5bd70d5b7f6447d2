// The shortcuts page's rows: the fixed application shortcuts with the
// hotkeys each one reserves, their display, and the conflict check over
// every hotkey the application listens for.
import { COMPOSER_ACTION_SHORTCUT_HOTKEYS } from "../../composer/composer_action_layer";

export const APPLICATION_SHORTCUT_BINDINGS = [
  { id: "nextTab", binding: "primary+tab", hotkeys: ["ctrl+tab", "meta+tab"] },
  { id: "previousTab", binding: "primary+shift+tab", hotkeys: ["ctrl+shift+tab", "meta+shift+tab"] },
  { id: "closeCurrentTab", binding: "primary+w", hotkeys: ["ctrl+w", "meta+w"] },
  { id: "newThread", binding: "primary+t", hotkeys: ["ctrl+t", "meta+t"] },
  { id: "openSettings", binding: "primary+,", hotkeys: ["ctrl+,", "meta+,"] },
  { id: "zoomIn", binding: "primary+plus", hotkeys: ["ctrl+=", "ctrl+plus", "meta+=", "meta+plus"] },
  { id: "zoomOut", binding: "primary+minus", hotkeys: ["ctrl+-", "meta+-"] },
  { id: "resetZoom", binding: "primary+0", hotkeys: ["ctrl+0", "meta+0"] },
  {
    id: "selectTabByIndex",
    binding: "primary+1...9",
    hotkeys: [1, 2, 3, 4, 5, 6, 7, 8, 9].flatMap((digit) => [`ctrl+${digit}`, `meta+${digit}`]),
  },
  { id: "focusedTabNavigation", binding: "tab / shift+tab / arrow keys", hotkeys: [] },
] as const satisfies ReadonlyArray<{ id: string; binding: string; hotkeys: readonly string[] }>;

export type ApplicationShortcutId = (typeof APPLICATION_SHORTCUT_BINDINGS)[number]["id"];

export const APPLICATION_RESERVED_HOTKEYS: readonly string[] = APPLICATION_SHORTCUT_BINDINGS.flatMap((entry) => entry.hotkeys);

export const QUEUE_SEND_INDEXED_HOTKEYS: readonly string[] = [1, 2, 3, 4, 5, 6, 7, 8, 9].map((digit) => `alt+shift+${digit}`);

const BINDING_PART_NAMES: Record<string, string> = { shift: "Shift", tab: "Tab", "arrow keys": "Arrow keys", plus: "+", minus: "-" };

/** "primary+shift+tab" as "Ctrl+Shift+Tab" (or with the given primary label). */
export function formatApplicationShortcutBinding(binding: string, primaryLabel = "Ctrl"): string {
  return binding
    .split(" / ")
    .map((alternative) =>
      alternative
        .split("+")
        .map((part) => (part === "primary" ? primaryLabel : (BINDING_PART_NAMES[part] ?? (part.length === 1 ? part.toUpperCase() : part))))
        .join("+"),
    )
    .join(" / ");
}

/** "Cmd" on Apple platforms, else "Ctrl". */
export function primaryModifierLabel(platform: string): string {
  return /mac|iphone|ipad|ipod/i.test(platform) ? "Cmd" : "Ctrl";
}

/** Every hotkey that occurs more than once among the user's and the application's. */
export function conflictingHotkeys(userHotkeys: readonly string[]): Set<string> {
  const seen = new Set<string>();
  const conflicts = new Set<string>();
  for (const label of [...userHotkeys, ...QUEUE_SEND_INDEXED_HOTKEYS, ...APPLICATION_RESERVED_HOTKEYS, ...COMPOSER_ACTION_SHORTCUT_HOTKEYS]) {
    if (seen.has(label)) conflicts.add(label);
    seen.add(label);
  }
  return conflicts;
}
