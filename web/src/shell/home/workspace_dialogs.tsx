// Small dialogs of the home view: import a thread by id, rename and delete a
// workspace.
import { useState } from "react";
import { getAvailableProviderProfiles, INHERIT_PROFILE_SELECTION_ID } from "../../api/profiles";
import { workspaceName, type WorkspaceEntry } from "../../api/workspace_api";
import { useAppShellStore } from "../app_store";
import { toast } from "../modal/toast_store";
import { closeTabsByIds } from "../tabs/chat_tabs_store";
import { handleImportThreadById, handleRemoveWorkspace, handleRenameWorkspace, refreshWorkspaces } from "../workspaces/workspace_controller";
import type { HomeText } from "./home_texts";

function message(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function ImportThreadDialog(props: { texts: HomeText; onClose: () => void }) {
  const { texts } = props;
  const settings = useAppShellStore((state) => state.settings);
  const [threadId, setThreadId] = useState("");
  const [profileId, setProfileId] = useState(INHERIT_PROFILE_SELECTION_ID);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const submit = () => {
    setBusy(true);
    setError(null);
    handleImportThreadById(threadId, profileId, texts)
      .then((result) => {
        toast({ title: texts.importThread, description: result });
        props.onClose();
      })
      .catch((failure: unknown) => setError(message(failure)))
      .finally(() => setBusy(false));
  };
  return (
    <div className="lu-dialog-overlay" data-testid="import-thread-dialog">
      <form
        className="lu-dialog-content lu-add-project"
        role="dialog"
        aria-label={texts.importThread}
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        <strong>{texts.importThread}</strong>
        <p>{texts.importThreadHint}</p>
        <label>
          {texts.importThreadId}
          <input autoFocus value={threadId} placeholder={texts.importInputPlaceholder} disabled={busy} onChange={(event) => setThreadId(event.target.value)} />
        </label>
        <label>
          {texts.importProvider}
          <select value={profileId} disabled={busy} onChange={(event) => setProfileId(event.target.value)}>
            <option value={INHERIT_PROFILE_SELECTION_ID}>{texts.autoResolve}</option>
            {getAvailableProviderProfiles(settings).map((profile) => (
              <option key={profile.id} value={profile.id}>
                {profile.label}
              </option>
            ))}
          </select>
        </label>
        {error ? <p className="lu-approval-error">{error}</p> : null}
        <div className="lu-approval-actions">
          <button type="button" disabled={busy} onClick={props.onClose}>
            {texts.close}
          </button>
          <button type="submit" className="lu-approval-allow" disabled={busy}>
            {busy ? texts.importing : texts.importAction}
          </button>
        </div>
      </form>
    </div>
  );
}

export function RenameWorkspaceDialog(props: { workspace: WorkspaceEntry; texts: HomeText; onClose: () => void }) {
  const { texts } = props;
  const [name, setName] = useState(workspaceName(props.workspace));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  return (
    <div className="lu-dialog-overlay">
      <form
        className="lu-dialog-content lu-add-project"
        role="dialog"
        aria-label={texts.renameDialogTitleWorkspace}
        onSubmit={(event) => {
          event.preventDefault();
          if (name.trim().length === 0) return props.onClose();
          setBusy(true);
          handleRenameWorkspace(props.workspace, name.trim())
            .then(props.onClose)
            .catch((failure: unknown) => setError(message(failure)))
            .finally(() => setBusy(false));
        }}
      >
        <strong>{texts.renameDialogTitleWorkspace}</strong>
        <input autoFocus value={name} placeholder={texts.renameInputPlaceholder} disabled={busy} onChange={(event) => setName(event.target.value)} />
        {error ? <p className="lu-approval-error">{error}</p> : null}
        <div className="lu-approval-actions">
          <button type="button" disabled={busy} onClick={props.onClose}>
            {texts.close}
          </button>
          <button type="submit" className="lu-approval-allow" disabled={busy}>
            {busy ? texts.saving : texts.confirmRename}
          </button>
        </div>
      </form>
    </div>
  );
}

/** "Remove {name} …?" with Cancel and the confirming button; it cannot be dismissed while busy. */
export function ConfirmRemovalDialog(props: { title: string; lead: string; name: string; hint: string; texts: HomeText; busy?: boolean; testId?: string; onCancel: () => void; onConfirm: () => void }) {
  const { texts } = props;
  return (
    <div className="lu-dialog-overlay" data-testid={props.testId}>
      <div className="lu-dialog-content lu-add-project" role="alertdialog" aria-modal="true" aria-label={props.title}>
        <strong>{props.title}</strong>
        <p>
          {props.lead} {props.name} {props.hint}
        </p>
        <div className="lu-approval-actions">
          <button type="button" disabled={props.busy} onClick={props.onCancel}>
            {texts.cancel}
          </button>
          <button type="button" className="lu-approval-allow" data-testid={props.testId ? `${props.testId}-confirm` : undefined} disabled={props.busy} onClick={props.onConfirm}>
            {props.busy ? texts.deleting : texts.confirmDelete}
          </button>
        </div>
      </div>
    </div>
  );
}

export function DeleteWorkspaceDialog(props: { workspace: WorkspaceEntry; texts: HomeText; onClose: () => void }) {
  const { texts } = props;
  const [busy, setBusy] = useState(false);
  return (
    <ConfirmRemovalDialog
      title={texts.deleteWorkspaceTitle}
      lead={texts.confirmRemoveWorkspace}
      name={workspaceName(props.workspace)}
      hint={texts.deleteWorkspaceHint}
      texts={texts}
      busy={busy}
      onCancel={props.onClose}
      onConfirm={() => {
        setBusy(true);
        handleRemoveWorkspace(props.workspace, (ids) => closeTabsByIds(ids, async () => void (await refreshWorkspaces())))
          .then(props.onClose)
          .catch((failure: unknown) => toast({ variant: "destructive", title: texts.deleteWorkspaceTitle, description: message(failure) }))
          .finally(() => setBusy(false));
      }}
    />
  );
}
