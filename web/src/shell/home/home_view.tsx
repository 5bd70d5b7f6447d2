// The home view of the main window: the start page (hero, the first-message
// composer, quick prompts, the selected workspace's connection) and the
// projects with the threads of the selected one.
import { workspaceName, workspacePath } from "../../api/workspace_api";
import { useEffect, useMemo, useRef, useState } from "react";
import { useDismiss } from "../use_dismiss";
import { useStore } from "zustand";
import type { WorkspaceEntry } from "../../api/workspace_api";
import { formatRelativeTime } from "../../i18n/relative_time";
import { useRiskControlReads, WorkspaceRiskControlButton } from "./workspace_risk_control";
import { useI18n } from "../../i18n/use_i18n";
import { useAppShellStore } from "../app_store";
import { toast, toastStore } from "../modal/toast_store";
import {
  ensureWorkspaceConnected,
  handleArchiveWorkspaceThread,
  handleOpenThread,
  handleRenameThread,
  handleSetWorkspaceThreadPinned,
  handleSetWorkspacePinned,
  handleScanWorkspaceSubdirectoryThreads,
  refreshThreadsForWorkspace,
  refreshWorkspaces,
  threadsForWorkspace,
  useWorkspaceDataStore,
} from "../workspaces/workspace_controller";
import { shortThreadId, symphonyStateKey, type ThreadSummary } from "../workspaces/thread_list";
import { handleForkWorkspaceThread } from "../workspaces/thread_derivation";
import { handleThreadSupplierChange } from "../workspaces/thread_routes";
import { providerUsesSupplier, routeProviderChoices, supplierOptionsForRouteProvider } from "../../settings/route_resolution";
import { getHomeText, type HomeText } from "./home_texts";
import { removeThreadWithUndo } from "./thread_removal";
import { AddProjectDialog } from "./add_project_dialog";
import { ConfirmRemovalDialog, DeleteWorkspaceDialog, ImportThreadDialog, RenameWorkspaceDialog } from "./workspace_dialogs";
import { StartComposer } from "./start_composer";
import { onFirstProjectPromptClosed } from "../onboarding/use_first_run";
import { getLaunchText } from "./launch_texts";
import { persistSettingsPatch } from "../settings_persistence";
import { setWorkspaceDefaultProfile } from "../../api/command_table";
import { INHERIT_PROFILE_SELECTION_ID } from "../../api/profiles";

function lastSegment(path: string | null): string {
  return (path ?? "").replace(/\\/g, "/").replace(/\/+$/, "").split("/").pop() ?? "";
}

function SymphonyChips({ thread, texts }: { thread: ThreadSummary; texts: HomeText }) {
  const chips: string[] = [];
  if (thread.symphonyWorkflowState) {
    const state = texts.symphonyState(symphonyStateKey(thread.symphonyWorkflowState));
    chips.push(thread.symphonyReference ? `${thread.symphonyReference} · ${state}` : state);
  }
  if (thread.symphonyRunStatus === "running") chips.push(texts.symphonyRunning);
  if (thread.symphonyRunStatus === "retrying") chips.push(texts.symphonyRetry(thread.symphonyRetryAttempt));
  if (thread.symphonyAutoRun) chips.push(texts.symphonyAutoRun);
  return (
    <>
      {chips.map((chip) => (
        <span key={chip} className="lu-thread-chip" data-testid="symphony-chip">
          {chip}
        </span>
      ))}
    </>
  );
}

