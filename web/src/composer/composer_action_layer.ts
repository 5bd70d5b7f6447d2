// The composer's two-stroke keyboard layer: Ctrl+K (or Meta+K) arms it, the
// next key picks a control by its letter. While armed the controls show
// their letters (keytips).
import { useEffect, useRef, useState, type RefObject } from "react";

export const COMPOSER_ACTION_SHORTCUT_HOTKEYS = ["ctrl+k", "meta+k"] as const;

export const COMPOSER_ACTION_LETTERS = {
  actionMenu: "a",
  permission: "p",
  mode: "l",
  expand: "e",
  model: "m",
  riskControl: "g",
  vantor: "b",
  capacityRetry: "r",
  fastMode: "f",
  search: "s",
  quickPhrases: "q",
  clipboard: "c",
  voice: "v",
} as const;

export type ComposerAction = keyof typeof COMPOSER_ACTION_LETTERS;

type KeyLike = Pick<KeyboardEvent, "key" | "code" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">;

export function composerActionShortcutKeytip(action: ComposerAction): string {
  return COMPOSER_ACTION_LETTERS[action].toUpperCase();
}

export function formatComposerActionShortcutLeader(primaryLabel = "Ctrl"): string {
  return `${primaryLabel}+K`;
}

export function formatComposerActionShortcutBinding(action: ComposerAction, primaryLabel = "Ctrl"): string {
  return `${formatComposerActionShortcutLeader(primaryLabel)}, ${composerActionShortcutKeytip(action)}`;
}

/** Exactly one of Ctrl and Meta, no Alt, no Shift, and the key "k". */
export function isComposerActionShortcutLeader(event: KeyLike): boolean {
  return event.ctrlKey !== event.metaKey && !event.altKey && !event.shiftKey && event.key.toLowerCase() === "k";
}

/** The action of the second key: by key position in physical mode, else by the typed letter. */
export function resolveComposerActionShortcut(event: KeyLike, physical: boolean): ComposerAction | null {
  if (event.altKey || event.shiftKey) return null;
  const entries = Object.entries(COMPOSER_ACTION_LETTERS) as Array<[ComposerAction, string]>;
  const found = physical ? entries.find(([, letter]) => event.code === `Key${letter.toUpperCase()}`) : entries.find(([, letter]) => event.key.toLowerCase() === letter);
  return found?.[0] ?? null;
}

const MODIFIER_KEYS = new Set(["Alt", "Control", "Meta", "Shift"]);

/**
 * Arms the layer on the leader inside the composer; the next key runs its
 * action (`run` answers whether the action was available) or, when it names
 * none, is swallowed if it would type a character.
 */
export function useComposerActionLayer(options: {
  root: RefObject<HTMLElement | null>;
  physical: boolean;
  menuOpen: boolean;
  onArm: () => void;
  run: (action: ComposerAction) => void;
}): boolean {
  const [armed, setArmed] = useState(false);
  const latest = useRef(options);
  latest.current = options;
  const armedRef = useRef(false);
  useEffect(() => {
    const setLayer = (value: boolean) => {
      armedRef.current = value;
      setArmed(value);
    };
    const inside = (node: EventTarget | null) => node instanceof Node && latest.current.root.current?.contains(node) === true;
    const onKeyDown = (event: KeyboardEvent) => {
      const current = latest.current;
      if (!armedRef.current) {
        if (event.repeat || event.isComposing || event.defaultPrevented || current.menuOpen) return;
        if (!inside(event.target) && !inside(document.activeElement)) return;
        if (!isComposerActionShortcutLeader(event)) return;
        event.preventDefault();
        event.stopPropagation();
        current.onArm();
        setLayer(true);
        return;
      }
      if (event.key === "Escape") {
        event.preventDefault();
        event.stopPropagation();
        setLayer(false);
        return;
      }
      if (event.key === "Tab") {
        setLayer(false);
        return;
      }
      if (MODIFIER_KEYS.has(event.key)) return;
      if (event.isComposing && !current.physical) return;
      setLayer(false);
      const action = resolveComposerActionShortcut(event, current.physical);
      if (action !== null) {
        event.preventDefault();
        event.stopPropagation();
        current.run(action);
      } else if (event.key.length === 1 || (current.physical && event.code.startsWith("Key"))) {
        event.preventDefault();
        event.stopPropagation();
      }
    };
    const disarm = () => armedRef.current && setLayer(false);
    const onFocusIn = (event: FocusEvent) => {
      if (!inside(event.target)) disarm();
    };
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("pointerdown", disarm, true);
    window.addEventListener("focusin", onFocusIn, true);
    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("pointerdown", disarm, true);
      window.removeEventListener("focusin", onFocusIn, true);
    };
  }, []);
  return armed;
}
