// Remembered split sizes of the chat page, per workspace and thread, in the
// front end's local storage. A tab without a thread remembers nothing: its
// sizes start from the defaults and are kept once the thread exists.
import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent, type RefObject } from "react";

export type SplitKind = "right-panel" | "side-conversation";

export interface SplitRule {
  /** Default share of the first pane, in percent. */
  defaultFirst: number;
  minFirst: number;
  minSecond: number;
}

/** Conversation beside the side chat: 62 / 38, the conversation at least 28 %, the side chat at least 24 %. */
export const SIDE_CONVERSATION_SPLIT: SplitRule = { defaultFirst: 62, minFirst: 28, minSecond: 24 };

export function splitStorageKey(kind: SplitKind, workspaceId: string, threadId: string | null): string | null {
  return threadId ? `zazava.chat.${kind}:size:${workspaceId}:${threadId}` : null;
}

export function clampSplit(first: number, rule: SplitRule): number {
  if (!Number.isFinite(first)) return rule.defaultFirst;
  return Math.min(100 - rule.minSecond, Math.max(rule.minFirst, first));
}

export function readSplit(key: string | null, rule: SplitRule, storage: Storage | null = safeLocalStorage()): number {
  if (key === null || storage === null) return rule.defaultFirst;
  try {
    const raw = storage.getItem(key);
    if (raw === null) return rule.defaultFirst;
    const parsed: unknown = JSON.parse(raw);
    const first = Array.isArray(parsed) ? Number(parsed[0]) : Number(parsed);
    return clampSplit(first, rule);
  } catch {
    return rule.defaultFirst;
  }
}

export function writeSplit(key: string | null, first: number, storage: Storage | null = safeLocalStorage()): void {
  if (key === null || storage === null) return;
  try {
    storage.setItem(key, JSON.stringify([first, 100 - first]));
  } catch {
    // A full or refused storage only loses the remembered size.
  }
}

function safeLocalStorage(): Storage | null {
  try {
    return typeof window === "undefined" ? null : window.localStorage;
  } catch {
    return null;
  }
}

/**
 * The first pane's share of a horizontal split and the pointer handler of its
 * divider: dragging moves the share, clamped, and the share is stored when
 * the pointer is released.
 */
export function useRememberedSplit(key: string | null, rule: SplitRule, container: RefObject<HTMLElement | null>) {
  const [first, setFirst] = useState(() => readSplit(key, rule));
  const latest = useRef(first);
  latest.current = first;
  useEffect(() => setFirst(readSplit(key, rule)), [key, rule]);
  const onDividerPointerDown = useCallback(
    (event: ReactPointerEvent<HTMLElement>) => {
      const box = container.current?.getBoundingClientRect();
      if (!box || box.width <= 0) return;
      event.preventDefault();
      const move = (moveEvent: PointerEvent) => setFirst(clampSplit(((moveEvent.clientX - box.left) / box.width) * 100, rule));
      const end = () => {
        window.removeEventListener("pointermove", move);
        window.removeEventListener("pointerup", end);
        window.removeEventListener("pointercancel", end);
        document.body.style.cursor = "";
        document.body.style.userSelect = "";
        writeSplit(key, latest.current);
      };
      document.body.style.cursor = "col-resize";
      document.body.style.userSelect = "none";
      window.addEventListener("pointermove", move);
      window.addEventListener("pointerup", end);
      window.addEventListener("pointercancel", end);
    },
    [container, key, rule],
  );
  return { first, onDividerPointerDown };
}