/** The row's own provider and supplier choices; a supplier change is applied at once and taken back when it fails. */
function ThreadRouteSelectors(props: { workspace: WorkspaceEntry; thread: ThreadSummary; texts: HomeText; choice: { providerId: string; supplierId: string }; onChoice: (choice: { providerId: string; supplierId: string }) => void }) {
  const { thread, texts, choice } = props;
  const providerStore = useWorkspaceDataStore((state) => state.providerStore);
  const supplierStore = useWorkspaceDataStore((state) => state.supplierStore);
  const providerId = choice.providerId || thread.providerId || "";
  const suppliers = providerUsesSupplier(providerId) ? supplierOptionsForRouteProvider(supplierStore.suppliers, providerId) : [];
  return (
    <span className="lu-thread-route" onClick={(event) => event.stopPropagation()}>
      <select aria-label={texts.providerLabel} value={choice.providerId} onChange={(event) => props.onChoice({ providerId: event.target.value, supplierId: "" })}>
        <option value="">{`${texts.auto} · ${thread.providerId ? (providerStore.providers.find((entry) => entry.id === thread.providerId)?.name ?? thread.providerId) : (thread.modelProvider ?? "")}`}</option>
        {providerStore.providers.map((provider) => (
          <option key={provider.id} value={provider.id}>
            {provider.name}
          </option>
        ))}
      </select>
      <select
        aria-label={texts.supplierLabel}
        value={choice.supplierId}
        disabled={!providerUsesSupplier(providerId)}
        onChange={(event) => {
          const previous = choice;
          const next = { providerId, supplierId: event.target.value };
          props.onChoice(next);
          if (next.supplierId) void handleThreadSupplierChange(props.workspace, thread, providerId, next.supplierId).catch((error: unknown) => {
            props.onChoice(previous);
            toast({ variant: "destructive", title: texts.supplierLabel, description: error instanceof Error ? error.message : String(error) });
          });
        }}
      >
        {!providerUsesSupplier(providerId) ? <option value="">{texts.officialSupplier}</option> : <option value="">—</option>}
        {suppliers.map((supplier) => (
          <option key={supplier.id} value={supplier.id}>
            {supplier.name}
          </option>
        ))}
      </select>
    </span>
  );
}

