// The rows the plain-field settings pages are made of: a titled group box
// and a row with a switch, a label, its hint and an optional note.
import { useId, type KeyboardEvent, type ReactNode } from "react";

export function SettingsGroup(props: { title: string; badge?: string; hint?: string; children: ReactNode; testId?: string }) {
  return (
    <section className="lu-settings-group" data-testid={props.testId}>
      <header className="lu-settings-group-header">
        <h3 className="lu-settings-group-title">{props.title}</h3>
        {props.badge ? <span className="lu-settings-badge lu-settings-badge--accent">{props.badge}</span> : null}
      </header>
      {props.hint ? <p className="lu-settings-field-hint">{props.hint}</p> : null}
      <div className="lu-settings-group-body">{props.children}</div>
    </section>
  );
}

/** A labelled control beside its label and hint. */
export function ControlRow(props: { label: string; hint?: string; children: (id: string) => ReactNode }) {
  const id = useId();
  return (
    <div className="lu-settings-row">
      <div className="lu-settings-row-text">
        <label className="lu-settings-field-label" htmlFor={id}>
          {props.label}
        </label>
        {props.hint ? <p className="lu-settings-field-hint">{props.hint}</p> : null}
      </div>
      <div className="lu-settings-row-control">{props.children(id)}</div>
    </div>
  );
}

export interface SwitchRowProps {
  label: string;
  hint?: string;
  /** A line under the hint, e.g. why the row is disabled here. */
  note?: string;
  checked: boolean;
  disabled?: boolean;
  onChange: (checked: boolean) => void;
  testId?: string;
}

/** The whole row toggles: a click anywhere on it, or Enter/Space while the row has focus. */
export function SwitchRow(props: SwitchRowProps) {
  const labelId = useId();
  const toggle = () => {
    if (!props.disabled) props.onChange(!props.checked);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget) return;
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    toggle();
  };
  return (
    <div
      className={`lu-settings-row lu-settings-row--toggle${props.disabled ? " lu-settings-row--disabled" : ""}`}
      tabIndex={props.disabled ? -1 : 0}
      aria-disabled={props.disabled || undefined}
      onClick={toggle}
      onKeyDown={onKeyDown}
    >
      <div className="lu-settings-row-text">
        <span className="lu-settings-field-label" id={labelId}>
          {props.label}
        </span>
        {props.hint ? <p className="lu-settings-field-hint">{props.hint}</p> : null}
        {props.note ? <p className="lu-settings-row-note">{props.note}</p> : null}
      </div>
      <span className="lu-settings-switch lu-settings-row-control">
        <input
          type="checkbox"
          role="switch"
          aria-labelledby={labelId}
          checked={props.checked}
          disabled={props.disabled}
          data-testid={props.testId}
          tabIndex={-1}
          onClick={(event) => event.stopPropagation()}
          onChange={(event) => props.onChange(event.target.checked)}
        />
        <span className="lu-settings-switch-track" aria-hidden="true" />
      </span>
    </div>
  );
}
