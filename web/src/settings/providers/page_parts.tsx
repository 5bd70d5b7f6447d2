// Pieces shared by the providers and suppliers pages: the page header, the
// notice and error lines, form fields, a switch and the editor sheet.
import { useEffect, useId, useRef, type ReactNode } from "react";
import { modalLayerRegistry } from "../../shell/modal/modal_layer_registry";

export function PageHeader(props: { title: string; count: number; subtitle: string; actions: ReactNode }) {
  return (
    <header className="lu-settings-page-header">
      <div>
        <h2 className="lu-settings-page-title">
          {props.title} <span className="lu-settings-count">{props.count}</span>
        </h2>
        <p className="lu-settings-page-subtitle">{props.subtitle}</p>
      </div>
      <div className="lu-settings-page-actions">{props.actions}</div>
    </header>
  );
}

export function StatusLines(props: { notice: string | null; error: string | null }) {
  return (
    <>
      {props.notice ? (
        <p className="lu-settings-notice" role="status">
          {props.notice}
        </p>
      ) : null}
      {props.error ? (
        <p className="lu-settings-error" role="alert">
          {props.error}
        </p>
      ) : null}
    </>
  );
}

/** A labelled control with its hint and its validation error under it. */
export function Field(props: { label: string; hint?: string; error?: string; children: (id: string) => ReactNode }) {
  const id = useId();
  return (
    <div className="lu-settings-field">
      <label className="lu-settings-field-label" htmlFor={id}>
        {props.label}
      </label>
      {props.children(id)}
      {props.hint ? <p className="lu-settings-field-hint">{props.hint}</p> : null}
      {props.error ? (
        <p className="lu-settings-field-error" role="alert">
          {props.error}
        </p>
      ) : null}
    </div>
  );
}

export function Switch(props: { label: string; checked: boolean; onChange: (checked: boolean) => void; testId?: string }) {
  return (
    <label className="lu-settings-switch">
      <input type="checkbox" role="switch" checked={props.checked} data-testid={props.testId} onChange={(event) => props.onChange(event.target.checked)} />
      <span className="lu-settings-switch-track" aria-hidden="true" />
      <span>{props.label}</span>
    </label>
  );
}

export function Badge(props: { children: ReactNode; tone?: "accent" | "plain" }) {
  return <span className={`lu-settings-badge${props.tone === "accent" ? " lu-settings-badge--accent" : ""}`}>{props.children}</span>;
}

/** The editor over the card grid; while it is open, Escape closes it and not the settings. */
export function EditorSheet(props: { title: string; subtitle: string; onClose: () => void; closeLabel: string; children: ReactNode; testId: string }) {
  const sheet = useRef<HTMLDivElement>(null);
  const close = useRef(props.onClose);
  close.current = props.onClose;
  useEffect(() => {
    sheet.current?.focus();
    // Captured before the panel's own Escape handler, wherever the focus is
    // (a button that turns disabled while saving drops it).
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented || event.isComposing) return;
      if (modalLayerRegistry.anyGlobalOpen()) return;
      event.preventDefault();
      close.current();
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, []);
  return (
    <div ref={sheet} tabIndex={-1} className="lu-settings-sheet" role="dialog" aria-label={props.title} data-testid={props.testId}>
      <header className="lu-settings-sheet-header">
        <div>
          <h3 className="lu-settings-sheet-title">{props.title}</h3>
          <p className="lu-settings-page-subtitle">{props.subtitle}</p>
        </div>
        <button type="button" className="lu-settings-button lu-settings-button--ghost" onClick={props.onClose}>
          {props.closeLabel}
        </button>
      </header>
      <div className="lu-settings-sheet-body">{props.children}</div>
    </div>
  );
}