function ThreadRow({ workspace, thread, texts }: { workspace: WorkspaceEntry; thread: ThreadSummary; texts: HomeText }) {
  const { locale } = useI18n();
  const title = (thread.name ?? thread.preview ?? thread.id).replace(/\s+/g, " ");
  const [choice, setChoice] = useState({ providerId: "", supplierId: "" });
  const [confirmRemove, setConfirmRemove] = useState(false);
  const [forking, setForking] = useState(false);
  const open = (terminal: "detached" | null) => handleOpenThread(workspace, thread, choice.providerId || null, choice.supplierId || null, terminal);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [renameError, setRenameError] = useState<string | null>(null);
  const pinned = workspace.pinnedThreadIds.includes(thread.id);
  const fail = (error: unknown) => toast({ variant: "destructive", title: title, description: error instanceof Error ? error.message : String(error) });
  const menuRef = useRef<HTMLDivElement>(null);
  useDismiss(menu !== null, () => setMenu(null), [menuRef]);
  return (
    <div
      className="lu-thread-row"
      data-testid="home-thread-row"
      data-thread-id={thread.id}
      onContextMenu={(event) => {
        event.preventDefault();
        setMenu({ x: event.clientX, y: event.clientY });
      }}
    >
      {menu ? (
        <div ref={menuRef} className="lu-context-menu" role="menu" style={{ left: menu.x, top: menu.y }} onPointerDown={(event) => event.stopPropagation()}>
          <button type="button" role="menuitem" onClick={() => (setMenu(null), void handleSetWorkspaceThreadPinned(workspace, thread, !pinned).catch(fail))}>
            {pinned ? texts.unpinThread : texts.pinThread}
          </button>
          <button
            type="button"
            role="menuitem"
            disabled={forking}
            onClick={() => {
              setMenu(null);
              setForking(true);
              void handleForkWorkspaceThread(workspace, thread)
                .catch(fail)
                .finally(() => setForking(false));
            }}
          >
            {forking ? texts.saving : texts.forkThread}
          </button>
          <button type="button" role="menuitem" onClick={() => (setMenu(null), void navigator.clipboard?.writeText(thread.id).catch(() => undefined))}>
            {texts.copyThreadId}
          </button>
          <button type="button" role="menuitem" onClick={() => (setMenu(null), setConfirmRemove(true))}>
            {texts.removeFromProjectThreadList}
          </button>
          <button type="button" role="menuitem" onClick={() => (setMenu(null), void handleArchiveWorkspaceThread(workspace, thread).catch(fail))}>
            {texts.archiveThread}
          </button>
          <button type="button" role="menuitem" onClick={() => (setMenu(null), setRenaming(thread.name ?? thread.preview ?? ""))}>
            {texts.renameThread}
          </button>
        </div>
      ) : null}
      {renaming !== null ? (
        <form
          className="lu-rename-form"
          onSubmit={(event) => {
            event.preventDefault();
            const name = renaming.trim();
            if (name.length === 0) {
              setRenaming(null);
              return;
            }
            handleRenameThread(workspace, thread, name).then(
              () => setRenaming(null),
              (error: unknown) => setRenameError(error instanceof Error ? error.message : String(error)),
            );
          }}
        >
          <input autoFocus aria-label={texts.renameDialogTitleThread} value={renaming} placeholder={texts.renameInputPlaceholder} onChange={(event) => setRenaming(event.target.value)} />
          <button type="submit">{texts.confirmRename}</button>
          <button type="button" onClick={() => setRenaming(null)}>
            {texts.close}
          </button>
          {renameError ? <span className="lu-rename-error">{renameError}</span> : null}
        </form>
      ) : null}
      {confirmRemove ? (
        <ConfirmRemovalDialog
          title={texts.deleteThread}
          lead={texts.confirmRemove}
          name={title}
          hint={texts.deleteThreadHint}
          texts={texts}
          testId="remove-thread-dialog"
          onCancel={() => setConfirmRemove(false)}
          onConfirm={() => {
            setConfirmRemove(false);
            removeThreadWithUndo(workspace.id, workspaceName(workspace), thread, texts);
          }}
        />
      ) : null}
      <button type="button" className="lu-thread-row-main" onClick={() => open(null)}>
        <span className="lu-thread-title">{title}</span>
        {thread.messageCount !== null && thread.userMessageCount !== null ? <span className="lu-thread-counts">{texts.messageCounts(thread.messageCount, thread.userMessageCount)}</span> : null}
        <span className="lu-thread-meta" title={[thread.id, thread.cwd, thread.path].filter(Boolean).join("\n")}>
          {texts.cwd}
          {lastSegment(thread.cwd)} · {texts.thread}
          {shortThreadId(thread.id)}
        </span>
        {thread.lastMessagePreview ? (
          <span className="lu-thread-last">
            {thread.lastMessageRole === "user" ? texts.user : "AI"}: {thread.lastMessagePreview}
          </span>
        ) : thread.preview ? (
          <span className="lu-thread-last">
            {texts.preview}: {thread.preview}
          </span>
        ) : null}
        <SymphonyChips thread={thread} texts={texts} />
        {thread.updatedAt !== null ? <span className="lu-thread-time">{formatRelativeTime(thread.updatedAt * 1000, locale)}</span> : null}
      </button>
      <ThreadRouteSelectors workspace={workspace} thread={thread} texts={texts} choice={choice} onChoice={setChoice} />
      <button type="button" aria-label={texts.openThreadDetached} title={texts.openThreadDetached} onClick={() => open("detached")}>
        ⧉
      </button>
      <button type="button" aria-label={pinned ? texts.unpinThread : texts.pinThread} onClick={() => void handleSetWorkspaceThreadPinned(workspace, thread, !pinned).catch(fail)}>
        {pinned ? "★" : "☆"}
      </button>
      <button type="button" className="lu-thread-remove" aria-label={texts.removeFromProjectThreadList} onClick={() => setConfirmRemove(true)}>
        ×
      </button>
    </div>
  );
}

/** Pinned first, then the newest, then by name. */
export function orderProjects(workspaces: readonly WorkspaceEntry[]): WorkspaceEntry[] {
  return [...workspaces].sort((a, b) => Number(b.pinned) - Number(a.pinned) || b.createdAt - a.createdAt || workspaceName(a).localeCompare(workspaceName(b), undefined, { sensitivity: "base" }));
}

