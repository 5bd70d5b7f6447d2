// Removing a thread from a workspace's list with a six-second undo window.
import { toast } from "../modal/toast_store";
import { commitThreadRemoval, useWorkspaceDataStore } from "../workspaces/workspace_controller";
import type { ThreadSummary } from "../workspaces/thread_list";
import type { HomeText } from "./home_texts";

export const REMOVAL_COMMIT_MS = 6_000;
const CONFIRMING_MS = 1_200;

/** "title...-abcd-xyz": the title cut to leave room for the short id. */
export function shortThreadRemovalLabel(title: string, threadId: string | null): string {
  if (!threadId) return title.length > 20 ? `${title.slice(0, 20)}...` : title;
  const shortId = threadId.length <= 8 ? threadId : `${threadId.slice(0, 4)}-${threadId.slice(-3)}`;
  const suffix = `-${shortId}`;
  const limit = Math.max(4, 20 - suffix.length);
  let cut = title;
  if (title.length > limit) {
    if (limit <= 4) cut = `${title.slice(0, limit)}...`;
    else {
      const head = Math.ceil((limit - 3) / 2);
      const tail = limit - 3 - head;
      cut = `${title.slice(0, head)}...${tail > 0 ? title.slice(-tail) : ""}`;
    }
  }
  return `${cut}${suffix}`;
}

function setPending(key: string, pending: boolean): void {
  useWorkspaceDataStore.setState((state) => ({
    pendingDeletions: pending ? [...new Set([...state.pendingDeletions, key])] : state.pendingDeletions.filter((entry) => entry !== key),
  }));
}

export function removeThreadWithUndo(workspaceId: string, workspaceName: string, thread: ThreadSummary, texts: HomeText): void {
  const key = `${workspaceId}::${thread.id}`;
  if (useWorkspaceDataStore.getState().pendingDeletions.includes(key)) return;
  setPending(key, true);
  const label = shortThreadRemovalLabel(thread.name?.trim() || thread.preview?.trim() || workspaceName, thread.id);
  const deadline = Date.now() + REMOVAL_COMMIT_MS;
  const description = () => `${label} · ${texts.confirmInSeconds(Math.max(1, Math.ceil((deadline - Date.now()) / 1000)))}`;
  let undone = false;
  const handle = toast({
    title: texts.removedFromThreadList,
    description: description(),
    duration: 7_200,
    stackKey: "thread-delete-undo",
    stackLimit: 6,
    action: {
      altText: texts.undo,
      label: texts.undo,
      onClick: () => {
        undone = true;
        clearInterval(ticker);
        clearTimeout(commit);
        setPending(key, false);
        handle.dismiss();
      },
    },
  });
  const ticker = setInterval(() => handle.update({ description: description() }), 1_000);
  const commit = setTimeout(() => {
    clearInterval(ticker);
    if (undone) return;
    handle.update({ title: texts.confirmingRemoval, description: label, action: undefined });
    void commitThreadRemoval(workspaceId, thread.id)
      .then(() => {
        setPending(key, false);
        setTimeout(() => handle.dismiss(), CONFIRMING_MS);
      })
      .catch((error: unknown) => {
        setPending(key, false);
        handle.dismiss();
        toast({ variant: "destructive", title: texts.removeThreadFailed, description: error instanceof Error ? error.message : String(error) });
      });
  }, REMOVAL_COMMIT_MS);
}
