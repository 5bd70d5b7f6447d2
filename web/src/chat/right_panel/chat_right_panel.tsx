// The chat page's split with the right panel: the page's own content on the
// left, the panel on the right with a divider between them, and the tabs
// this program has built registered into the panel's frame.
import { useMemo, useRef, type ReactNode } from "react";
import { asRecord, asText, type JsonRecord } from "../../api/normalize";
import type { AppSettings } from "../../api/settings/app_settings";
import type { WorkspaceEntry } from "../../api/workspace_api";
import { getSymphonyThreadContext } from "../../api/command_table";
import type { AppLocale } from "../../i18n/locale";
import { formatRelativeTime } from "../../i18n/relative_time";
import { displayRouteProviderLabel } from "../../settings/route_resolution";
import { handleOpenThread, useWorkspaceDataStore } from "../../shell/workspaces/workspace_controller";
import type { WorkspaceChatPageText } from "../chat_texts";
import type { ChatViewState } from "../chat_session";
import { useFeatureProbe } from "./feature_probe";
import { HistoryTab, type HistoryRow } from "./history_tab";
import { RightPanel } from "./right_panel";
import { RightPanelIcon } from "./right_panel_icons";
import { getRightPanelText, type RightPanelText } from "./right_panel_texts";
import { StatusTab, type StatusTabData } from "./status/status_tab";
import { RightPanelTabRegistry } from "./tab_registry";
import { TasksTab } from "./tasks/tasks_tab";
import { useRightPanel } from "./use_right_panel";

export interface ChatRightPanelContext {
  locale: AppLocale;
  texts: RightPanelText;
  workspaceId: string;
  threadId: string | null;
  previewMode: boolean;
  tasksAvailable: boolean;
  status: StatusTabData;
  history: { rows: HistoryRow[]; onOpen: (threadId: string) => void };
  onOpenWorkUnitThread: (childThreadId: string) => void;
}

/** The tabs built in this program; source control, terminals and the browser join when they exist. */
function createChatTabRegistry(): RightPanelTabRegistry<ChatRightPanelContext> {
  const registry = new RightPanelTabRegistry<ChatRightPanelContext>();
  registry.register({ id: "status", icon: "cpu", hosting: "scroll", available: () => true, render: (context) => <StatusTab data={context.status} /> });
  registry.register({
    id: "history",
    icon: "message-square",
    hosting: "scroll",
    available: () => true,
    render: (context) => <HistoryTab rows={context.history.rows} activeThreadId={context.threadId} texts={context.texts} relativeTime={(seconds) => formatRelativeTime(seconds * 1000, context.locale)} onOpen={context.history.onOpen} />,
  });
  registry.register({
    id: "todo",
    icon: "list-todo",
    hosting: "scroll",
    available: (context) => context.tasksAvailable,
    render: (context) => <TasksTab workspaceId={context.workspaceId} threadId={context.threadId} disabled={context.previewMode} texts={context.texts.tasks} onOpenWorkUnitThread={context.onOpenWorkUnitThread} />,
  });
  return registry;
}

/** The account line of the status tab. */
export function accountLabel(status: JsonRecord | null, texts: Pick<WorkspaceChatPageText, "accountLoading" | "apiKey" | "accountNotSignedIn" | "accountNotRequired">): string {
  if (status === null) return texts.accountLoading;
  const account = asRecord(status.account);
  if (Object.keys(account).length > 0) {
    if (asText(account.type) === "apiKey") return texts.apiKey;
    return [asText(account.email), asText(account.planType)].filter(Boolean).join(" · ");
  }
  return status.requiresOpenaiAuth === true ? texts.accountNotSignedIn : texts.accountNotRequired;
}

export interface ChatRightPanelLayoutProps {
  locale: AppLocale;
  workspace: WorkspaceEntry;
  workspaceName: string;
  workspacePath: string;
  view: ChatViewState;
  chatTexts: WorkspaceChatPageText;
  appSettings: AppSettings;
  previewMode: boolean;
  threadTitle: string | null;
  route: { profileId: string; supplierId: string | null; realProviderOverride: string | null };
  runtime: { model: string; thinking: string; permission: string; serviceTier: string | null };
  children: ReactNode;
}

