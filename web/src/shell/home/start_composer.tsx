// The start form of the home view: the first message of a new thread with
// the context it runs in (workspace, local or new worktree, environment,
// branch, provider, supplier, terminal mode) and its model controls.
import { useEffect, useMemo, useRef, useState } from "react";
import { useDismiss } from "../use_dismiss";
import { getRemoteCodexEnvironmentStore, listModels, listWorkspaceGitBranches, readWorkspaceGitStatus } from "../../api/command_table";
import { pickComposerAttachmentFile } from "../../api/dialog_api";
import { getComposerText, type ComposerText } from "../../composer/composer_texts";
import { loadInstalledPlugins, type InstalledPlugin, type SuggestionRoute } from "../../composer/composer_suggestions";
import { createFrontendId } from "../../api/ids";
import { asRecord, asText } from "../../api/normalize";
import { BUILTIN_DEFAULT_PROFILE, INHERIT_PROFILE_SELECTION_ID } from "../../api/profiles";
import { isDesktopRuntime } from "../../api/runtime";
import { workspaceName, workspacePath, type WorkspaceEntry } from "../../api/workspace_api";
import { buildModelThinkingOptions, modelSupportsFast, normalizeModelPickerModels, normalizePickerModel } from "../../chat/pickers";
import { getWorkspaceChatPageText } from "../../chat/chat_texts";
import { accessModeForPermission, permissionForAccessMode } from "../../chat/runtime_state";
import { ComposerEditor } from "../../composer/composer_editor";
import { pasteIntoComposer } from "../../composer/paste_into_composer";
import { appLog } from "../../api/app_log";
import {
  appendComposerAttachment,
  appendInstalledPluginMention,
  composerDocumentPlainText,
  createComposerDocumentFromPlainText,
  createEmptyComposerDocument,
  normalizeComposerSendBehavior,
  prepareComposerDocumentForSend,
  resolveComposerEnterAction,
  type ComposerDocument,
} from "../../composer/composer_document";
import { composerSendHint } from "../../i18n/relative_time";
import { useI18n } from "../../i18n/use_i18n";
import { DADEZE_CHAT_MODELS, DEFAULT_CHAT_MODEL_ID, MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID, modelCatalogForSupplier, type PickerModel } from "../../settings/provider_store";
import { isManagedAccountGatewayRouteProvider, providerUsesSupplier, resolveDefaultNewThreadRouteSelection, resolveProviderIdForSupplierOwner, resolveRuntimeSessionProfileId, routeProviderChoices, supplierOptionsForRouteProvider } from "../../settings/route_resolution";
import { useAppShellStore } from "../app_store";
import { toast } from "../modal/toast_store";
import { handleStartThreadWithContext } from "../workspaces/thread_derivation";
import { useWorkspaceDataStore, workspaceProfileId } from "../workspaces/workspace_controller";
import type { HomeText } from "./home_texts";
import {
  environmentSelectionForMode,
  launchAfterBranchPick,
  normalizeEnvironmentStore,
  resolveLaunchEnvironments,
  supplierAfterProviderSwitch,
  usableEnvironments,
  workspaceDefaultEnvironmentIds,
  type EnvironmentSelection,
  type EnvironmentStore,
  type LaunchMode,
  type TerminalLaunchMode,
} from "./launch_context";
import { getLaunchText } from "./launch_texts";

interface GitState {
  repository: boolean;
  currentBranch: string | null;
  branches: string[];
  changes: number;
  loading: boolean;
}

const NO_GIT: GitState = { repository: false, currentBranch: null, branches: [], changes: 0, loading: false };

async function readGitState(workspaceId: string): Promise<GitState> {
  try {
    const status = asRecord(await readWorkspaceGitStatus({ workspaceId }));
    if (status.isRepository === false || status.isGitRepository === false || status.error) return NO_GIT;
    const changes = Array.isArray(status.files) ? status.files.length : Array.isArray(status.changes) ? status.changes.length : Number(status.changeCount) || 0;
    const answer = asRecord(await listWorkspaceGitBranches({ workspaceId }));
    const current = asText(answer.current) || asText(answer.currentBranch) || asText(status.branch) || null;
    const names = (Array.isArray(answer.branches) ? answer.branches : []).map((entry) => (typeof entry === "string" ? entry : asText(asRecord(entry).name))).filter((name) => name !== "");
    const branches = current ? [current, ...names.filter((name) => name !== current)] : names;
    return { repository: true, currentBranch: current, branches, changes, loading: false };
  } catch {
    return NO_GIT;
  }
}

