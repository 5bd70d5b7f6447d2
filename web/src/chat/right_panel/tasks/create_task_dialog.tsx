// The dialog that creates a follow-up task on the thread's board. A failed
// save is shown in the dialog, which stays open with what was typed.
import { useState } from "react";
import type { RightPanelText, TaskPriority, TaskStatus } from "../right_panel_texts";
import { parseTaskLabels, TASK_PRIORITIES, TASK_PRIORITY_NUMBERS, TASK_STATUS_WORDS, TASK_STATUSES } from "./task_board";

export interface TaskDraft {
  title: string;
  description: string | null;
  priority: number | null;
  state: string;
  labels: string[] | null;
}

export function buildTaskDraft(fields: { title: string; description: string; status: TaskStatus; priority: TaskPriority; labels: string }): TaskDraft | null {
  const title = fields.title.trim();
  if (!title) return null;
  return {
    title,
    description: fields.description.trim() || null,
    priority: TASK_PRIORITY_NUMBERS[fields.priority],
    state: TASK_STATUS_WORDS[fields.status],
    labels: parseTaskLabels(fields.labels),
  };
}

export function CreateTaskDialog(props: { texts: RightPanelText["tasks"]; initialStatus: TaskStatus; onCancel: () => void; onCreate: (draft: TaskDraft) => Promise<void> }) {
  const texts = props.texts;
  const [fields, setFields] = useState({ title: "", description: "", status: props.initialStatus, priority: "none" as TaskPriority, labels: "" });
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const draft = buildTaskDraft(fields);
  const submit = () => {
    if (!draft || saving) return;
    setSaving(true);
    setError(null);
    props.onCreate(draft).then(
      () => setSaving(false),
      (failure: unknown) => {
        setSaving(false);
        setError(failure instanceof Error ? failure.message : String(failure));
      },
    );
  };
  return (
    <div className="lu-rp-dialog-backdrop" onKeyDown={(event) => event.key === "Escape" && props.onCancel()}>
      <form
        className="lu-rp-dialog"
        role="dialog"
        aria-modal="true"
        aria-label={texts.newTask}
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        <header className="lu-rp-dialog-header">
          <h3>{texts.newTask}</h3>
          <button type="button" className="lu-rp-text-button" onClick={props.onCancel}>
            {texts.close}
          </button>
        </header>
        <input className="lu-rp-input" autoFocus placeholder={texts.titlePlaceholder} value={fields.title} onChange={(event) => setFields({ ...fields, title: event.target.value })} />
        <textarea className="lu-rp-input" placeholder={texts.descriptionPlaceholder} value={fields.description} onChange={(event) => setFields({ ...fields, description: event.target.value })} />
        <input className="lu-rp-input" placeholder={`${texts.labelsPlaceholder} · ${texts.labelsExample}`} value={fields.labels} onChange={(event) => setFields({ ...fields, labels: event.target.value })} />
        <label className="lu-rp-field">
          {texts.statusField}
          <select className="lu-rp-select" value={fields.status} onChange={(event) => setFields({ ...fields, status: event.target.value as TaskStatus })}>
            {TASK_STATUSES.map((status) => (
              <option key={status} value={status}>
                {texts.statuses[status]}
              </option>
            ))}
          </select>
        </label>
        <label className="lu-rp-field">
          {texts.priorityField}
          <select className="lu-rp-select" value={fields.priority} onChange={(event) => setFields({ ...fields, priority: event.target.value as TaskPriority })}>
            {TASK_PRIORITIES.map((priority) => (
              <option key={priority} value={priority}>
                {texts.priorities[priority]}
              </option>
            ))}
          </select>
        </label>
        {error ? <p className="lu-rp-error" role="alert">{error}</p> : null}
        <footer className="lu-rp-dialog-footer">
          <button type="button" className="lu-rp-button" onClick={props.onCancel}>
            {texts.cancel}
          </button>
          <button type="submit" className="lu-rp-button lu-rp-button--primary" disabled={!draft || saving}>
            {saving ? texts.creating : texts.create}
          </button>
        </footer>
      </form>
    </div>
  );
}
