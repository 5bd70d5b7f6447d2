// One instruction text of the Codex prompts page: its title, badge and
// hint, the editor, a footer line and its buttons.
import { useId, type ReactNode } from "react";

export function PromptEditor(props: {
  testId: string;
  title: string;
  hint: string;
  badge?: string;
  placeholder?: string;
  footer?: string;
  footerTone?: "warning";
  value: string;
  onChange: (value: string) => void;
  onBlur?: () => void;
  actions?: ReactNode;
}) {
  const id = useId();
  return (
    <section className="lu-settings-group" data-testid={props.testId}>
      <header className="lu-settings-group-header">
        <label className="lu-settings-group-title" htmlFor={id}>
          {props.title}
        </label>
        {props.badge ? <span className="lu-settings-badge">{props.badge}</span> : null}
        <span className="lu-settings-group-actions">{props.actions}</span>
      </header>
      <p className="lu-settings-field-hint">{props.hint}</p>
      <textarea
        id={id}
        className="lu-settings-textarea"
        data-testid={`${props.testId}-editor`}
        spellCheck={false}
        rows={8}
        value={props.value}
        placeholder={props.placeholder}
        onChange={(event) => props.onChange(event.target.value)}
        onBlur={props.onBlur}
      />
      {props.footer ? <p className={props.footerTone === "warning" ? "lu-settings-row-note lu-settings-row-note--warning" : "lu-settings-field-hint"}>{props.footer}</p> : null}
    </section>
  );
}