function ProjectCard({ workspace, selected, marked, texts }: { workspace: WorkspaceEntry; selected: boolean; marked: boolean; texts: HomeText }) {
  const { locale } = useI18n();
  const count = useWorkspaceDataStore((state) => {
    const pending = new Set(state.pendingDeletions);
    return (state.threadCache.find((entry) => entry.workspaceId === workspace.id)?.threads ?? []).filter((thread) => !pending.has(`${workspace.id}::${thread.id}`)).length;
  });
  const connected = workspace.connectedProfileIds.length > 0 || workspace.connected === true;
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const [dialog, setDialog] = useState<"rename" | "delete" | null>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  useDismiss(menu !== null, () => setMenu(null), [menuRef]);
  return (
    <div
      className={`lu-project-card${selected ? " lu-project-card--selected" : ""}`}
      data-testid="project-card"
      data-workspace-id={workspace.id}
      onContextMenu={(event) => {
        event.preventDefault();
        setMenu({ x: event.clientX, y: event.clientY });
      }}
    >
      {menu ? (
        <div ref={menuRef} className="lu-context-menu" role="menu" style={{ left: menu.x, top: menu.y }} onPointerDown={(event) => event.stopPropagation()}>
          <button type="button" role="menuitem" onClick={() => (setMenu(null), void handleSetWorkspacePinned(workspace, !workspace.pinned))}>
            {workspace.pinned ? texts.unpinWorkspace : texts.pinWorkspace}
          </button>
          <button type="button" role="menuitem" onClick={() => (setMenu(null), setDialog("rename"))}>
            {texts.renameWorkspace}
          </button>
          <button type="button" role="menuitem" onClick={() => (setMenu(null), setDialog("delete"))}>
            {texts.deleteWorkspace}
          </button>
        </div>
      ) : null}
      {dialog === "rename" ? <RenameWorkspaceDialog workspace={workspace} texts={texts} onClose={() => setDialog(null)} /> : null}
      {dialog === "delete" ? <DeleteWorkspaceDialog workspace={workspace} texts={texts} onClose={() => setDialog(null)} /> : null}
      <button
        type="button"
        className="lu-project-card-main"
        onClick={() => {
          useAppShellStore.getState().set({ selectedWorkspaceId: workspace.id });
          void refreshThreadsForWorkspace(workspace.id).catch(() => undefined);
        }}
      >
        <span className="lu-project-kind">{texts.projectTypeWorkspace}</span>
        {marked ? <span className="lu-project-selected">{texts.projectSelected}</span> : null}
        <strong className="lu-project-name">{workspaceName(workspace)}</strong>
        <span>{connected ? texts.connected : texts.disconnected}</span>
        <span>{count > 0 ? texts.projectThreadCount(count) : texts.projectNoThreads}</span>
        {workspace.createdAt > 0 ? <span>{formatRelativeTime(workspace.createdAt * 1000, locale)}</span> : null}
        <span className="lu-project-path">{workspacePath(workspace)}</span>
      </button>
      <WorkspaceRiskControlButton workspaceId={workspace.id} locale={locale} />
      <button type="button" aria-label={workspace.pinned ? texts.unpinWorkspace : texts.pinWorkspace} onClick={() => void handleSetWorkspacePinned(workspace, !workspace.pinned)}>
        {workspace.pinned ? "★" : "☆"}
      </button>
      <button type="button" aria-label={texts.renameWorkspace} onClick={() => setDialog("rename")}>
        ✎
      </button>
    </div>
  );
}

