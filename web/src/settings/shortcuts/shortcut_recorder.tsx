// A recordable hotkey: a button that, once pressed, takes the next key
// combination. Modifier keys alone keep it waiting; Escape gives up. The
// application's own shortcut dispatch ignores keys pressed inside it.
import type { KeyboardEvent } from "react";
import { formatHotkeyLabel, normalizeHotkeyLabel } from "../../api/settings/hotkeys";
import { hotkeyLabelFromKeyboardEvent } from "../../shell/hotkey_match";

const MODIFIER_KEYS = new Set(["Alt", "Control", "Meta", "Shift"]);

export function ShortcutRecorder(props: {
  label: string;
  fallback: string;
  recording: boolean;
  recordingText: string;
  testId: string;
  onStart: () => void;
  onCancel: () => void;
  onRecord: (label: string) => void;
}) {
  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (!props.recording) return;
    event.preventDefault();
    event.stopPropagation();
    if (MODIFIER_KEYS.has(event.key)) return;
    if (event.key === "Escape") {
      props.onCancel();
      return;
    }
    props.onRecord(normalizeHotkeyLabel(hotkeyLabelFromKeyboardEvent(event.nativeEvent), props.fallback));
  };
  return (
    <button
      type="button"
      className={`lu-settings-recorder${props.recording ? " lu-settings-recorder--recording" : ""}`}
      data-testid={props.testId}
      data-zazava-shortcut-recorder={props.recording ? "true" : undefined}
      aria-pressed={props.recording}
      onClick={props.onStart}
      onBlur={() => props.recording && props.onCancel()}
      onKeyDown={onKeyDown}
    >
      {props.recording ? props.recordingText : <kbd>{formatHotkeyLabel(props.label)}</kbd>}
    </button>
  );
}
