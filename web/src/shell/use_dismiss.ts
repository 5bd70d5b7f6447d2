// Closing an open menu or popover the way every desktop menu closes: a press
// anywhere outside it, or Escape.
import { useEffect, useRef, type RefObject } from "react";

/**
 * While `open`, calls `close` on a press outside every element of `inside`
 * (the menu and the control that opens it) and on Escape, which then goes
 * no further (a dialog behind the menu stays open).
 */
export function useDismiss(open: boolean, close: () => void, inside: ReadonlyArray<RefObject<Element | null>>): void {
  const closeRef = useRef(close);
  closeRef.current = close;
  const insideRef = useRef(inside);
  insideRef.current = inside;
  useEffect(() => {
    if (!open) return undefined;
    const onPointerDown = (event: PointerEvent) => {
      const target = event.target instanceof Node ? event.target : null;
      if (target && insideRef.current.some((ref) => ref.current?.contains(target))) return;
      closeRef.current();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.stopPropagation();
      closeRef.current();
    };
    document.addEventListener("pointerdown", onPointerDown, true);
    document.addEventListener("keydown", onKeyDown, true);
    return () => {
      document.removeEventListener("pointerdown", onPointerDown, true);
      document.removeEventListener("keydown", onKeyDown, true);
    };
  }, [open]);
}