export function ChatRightPanelLayout(props: ChatRightPanelLayoutProps) {
  const layoutRef = useRef<HTMLDivElement>(null);
  const registry = useMemo(createChatTabRegistry, []);
  const view = props.view;
  const threadId = view.activeThreadId;
  const panel = useRightPanel({ workspaceId: props.workspace.id, threadId, storedOrder: props.appSettings.rightPanelTabOrder, layout: layoutRef });
  const texts = getRightPanelText(props.locale);
  const tasks = useFeatureProbe("symphony", () => getSymphonyThreadContext({ workspaceId: props.workspace.id, threadId: threadId ?? "" }));
  const threadCache = useWorkspaceDataStore((state) => state.threadCache);
  const threads = useMemo(() => threadCache.find((entry) => entry.workspaceId === props.workspace.id)?.threads ?? [], [threadCache, props.workspace.id]);
  const openThread = (id: string) => {
    const thread = threads.find((entry) => entry.id === id);
    if (thread) handleOpenThread(props.workspace, thread, thread.providerId ?? thread.preferredProfileId ?? props.route.profileId);
  };
  const provider = useWorkspaceDataStore((state) => state.providerStore.providers.find((entry) => entry.id === props.route.profileId) ?? null);
  const supplier = useWorkspaceDataStore((state) => state.supplierStore.suppliers.find((entry) => entry.id === props.route.supplierId) ?? null);
  const profileLabel = displayRouteProviderLabel({ providerId: props.route.profileId, label: provider?.name ?? null, locale: props.locale });
  const supplierLabel = supplier?.name ?? props.route.supplierId ?? "--";
  const processing = view.phase === "sending" || view.phase === "streaming";
  const context: ChatRightPanelContext = {
    locale: props.locale,
    texts,
    workspaceId: props.workspace.id,
    threadId,
    previewMode: props.previewMode,
    tasksAvailable: tasks === "available",
    status: {
      locale: props.locale,
      texts,
      cardSettings: props.appSettings.statusPanelCards,
      workspaceName: props.workspaceName,
      workspacePath: props.workspacePath,
      threadId,
      threadTitle: props.threadTitle,
      cwd: view.runtime?.cwd ?? null,
      connected: view.phase !== "error",
      processing,
      queueLength: view.queue.queue.length,
      plan: view.activeTurnPlan,
      runtime: { route: profileLabel, supplier: supplierLabel, model: props.runtime.model, tier: props.runtime.serviceTier, thinking: props.runtime.thinking, permission: props.runtime.permission },
      tokenUsage: view.tokenUsage,
      // The status error names the account read only while no account was read.
      account: { status: view.accountStatus, label: accountLabel(view.accountStatus, props.chatTexts), error: view.accountStatus === null ? view.statusError : null },
      officialRoute: props.route.profileId === "__default__" || props.route.realProviderOverride === "codex",
      rateLimits: view.rateLimitsStatus,
    },
    history: {
      rows: [...threads]
        .sort((a, b) => (b.updatedAt ?? 0) - (a.updatedAt ?? 0))
        .map((thread) => ({ id: thread.id, title: thread.name?.trim() || thread.preview?.trim() || thread.id, updatedAt: thread.updatedAt })),
      onOpen: openThread,
    },
    onOpenWorkUnitThread: openThread,
  };
  return (
    <div ref={layoutRef} className="lu-chat-layout" data-right-panel={panel.open ? "open" : "closed"}>
      <div className="lu-chat-layout-main" style={panel.open ? { flex: `0 0 ${panel.mainShare}%` } : undefined}>
        {props.children}
        {panel.open ? null : (
          <button type="button" className="lu-rp-icon-button lu-rp-open" aria-label={texts.openPanel} title={texts.openPanel} data-testid="right-panel-open" onClick={() => panel.setOpen(true)}>
            <RightPanelIcon name="panel-right" />
          </button>
        )}
      </div>
      {panel.open ? (
        <>
          <div className="lu-split-divider lu-rp-divider" role="separator" aria-orientation="vertical" aria-label={texts.resizePanel} data-testid="right-panel-divider" onPointerDown={panel.onDividerPointerDown} />
          <RightPanel
            registry={registry}
            context={context}
            texts={texts}
            order={panel.order}
            activeTab={panel.activeTab}
            onActiveTabChange={panel.setActiveTab}
            onOrderChange={panel.changeOrder}
            onClose={() => panel.setOpen(false)}
          />
        </>
      ) : null}
    </div>
  );
}
