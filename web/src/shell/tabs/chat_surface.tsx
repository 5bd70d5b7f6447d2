// The chat surface: one chat page per tab hosted by this window, each kept
// mounted while its tab lives; only the active one is visible. Tabs recreated
// from memory stay unmounted until they are first shown.
import { useCallback } from "react";
import { WorkspaceChatPage } from "../../chat/workspace_chat_page";
import { useAppShellStore } from "../app_store";
import { applyThreadPresentationPatch, effectiveAccessMode, refreshThreadsForWorkspace, refreshWorkspaces, threadsForWorkspace, useWorkspaceDataStore } from "../workspaces/workspace_controller";
import { handleSwitchThreadRuntime, type RuntimeSwitch } from "../workspaces/thread_routes";
import { handleDeriveWorkspaceThread } from "../workspaces/thread_derivation";
import { WorktreeProvisioningPanel } from "./worktree_provisioning_panel";
import { handleTabUpdate, handleTabViewStateUpdate, useChatTabsStore } from "./chat_tabs_store";
import { setTabPendingApproval } from "../attention/island_publisher";
import type { ChatTab } from "./tab_model";

async function deriveThread(workspaceId: string, threadId: string, kind: "worktree" | "local"): Promise<void> {
  const workspace = useAppShellStore.getState().workspaces.find((entry) => entry.id === workspaceId);
  const thread = threadsForWorkspace(workspaceId).find((entry) => entry.id === threadId);
  if (!workspace || !thread) throw new Error(`thread ${threadId} is not listed in its workspace`);
  await handleDeriveWorkspaceThread(workspace, thread, kind);
}

function openRiskControlSettings(): void {
  useAppShellStore.getState().set({ settingsSectionRequest: { section: "codexAccountGateway", revision: Date.now() } });
  useAppShellStore.getState().openSettings();
}

function ChatTabPage({ tab, active }: { tab: ChatTab; active: boolean }) {
  const settings = useAppShellStore((state) => state.settings);
  const threads = useWorkspaceDataStore((state) => state.threadCache.find((entry) => entry.workspaceId === tab.workspace.id)?.threads);
  const accessStore = useWorkspaceDataStore((state) => state.accessStore);
  void accessStore;
  const revealLatest = useChatTabsStore((state) => state.revealLatest[tab.id] ?? 0);
  const onTabUpdate = useCallback((tabId: string, patch: Parameters<typeof handleTabUpdate>[1] & { workspacePath?: string }) => {
    const { workspacePath, ...rest } = patch;
    // A moved workspace comes back with the refreshed list, which the tabs follow.
    if (workspacePath !== undefined) void refreshWorkspaces().catch(() => undefined);
    handleTabUpdate(tabId, rest);
  }, []);
  const onSwitchThreadRuntime = useCallback(
    (input: Omit<RuntimeSwitch, "tabId" | "workspace" | "currentProfileId" | "currentSupplierId" | "currentRealProviderOverride" | "accessMode">) =>
      handleSwitchThreadRuntime({
        ...input,
        tabId: tab.id,
        workspace: tab.workspace,
        currentProfileId: tab.profileId,
        currentSupplierId: tab.supplierId,
        currentRealProviderOverride: tab.realProviderOverride,
        accessMode: effectiveAccessMode(tab.workspace.id, tab.threadId, tab.accessMode),
      }),
    [tab],
  );
  const onViewStateChange = useCallback((tabId: string, patch: Parameters<typeof handleTabViewStateUpdate>[1]) => handleTabViewStateUpdate(tabId, patch), []);
  const onRefreshThreads = useCallback(async (workspaceId: string, profileId: string) => {
    await refreshThreadsForWorkspace(workspaceId, profileId).catch(() => undefined);
  }, []);
  return (
    <div className="lu-chat-tab-host" hidden={!active} data-active={active}>
      <WorkspaceChatPage
        tabId={tab.id}
        workspace={tab.workspace}
        profileId={tab.profileId}
        supplierId={tab.supplierId}
        realProviderOverride={tab.realProviderOverride}
        tabServiceTier={tab.serviceTier}
        accessMode={effectiveAccessMode(tab.workspace.id, tab.threadId, tab.accessMode)}
        threadId={tab.threadId}
        terminalRuntimeModeOverride={tab.terminalRuntimeModeOverride}
        isActiveTab={active}
        appSettings={settings}
        threads={threads ?? []}
        initialComposerDocument={tab.composerDocument}
        initialMessageQueue={tab.messageQueue}
        initialQueueAutoDrainPaused={tab.queueAutoDrainPaused}
        initialPrompt={tab.initialPrompt}
        initialPlanModeEnabled={tab.initialPlanModeEnabled}
        initialModelOverride={tab.initialModelOverride}
        initialThinkingOverride={tab.initialThinkingOverride}
        initialGoalComposeMode={tab.initialGoalComposeMode}
        initialEnvironmentProfileIds={tab.initialEnvironmentProfileIds}
        revealLatestRequestKey={revealLatest}
        initialMessageScrollTop={tab.messageScrollTop}
        onTabUpdate={onTabUpdate}
        onViewStateChange={onViewStateChange}
        onRefreshThreads={onRefreshThreads}
        onPendingApprovalChange={setTabPendingApproval}
        onApplyThreadPresentationPatch={applyThreadPresentationPatch}
        onDeriveThread={deriveThread}
        onSwitchThreadRuntime={onSwitchThreadRuntime}
        onOpenRiskControlSettings={openRiskControlSettings}
      />
    </div>
  );
}

export function ChatSurface() {
  const tabs = useChatTabsStore((state) => state.tabs);
  const activeTabId = useAppShellStore((state) => state.activeTabId);
  const screen = useAppShellStore((state) => state.screen);
  const windowId = useAppShellStore((state) => state.windowContext.id);
  const hosted = tabs.filter((tab) => tab.hostWindowId === windowId);
  return (
    <div className="lu-chat-surface" data-testid="chat-surface">
      {hosted.map((tab) =>
        tab.restorePending && tab.id !== activeTabId ? null : tab.worktreeProvisioning !== null ? (
          <WorktreeProvisioningPanel key={tab.id} tab={tab} active={screen !== "home" && tab.id === activeTabId} />
        ) : (
          <ChatTabPage key={tab.id} tab={tab} active={screen !== "home" && tab.id === activeTabId} />
        ),
      )}
    </div>
  );
}
