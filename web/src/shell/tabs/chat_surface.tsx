// The chat surface: one chat page per tab hosted by this window, each kept
// mounted while its tab lives; only the active one is visible. Tabs recreated
// from memory stay unmounted until they are first shown.
import { useCallback } from "react";
import { WorkspaceChatPage } from "../../chat/workspace_chat_page";
import { useAppShellStore } from "../app_store";
import { applyThreadPresentationPatch, effectiveAccessMode, refreshThreadsForWorkspace, useWorkspaceDataStore } from "../workspaces/workspace_controller";
import { handleTabUpdate, handleTabViewStateUpdate, useChatTabsStore } from "./chat_tabs_store";
import { setTabPendingApproval } from "../attention/island_publisher";
import type { ChatTab } from "./tab_model";

function ChatTabPage({ tab, active }: { tab: ChatTab; active: boolean }) {
  const settings = useAppShellStore((state) => state.settings);
  const threads = useWorkspaceDataStore((state) => state.threadCache.find((entry) => entry.workspaceId === tab.workspace.id)?.threads);
  const accessStore = useWorkspaceDataStore((state) => state.accessStore);
  void accessStore;
  const revealLatest = useChatTabsStore((state) => state.revealLatest[tab.id] ?? 0);
  const onTabUpdate = useCallback((tabId: string, patch: Parameters<typeof handleTabUpdate>[1]) => handleTabUpdate(tabId, patch), []);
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
        initialEnvironmentProfileIds={tab.initialEnvironmentProfileIds}
        revealLatestRequestKey={revealLatest}
        onTabUpdate={onTabUpdate}
        onViewStateChange={onViewStateChange}
        onRefreshThreads={onRefreshThreads}
        onPendingApprovalChange={setTabPendingApproval}
        onApplyThreadPresentationPatch={applyThreadPresentationPatch}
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
        tab.restorePending && tab.id !== activeTabId ? null : <ChatTabPage key={tab.id} tab={tab} active={screen !== "home" && tab.id === activeTabId} />,
      )}
    </div>
  );
}
