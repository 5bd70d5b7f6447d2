// Asked before a resume when the thread's recorded working directory is gone.
import { useState } from "react";
import type { WorkspaceChatPageText } from "./chat_texts";

export function CwdDialog(props: {
  dialog: { currentCwd: string | null; suggestedCwd: string } | null;
  texts: WorkspaceChatPageText;
  onAnswer: (cwd: string | false) => Promise<void>;
  onError: (message: string) => void;
}) {
  const [value, setValue] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  if (!props.dialog) return null;
  const input = value ?? props.dialog.suggestedCwd;
  const confirm = () => {
    setBusy(true);
    props
      .onAnswer(input)
      .then(() => setValue(null))
      .catch((error: unknown) => props.onError(props.texts.threadCwdRemapFailed(error instanceof Error ? error.message : String(error))))
      .finally(() => setBusy(false));
  };
  return (
    <div className="lu-approval-overlay" data-testid="cwd-dialog">
      <div className="lu-approval-card" role="dialog" aria-modal="true" aria-label={props.texts.threadCwdRemapTitle}>
        <h2>{props.texts.threadCwdRemapTitle}</h2>
        <p>{props.texts.threadCwdRemapDescription(props.dialog.currentCwd ?? "")}</p>
        <label>
          {props.texts.threadCwdRemapInputLabel}
          <input value={input} onChange={(event) => setValue(event.target.value)} disabled={busy} />
        </label>
        <div className="lu-approval-actions">
          <button type="button" disabled={busy} onClick={() => void props.onAnswer(false)}>
            {props.texts.threadCwdRemapCancel}
          </button>
          <button type="button" className="lu-approval-allow" disabled={busy || input.trim().length === 0} onClick={confirm}>
            {busy ? props.texts.threadCwdRemapBusy : props.texts.threadCwdRemapConfirm}
          </button>
        </div>
      </div>
    </div>
  );
}