export function HomeView() {
  const { locale } = useI18n();
  useRiskControlReads();
  const texts = getHomeText(locale);
  const homeView = useAppShellStore((state) => state.homeView);
  const workspaces = useAppShellStore((state) => state.workspaces).filter((workspace) => !workspace.internal);
  const selectedId = useAppShellStore((state) => state.selectedWorkspaceId);
  const loading = useAppShellStore((state) => state.loading);
  const selected = workspaces.find((workspace) => workspace.id === selectedId) ?? null;
  const threadCache = useWorkspaceDataStore((state) => state.threadCache);
  const pending = useWorkspaceDataStore((state) => state.pendingDeletions);
  const connectionErrors = useWorkspaceDataStore((state) => state.connectionErrors);
  const providerStore = useWorkspaceDataStore((state) => state.providerStore);
  const threads = useMemo(() => threadsForWorkspace(selectedId), [selectedId, threadCache, pending]); // eslint-disable-line react-hooks/exhaustive-deps
  const [search, setSearch] = useState("");
  const layout = useAppShellStore((state) => state.settings.homeLayoutMode);
  const compactStart = homeView === "start" && layout === "compact";
  const [projectTab, setProjectTab] = useState<"recent" | "mine">("recent");
  const [selecting, setSelecting] = useState(false);
  const [manualView, setManualView] = useState<{ view: "grid" | "list"; many: boolean } | null>(null);
  const scan = useWorkspaceDataStore((state) => (selectedId ? state.scanStatus[selectedId] : undefined));
  const [addProjectOpen, setAddProjectOpen] = useState(false);
  const addProjectRequest = useAppShellStore((state) => state.addProjectRequest);
  const [importOpen, setImportOpen] = useState(false);
  useStore(toastStore);

  useEffect(() => {
    if (!selected) return;
    void ensureWorkspaceConnected(selected, {}).then(() => refreshThreadsForWorkspace(selected.id).catch(() => undefined));
    // Connect and list once per selected workspace.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [selected?.id]);

  const shownThreads = homeView === "start" ? threads.slice(0, 10) : threads;
  const ordered = orderProjects(workspaces);
  const tab = compactStart ? "recent" : projectTab;
  const matching = ordered.filter((workspace) =>
    search.trim().length === 0 ? true : [workspaceName(workspace), workspacePath(workspace)].some((value) => value.toLowerCase().includes(search.trim().toLowerCase())),
  );
  const filtered = tab === "recent" ? matching.slice(0, compactStart ? 12 : 8) : matching;
  // Grid up to six workspaces, list above; a manual choice holds until the count crosses six.
  const many = workspaces.length > 6;
  const view = compactStart ? "grid" : manualView && manualView.many === many ? manualView.view : many ? "list" : "grid";
  const scanning = scan !== undefined && (scan.phase === "started" || scan.phase === "progress");
  const profileChoices = routeProviderChoices(providerStore, locale);
  const connectingSelected = useWorkspaceDataStore((state) => (selected ? Object.entries(state.connecting).some(([key, value]) => value && key.startsWith(`${selected.id}::`)) : false));
  const issue = selected ? Object.entries(connectionErrors).find(([key]) => key.startsWith(`${selected.id}::`))?.[1] : undefined;
  return (
    <section className="lu-home" data-testid="home-view" data-home-view={homeView}>
      <AddProjectDialog
        open={addProjectOpen || addProjectRequest !== null}
        locale={locale}
        onOpenChange={(open) => {
          setAddProjectOpen(open);
          if (open) return;
          if (addProjectRequest?.firstProject) onFirstProjectPromptClosed();
          useAppShellStore.getState().set({ addProjectRequest: null });
        }}
      />
      {importOpen ? <ImportThreadDialog texts={texts} onClose={() => setImportOpen(false)} /> : null}
      {homeView === "start" ? (
        <div className="lu-home-hero">
          <img src="/icon.png" alt="" width={40} height={40} />
          <h1 className="lu-home-title">{texts.heroTitle}</h1>
          <p className="lu-home-subtitle">{texts.heroSubtitle}</p>
          <StartComposer workspace={selected} workspaces={workspaces} texts={texts} onAddProject={() => setAddProjectOpen(true)} />
          {selected ? (
            <div className="lu-home-connection" data-testid="home-connection">
              <span>{issue ? texts.connectionFailed : connectingSelected ? texts.connectionConnecting : selected.connectedProfileIds.length > 0 ? texts.connectionConnected : texts.connectionPending}</span>
              <label>
                {texts.activeProvider}
                <select
                  data-testid="home-default-profile"
                  value={typeof selected.defaultProfileId === "string" && selected.defaultProfileId ? selected.defaultProfileId : INHERIT_PROFILE_SELECTION_ID}
                  onChange={(event) => {
                    const value = event.target.value;
                    void setWorkspaceDefaultProfile({ workspaceId: selected.id, profileId: value === INHERIT_PROFILE_SELECTION_ID ? null : value })
                      .then(() => refreshWorkspaces())
                      .catch((error: unknown) => toast({ variant: "destructive", title: texts.activeProvider, description: error instanceof Error ? error.message : String(error) }));
                  }}
                >
                  <option value={INHERIT_PROFILE_SELECTION_ID}>{getLaunchText(locale).inheritDefault}</option>
                  {profileChoices.map((profile) => (
                    <option key={profile.id} value={profile.id}>
                      {profile.label}
                    </option>
                  ))}
                </select>
              </label>
              <span>{workspacePath(selected)}</span>
              {issue ? (
                <button type="button" onClick={() => void ensureWorkspaceConnected(selected, {}, { mode: "manual" })}>
                  {texts.reconnect}
                </button>
              ) : null}
            </div>
          ) : null}
        </div>
      ) : null}
      <div className="lu-home-projects">
        <div className="lu-home-section-header">
          <h2>{texts.projectsTitle}</h2>
          {homeView === "start" ? (
            <span className="lu-segmented" role="group" aria-label={texts.projectsTitle}>
              {(["compact", "full"] as const).map((mode) => (
                <button
                  key={mode}
                  type="button"
                  aria-pressed={layout === mode}
                  onClick={() => {
                    if (mode === "compact") {
                      setProjectTab("recent");
                      setManualView({ view: "grid", many });
                    }
                    if (layout !== mode) void persistSettingsPatch({ homeLayoutMode: mode }, "failed to save the home layout");
                  }}
                >
                  {mode === "compact" ? texts.homeLayoutCompact : texts.homeLayoutFull}
                </button>
              ))}
            </span>
          ) : null}
          {!compactStart ? (
            <span className="lu-segmented" role="tablist">
              {(["recent", "mine"] as const).map((entry) => (
                <button key={entry} type="button" role="tab" aria-selected={projectTab === entry} onClick={() => setProjectTab(entry)}>
                  {entry === "recent" ? texts.projectRecentTab : texts.projectMineTab}
                </button>
              ))}
            </span>
          ) : null}
          <input
            value={search}
            placeholder={texts.searchProjectsPlaceholder}
            onFocus={() => !compactStart && setProjectTab("mine")}
            onChange={(event) => {
              setSearch(event.target.value);
              if (!compactStart) setProjectTab("mine");
            }}
          />
          <button type="button" data-testid="home-new-project" onClick={() => setAddProjectOpen(true)}>
            {texts.newProject}
          </button>
          <button type="button" onClick={() => setImportOpen(true)}>
            {texts.importThread}
          </button>
          <button type="button" disabled={loading} onClick={() => void refreshWorkspaces()}>
            {texts.refresh}
          </button>
          {!compactStart ? (
            <>
              <button type="button" aria-pressed={selecting} onClick={() => setSelecting((value) => !value)}>
                {texts.selectProjects}
              </button>
              <button type="button" aria-pressed={view === "grid"} aria-label={texts.gridView} title={texts.gridView} onClick={() => setManualView({ view: "grid", many })}>
                ▦
              </button>
              <button type="button" aria-pressed={view === "list"} aria-label={texts.listView} title={texts.listView} onClick={() => setManualView({ view: "list", many })}>
                ☰
              </button>
            </>
          ) : null}
        </div>
        {filtered.length === 0 ? <p className="lu-home-empty">{texts.noWorkspaces}</p> : null}
        <div className={view === "grid" ? "lu-project-grid" : "lu-project-list"} data-view={view}>
          {filtered.map((workspace) => (
            <ProjectCard key={workspace.id} workspace={workspace} selected={workspace.id === selectedId} marked={selecting && workspace.id === selectedId} texts={texts} />
          ))}
        </div>
      </div>
      {compactStart ? null : (
      <div className="lu-home-threads" data-testid="home-threads">
        <div className="lu-home-section-header">
          <h2>{homeView === "start" ? texts.recentThreads : texts.threadList}</h2>
          {selected ? (
            <button
              type="button"
              data-testid="scan-subdirectory-threads"
              disabled={scanning}
              onClick={() => void handleScanWorkspaceSubdirectoryThreads(selected.id).catch((error: unknown) => toast({ variant: "destructive", title: texts.scanSubdirectoryThreads, description: error instanceof Error ? error.message : String(error) }))}
            >
              {scanning ? `${texts.scanSubdirectoryThreads} · ${scan.matched}/${scan.processed}` : texts.scanSubdirectoryThreads}
            </button>
          ) : null}
        </div>
        {selected === null ? <p>{texts.noWorkspaceSelected}</p> : shownThreads.length === 0 ? <p>{texts.noThreadsInWorkspace}</p> : null}
        {selected ? shownThreads.map((thread) => <ThreadRow key={thread.id} workspace={selected} thread={thread} texts={texts} />) : null}
      </div>
      )}
    </section>
  );
}
