// The main window's "Task still running" dialog and its sources: the tray's
// quit while work runs (an app-control event).
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "./modal/dialog";
import { useAppShellStore } from "./app_store";
import { confirmQuit, dismissQuitRequest, listenQuitRequests, useQuitGuardStore } from "./quit_guard";
import type { ShellTexts } from "./shell_texts";
import { useAsyncSubscription } from "./use_async_subscription";

export function useQuitRequests(): void {
  const mainWindowReady = useAppShellStore((state) => state.windowContextReady && state.windowContext.kind === "main");
  useAsyncSubscription(mainWindowReady, listenQuitRequests);
}

export function QuitGuardDialog({ texts }: { texts: ShellTexts }) {
  const request = useQuitGuardStore((state) => state.request);
  return (
    <AlertDialog open={request !== null} onOpenChange={(open) => (open ? undefined : dismissQuitRequest())}>
      <AlertDialogContent data-testid="quit-guard-dialog">
        <AlertDialogHeader>
          <AlertDialogTitle>{texts.activeWorkQuitTitle}</AlertDialogTitle>
          <AlertDialogDescription>{texts.activeWorkQuitDescription(request?.label ?? null)}</AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>{texts.activeWorkQuitCancel}</AlertDialogCancel>
          <AlertDialogAction onClick={() => void confirmQuit(texts.quitFailed)}>{texts.activeWorkQuitConfirm}</AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
