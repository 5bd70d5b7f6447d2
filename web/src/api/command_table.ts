// One wrapper per native command, by the area that owns the command. The
// record normalisers live in records/; the commands with a fallback or a
// front-end rule of their own (settings, shell, journal, threads, workspaces,
// sidecars) live in the modules beside this one; desktop_api.ts exports them
// all.
import {
  normalizeProviderStore,
  normalizeSupplierStore,
  providerStoreToWire,
  supplierStoreToWire,
  type ProviderStore,
  type SupplierStore,
} from "../settings/provider_store";
import { checkAgentEnvelope } from "./agent_envelope";
import { commandWrapper, PASS_THROUGH, previewValue, ROUTE_KEYS } from "./command_wrapper";
import {
  modelCapacityRetryPublisher,
  modelInstructionsPublisher,
  normalizeRevisionedThreadStore,
  type RevisionedThreadStore,
} from "./events";
import { asRecord } from "./normalize";
import {
  DEFAULT_RISK_CONTROL_EVENT_LIMIT,
  deletedCount,
  normalizeAggregateApiList,
  normalizeCodexAccountGatewayStatus,
  normalizeCodexAccountGatewayStore,
  normalizeGatewayEnvelope,
  normalizeRiskControlEvents,
  normalizeRiskControlStatus,
  normalizeUpstreamProxyState,
} from "./records/account_gateway";
import { normalizeCollaborationModes, normalizePluginMarketplaces, normalizeThreadRuntimeStatus, requireCodexConfigRead } from "./records/agent";
import { normalizeMurrelStore } from "./records/murrel";
import { normalizeCodexPetCatalog, normalizePetStore } from "./records/pets";
import {
  normalizeStatusCardPluginEnvironment,
  normalizeStatusCardPluginPackages,
  normalizeStatusCardRuntimeLease,
  normalizeStatusCardRuntimeSnapshot,
  normalizeStatusCardRuntimeSnapshots,
  requireStatusCardRuntimeSnapshot,
} from "./records/status_cards";
import {
  normalizeTerminalPolicy,
  normalizeTerminalRunList,
  normalizeTerminalService,
  normalizeTerminalServiceList,
  requireTerminalRun,
} from "./records/terminal";
import { normalizeNativeVoiceSettings } from "./records/voice_settings";
import { notifyRiskControlUpdate, type RevisionGatedPublisher } from "./revision_gate";
import { normalizeAppSettings } from "./settings/app_settings";

function publishRevisionedStore(publisher: RevisionGatedPublisher<RevisionedThreadStore>) {
  return (answer: unknown) => {
    const store = normalizeRevisionedThreadStore(answer);
    if (store !== null) publisher.publish(store);
  };
}


// Front-end command bridge and events
export const discoverRemoteCodexSshConnections = commandWrapper("discover_remote_codex_ssh_connections", [], { preview: previewValue([]) });
export const getDefaultCodexBinHint = commandWrapper("get_default_codex_bin_hint", [], { preview: previewValue(null) });
export const getModelCapacityRetryRuntime = commandWrapper("get_model_capacity_retry_runtime", [], { preview: previewValue({ entries: [] }) });
export const getNativeVoiceSettings = commandWrapper("native_voice_get_settings", [], { preview: () => normalizeNativeVoiceSettings({}), normalize: normalizeNativeVoiceSettings });
export const listCodexPets = commandWrapper("list_codex_pets", [], { preview: () => normalizeCodexPetCatalog({}), normalize: normalizeCodexPetCatalog });
export const readCodexConfigRaw = commandWrapper("read_codex_config_raw", [], { preview: previewValue(null) });
export const readTextFile = commandWrapper("read_text_file", ["path"]);
export const toggleBrowserHostDevtools = commandWrapper("browser_host_toggle_devtools", []);
export const writeCmdScript = commandWrapper("write_cmd_script", ["path", "content", "placeholderProviderName"]);

// Codex CLI setup, skills and MCP store
export const checkCodexBaseUpdate = commandWrapper("check_codex_base_update", ["codexBin"]);
export const getCodexPromptSettingsState = commandWrapper("get_codex_prompt_settings_state", [], {
  preview: previewValue({
    codexHome: "",
    globalAgentsPath: "~/.codex/AGENTS.md",
    globalAgentsContent: "",
    baseInstructionsDefaultContent: "",
    baseInstructionsSourcePath: null,
    developerInstructionsDefaultContent: "",
    developerInstructionsPlatformContent: "",
  }),
});
export const getMcpServerStore = commandWrapper("get_mcp_server_store", [], { preview: previewValue({}) });
export const installCodexBaseUpdate = commandWrapper("install_codex_base_update", ["codexBin"]);
export const saveCodexGlobalAgents = commandWrapper("save_codex_global_agents", ["content"], { preview: previewValue(undefined) });
export const updateMcpServerStore = commandWrapper("update_mcp_server_store", [{ key: "store", fields: ["version", "servers", "updatedAt"] }]);

