// The modal dialog of the oldest pending approval. It cannot be dismissed by
// Escape or by a click outside; a failed answer leaves it up.
import { useState } from "react";
import type { PendingApproval } from "./approvals";
import type { WorkspaceChatPageText } from "./chat_texts";

export function ApprovalDialog(props: {
  approvals: PendingApproval[];
  texts: WorkspaceChatPageText;
  onRespond: (approval: PendingApproval, decision: "accept" | "decline") => Promise<void>;
}) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const active = props.approvals[0];
  if (!active) return null;
  const respond = (decision: "accept" | "decline") => {
    setBusy(true);
    setError(null);
    props
      .onRespond(active, decision)
      .catch((failure: unknown) => setError(failure instanceof Error ? failure.message : String(failure)))
      .finally(() => setBusy(false));
  };
  return (
    <div className="lu-approval-overlay" data-testid="approval-dialog" data-kind={active.kind}>
      <div className="lu-approval-card" role="alertdialog" aria-modal="true" aria-labelledby="lu-approval-title">
        <div className="lu-approval-icon" aria-hidden="true">
          ⛨
        </div>
        <h2 id="lu-approval-title">{active.title}</h2>
        <p>{active.description}</p>
        <div className="lu-approval-command">
          {active.command.split("\n").map((line, index) => (
            <code key={index}>{line}</code>
          ))}
        </div>
        <p className="lu-approval-note">{props.texts.approvalTurnScope}</p>
        {props.approvals.length > 1 ? <p className="lu-approval-count">{props.texts.approvalPendingCount(props.approvals.length)}</p> : null}
        {error ? <p className="lu-approval-error">{error}</p> : null}
        <div className="lu-approval-actions">
          <button type="button" disabled={busy} onClick={() => respond("decline")} data-testid="approval-decline">
            {props.texts.decline}
          </button>
          <button type="button" disabled={busy} onClick={() => respond("accept")} data-testid="approval-accept" className="lu-approval-allow">
            {props.texts.allow}
          </button>
        </div>
      </div>
    </div>
  );
}
