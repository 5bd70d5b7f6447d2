// The prompt that offers to repair a thread's files after a known error.
import { useState } from "react";
import { repairTexts, type RepairPrompt } from "./thread_repairs";

export function RepairDialog(props: { prompt: RepairPrompt | null; locale: string; onConfirm: () => Promise<void>; onClose: () => void }) {
  const [busy, setBusy] = useState(false);
  if (!props.prompt) return null;
  const texts = repairTexts(props.prompt, props.locale);
  return (
    <div className="lu-approval-overlay" data-testid="repair-dialog" data-kind={props.prompt.kind}>
      <div className="lu-approval-card" role="alertdialog" aria-modal="true" aria-label={texts.title}>
        <h2>{texts.title}</h2>
        <p>{texts.description}</p>
        <div className="lu-repair-message">
          <strong>{texts.messageLabel}</strong>
          <code>{props.prompt.message}</code>
        </div>
        <div className="lu-approval-actions">
          <button type="button" disabled={busy} onClick={props.onClose}>
            {texts.cancel}
          </button>
          <button
            type="button"
            className="lu-approval-allow"
            disabled={busy}
            onClick={() => {
              setBusy(true);
              props
                .onConfirm()
                .catch(() => undefined)
                .finally(() => setBusy(false));
            }}
          >
            {busy ? texts.busy : texts.confirm}
          </button>
        </div>
      </div>
    </div>
  );
}