// Codex threads
export const archiveThread = commandWrapper("archive_thread", ["workspaceId", "threadId", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const compactThread = commandWrapper("compact_thread", ["workspaceId", "threadId", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const listThreads = commandWrapper("list_threads", ["workspaceId", "cursor", "limit", "profileId"]);
export const readThreadRuntimeStatus = commandWrapper("read_thread_runtime_status", ["workspaceId", "threadId", ...ROUTE_KEYS], { normalize: normalizeThreadRuntimeStatus });
export const renameThread = commandWrapper("rename_thread", ["workspaceId", "threadId", "name", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const resolveThreadImport = commandWrapper("resolve_thread_import", ["threadId", "profileId"]);
export const resumeThread = commandWrapper("resume_thread", ["workspaceId", "threadId", "accessMode", "cwd", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const searchThreadOccurrences = commandWrapper("search_thread_occurrences", ["workspaceId", "threadId", "searchTerm", "cursor", { key: "limit", fallback: 50 }, ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const startThread = commandWrapper("start_thread", ["workspaceId", "accessMode", "environmentProfileIds", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const unsubscribeThread = commandWrapper("unsubscribe_thread", ["workspaceId", "threadId", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });

// Codex turns
export const interruptTurn = commandWrapper("turn_interrupt", ["workspaceId", "threadId", "turnId", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const respondToServerRequest = commandWrapper("respond_to_server_request", ["workspaceId", "requestId", "result", "threadId", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const sendUserMessage = commandWrapper("send_user_message", ["workspaceId", "threadId", "text", "inputItems", "model", { key: "modelOverrideExplicit", fallback: false }, "effort", "serviceTier", { key: "serviceTierExplicit", fallback: false }, "collaborationMode", "personality", "accessMode", "ingressSource", "sourceMessageId", ...ROUTE_KEYS]);
export const turnSteer = commandWrapper("turn_steer", ["workspaceId", "threadId", "turnId", "text", "inputItems", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });

// Workspaces
export const connectWorkspace = commandWrapper("connect_workspace", ["id", ...ROUTE_KEYS]);
export const disconnectWorkspace = commandWrapper("disconnect_workspace", ["id", ...ROUTE_KEYS]);
export const getThreadListCache = commandWrapper("get_thread_list_cache", [], { preview: previewValue({ entries: [] }) });
export const listWorkspaceFiles = commandWrapper("list_workspace_files", ["workspaceId"]);
export const openWorkspaceTarget = commandWrapper("open_workspace_target", ["workspaceId", "targetId"]);
export const readWorkspaceFile = commandWrapper("read_workspace_file", ["workspaceId", "path"]);
export const reconnectWorkspace = commandWrapper("reconnect_workspace", ["id", "cancelThreadId", ...ROUTE_KEYS]);
export const removeWorkspace = commandWrapper("remove_workspace", ["workspaceId"]);
export const removeWorkspaceThread = commandWrapper("remove_workspace_thread", ["workspaceId", "threadId"]);
export const renameWorkspace = commandWrapper("rename_workspace", ["workspaceId", "name"]);
export const saveGeneratedImageArtifact = commandWrapper("save_generated_image_artifact", ["sourcePath", "imageData", "targetPath"]);
export const scanWorkspaceSubdirectoryThreads = commandWrapper("scan_workspace_subdirectory_threads", ["workspaceId"]);
export const setWorkspacePinned = commandWrapper("set_workspace_pinned", ["workspaceId", "pinned"]);
export const updateThreadListCache = commandWrapper("update_thread_list_cache", [{ key: "store", fields: ["entries"] }]);
export const workspaceAgentsMdExists = commandWrapper("workspace_agents_md_exists", ["workspaceId"]);

// Providers, profiles and routing
export const getProviderStore = commandWrapper("get_provider_store", [], { preview: () => normalizeProviderStore({}), normalize: normalizeProviderStore });
export const getSupplierStore = commandWrapper("get_supplier_store", [], { preview: () => normalizeSupplierStore({}), normalize: normalizeSupplierStore });
export const importProviderSupplierBundle = commandWrapper("import_provider_supplier_bundle", ["input"], {
  normalize: (raw) => {
    const answer = asRecord(raw);
    return {
      providerStore: normalizeProviderStore(answer.providerStore),
      supplierStore: normalizeSupplierStore(answer.supplierStore),
      appSettings: normalizeAppSettings(answer.appSettings),
    };
  },
});
export const registerImportedThread = commandWrapper("register_imported_thread", ["workspaceId", "thread", "profileId"]);
export const setThreadServiceTierPreference = commandWrapper("set_thread_service_tier_preference", ["workspaceId", "threadId", "serviceTier"]);
export const setWorkspaceDefaultProfile = commandWrapper("set_workspace_default_profile", ["workspaceId", "profileId"]);
export const setWorkspaceThreadPinned = commandWrapper("set_workspace_thread_pinned", ["workspaceId", "threadId", "pinned"]);
const sendProviderStore = commandWrapper("update_provider_store", [{ key: "store", fields: ["providers", "activeId"] }], { normalize: normalizeProviderStore });
const sendSupplierStore = commandWrapper("update_supplier_store", [{ key: "store", fields: ["suppliers"] }], { normalize: normalizeSupplierStore });
/** Whole-store writes; the stores go out in the desktop side's field names. */
export const updateProviderStore = (args: { store: ProviderStore }) => sendProviderStore({ store: providerStoreToWire(args.store) });
export const updateSupplierStore = (args: { store: SupplierStore }) => sendSupplierStore({ store: supplierStoreToWire(args.store) });
export const updateThreadRoutingStore = commandWrapper("update_thread_routing_store", [{ key: "store", fields: ["routes"] }]);

// Per-thread settings stores
export const clearThreadGoal = commandWrapper("thread_goal_clear", ["workspaceId", "threadId", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const getModelCapacityRetryThreadStore = commandWrapper("get_model_capacity_retry_thread_store", [], { preview: previewValue({ revision: 0, entries: [] }) });
export const getModelInstructionsThreadStore = commandWrapper("get_model_instructions_thread_store", [], { preview: previewValue({ revision: 0, entries: [] }) });
export const getThreadGoal = commandWrapper("thread_goal_get", ["workspaceId", "threadId", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const getThreadTelemetrySummary = commandWrapper("get_thread_telemetry_summary", ["workspaceId", "threadId", "dayStartMs", "dayEndMs"]);
export const loadReviewRunStore = commandWrapper("review_runs_load", ["workspaceId", "threadId"]);
export const saveReviewRunStore = commandWrapper("review_runs_save", ["workspaceId", "threadId", "store"]);
export const setThreadAccessMode = commandWrapper("set_thread_access_mode", ["workspaceId", "threadId", "accessMode"]);
export const setThreadGoal = commandWrapper("thread_goal_set", ["workspaceId", "threadId", "objective", "status", "accessMode", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const setThreadModelCapacityRetryEnabled = commandWrapper("set_thread_model_capacity_retry_enabled", ["threadId", "enabled"], { afterSuccess: publishRevisionedStore(modelCapacityRetryPublisher) });
export const setThreadModelInstructionsEnabled = commandWrapper("set_thread_model_instructions_enabled", ["threadId", "enabled"], { afterSuccess: publishRevisionedStore(modelInstructionsPublisher) });
export const updateThreadAccessMode = commandWrapper("update_thread_access_mode", ["workspaceId", "threadId", "accessMode", ...ROUTE_KEYS]);
export const updateThreadCollaborationMode = commandWrapper("update_thread_collaboration_mode", ["workspaceId", "threadId", "collaborationMode", "model", { key: "modelOverrideExplicit", fallback: false }, "effort", ...ROUTE_KEYS]);

// Side conversations and forks
export const closeSideConversation = commandWrapper("close_side_conversation", ["workspaceId", "parentThreadId", "sideThreadId", ...ROUTE_KEYS]);
export const forkThread = commandWrapper("fork_thread", ["workspaceId", "threadId", "profileId", "supplierId", "realProviderOverride", "accessMode", "targetCwd", "beforeTurnId", { key: "excludeTurns", fallback: false }]);
export const interruptSideConversation = commandWrapper("interrupt_side_conversation", ["workspaceId", "parentThreadId", "sideThreadId", "turnId", ...ROUTE_KEYS]);
export const sendSideConversationMessage = commandWrapper("send_side_conversation_message", ["workspaceId", "parentThreadId", "sideThreadId", "text", "inputItems", "model", { key: "modelOverrideExplicit", fallback: false }, "effort", "serviceTier", { key: "serviceTierExplicit", fallback: false }, "collaborationMode", "personality", "accessMode", ...ROUTE_KEYS]);
export const startSideConversation = commandWrapper("start_side_conversation", ["workspaceId", "parentThreadId", "initialText", "inputItems", "model", { key: "modelOverrideExplicit", fallback: false }, "effort", "serviceTier", { key: "serviceTierExplicit", fallback: false }, "collaborationMode", "personality", "accessMode", { key: "browserSharedWithSideChats", fallback: false }, { key: "browserAudioMuted", fallback: false }, ...ROUTE_KEYS]);
export const switchThreadRuntime = commandWrapper("switch_thread_runtime", ["workspaceId", "threadId", "currentProfileId", "currentSupplierId", "currentRealProviderOverride", "currentModelId", "nextProfileId", "nextSupplierId", "nextRealProviderOverride", "nextModelId", "nextReasoningEffort", "accessMode", { key: "releaseOldSession", fallback: false }, "sessionProfileId"]);

// App-server pass-through commands
export const addPluginMarketplace = commandWrapper("add_plugin_marketplace", ["workspaceId", "source", "refName", { key: "sparsePaths", fallback: [] }, ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const callMcpAppTool = commandWrapper("call_mcp_app_tool", ["workspaceId", "threadId", "server", "tool", { key: "arguments", fallback: {} }, "meta", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const clearSkillWorkspaceOverride = commandWrapper("clear_skill_workspace_override", ["workspaceId", "path", "name"], { normalize: checkAgentEnvelope });
export const installPlugin = commandWrapper("install_plugin", ["workspaceId", "marketplacePath", "pluginName", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const listApps = commandWrapper("list_apps", ["workspaceId", "threadId", { key: "forceRefetch", fallback: false }, { key: "limit", fallback: 50 }, ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const listCollaborationModes = commandWrapper("list_collaboration_modes", ["workspaceId", ...ROUTE_KEYS], { normalize: normalizeCollaborationModes });
export const listMcpServerStatus = commandWrapper("list_mcp_server_status", ["workspaceId", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const listModels = commandWrapper("list_models", ["workspaceId", { key: "includeHidden", fallback: false }, ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const listPlugins = commandWrapper("list_plugins", ["workspaceId", { key: "forceRemoteSync", fallback: false }, ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const listPluginsCatalog = commandWrapper("list_plugins", ["workspaceId", { key: "forceRemoteSync", fallback: false }, ...ROUTE_KEYS], { normalize: normalizePluginMarketplaces });
export const listSkills = commandWrapper("list_skills", ["workspaceId", { key: "forceReload", fallback: false }, { key: "ensureSession", fallback: false }, { key: "scope", fallback: "global" }, ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const readAccountRateLimits = commandWrapper("account_rate_limits_read", ["workspaceId", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const readAccountStatus = commandWrapper("account_read", ["workspaceId", { key: "refreshToken", fallback: false }, ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const readCodexModelOutputSettings = commandWrapper("read_codex_model_output_settings", ["workspaceId"], { normalize: requireCodexConfigRead });
export const readConfigStatus = commandWrapper("config_read", ["workspaceId", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const readMcpAppResource = commandWrapper("read_mcp_app_resource", ["workspaceId", "threadId", "server", "resourceUri", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const readPlugin = commandWrapper("read_plugin", ["workspaceId", "marketplacePath", "pluginName", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const requestInternalMcpDiagnostics = commandWrapper("request_internal_mcp_diagnostics", ["requestId", "workspaceId", "threadId", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const resetCodexMemories = commandWrapper("reset_codex_memories", ["workspaceId", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const setAppEnabled = commandWrapper("set_app_enabled", ["workspaceId", "appId", "enabled", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const setPluginEnabled = commandWrapper("set_plugin_enabled", ["workspaceId", "pluginId", "enabled", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const setSkillEnabled = commandWrapper("set_skill_enabled", ["workspaceId", "path", "name", "enabled", { key: "scope", fallback: "global" }, ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const startMcpServerOauthLogin = commandWrapper("start_mcp_server_oauth_login", ["workspaceId", "serverName", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const uninstallPlugin = commandWrapper("uninstall_plugin", ["workspaceId", "pluginId", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const updateCodexModelOutputSettings = commandWrapper("update_codex_model_output_settings", ["workspaceId", "modelVerbosity", "reasoningSummary"], { normalize: checkAgentEnvelope });
export const updateMemorySettings = commandWrapper("update_memory_settings", ["workspaceId", "threadId", "useMemories", "generateMemories", "disableOnExternalContext", ...ROUTE_KEYS], { normalize: checkAgentEnvelope });
export const uploadCodexFeedback = commandWrapper("upload_codex_feedback", ["workspaceId", "threadId", "classification", "reason", { key: "includeLogs", fallback: true }, ...ROUTE_KEYS], { normalize: checkAgentEnvelope });

// Workspace session broker
export const reapDetachedWorkspaceOrphansNow = commandWrapper("reap_detached_workspace_orphans_now", []);
export const requestDetachedWorkspaceDiagnostics = commandWrapper("request_detached_workspace_diagnostics", ["requestId"], { preview: previewValue({}) });
export const terminateDetachedWorkspaceBroker = commandWrapper("terminate_detached_workspace_broker", []);
export const terminateDetachedWorkspaceSession = commandWrapper("terminate_detached_workspace_session", PASS_THROUGH);

// Codex thread-state repair
export const inspectThreadEncryptedContentState = commandWrapper("inspect_thread_encrypted_content_state", ["threadId"]);
export const inspectThreadLegacySessionMetaState = commandWrapper("inspect_thread_legacy_session_meta_state", ["threadId"]);
export const inspectThreadPermissionContextState = commandWrapper("inspect_thread_permission_context_state", ["threadId", "accessMode"]);
export const repairThreadEncryptedContentState = commandWrapper("repair_thread_encrypted_content_state", ["threadId"]);
export const repairThreadLegacySessionMetaState = commandWrapper("repair_thread_legacy_session_meta_state", ["threadId"]);
export const repairThreadPermissionContextState = commandWrapper("repair_thread_permission_context_state", ["threadId", "accessMode"]);

// Workspace git
export const commitWorkspaceGitChanges = commandWrapper("workspace_git_commit", ["workspaceId", "message", "amend"]);
export const createWorkspaceGitWorktree = commandWrapper("workspace_git_create_worktree", ["workspaceId", "suggestion", "baseBranch"]);
export const discardWorkspaceGitChange = commandWrapper("workspace_git_discard", ["workspaceId", "path"]);
export const generateWorkspaceGitCommitMessage = commandWrapper("workspace_git_generate_commit_message", ["workspaceId", "locale"]);
export const listWorkspaceGitBranches = commandWrapper("workspace_git_branches", ["workspaceId"]);
export const prepareWorkspaceReviewTarget = commandWrapper("workspace_review_prepare_target", ["workspaceId", { key: "targetType", fallback: "uncommittedChanges" }, "branch"]);
export const readWorkspaceGitDiff = commandWrapper("workspace_git_diff", ["workspaceId", "path"]);
export const readWorkspaceGitGraph = commandWrapper("workspace_git_graph", ["workspaceId", "cursor", "limit", "reference"]);
export const readWorkspaceGitStatus = commandWrapper("workspace_git_status", ["workspaceId"]);
export const removeWorkspaceGitWorktree = commandWrapper("workspace_git_remove_worktree", ["workspaceId", "path"]);
export const stageWorkspaceGitChange = commandWrapper("workspace_git_stage", ["workspaceId", "path"]);
export const unstageWorkspaceGitChange = commandWrapper("workspace_git_unstage", ["workspaceId", "path"]);

// Terminal sessions
export const closeTerminalSession = commandWrapper("terminal_close", PASS_THROUGH);
export const openTerminalSession = commandWrapper("terminal_open", PASS_THROUGH);
export const readTerminalDebugState = commandWrapper("terminal_debug_state", PASS_THROUGH, { normalize: asRecord });
export const resizeTerminalSession = commandWrapper("terminal_resize", PASS_THROUGH);
export const writeTerminalSession = commandWrapper("terminal_write", PASS_THROUGH);

// Terminal runs, services and policy
export const cancelTerminalRun = commandWrapper("terminal_run_cancel", PASS_THROUGH, { normalize: requireTerminalRun });
export const listTerminalRuns = commandWrapper("terminal_run_list", ["workspaceId", "filters"], { normalize: normalizeTerminalRunList });
export const readTerminalPolicy = commandWrapper("terminal_policy_read", PASS_THROUGH, { normalize: normalizeTerminalPolicy });
export const readTerminalRunOutput = commandWrapper("terminal_run_read", ["workspaceId", "runId", "cursor", "maxBytes"]);

// Built-in browser host
export const attachBrowserHost = commandWrapper("browser_host_attach", ["url", "bounds", "visible", { key: "forceReload", fallback: false }, "audioMuted", "navigationIntentId", "workspaceId", "threadId"]);
export const closeBrowserHostThreadSession = commandWrapper("browser_host_close_thread_session", ["threadId"]);
export const detachBrowserHostThread = commandWrapper("browser_host_detach_thread", ["threadId"]);
export const getBrowserHostSessionContext = commandWrapper("browser_host_get_session_context", ["workspaceId", "threadId"]);
export const registerBrowserHostPresenter = commandWrapper("browser_host_register_presenter", ["workspaceId", "threadId"]);
export const registerBrowserHostThreadWindow = commandWrapper("browser_host_register_thread_window", ["workspaceId", "threadId"]);
export const releaseBrowserHostThread = commandWrapper("browser_host_release_thread", ["threadId"]);
export const setBrowserHostBounds = commandWrapper("browser_host_set_bounds", ["bounds"]);
export const setBrowserHostContextAudioMuted = commandWrapper("browser_host_set_context_audio_muted", ["workspaceId", "threadId", "muted"]);
export const setBrowserHostVisible = commandWrapper("browser_host_set_visible", ["visible"]);
export const unregisterBrowserHostPresenter = commandWrapper("browser_host_unregister_presenter", ["workspaceId", "threadId"]);
export const unregisterBrowserHostThreadWindow = commandWrapper("browser_host_unregister_thread_window", ["workspaceId", "threadId"]);
export const updateSideConversationBrowserPolicy = commandWrapper("browser_host_update_side_conversation_policy", ["workspaceId", "parentThreadId", "sideThreadId", "sharedWithParent", "audioMuted", "revision"]);

// Browser page operations
export const captureBrowserHostScreenshot = commandWrapper("browser_host_capture_screenshot", []);
export const queryBrowserHostSelector = commandWrapper("browser_host_query_selector", ["selector", "limit", "frameId"]);
export const requestBrowserHostDiagnostics = commandWrapper("browser_host_request_diagnostics", [{ key: "mode", fallback: "light" }, "requestId", "workspaceId", "threadId"]);
export const setBrowserHostPicker = commandWrapper("browser_host_set_picker", ["enabled"]);

// Windows, tabs and desktop shell
export const clearPersistedChatTabsState = commandWrapper("clear_persisted_chat_tabs_state", [], { preview: previewValue({ activeTabId: null, tabs: [], updatedAt: null }) });
export const copyImageToClipboard = commandWrapper("copy_image_to_clipboard", [{ key: "request", fields: ["path", "url"] }]);
export const detachChatTab = commandWrapper("detach_chat_tab", ["tabId", "title"]);
export const focusChatTab = commandWrapper("focus_chat_tab", ["tabId", "revealLatest"]);
export const getPersistedChatTabsState = commandWrapper("get_persisted_chat_tabs_state", [], { preview: previewValue({ activeTabId: null, tabs: [], updatedAt: null }) });
export const getWindowLayoutStore = commandWrapper("get_window_layout_store", [], { preview: previewValue({ version: 1, windows: [] }) });
export const reattachChatTab = commandWrapper("reattach_chat_tab", ["tabId"]);
export const restoreDetachedChatWindows = commandWrapper("restore_detached_chat_windows", [], { preview: previewValue([]) });
export const syncRuntimeChatTabsState = commandWrapper("sync_runtime_chat_tabs_state", [{ key: "nextState", fields: ["activeTabId", "tabs", "updatedAt"] }], { preview: previewValue(undefined) });
export const updateLiveChatTabsState = commandWrapper("update_live_chat_tabs_state", ["tabs", "activeTabId"]);

// Assistant tasks

// Voice dictation
export const cancelDictation = commandWrapper("dictation_cancel", []);
export const cancelDictationDownload = commandWrapper("dictation_cancel_download", ["modelId"]);
export const downloadDictationModel = commandWrapper("dictation_download_model", ["modelId"]);
export const getDictationModelStatus = commandWrapper("dictation_model_status", ["modelId"]);
export const requestDictationPermission = commandWrapper("dictation_request_permission", []);
export const saveNativeVoiceSettings = commandWrapper("native_voice_save_settings", ["settings"], { preview: (args) => normalizeNativeVoiceSettings(args.settings), normalize: normalizeNativeVoiceSettings });
export const startDictation = commandWrapper("dictation_start", ["preferredLanguage"]);
export const stopDictation = commandWrapper("dictation_stop", []);

// Zelm sidecar supervisor
export const testZelmSupplier = commandWrapper("test_zelm_supplier", [{ key: "request", fields: ["supplierId", "providerId", "includeLive"] }]);

// Zelm runtime profiles
export const updateZelmStore = commandWrapper("update_zelm_store", [{ key: "store", fields: ["runtime", "suppliers", "updatedAt"] }]);

// Account gateway supervisor
export const checkCodexAccountGatewayPort = commandWrapper("codex_account_gateway_check_port", ["port"]);
/** A gateway operation's answer: its status normalised, its result passed on. */
const gatewayEnvelope = { normalize: (raw: unknown) => normalizeGatewayEnvelope(raw) };
const upstreamProxyEnvelope = { normalize: (raw: unknown) => normalizeGatewayEnvelope(raw, normalizeUpstreamProxyState) };
const gatewayStatusChange = { normalize: normalizeCodexAccountGatewayStatus, afterSuccess: () => notifyRiskControlUpdate("config") };
export const getCodexAccountGatewayStatus = commandWrapper("get_codex_account_gateway_status", [], { preview: () => normalizeCodexAccountGatewayStatus({}), normalize: normalizeCodexAccountGatewayStatus });
export const getCodexAccountGatewayStore = commandWrapper("get_codex_account_gateway_store", [], { preview: () => normalizeCodexAccountGatewayStore({}), normalize: normalizeCodexAccountGatewayStore });
export const restartCodexAccountGateway = commandWrapper("restart_codex_account_gateway", [], gatewayStatusChange);
export const startCodexAccountGateway = commandWrapper("start_codex_account_gateway", [], gatewayStatusChange);
export const stopCodexAccountGateway = commandWrapper("stop_codex_account_gateway", [], gatewayStatusChange);
export const updateCodexAccountGatewayStore = commandWrapper("update_codex_account_gateway_store", [{ key: "store", fields: ["enabled", "autoStart", "managedSupplierId", "displayName", "dataDir", "dbPath", "tokenFilePath", "lastBoundBaseUrl", "preferredPort", "apiKeyId", "importedCliProxyAuthDir", "createdAtMs", "updatedAtMs"] }], { normalize: normalizeCodexAccountGatewayStore });

// Account gateway operations and risk control
export const checkCodexAccountGatewayUpstreamProxy = commandWrapper("codex_account_gateway_check_upstream_proxy", ["proxyUrl"]);
export const clearAccountGatewayRiskControlEvents = commandWrapper("clear_account_gateway_risk_control_events", [], { normalize: deletedCount });
export const createCodexAccountGatewayAggregateApi = commandWrapper("codex_account_gateway_create_aggregate_api", ["input"], gatewayEnvelope);
export const deleteCodexAccountGatewayAccount = commandWrapper("codex_account_gateway_delete_account", ["accountId"], gatewayEnvelope);
export const deleteCodexAccountGatewayAggregateApi = commandWrapper("codex_account_gateway_delete_aggregate_api", ["apiId"], gatewayEnvelope);
export const getAccountGatewayRiskControl = commandWrapper("get_account_gateway_risk_control", [], { preview: () => normalizeRiskControlStatus({}), normalize: normalizeRiskControlStatus });
export const getCodexAccountGatewayAdminUsageSummary = commandWrapper("codex_account_gateway_admin_usage_summary", ["startTs", "endTs", "includeBreakdowns"], gatewayEnvelope);
export const getCodexAccountGatewayLoginStatus = commandWrapper("codex_account_gateway_login_status", ["loginId"], gatewayEnvelope);
export const getCodexAccountGatewayModelRouting = commandWrapper("codex_account_gateway_model_routing", [], gatewayEnvelope);
export const getCodexAccountGatewayQuotaOverview = commandWrapper("codex_account_gateway_quota_overview", [], gatewayEnvelope);
export const getCodexAccountGatewaySnapshot = commandWrapper("codex_account_gateway_snapshot", []);
export const getCodexAccountGatewayUpstreamProxy = commandWrapper("codex_account_gateway_get_upstream_proxy", [], upstreamProxyEnvelope);
export const getRiskControlPolicyStore = commandWrapper("get_risk_control_policy_store", [], { preview: previewValue({}) });
export const importCodexAccountGatewayCliProxyAuths = commandWrapper("codex_account_gateway_import_cliproxy_auths", ["authDir"]);
export const listAccountGatewayRiskControlEvents = commandWrapper("list_account_gateway_risk_control_events", [{ key: "limit", fallback: DEFAULT_RISK_CONTROL_EVENT_LIMIT }], { normalize: normalizeRiskControlEvents });
export const listCodexAccountGatewayAccounts = commandWrapper("codex_account_gateway_list_accounts", ["page", "pageSize", "query", "filter", "groupFilter"], gatewayEnvelope);
export const listCodexAccountGatewayAggregateApis = commandWrapper("codex_account_gateway_list_aggregate_apis", [], { normalize: (raw) => normalizeGatewayEnvelope(raw, normalizeAggregateApiList) });
export const listCodexAccountGatewayApiKeys = commandWrapper("codex_account_gateway_list_api_keys", [], gatewayEnvelope);
export const listCodexAccountGatewayRequestLogs = commandWrapper("codex_account_gateway_list_request_logs", ["page", "pageSize", "query", "statusFilter"], gatewayEnvelope);
export const openCodexAccountGatewayCcSwitchImport = commandWrapper("codex_account_gateway_open_ccswitch_import", []);
export const refreshCodexAccountGatewayUsage = commandWrapper("codex_account_gateway_refresh_usage", ["accountId", { key: "refreshToken", fallback: false }], gatewayEnvelope);
export const resetCodexAccountGatewayUsageCredit = commandWrapper("codex_account_gateway_reset_usage_credit", ["accountId"], gatewayEnvelope);
export const setCodexAccountGatewayAccountEnabled = commandWrapper("codex_account_gateway_set_account_enabled", ["accountId", "enabled"], gatewayEnvelope);
export const setCodexAccountGatewayAggregateApiEnabled = commandWrapper("codex_account_gateway_set_aggregate_api_enabled", ["apiId", "enabled"], gatewayEnvelope);
export const setCodexAccountGatewayRouteStrategy = commandWrapper("codex_account_gateway_set_route_strategy", ["rotationStrategy"], gatewayEnvelope);
export const setCodexAccountGatewayUpstreamProxy = commandWrapper("codex_account_gateway_set_upstream_proxy", ["proxyUrl"], upstreamProxyEnvelope);
export const setThreadRiskControlMode = commandWrapper("set_thread_risk_control_mode", ["workspaceId", "threadId", "mode"], { afterSuccess: () => notifyRiskControlUpdate("policy") });
export const setWorkspaceRiskControlMode = commandWrapper("set_workspace_risk_control_mode", ["workspaceId", "mode"], { afterSuccess: () => notifyRiskControlUpdate("policy") });
export const startCodexAccountGatewayLogin = commandWrapper("codex_account_gateway_start_login", ["loginType", "note", "tags"], gatewayEnvelope);
export const syncCodexAccountGatewayAggregateApiModels = commandWrapper("codex_account_gateway_sync_aggregate_api_models", ["apiId"], gatewayEnvelope);
export const testCodexAccountGatewayAggregateApi = commandWrapper("codex_account_gateway_test_aggregate_api", ["apiId"], gatewayEnvelope);
export const updateAccountGatewayRiskControl = commandWrapper("update_account_gateway_risk_control", ["input"], { normalize: normalizeRiskControlStatus, afterSuccess: () => notifyRiskControlUpdate("config") });
export const updateCodexAccountGatewayAggregateApi = commandWrapper("codex_account_gateway_update_aggregate_api", ["apiId", "input"], gatewayEnvelope);

// Remote environment profiles
export const attachRemoteCodexEnvironmentToThread = commandWrapper("attach_remote_codex_environment_to_thread", ["threadId", "profileId", "cwd", "confirmed"]);
export const detachRemoteCodexEnvironmentFromThread = commandWrapper("detach_remote_codex_environment_from_thread", ["threadId", "profileId"]);
export const getRemoteCodexEnvironmentStore = commandWrapper("get_remote_codex_environment_store", [], { preview: previewValue({}) });
export const saveRemoteCodexEnvironmentStore = commandWrapper("save_remote_codex_environment_store", [{ key: "store", fields: ["version", "profiles", "threadAttachments", "workspaceDefaults", "updatedAt"] }, "sshPasswordUpdates", { key: "sshPasswordDeletes", fallback: [] }]);

// Remote environments over SSH
export const installRemoteCodexEnvironmentProfile = commandWrapper("install_remote_codex_environment_profile", ["workspaceId", "profileId"]);
export const probeRemoteCodexEnvironmentProfile = commandWrapper("probe_remote_codex_environment_profile", ["workspaceId", "profileId"]);
export const restartRemoteCodexEnvironmentProfile = commandWrapper("restart_remote_codex_environment_profile", ["workspaceId", "profileId"]);
export const startRemoteCodexEnvironmentProfile = commandWrapper("start_remote_codex_environment_profile", ["workspaceId", "profileId"]);
export const stopRemoteCodexEnvironmentProfile = commandWrapper("stop_remote_codex_environment_profile", ["workspaceId", "profileId"]);

// Mobile gateway supervisor

// Murrel IM client
export const checkMurrelLoginStatus = commandWrapper("check_murrel_login_status", ["qrcodeId", "baseUrl"]);
export const startMurrelLogin = commandWrapper("start_murrel_login", ["baseUrl"]);

// Murrel runtime
export const murrelBindThread = commandWrapper("murrel_bind_thread", ["workspaceId", "threadId", ...ROUTE_KEYS], { normalize: normalizeMurrelStore });
export const murrelConfirmPairing = commandWrapper("murrel_confirm_pairing", ["code"], { normalize: normalizeMurrelStore });
export const murrelLogout = commandWrapper("murrel_logout", [], { normalize: normalizeMurrelStore });
export const murrelRemoveAllowedUser = commandWrapper("murrel_remove_allowed_user", ["userId"], { normalize: normalizeMurrelStore });
export const murrelSetAccessPolicy = commandWrapper("murrel_set_access_policy", ["policy"], { normalize: normalizeMurrelStore });
export const murrelUnbindThread = commandWrapper("murrel_unbind_thread", [], { normalize: normalizeMurrelStore });
export const murrelUpdateHiddenThreadTarget = commandWrapper("murrel_update_hidden_thread_target", ["profileId", "supplierId", "realProviderOverride", "accessMode"], { normalize: normalizeMurrelStore });
export const getMurrelStore = commandWrapper("get_murrel_store", [], { normalize: normalizeMurrelStore });
export const startMurrelBridge = commandWrapper("start_murrel_bridge", [], { normalize: normalizeMurrelStore });
export const stopMurrelBridge = commandWrapper("stop_murrel_bridge", [], { normalize: normalizeMurrelStore });

// Symphony store
export const archiveSymphonyRoot = commandWrapper("symphony_archive_root", [{ key: "input", fields: ["rootThreadId"] }]);

// Symphony runtime
export const adoptSymphonyWorkUnit = commandWrapper("symphony_adopt_work_unit", [{ key: "input", fields: ["workspaceId", "childThreadId"] }]);
export const clearSymphonyRetry = commandWrapper("symphony_clear_retry", [{ key: "input", fields: ["childThreadId"] }]);
export const createSymphonyFollowUpTaskForThread = commandWrapper("symphony_create_follow_up_task_for_thread", [{ key: "input", fields: ["workspaceId", "threadId", "title", "description", "priority", "state", "labels", "blockedByCurrent"] }]);
export const deleteSymphonyWorkUnit = commandWrapper("symphony_delete_work_unit", [{ key: "input", fields: ["childThreadId"] }]);
export const getSymphonyMonitorSnapshot = commandWrapper("get_symphony_monitor_snapshot", [], { preview: previewValue({}) });
export const getSymphonyThreadContext = commandWrapper("symphony_get_thread_context", ["workspaceId", "threadId"]);
export const interruptSymphonyWorkUnit = commandWrapper("symphony_interrupt_work_unit", [{ key: "input", fields: ["workspaceId", "childThreadId"] }]);
export const purgeSymphonyOrphanWorkUnit = commandWrapper("symphony_purge_orphan_work_unit", [{ key: "input", fields: ["childThreadId"] }]);
export const reconcileSymphonyNow = commandWrapper("symphony_reconcile_now", []);
export const runSymphonyWorkUnit = commandWrapper("symphony_run_work_unit", [{ key: "input", fields: ["workspaceId", "childThreadId"] }]);
export const updateSymphonyWorkUnit = commandWrapper("symphony_update_work_unit", [{ key: "input", fields: ["childThreadId", "title", "description", "priority", "state", "labels"] }]);

// Dynamic island

// Status-card plug-ins
export const acquireStatusCardRuntimeLease = commandWrapper("acquire_status_card_runtime_lease", ["request"], { preview: () => normalizeStatusCardRuntimeLease({}), normalize: normalizeStatusCardRuntimeLease });
export const getStatusCardPluginEnvironment = commandWrapper("get_status_card_plugin_environment", [], { preview: () => normalizeStatusCardPluginEnvironment({}), normalize: normalizeStatusCardPluginEnvironment });
export const getStatusCardPluginStore = commandWrapper("get_status_card_plugin_store", [], { preview: previewValue({ layout: {}, plugins: [] }) });
export const getStatusCardRuntimeSnapshot = commandWrapper("get_status_card_runtime_snapshot", ["key"], { preview: previewValue(null), normalize: normalizeStatusCardRuntimeSnapshot });
export const listStatusCardPluginPackages = commandWrapper("list_status_card_plugin_packages", [], { preview: previewValue([]), normalize: normalizeStatusCardPluginPackages });
export const listStatusCardRuntimeSnapshots = commandWrapper("list_status_card_runtime_snapshots", [], { preview: previewValue([]), normalize: normalizeStatusCardRuntimeSnapshots });
export const updateStatusCardPluginStore = commandWrapper("update_status_card_plugin_store", [{ key: "store", fields: ["layout", "plugins"] }]);
export const upsertStatusCardRuntimeSnapshot = commandWrapper("upsert_status_card_runtime_snapshot", ["input"], { normalize: requireStatusCardRuntimeSnapshot });

// Pets and skins
export const acquirePetRuntimeLease = commandWrapper("acquire_pet_runtime_lease", ["request"]);
export const adoptPet = commandWrapper("adopt_pet", [], { normalize: normalizePetStore });
export const deleteSkinTheme = commandWrapper("delete_skin_theme", ["themeId"]);
export const enqueuePetAction = commandWrapper("enqueue_pet_action", ["action"], { normalize: normalizePetStore });
export const getPetStore = commandWrapper("get_pet_store", [], { normalize: normalizePetStore });
export const getSkinThemeSourceDirectory = commandWrapper("get_skin_theme_source_directory", []);
export const importSkinTheme = commandWrapper("import_skin_theme", ["themeDirectory"]);
export const listSkinThemes = commandWrapper("list_skin_themes", [], { preview: previewValue([]) });
export const prepareSkinThemeDraftWorkspace = commandWrapper("prepare_skin_theme_draft_workspace", ["workspaceName"]);
export const rehomePet = commandWrapper("rehome_pet", [], { normalize: normalizePetStore });
export const takePetActions = commandWrapper("take_pet_actions", ["ownerId"]);
export const upsertPetRuntimeState = commandWrapper("upsert_pet_runtime_state", ["input"], { normalize: normalizePetStore });

// Data portability
export const applyDataImport = commandWrapper("data_portability_import_apply", ["packagePath", "plan"]);
export const cloneProjectRepository = commandWrapper("clone_project_repository", [{ key: "request", fields: ["repositoryUrl", "parentDirectory", "projectName"] }]);
export const confirmThreadCwdRemap = commandWrapper("data_portability_confirm_thread_cwd", ["workspaceId", "threadId", "cwd", { key: "updateWorkspace", fallback: false }]);
export const createDataExport = commandWrapper("data_portability_export_create", ["targetPath", { key: "options", fallback: null }]);
export const createProjectDirectory = commandWrapper("create_project_directory", ["request"]);
export const getThreadCwdStatus = commandWrapper("data_portability_thread_cwd_status", ["workspaceId", "threadId"]);
export const previewDataExport = commandWrapper("data_portability_export_preview", []);
export const previewDataImport = commandWrapper("data_portability_import_preview", ["packagePath"]);
export const takePendingConfigImportUrls = commandWrapper("take_pending_config_import_urls", [], { preview: previewValue([]) });

// Terminal services
export const deleteTerminalService = commandWrapper("terminal_service_delete", PASS_THROUGH);
export const listTerminalServices = commandWrapper("terminal_service_list", PASS_THROUGH, { normalize: normalizeTerminalServiceList });
export const restartTerminalService = commandWrapper("terminal_service_restart", PASS_THROUGH, { normalize: normalizeTerminalService });
export const startTerminalService = commandWrapper("terminal_service_start", PASS_THROUGH, { normalize: normalizeTerminalService });
export const stopTerminalService = commandWrapper("terminal_service_stop", ["workspaceId", "serviceId", "mode"], { normalize: normalizeTerminalService });
export const tailTerminalService = commandWrapper("terminal_service_tail", ["workspaceId", "serviceId", "maxChars"]);
export const upsertTerminalService = commandWrapper("terminal_service_upsert", ["workspaceId", { key: "service", fields: ["id", "name", "cwd", "command", "controlPolicy", "autostart", "kind", "readiness"] }], { normalize: normalizeTerminalService });
