// "Open with Zazava": the main window takes the pending paths at start and on
// every request event, and adds them as workspaces once settings and
// workspaces are known.
import { useEffect } from "react";
import { appLog } from "../api/app_log";
import { listenWorkspaceOpenRequested } from "../api/events";
import { isDesktopRuntime } from "../api/runtime";
import { takePendingWorkspaceOpenPaths } from "../api/shell_api";
import { addWorkspace } from "../api/workspace_api";
import { browserLanguage, resolveAppLocale } from "../i18n/locale";
import { useAppShellStore } from "./app_store";
import { toast } from "./modal/toast_store";
import { getShellText } from "./shell_texts";
import { refreshWorkspaces } from "./use_hydration";
import { WorkspaceOpenQueue } from "./workspace_open_queue";

const queue = new WorkspaceOpenQueue();
let batchRunning = false;

function shellTexts() {
  const { settings, systemLocale } = useAppShellStore.getState();
  return getShellText(resolveAppLocale(settings.appLanguage, systemLocale ?? browserLanguage()));
}

async function runBatches(): Promise<void> {
  const state = useAppShellStore.getState();
  if (batchRunning || !state.settingsHydrated || !state.workspacesHydrated || queue.size === 0) return;
  batchRunning = true;
  try {
    while (queue.size > 0) {
      const batch = queue.takeBatch();
      useAppShellStore.getState().set({ loading: true });
      let lastAdded: string | null = null;
      for (const { path } of batch) {
        try {
          const before = new Set(useAppShellStore.getState().workspaces.map((workspace) => workspace.id));
          await addWorkspace({ path, codexBin: useAppShellStore.getState().settings.codexBin });
          await refreshWorkspaces();
          const added = useAppShellStore.getState().workspaces.find((workspace) => !before.has(workspace.id));
          lastAdded = added?.id ?? lastAdded;
        } catch (error) {
          const texts = shellTexts();
          toast({
            variant: "destructive",
            title: texts.workspaceOpenFailedTitle,
            description: `${texts.workspaceOpenFailedDescription(path)} ${error instanceof Error ? error.message : String(error)}`,
          });
        }
      }
      queue.release(batch);
      useAppShellStore.getState().set({
        loading: false,
        screen: "home",
        activeTabId: null,
        ...(lastAdded !== null ? { selectedWorkspaceId: lastAdded } : {}),
      });
    }
  } finally {
    batchRunning = false;
  }
}

async function takePending(): Promise<void> {
  try {
    if (queue.enqueue(await takePendingWorkspaceOpenPaths()) > 0) await runBatches();
  } catch (error) {
    appLog("warn", "workspace-open", "failed to take pending workspace paths", error);
  }
}

export function useWorkspaceOpenRequests(): void {
  const active = useAppShellStore(
    (state) => state.windowContextReady && state.windowContext.kind === "main" && isDesktopRuntime(),
  );
  const hydrated = useAppShellStore((state) => state.settingsHydrated && state.workspacesHydrated);

  useEffect(() => {
    if (!active) return undefined;
    void takePending();
    return listenWorkspaceOpenRequested(() => void takePending());
  }, [active]);

  useEffect(() => {
    if (active && hydrated) void runBatches();
  }, [active, hydrated]);
}
