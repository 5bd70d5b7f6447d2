// The pending-message queue above the composer: local messages (reordered
// by dragging, sent or steered, edited, cancelled) and the IM bridge's
// messages, which have no actions; and the queue's keyboard shortcuts.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { useDismiss } from "../shell/use_dismiss";
import { formatHotkeyLabel, queueIndexFromKeyboardEvent, type QueueHotkeySettings } from "../api/settings/hotkeys";
import { hotkeyLabelMatches } from "../shell/hotkey_match";
import type { PreparedMessage } from "./composer_document";
import type { ComposerText } from "./composer_texts";

const DRAG_THRESHOLD_PX = 4;
const SHORTCUT_ROWS = 9;

/** The shortcut chip of a row: the send-first hotkey for the first, Alt+Shift+n up to the ninth. */
export function queueRowShortcut(index: number, sendFirstLabel: string): string | null {
  if (index === 0) return sendFirstLabel;
  return index < SHORTCUT_ROWS ? `Alt+Shift+${index + 1}` : null;
}

export interface QueueStripProps {
  texts: ComposerText;
  messageQueue: PreparedMessage[];
  remoteMessageQueue: Array<{ id: string; previewText: string }>;
  hotkeys: QueueHotkeySettings;
  canSubmitQueuedMessages: boolean;
  onCancelQueue: () => void;
  onCancelQueuedMessage: (id: string) => void;
  onEditQueuedMessage: (id: string) => void;
  onSubmitQueuedMessage: (id: string) => void;
  onReorderQueuedMessage?: (movedId: string, targetId: string) => void;
}

function QueueRow(props: QueueStripProps & { message: PreparedMessage; index: number; dragging: boolean; onDragStart: (event: ReactPointerEvent, id: string) => void }) {
  const { texts, message, index } = props;
  const [menuOpen, setMenuOpen] = useState(false);
  const menuAnchor = useRef<HTMLSpanElement>(null);
  useDismiss(menuOpen, () => setMenuOpen(false), [menuAnchor]);
  const shortcut = queueRowShortcut(index, formatHotkeyLabel(props.hotkeys.sendFirst));
  return (
    <div className={`lu-queue-row${props.dragging ? " lu-queue-row--dragging" : ""}`} data-testid="queue-row" data-queue-id={message.id}>
      <span className="lu-queue-handle" role="button" aria-label={texts.reorderQueued} title={texts.reorderQueued} onPointerDown={(event) => props.onDragStart(event, message.id)}>
        ⋮⋮
      </span>
      <span className="lu-queue-index">#{index + 1}</span>
      <span className="lu-queue-text">{message.previewText}</span>
      {shortcut ? <span className="lu-queue-shortcut">{shortcut}</span> : null}
      <button type="button" data-testid="queue-submit" title={texts.sendOrGuideTitle(shortcut)} disabled={!props.canSubmitQueuedMessages} onClick={() => props.onSubmitQueuedMessage(message.id)}>
        {texts.sendOrGuide}
      </button>
      <button type="button" aria-label={texts.cancelQueued} title={texts.cancelQueued} onClick={() => props.onCancelQueuedMessage(message.id)}>
        ×
      </button>
      <span className="lu-picker" ref={menuAnchor}>
        <button type="button" aria-label={texts.queueActions} aria-expanded={menuOpen} onClick={() => setMenuOpen((open) => !open)}>
          ⋯
        </button>
        {menuOpen ? (
          <span className="lu-picker-menu" role="menu">
            <button type="button" role="menuitem" onClick={() => (setMenuOpen(false), props.onEditQueuedMessage(message.id))}>
              {texts.editMessage}
            </button>
            <button type="button" role="menuitem" onClick={() => (setMenuOpen(false), props.onCancelQueue())}>
              {texts.closeQueue}
            </button>
          </span>
        ) : null}
      </span>
    </div>
  );
}