function Menu<T extends string>(props: { label: string; value: T; disabled?: boolean; options: { value: T; label: string; disabled?: boolean; group?: string }[]; onChange: (value: T) => void; testId?: string }) {
  let lastGroup: string | undefined;
  const items: React.ReactNode[] = [];
  for (const option of props.options) {
    if (option.group && option.group !== lastGroup) {
      lastGroup = option.group;
      items.push(
        <option key={`group:${option.group}`} disabled value={`__group__${option.group}`}>
          {option.group}
        </option>,
      );
    }
    items.push(
      <option key={option.value} value={option.value} disabled={option.disabled}>
        {option.label}
      </option>,
    );
  }
  return (
    <label className="lu-launch-menu">
      <span>{props.label}</span>
      <select data-testid={props.testId} value={props.value} disabled={props.disabled} onChange={(event) => props.onChange(event.target.value as T)}>
        {items}
      </select>
    </label>
  );
}

export function StartComposer({ workspace, workspaces, texts, onAddProject }: { workspace: WorkspaceEntry | null; workspaces: WorkspaceEntry[]; texts: HomeText; onAddProject: () => void }) {
  const { locale } = useI18n();
  const launch = getLaunchText(locale);
  const chatTexts = getWorkspaceChatPageText(locale);
  const settings = useAppShellStore((state) => state.settings);
  const providerStore = useWorkspaceDataStore((state) => state.providerStore);
  const supplierStore = useWorkspaceDataStore((state) => state.supplierStore);
  const behavior = normalizeComposerSendBehavior(settings.composerSendBehavior);
  const defaults = resolveDefaultNewThreadRouteSelection(settings.accountGatewayDefaultForNewThreads === true);

  const [document, setDocument] = useState<ComposerDocument>(() => createEmptyComposerDocument());
  const documentRef = useRef(document);
  documentRef.current = document;
  const [providerId, setProviderId] = useState<string>(defaults.profileId);
  const [supplierId, setSupplierId] = useState<string | null>(defaults.supplierId);
  const [terminalMode, setTerminalMode] = useState<TerminalLaunchMode>("inherit");
  const [launchMode, setLaunchMode] = useState<LaunchMode>("local");
  const [baseBranch, setBaseBranch] = useState<string | null>(null);
  const [environment, setEnvironment] = useState<EnvironmentSelection>({ kind: "workspaceDefault" });
  const [environmentStore, setEnvironmentStore] = useState<EnvironmentStore>({ profiles: [], workspaceDefaults: [] });
  const [git, setGit] = useState<GitState>(NO_GIT);
  const [workspaceSearch, setWorkspaceSearch] = useState("");
  const [pickerOpen, setPickerOpen] = useState(false);
  const [modelOverride, setModelOverride] = useState<string | null>(null);
  const [thinking, setThinking] = useState<string | null>(null);
  const [permission, setPermission] = useState<"read-only" | "default" | "full">(() => permissionForAccessMode(asText(settings.defaultThreadAccessMode)));
  const [fast, setFast] = useState(false);
  const [plan, setPlan] = useState(false);
  const [goal, setGoal] = useState(false);
  const [busy, setBusy] = useState(false);
  const [worktreeStarting, setWorktreeStarting] = useState(false);
  const [agentModels, setAgentModels] = useState<{ key: string; models: PickerModel[] } | null>(null);

  const workspaceId = workspace?.id ?? null;
  const sessionProfileId = workspace
    ? resolveRuntimeSessionProfileId({ providerId: providerId === INHERIT_PROFILE_SELECTION_ID ? workspaceProfileId(workspace) : providerId, supplierId, providerStore })
    : "";
  const connectionKey = workspace ? `${workspace.id}::${sessionProfileId}` : "";
  const connecting = useWorkspaceDataStore((state) => state.connecting[connectionKey] ?? false);
  const editable = workspace !== null && !connecting && !busy;

  // Provider, supplier and terminal mode start over for each workspace; so do its git and environment reads.
  useEffect(() => {
    setProviderId(defaults.profileId);
    setSupplierId(defaults.supplierId);
    setTerminalMode("inherit");
    setEnvironment({ kind: "workspaceDefault" });
    setGit(workspaceId && isDesktopRuntime() ? { ...NO_GIT, loading: true } : NO_GIT);
    if (workspaceId === null) return undefined;
    let alive = true;
    void getRemoteCodexEnvironmentStore()
      .then((store) => alive && setEnvironmentStore(normalizeEnvironmentStore(store)))
      .catch(() => alive && setEnvironmentStore({ profiles: [], workspaceDefaults: [] }));
    if (isDesktopRuntime()) {
      void readGitState(workspaceId).then((state) => {
        if (!alive) return;
        setGit(state);
        setBaseBranch(state.currentBranch);
        if (!state.repository) setLaunchMode("local");
      });
    }
    return () => {
      alive = false;
    };
    // The defaults are read when the workspace changes, not on every settings change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [workspaceId]);

  const usable = usableEnvironments(environmentStore, workspaceId);
  const defaultEnvironmentIds = workspaceDefaultEnvironmentIds(environmentStore, workspaceId);
  const supplier = supplierStore.suppliers.find((entry) => entry.id === supplierId) ?? null;
  const supplierCatalog = modelCatalogForSupplier(supplier);
  const providers = routeProviderChoices(providerStore, locale);
  const workspaceProfile = workspace ? workspaceProfileId(workspace) : BUILTIN_DEFAULT_PROFILE.id;
  const workspaceProfileLabel = providers.find((provider) => provider.id === workspaceProfile)?.label ?? workspaceProfile;
  const resolvedProvider = providerId === INHERIT_PROFILE_SELECTION_ID ? workspaceProfile : providerId;
  const offeredSuppliers = supplierOptionsForRouteProvider(supplierStore.suppliers, resolvedProvider);
  const supplierLocked = !providerUsesSupplier(resolvedProvider) || isManagedAccountGatewayRouteProvider(resolvedProvider);

  // The start composer's models: the supplier's catalogue, else the agent's list once read, else the built-in one.
  const modelKey = `${workspaceId ?? ""}|${sessionProfileId}|${providerId}|${supplierId ?? ""}|${supplierCatalog ? "catalog" : "agent"}`;
  const latestKey = useRef(modelKey);
  latestKey.current = modelKey;
  useEffect(() => {
    setModelOverride(null);
    if (supplierCatalog || workspaceId === null || !isDesktopRuntime() || !workspace?.connectedProfileIds.includes(sessionProfileId)) return;
    const key = modelKey;
    void listModels({ workspaceId, includeHidden: true, profileId: resolvedProvider, supplierId, realProviderOverride: null, sessionProfileId })
      .then((answer) => {
        if (latestKey.current !== key) return;
        const record = asRecord(answer);
        const data = asRecord(record.result).data ?? record.data;
        const models = normalizeModelPickerModels((Array.isArray(data) ? data : []).map(normalizePickerModel).filter((model): model is PickerModel => model !== null));
        if (models.length > 0) setAgentModels({ key, models });
      })
      .catch(() => undefined);
    // The key names everything the list depends on.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [modelKey, workspace?.connectedProfileIds.join(",")]);
  const models = supplierCatalog ?? (agentModels?.key === modelKey ? agentModels.models : DADEZE_CHAT_MODELS);
  const configuredModel = providerStore.providers.find((provider) => provider.id === resolvedProvider)?.model ?? null;
  const modelId: string = modelOverride ?? (configuredModel && models.some((model) => model.id === configuredModel) ? configuredModel : (models[0]?.id ?? DEFAULT_CHAT_MODEL_ID ?? ""));
  const activeModel = models.find((model) => model.id === modelId) ?? null;
  const thinkingOptions = buildModelThinkingOptions(activeModel, chatTexts.thinkingOptions);
  const thinkingValid = thinking !== null && thinkingOptions.some((option) => option.id.toLowerCase() === thinking.toLowerCase());
  const fastSupported = modelSupportsFast(activeModel, modelId);
  useEffect(() => {
    if (!fastSupported && fast) setFast(false);
  }, [fastSupported, fast]);

  const filteredWorkspaces = useMemo(() => {
    const needle = workspaceSearch.trim().toLowerCase();
    return workspaces.filter((entry) => needle === "" || `${workspaceName(entry)} ${workspacePath(entry)}`.toLowerCase().includes(needle));
  }, [workspaces, workspaceSearch]);

  const chooseProvider = (next: string) => {
    setProviderId(next);
    const nextResolved = next === INHERIT_PROFILE_SELECTION_ID ? workspaceProfile : next;
    const offered = supplierOptionsForRouteProvider(supplierStore.suppliers, nextResolved).map((entry) => entry.id);
    setSupplierId(next === INHERIT_PROFILE_SELECTION_ID ? null : supplierAfterProviderSwitch({ providerId: next, currentSupplierId: supplierId, offeredSupplierIds: offered, providerStore }));
  };
  const chooseSupplier = (next: string) => {
    const id = next === "" ? null : next;
    setSupplierId(id);
    const owner = resolveProviderIdForSupplierOwner({ providerStore, supplierId: id });
    if (owner !== null && id !== MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID) setProviderId(owner);
  };
  const chooseLaunchMode = (mode: LaunchMode) => {
    setLaunchMode(mode);
    setEnvironment((current) => environmentSelectionForMode(current, mode, usable));
    if (mode === "local") setBaseBranch(git.currentBranch);
  };
  const chooseBranch = (branch: string) => {
    const next = launchAfterBranchPick(branch, git.currentBranch, launchMode);
    setBaseBranch(next.baseBranch);
    if (next.mode !== launchMode) chooseLaunchMode(next.mode);
  };

  const start = () => {
    if (!workspace || busy) return;
    const prepared = prepareComposerDocumentForSend(document);
    if (prepared === null || prepared.blockedAttachmentIds.length > 0) return;
    const fail = (message: string) => toast({ variant: "destructive", title: texts.startFailed, description: message });
    if (launchMode === "worktree" && !git.repository) return fail(launch.worktreeUnavailable);
    const environments = resolveLaunchEnvironments(environment, launchMode, usable);
    if (!environments.ok) return fail(launch[environments.error]);
    setBusy(true);
    if (launchMode === "worktree") setWorktreeStarting(true);
    const accessMode = accessModeForPermission(permission);
    handleStartThreadWithContext(
      {
        initialPrompt: prepared.previewText,
        initialPreparedMessage: prepared,
        composerDocument: document,
        modelOverride: modelId === DEFAULT_CHAT_MODEL_ID && !modelOverride ? null : modelId,
        thinkingOverride: thinkingValid ? thinking : null,
        planMode: plan,
        goalComposeMode: goal,
        environmentProfileIds: environments.environmentProfileIds,
        serviceTier: fast && fastSupported ? "fast" : null,
        accessMode,
      },
      { profileId: providerId, supplierId },
      terminalMode === "inherit" ? null : terminalMode,
      launchMode === "worktree" ? { mode: "worktree", baseBranch } : { mode: "local" },
    )
      .then(() => {
        setDocument(createEmptyComposerDocument());
        setProviderId(defaults.profileId);
        setSupplierId(defaults.supplierId);
        setPlan(false);
        setGoal(false);
      })
      .catch((error: unknown) => fail(error instanceof Error ? error.message : String(error)))
      .finally(() => {
        setBusy(false);
        setWorktreeStarting(false);
      });
  };

  const globalTerminal = settings.terminalRuntimeMode === "detached" ? launch.terminalModeDetached : launch.terminalModeAttached;
  const supplierRequired = !supplierLocked;
  return (
    <div className="lu-home-composer" data-testid="home-composer">
      {worktreeStarting ? <div className="lu-home-notice">{launch.creatingWorktree}</div> : null}
      <div className="lu-launch-bar" data-testid="launch-context" aria-label={launch.launchContext}>
        <div className="lu-launch-workspace">
          <button type="button" data-testid="launch-workspace" onClick={() => setPickerOpen((open) => !open)}>
            {workspace ? workspaceName(workspace) : texts.selectWorkspaceFirst}
          </button>
          {pickerOpen ? (
            <div className="lu-launch-popover" role="listbox">
              <input autoFocus placeholder={launch.searchWorkspace} value={workspaceSearch} onChange={(event) => setWorkspaceSearch(event.target.value)} />
              {filteredWorkspaces.length === 0 ? <div className="lu-command-panel-empty">{launch.noMatchingWorkspace}</div> : null}
              {filteredWorkspaces.map((entry) => (
                <button
                  key={entry.id}
                  type="button"
                  role="option"
                  aria-selected={entry.id === workspaceId}
                  onClick={() => {
                    useAppShellStore.getState().set({ selectedWorkspaceId: entry.id });
                    setPickerOpen(false);
                  }}
                >
                  <strong>{workspaceName(entry)}</strong>
                  <small>{workspacePath(entry)}</small>
                </button>
              ))}
              <button
                type="button"
                onClick={() => {
                  setPickerOpen(false);
                  onAddProject();
                }}
              >
                {launch.newProject}
              </button>
            </div>
          ) : null}
        </div>
        <Menu
          label={launch.launchContext}
          value={launchMode}
          testId="launch-mode"
          onChange={chooseLaunchMode}
          options={[
            { value: "local", label: launch.launchLocal },
            { value: "worktree", label: launch.launchNewWorktree, disabled: !git.repository },
          ]}
        />
        <Menu
          label={launch.environment}
          value={environment.kind === "profile" ? `profile:${environment.id}` : environment.kind}
          onChange={(value) => {
            if (value === "__settings__") {
              useAppShellStore.getState().set({ settingsSectionRequest: { section: "remoteCodexEnvironments", revision: Date.now() } });
              useAppShellStore.getState().openSettings();
              return;
            }
            setEnvironment(value === "workspaceDefault" ? { kind: "workspaceDefault" } : value === "none" ? { kind: "none" } : { kind: "profile", id: value.slice("profile:".length) });
          }}
          options={[
            ...(launchMode === "local" && defaultEnvironmentIds.length > 0 ? [{ value: "workspaceDefault", label: launch.workspaceDefaultEnvironment }] : []),
            { value: "none", label: launch.noEnvironment },
            ...usable.map((profile) => ({ value: `profile:${profile.id}`, label: profile.name, group: launch.configuredEnvironments, disabled: launchMode === "worktree" && profile.workspaceId !== "global" })),
            { value: "__settings__", label: launch.environmentSettings },
            ...(environment.kind === "workspaceDefault" && !(launchMode === "local" && defaultEnvironmentIds.length > 0) ? [{ value: "workspaceDefault", label: launch.workspaceDefaultEnvironment, disabled: true }] : []),
          ]}
        />
        <Menu
          label={git.repository ? launch.localChangesCount(git.changes) : launch.noGitBranch}
          value={baseBranch ?? ""}
          disabled={git.loading || !git.repository}
          onChange={chooseBranch}
          options={
            git.repository
              ? git.branches.map((branch) => ({ value: branch, label: branch, group: branch === git.currentBranch ? launch.localFileStatus : launch.localBranches }))
              : [{ value: "", label: launch.noGitBranch }]
          }
        />
        <Menu
          label={launch.providerLabel}
          value={providerId}
          testId="launch-provider"
          onChange={chooseProvider}
          options={[{ value: INHERIT_PROFILE_SELECTION_ID, label: `${launch.inheritDefault} · ${workspaceProfileLabel}` }, ...providers.map((provider) => ({ value: provider.id, label: provider.label }))]}
        />
        <Menu
          label={launch.supplierLabel}
          value={supplierId ?? ""}
          disabled={supplierLocked}
          onChange={chooseSupplier}
          options={[...(supplierRequired ? [] : [{ value: "", label: launch.officialSupplier }]), ...offeredSuppliers.map((entry) => ({ value: entry.id, label: entry.name }))]}
        />
        <Menu
          label={launch.terminalMode}
          value={terminalMode}
          onChange={setTerminalMode}
          options={[
            { value: "inherit", label: `${launch.inheritTerminalMode} · ${globalTerminal}` },
            { value: "attached", label: launch.terminalModeAttached },
            { value: "detached", label: launch.terminalModeDetached },
          ]}
        />
      </div>
      <ComposerEditor
        namespace="zazava-home-composer"
        document={document}
        editable={editable}
        placeholder={workspace ? chatTexts.composerPlaceholder(composerSendHint(behavior, locale)) : texts.selectWorkspaceFirst}
        onDocumentChange={setDocument}
        onBodyPaste={(event, api) =>
          pasteIntoComposer(event, api, {
            locale,
            document: () => documentRef.current,
            setDocument,
            onError: (error) => appLog("warn", "home-composer", "Failed to parse composer clipboard paste", error),
          })
        }
        onEnterCommand={(event) => {
          if (event === null || resolveComposerEnterAction(event, behavior) !== "send") return false;
          start();
          return true;
        }}
      />
      <div className="lu-home-composer-controls" data-testid="home-model-controls">
        <button
          type="button"
          disabled={!editable}
          onClick={() => {
            void pickComposerAttachmentFile()
              .then((path) => {
                if (path === null) return;
                setDocument((current) => appendComposerAttachment(current, { id: createFrontendId(), type: "file", path, name: path.split(/[\\/]/).pop() || path, mime: null }));
              })
              .catch((error: unknown) => toast({ variant: "destructive", title: texts.startFailed, description: error instanceof Error ? error.message : String(error) }));
          }}
        >
          {launch.attach}
        </button>
        {workspaceId !== null ? (
          <HomePluginMenu
            disabled={!editable}
            texts={getComposerText(locale)}
            route={{ workspaceId, profileId: resolvedProvider, supplierId, realProviderOverride: null, sessionProfileId }}
            onChoose={(plugin) => setDocument((current) => appendInstalledPluginMention(current, plugin))}
          />
        ) : null}
        <Menu label={launch.model} value={modelId} testId="home-model" onChange={(value) => setModelOverride(value)} options={models.map((model) => ({ value: model.id, label: model.label }))} />
        <Menu
          label={launch.thinking}
          value={thinkingValid && thinking ? thinking : ""}
          onChange={(value) => setThinking(value === "" ? null : value)}
          options={[{ value: "", label: launch.defaultThinking }, ...thinkingOptions.map((option) => ({ value: option.id, label: `${option.icon} ${option.label}` }))]}
        />
        <Menu label={launch.permission} value={permission} onChange={setPermission} options={launch.permissionOptions.map((option) => ({ value: option.id, label: option.label }))} />
        {fastSupported ? (
          <button type="button" aria-pressed={fast} onClick={() => setFast((value) => !value)}>
            {launch.fast}
          </button>
        ) : null}
        <button
          type="button"
          aria-pressed={plan}
          onClick={() => {
            setPlan((value) => !value);
            setGoal(false);
          }}
        >
          {launch.plan}
        </button>
        <button
          type="button"
          aria-pressed={goal}
          onClick={() => {
            setGoal((value) => !value);
            setPlan(false);
          }}
        >
          {launch.goal}
        </button>
        <button type="button" className="lu-composer-primary" data-testid="home-start" disabled={!editable || composerDocumentPlainText(document).trim().length === 0} onClick={start}>
          ↵
        </button>
      </div>
      <div className="lu-quick-prompts">
        <span>{texts.startWithTemplates}</span>
        {texts.quickPrompts.map((prompt) => (
          <button key={prompt} type="button" disabled={!editable} onClick={() => setDocument(createComposerDocumentFromPlainText(prompt))}>
            {prompt}
          </button>
        ))}
      </div>
    </div>
  );
}

/** The home composer's plug-in list: the workspace's installed plug-ins; an enabled one is mentioned in the composer. */
function HomePluginMenu(props: { disabled: boolean; texts: ComposerText; route: SuggestionRoute; onChoose: (plugin: InstalledPlugin) => void }) {
  const [open, setOpen] = useState(false);
  const anchor = useRef<HTMLSpanElement>(null);
  useDismiss(open, () => setOpen(false), [anchor]);
  const [plugins, setPlugins] = useState<InstalledPlugin[] | null>(null);
  const { route } = props;
  useEffect(() => {
    if (!open) return undefined;
    let alive = true;
    setPlugins(null);
    void loadInstalledPlugins(route).then((list) => alive && setPlugins(list));
    return () => {
      alive = false;
    };
  }, [open, route.workspaceId, route.profileId, route.supplierId, route.sessionProfileId]); // eslint-disable-line react-hooks/exhaustive-deps
  return (
    <span className="lu-menu-anchor" ref={anchor}>
      <button type="button" aria-expanded={open} disabled={props.disabled} onClick={() => setOpen((value) => !value)}>
        {props.texts.plugins}
      </button>
      {open ? (
        <div className="lu-context-menu" role="menu" data-testid="home-plugin-menu">
          {plugins === null ? <div>{props.texts.loadingInstalledPlugins}</div> : null}
          {plugins !== null && plugins.length === 0 ? <div>{props.texts.noInstalledPlugins}</div> : null}
          {(plugins ?? []).map((plugin) => (
            <button
              key={plugin.path}
              type="button"
              role="menuitem"
              disabled={!plugin.enabled}
              onClick={() => {
                setOpen(false);
                props.onChoose(plugin);
              }}
            >
              <strong>{plugin.label}</strong> <small>{plugin.enabled ? props.texts.pluginEnabled : props.texts.pluginDisabled}</small>
            </button>
          ))}
        </div>
      ) : null}
    </span>
  );
}
