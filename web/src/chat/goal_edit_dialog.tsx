// The goal edit dialog: a new objective for the thread's goal, saved as the
// goal's state (no chat message is sent).
import { useState } from "react";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../shell/modal/dialog";
import type { GoalTexts } from "./thread_goals";

export function GoalEditDialog(props: { open: boolean; initial: string; texts: GoalTexts; busy: boolean; onOpenChange: (open: boolean) => void; onSave: (objective: string) => Promise<void> }) {
  const { texts } = props;
  const [text, setText] = useState(props.initial);
  const [error, setError] = useState<string | null>(null);
  const [openedWith, setOpenedWith] = useState<string | null>(null);
  if (props.open && openedWith !== props.initial) {
    setOpenedWith(props.initial);
    setText(props.initial);
    setError(null);
  }
  if (!props.open && openedWith !== null) setOpenedWith(null);
  const save = () => {
    if (props.busy || text.trim().length === 0) return;
    props.onSave(text).then(
      () => props.onOpenChange(false),
      (failure: unknown) => setError(failure instanceof Error ? failure.message : String(failure)),
    );
  };
  return (
    <Dialog open={props.open} onOpenChange={props.onOpenChange}>
      <DialogContent data-testid="goal-edit-dialog" closeLabel={texts.cancel}>
        <DialogHeader>
          <DialogTitle>{texts.editTitle}</DialogTitle>
          <DialogDescription>{texts.editDescription}</DialogDescription>
        </DialogHeader>
        <textarea value={text} placeholder={texts.editPlaceholder} rows={4} onChange={(event) => setText(event.target.value)} />
        {error ? <p className="lu-approval-error">{error}</p> : null}
        <DialogFooter>
          <button type="button" onClick={() => props.onOpenChange(false)}>
            {texts.cancel}
          </button>
          <button type="button" className="lu-approval-allow" disabled={props.busy || text.trim().length === 0} onClick={save}>
            {props.busy ? texts.saving : texts.save}
          </button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