export function QueueStrip(props: QueueStripProps) {
  const { texts } = props;
  const [dragging, setDragging] = useState<string | null>(null);
  const drag = useRef<{ id: string; x: number; y: number; started: boolean } | null>(null);
  useEffect(() => {
    const onMove = (event: PointerEvent) => {
      const current = drag.current;
      if (!current || current.started) return;
      if (Math.hypot(event.clientX - current.x, event.clientY - current.y) >= DRAG_THRESHOLD_PX) {
        current.started = true;
        setDragging(current.id);
      }
    };
    const onUp = (event: PointerEvent) => {
      const current = drag.current;
      drag.current = null;
      setDragging(null);
      if (!current?.started) return;
      const target = document.elementFromPoint(event.clientX, event.clientY)?.closest("[data-queue-id]")?.getAttribute("data-queue-id");
      if (target && target !== current.id) props.onReorderQueuedMessage?.(current.id, target);
    };
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
    return () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
    };
  }, [props]);
  const count = props.messageQueue.length + props.remoteMessageQueue.length;
  if (count === 0) return null;
  return (
    <div className="lu-queue-strip" data-testid="queue-strip">
      <div className="lu-queue-header">
        <strong>{texts.pendingQueue}</strong>
        <span>{texts.total(count)}</span>
        {props.messageQueue.length > 0 ? (
          <>
            <span className="lu-queue-hint">{texts.queueShortcutHint(formatHotkeyLabel(props.hotkeys.editLatest), formatHotkeyLabel(props.hotkeys.sendFirst))}</span>
            <button type="button" onClick={props.onCancelQueue}>
              {texts.clear}
            </button>
          </>
        ) : null}
      </div>
      {props.messageQueue.map((message, index) => (
        <QueueRow
          key={message.id}
          {...props}
          message={message}
          index={index}
          dragging={dragging === message.id}
          onDragStart={(event, id) => {
            if (props.onReorderQueuedMessage) drag.current = { id, x: event.clientX, y: event.clientY, started: false };
          }}
        />
      ))}
      {props.remoteMessageQueue.map((message, index) => (
        <div className="lu-queue-row lu-queue-row--remote" key={message.id}>
          <span className="lu-queue-index">#{props.messageQueue.length + index + 1}</span>
          <span>{texts.wechat}</span>
          <span className="lu-queue-text">{message.previewText}</span>
        </div>
      ))}
    </div>
  );
}

function isOtherTextEntry(element: Element | null, composer: Element | null): boolean {
  if (!element || (composer && composer.contains(element))) return false;
  return element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement || element instanceof HTMLSelectElement || (element as HTMLElement).isContentEditable || element.getAttribute("role") === "textbox";
}

/** The queue's shortcuts, while enabled and the local queue has messages. */
export function useQueueHotkeys(options: {
  enabled: boolean;
  composer: React.RefObject<HTMLElement | null>;
  blocked: boolean;
  hotkeys: QueueHotkeySettings;
  messageQueue: PreparedMessage[];
  canSubmit: boolean;
  onSubmit: (id: string) => void;
  onEditLatest: () => void;
}): void {
  const latest = useRef(options);
  latest.current = options;
  const active = options.enabled && options.messageQueue.length > 0;
  useEffect(() => {
    if (!active) return undefined;
    const onKeyDown = (event: KeyboardEvent) => {
      const current = latest.current;
      if (event.defaultPrevented || event.repeat || current.blocked) return;
      if (isOtherTextEntry(document.activeElement, current.composer.current)) return;
      let handled = false;
      if (hotkeyLabelMatches(event, current.hotkeys.sendFirst)) {
        const first = current.messageQueue[0];
        if (current.canSubmit && first) current.onSubmit(first.id);
        handled = true;
      } else if (hotkeyLabelMatches(event, current.hotkeys.editLatest)) {
        current.onEditLatest();
        handled = true;
      } else {
        const index = queueIndexFromKeyboardEvent(event, current.hotkeys.sendByIndexModifier);
        const message = index === null ? undefined : current.messageQueue[index];
        if (message) {
          if (current.canSubmit) current.onSubmit(message.id);
          handled = true;
        }
      }
      if (handled) {
        event.preventDefault();
        event.stopPropagation();
      }
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [active]);
}
