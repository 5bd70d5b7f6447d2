// The screen of one chat tab: the transcript, the composer with its queue and
// pickers, and the approval dialog, wired to the tab's session controller
// and turn road. The shell keeps one page mounted per tab.
import { workspaceName, workspacePath } from "../api/workspace_api";
import { useEffect, useMemo, useRef, useState } from "react";
import { useStore } from "zustand";
import type { JsonRecord } from "../api/normalize";
import type { AppSettings } from "../api/settings/app_settings";
import type { WorkspaceEntry } from "../api/workspace_api";
import { getSymphonyThreadContext, updateThreadAccessMode } from "../api/command_table";
import { appLog } from "../api/app_log";
import { listenSymphonyStoreInvalidated } from "../api/events";
import { pickComposerAttachmentFile } from "../api/dialog_api";
import { createFrontendId } from "../api/ids";
import { ComposerEditor, type ComposerEditorHandle } from "../composer/composer_editor";
import { appendComposerAttachment, composerDocumentPlainText, createComposerDocumentFromPlainText, normalizeComposerSendBehavior, removeComposerAttachment, type PreparedMessage, type ComposerDocument } from "../composer/composer_document";
import { getComposerText } from "../composer/composer_texts";
import { pasteIntoComposer } from "../composer/paste_into_composer";
import { ComposerView } from "../composer/composer_view";
import { suggestionMenuEditorKeys } from "../composer/suggestion_menu";
import { composerSendHint } from "../i18n/relative_time";
import { useI18n } from "../i18n/use_i18n";
import { InternalBrowserNavigationProvider } from "../markdown/navigation";
import { openLocalPath } from "../api/opener_api";
import { ApprovalDialog } from "./approval_dialog";
import { CwdDialog } from "./cwd_dialog";
import { RepairDialog } from "./repair_dialog";
import { ChatSession, type ChatTabPatch, type ChatViewPatch, type ThreadSummaryRef } from "./chat_session";
import { isScrolledToEnd, MessageList } from "./message_list";
import { canSubmitQueuedMessages } from "./message_queue";
import { buildModelThinkingOptions, ensureActiveThinkingOption } from "./pickers";
import { accessModeForPermission, accessModeRuntimeOverrides, contextRemainingPercent, formatProcessingElapsed, permissionForAccessMode } from "./runtime_state";
import { mergeHistoryAndLive } from "./transcript";
import { TurnRoad } from "./turn_road";
import { SymphonyTranscriptFeed } from "./symphony_feed";
import { usePageDictation } from "./use_page_dictation";
import { GoalEditDialog } from "./goal_edit_dialog";
import { ThreadActions, type RouteSwitchHost } from "./thread_actions";
import { loadInstalledPlugins, type InstalledPlugin } from "../composer/composer_suggestions";
import { normalizeQueueHotkeySettings } from "../api/settings/hotkeys";
import { useComposerMenus } from "./use_composer_menus";
import { formatGoalDuration } from "./thread_goals";
import { getSideChatText, SideChatPane } from "../composer/side_chat";
import { SideChatPaneView } from "../composer/side_chat_pane";
import { ThreadSearchDialog } from "../composer/thread_search_dialog";
import { QuickInsertPanel, getQuickInsertText } from "../composer/quick_insert_panel";
import { quickInsertStore, recordClipboardText, updatePhrase, upsertPhrase } from "../composer/quick_inserts";
import { appendComposerBodyText, appendInstalledPluginMention } from "../composer/composer_document";
import { useSyncExternalStore } from "react";
import { ChatCommands } from "./chat_commands";
import { ChatRightPanelLayout } from "./right_panel/chat_right_panel";
import { SIDE_CONVERSATION_SPLIT, splitStorageKey, useRememberedSplit } from "./split_sizes";
import { isRiskControlBlockedText, riskControlAvailable, ThreadSwitches } from "./thread_switches";
import { getThreadSwitchBarText, ThreadSwitchBar, ThreadSwitchNotices } from "./thread_switch_bar";
import { isDesktopRuntime } from "../api/runtime";
import { CommandDialogs, CommandPanels } from "./command_panels";
import { listenAppServerEvents } from "../api/events";
import { asRecord, asText } from "../api/normalize";
import { createSoundPlayerSlot, playNotificationSound, resolveNotificationSoundUrl } from "../shell/attention/notification_sounds";
import { useWorkspaceDataStore } from "../shell/workspaces/workspace_controller";
import { modelCatalogForSupplier } from "../settings/provider_store";

export interface WorkspaceChatPageProps {
  tabId: string;
  workspace: WorkspaceEntry;
  profileId: string;
  supplierId: string | null;
  realProviderOverride: string | null;
  tabServiceTier: string | null;
  accessMode: string;
  threadId: string | null;
  terminalRuntimeModeOverride: string | null;
  isActiveTab: boolean;
  appSettings: AppSettings;
  threads: ThreadSummaryRef[];
  initialComposerDocument: ComposerDocument | null;
  initialMessageQueue: PreparedMessage[];
  initialQueueAutoDrainPaused: boolean;
  initialPrompt: string | null;
  initialPlanModeEnabled: boolean | null;
  initialModelOverride?: string | null;
  initialThinkingOverride?: string | null;
  initialGoalComposeMode?: boolean | null;
  initialEnvironmentProfileIds: string[] | null;
  revealLatestRequestKey: number;
  initialMessageScrollTop?: number | null;
  onTabUpdate: (tabId: string, patch: ChatTabPatch & { composerDocument?: ComposerDocument | null }) => void;
  onViewStateChange: (tabId: string, patch: ChatViewPatch & { composerDocument?: ComposerDocument | null }) => void;
  onRefreshThreads: (workspaceId: string, profileId: string) => Promise<void> | void;
  onPendingApprovalChange?: (tabId: string, approval: JsonRecord | null) => void;
  onApplyThreadPresentationPatch?: (workspaceId: string, threadId: string, patch: JsonRecord) => void;
  onSetThreadAccessMode?: (workspaceId: string, threadId: string, accessMode: string) => void;
  onDeriveThread?: (workspaceId: string, threadId: string, kind: "worktree" | "local") => Promise<void>;
  /** The shell moves the thread's live session to a new route and answers the resume answer. */
  onSwitchThreadRuntime?: RouteSwitchHost["switchRuntime"];
  onOpenRiskControlSettings?: () => void;
}

function switchTexts(locale: string) {
  return locale === "zh-CN"
    ? {
        vantorNeedsContent: "请先在设置 > Codex 指令中配置Vantor内容",
        vantorLoading: "正在读取当前对话的Vantor状态",
        vantorSaveFailed: (message: string) => `Vantor状态保存失败：${message}`,
        vantorLoadFailed: (message: string) => `Vantor状态读取失败：${message}`,
        retryLoading: "正在读取当前对话的自动重试状态",
        retrySaveFailed: (message: string) => `自动重试状态保存失败：${message}`,
        retryLoadFailed: (message: string) => `自动重试状态读取失败：${message}`,
      }
    : {
        vantorNeedsContent: "Configure Vantor content in Settings > Codex Prompts first",
        vantorLoading: "Loading Vantor state for this conversation",
        vantorSaveFailed: (message: string) => `Failed to save Vantor state: ${message}`,
        vantorLoadFailed: (message: string) => `Failed to load Vantor state: ${message}`,
        retryLoading: "Loading auto-retry state for this conversation",
        retrySaveFailed: (message: string) => `Failed to save auto-retry state: ${message}`,
        retryLoadFailed: (message: string) => `Failed to load auto-retry state: ${message}`,
      };
}

/** The thread's Symphony events, newer than the page has seen, as system messages. */
function useSymphonyTranscriptFeed(session: ChatSession, threadId: string | null, previewMode: boolean): void {
  const workspaceId = session.inputs.workspace.id;
  useEffect(() => {
    if (threadId === null || previewMode || !isDesktopRuntime()) return undefined;
    const feed = new SymphonyTranscriptFeed();
    let current = true;
    let reading = Promise.resolve();
    const read = () => {
      reading = reading
        .then(() => getSymphonyThreadContext({ workspaceId, threadId }))
        .then((context) => {
          if (current) for (const text of feed.take(context)) session.pushSystemMessage(text);
        })
        .catch((error: unknown) => appLog("warn", "symphony", "failed to read the thread's Symphony context", error));
    };
    read();
    const unlisten = listenSymphonyStoreInvalidated(read);
    return () => {
      current = false;
      unlisten();
    };
  }, [session, workspaceId, threadId, previewMode]);
}

function useElapsed(startedAt: number | null): string | null {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (startedAt === null) return undefined;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [startedAt]);
  return startedAt === null ? null : formatProcessingElapsed(Math.max(0, now - startedAt));
}

export function WorkspaceChatPage(props: WorkspaceChatPageProps) {
  const { locale } = useI18n();
  const inputs = {
    tabId: props.tabId,
    workspace: {
      id: props.workspace.id,
      name: workspaceName(props.workspace),
      path: workspacePath(props.workspace),
      connectedProfileIds: props.workspace.connectedProfileIds,
    },
    profileId: props.profileId,
    supplierId: props.supplierId,
    realProviderOverride: props.realProviderOverride,
    tabServiceTier: props.tabServiceTier,
    accessMode: props.accessMode,
    threadId: props.threadId,
    terminalRuntimeModeOverride: props.terminalRuntimeModeOverride,
    locale,
    appSettings: props.appSettings,
    threads: props.threads,
    initialEnvironmentProfileIds: props.initialEnvironmentProfileIds,
    onTabUpdate: props.onTabUpdate,
    onViewStateChange: props.onViewStateChange,
    onRefreshThreads: props.onRefreshThreads,
    onPendingApprovalChange: props.onPendingApprovalChange,
    onApplyThreadPresentationPatch: props.onApplyThreadPresentationPatch,
  };
  const controllers = useRef<{ session: ChatSession; road: TurnRoad; actions: ThreadActions } | null>(null);
  if (controllers.current === null) {
    const session = new ChatSession(inputs);
    const road = new TurnRoad(session, {
      document: props.initialComposerDocument ?? (props.initialPrompt ? createComposerDocumentFromPlainText(props.initialPrompt) : null),
      queue: props.initialMessageQueue,
      paused: props.initialQueueAutoDrainPaused,
      planMode: props.initialPlanModeEnabled ?? false,
      goalComposeMode: props.initialGoalComposeMode ?? false,
      modelOverride: props.initialModelOverride ?? null,
      thinkingOverride: props.initialThinkingOverride ?? null,
    });
    // The thread actions are called by the status tab's routing card and thread actions.
    controllers.current = { session, road, actions: new ThreadActions(session, road) };
  }
  const { session, road } = controllers.current;
  session.updateInputs(inputs);

  useEffect(() => {
    session.start();
    return () => {
      props.onViewStateChange(props.tabId, { composerDocument: road.store.getState().document, messageScrollTop: scrollTop.current });
      session.stop();
    };
    // The page owns one session for its lifetime; inputs flow in through updateInputs.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const view = useStore(session.store);
  useEffect(() => {
    switchesRef.current?.onPageError(view.error);
  }, [view.error]);
  useEffect(() => {
    switchesRef.current?.onThreadChanged();
  }, [view.activeThreadId]);
  useSymphonyTranscriptFeed(session, view.activeThreadId, Boolean(session.inputs.previewMode));
  const roadState = useStore(road.store);
  const historyMessages = useMemo(() => session.history.messages, [session, view.historyVersion]); // eslint-disable-line react-hooks/exhaustive-deps
  const historyState = session.history.getState();
  const live = view.live ? [...view.messages, view.live] : view.messages;
  const merged = mergeHistoryAndLive(historyMessages, live).messages;
  const texts = session.texts;
  const composerTexts = getComposerText(locale);
  const editorRef = useRef<ComposerEditorHandle>(null);
  const [expanded, setExpanded] = useState(false);
  const elapsed = useElapsed(view.processingStartedAt);
  const listRef = useRef<HTMLDivElement>(null);
  const stickToBottom = useRef(true);
  const scrollTop = useRef<number | null>(props.initialMessageScrollTop ?? null);

  // After the transcript changes the list follows the bottom while it is there, once more at the next frame.
  useEffect(() => {
    const element = listRef.current;
    if (!element || !stickToBottom.current) return undefined;
    element.scrollTop = element.scrollHeight;
    const frame = requestAnimationFrame(() => {
      if (stickToBottom.current) element.scrollTop = element.scrollHeight;
    });
    return () => cancelAnimationFrame(frame);
  }, [merged.length, view.live?.content]);

  // The tab's restored offset is applied at the next frame after mount.
  useEffect(() => {
    const restored = props.initialMessageScrollTop ?? null;
    if (restored === null) return undefined;
    const frame = requestAnimationFrame(() => {
      const element = listRef.current;
      if (!element) return;
      element.scrollTop = restored;
      stickToBottom.current = isScrolledToEnd(element);
    });
    return () => cancelAnimationFrame(frame);
    // Once, for the offset the tab was restored with.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // "Reveal latest" on the active tab: leave a search window and go to the newest message.
  const revealKey = useRef(props.revealLatestRequestKey);
  useEffect(() => {
    if (props.revealLatestRequestKey <= revealKey.current) return undefined;
    revealKey.current = props.revealLatestRequestKey;
    if (!props.isActiveTab) return undefined;
    if (session.history.getState().searchWindowActive) session.history.restoreTail();
    stickToBottom.current = true;
    const frame = requestAnimationFrame(() => {
      const element = listRef.current;
      if (element) element.scrollTop = element.scrollHeight;
    });
    return () => cancelAnimationFrame(frame);
  }, [props.revealLatestRequestKey, props.isActiveTab, session]);

  // Report the unsent document so that the tab memory keeps it.
  useEffect(() => {
    props.onViewStateChange(props.tabId, { composerDocument: roadState.document });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [roadState.document]);

  // An initial prompt handed in by the shell is sent once the page is ready.
  const initialPromptSent = useRef(false);
  useEffect(() => {
    if (initialPromptSent.current || !props.initialPrompt || session.initializing || view.threadBootstrap) return;
    if (composerDocumentPlainText(roadState.document).trim() !== props.initialPrompt.trim()) return;
    initialPromptSent.current = true;
    props.onTabUpdate(props.tabId, { initialPlanModeEnabled: null, initialGoalComposeMode: null });
    road.composerSend();
  });

  const supplier = useWorkspaceDataStore((state) => state.supplierStore.suppliers.find((entry) => entry.id === props.supplierId) ?? null);
  const supplierCatalog = useMemo(() => modelCatalogForSupplier(supplier), [supplier]);
  road.selectModelCatalog(
    [props.workspace.id, session.sessionProfileId, props.profileId, props.supplierId ?? "", props.realProviderOverride ?? "", supplierCatalog ? "catalog" : "agent"].join("\u0000"),
    supplierCatalog,
  );
  const { id: activeModelId, model: activeModel } = road.activeModel();
  const offeredModels = road.offeredModels(activeModelId);
  const thinkingDefaults = texts.thinkingOptions;
  const activeThinking = road.activeThinking();
  const thinkingOptions = ensureActiveThinkingOption(buildModelThinkingOptions(activeModel, thinkingDefaults), activeThinking, thinkingDefaults);
  const activeThinkingLabel = activeThinking === null ? composerTexts.defaultThinking : (thinkingOptions.find((option) => option.id === activeThinking)?.label ?? activeThinking);
  const fastSupported = road.modes.fastSupported();
  const fastEnabled = road.modes.fastEnabled();
  const planModeEnabled = road.modes.planEnabled();
  useEffect(() => road.modes.clearFastIfUnsupported(), [road, activeModelId, fastSupported, roadState.speedOverride, view.runtime?.serviceTier]);
  const processing = view.phase === "sending" || view.phase === "streaming";
  const initializing = ["connecting", "restoring", "resuming", "switching"].includes(view.phase);
  const sendBehavior = normalizeComposerSendBehavior(props.appSettings.composerSendBehavior);
  const plainText = composerDocumentPlainText(roadState.document);
  const activity = { initializing, processing, creatingThread: view.threadBootstrap, sendInFlight: view.sendInFlight };
  const activePermission = permissionForAccessMode(props.accessMode);

  const selectPermission = (id: "read-only" | "default" | "full") => {
    const accessMode = accessModeForPermission(id);
    if (accessMode === props.accessMode) return;
    const previous = props.accessMode;
    const previousRuntime = session.store.getState().runtime;
    props.onTabUpdate(props.tabId, { accessMode });
    session.applyRuntimeOverrides(accessModeRuntimeOverrides(accessMode));
    const threadId = session.activeThreadId;
    if (threadId === null) return;
    updateThreadAccessMode({ workspaceId: props.workspace.id, threadId, accessMode, ...session.routeArgs() })
      .then((answer) => {
        session.takeRuntimeState(answer);
        props.onSetThreadAccessMode?.(props.workspace.id, threadId, accessMode);
      })
      .catch((error: unknown) => {
        props.onTabUpdate(props.tabId, { accessMode: previous });
        session.set({ runtime: previousRuntime });
        session.setError(error instanceof Error ? error.message : String(error));
      });
  };

  const [openPicker, setOpenPicker] = useState<"model" | "permission" | null>(null);
  road.onOpenPicker = setOpenPicker;
  const latestProps = useRef(props);
  latestProps.current = props;
  const commandsRef = useRef<ChatCommands | null>(null);
  const menusRef = useRef<{ refreshSkills: () => void } | null>(null);
  if (commandsRef.current === null) {
    commandsRef.current = new ChatCommands(session, road, {
      openPicker: (picker) => road.onOpenPicker?.(picker),
      activeModelLabel: () => {
        const { id, model } = road.activeModel();
        return model?.label ?? id;
      },
      personalityAvailability: () => {
        if (!road.store.getState().modelsHydrated) return "loading";
        return road.activeModel().model?.supportsPersonality ? "supported" : "unsupported";
      },
      hydrateModels: () => road.hydrateModels(),
      applyPersonality: (id) => session.applyRuntimeOverrides({ personality: id }),
      refreshComposerSuggestions: () => menusRef.current?.refreshSkills(),
      onDeriveThread: (threadId, kind) => {
        const derive = latestProps.current.onDeriveThread;
        if (!derive) return Promise.reject(new Error("derive is not available in this window"));
        return derive(latestProps.current.workspace.id, threadId, kind);
      },
      threadListed: (threadId) => latestProps.current.threads.some((thread) => thread.id === threadId),
    });
  }
  const commands = commandsRef.current;
  const switchesRef = useRef<ThreadSwitches | null>(null);
  if (switchesRef.current === null) {
    switchesRef.current = new ThreadSwitches({
      workspaceId: () => latestProps.current.workspace.id,
      threadId: () => session.activeThreadId,
      vantorInstructions: () => (typeof latestProps.current.appSettings.codexVantorInstructions === "string" ? latestProps.current.appSettings.codexVantorInstructions : ""),
      busy: () => {
        const activity = road.activity();
        return activity.initializing || activity.processing || activity.creatingThread || activity.sendInFlight || session.store.getState().queue.queue.length > 0;
      },
      route: () => ({ profileId: latestProps.current.profileId, supplierId: latestProps.current.supplierId, realProviderOverride: latestProps.current.realProviderOverride }),
      texts: () => switchTexts(session.inputs.locale),
    });
    road.onThreadCreated = (threadId) => void switchesRef.current?.applyPendingToThread(threadId);
  }
  const switches = switchesRef.current;
  useEffect(() => {
    switches.start();
    return () => switches.stop();
  }, [switches]);
  const switchState = useStore(switches.store);
  const soundSlot = useRef(createSoundPlayerSlot());
  road.onCompletionNotice = () => {
    const settings = latestProps.current.appSettings;
    playNotificationSound(resolveNotificationSoundUrl(settings.notificationSoundAiReplyId), settings.notificationSoundAiReplyVolume, soundSlot.current);
  };
  // MCP logins finish as agent notifications of this workspace.
  useEffect(() => {
    let stop: (() => void) | null = null;
    let alive = true;
    void listenAppServerEvents((event) => {
      if (event.workspaceId !== props.workspace.id || asText(event.message.method) !== "mcpServer/oauthLogin/completed") return;
      commands.onMcpLoginCompleted(asRecord(event.message.params));
    }).then((unlisten) => {
      if (alive) stop = unlisten;
      else unlisten();
    });
    return () => {
      alive = false;
      stop?.();
    };
  }, [commands, props.workspace.id]);
  const activeModelKnown = activeModel !== null;
  useEffect(() => {
    if ((openPicker === "model" || !activeModelKnown) && !initializing) void road.hydrateModels();
  }, [openPicker, activeModelKnown, initializing, road]);
  const sideTexts = getSideChatText(locale);
  const [sideOpen, setSideOpen] = useState(false);
  const [sideTranscript, setSideTranscript] = useState<{ id: string; text: string } | null>(null);
  const pageRef = useRef<HTMLElement>(null);
  const sideSplit = useRememberedSplit(sideOpen ? splitStorageKey("side-conversation", props.workspace.id, view.activeThreadId) : null, SIDE_CONVERSATION_SPLIT, pageRef);
  const sidePane = useRef<SideChatPane | null>(null);
  if (sidePane.current === null) {
    sidePane.current = new SideChatPane(
      () => getSideChatText(session.inputs.locale),
      () => {
        const parentThreadId = session.activeThreadId;
        if (parentThreadId === null) return null;
        const route = session.routeArgs();
        return { workspaceId: session.inputs.workspace.id, parentThreadId, ...route, accessMode: session.inputs.accessMode, model: road.store.getState().modelOverride, effort: road.activeThinking() };
      },
      Boolean(session.inputs.previewMode),
    );
  }
  useEffect(() => () => sidePane.current?.closeAll(), []);
  // The side threads share the page's browser as the tab's browser settings say; the browser panel is not built yet.
  const sideBrowserPolicy = useMemo(() => ({ sharedWithParent: false, audioMuted: false }), []);
  const [pendingImagePastes, setPendingImagePastes] = useState(0);
  const [goalEditOpen, setGoalEditOpen] = useState(false);
  const [installedPlugins, setInstalledPlugins] = useState<{ plugins: InstalledPlugin[]; loading: boolean }>({ plugins: [], loading: false });
  const loadPluginsForMenu = () => {
    setInstalledPlugins((state) => ({ ...state, loading: true }));
    void loadInstalledPlugins({ ...session.routeArgs(), workspaceId: session.inputs.workspace.id }).then((plugins) => setInstalledPlugins({ plugins, loading: false }));
  };
  const dictation = usePageDictation({
    tabId: props.tabId,
    locale,
    settings: props.appSettings,
    active: props.isActiveTab,
    initializing,
    previewMode: Boolean(session.inputs.previewMode),
    insertText: (text) => editorRef.current?.insertTextAtSelection(text),
    insertSideText: (text) => setSideTranscript({ id: createFrontendId(), text }),
    focusComposer: () => editorRef.current?.focus(),
  });
  const menus = useComposerMenus({
    sideChat: { open: sideOpen, name: sideTexts.actionName, description: sideTexts.actionDescription, onOpen: () => setSideOpen(true) },
    road,
    locale,
    texts: composerTexts,
    fastAvailable: fastSupported,
    route: { workspaceId: props.workspace.id, ...session.routeArgs() },
    threadId: view.activeThreadId,
    onSkillLoadError: (message) => session.setError(texts.skillLoadFailed(message)),
  });
  menusRef.current = menus;

  const [searchOpen, setSearchOpen] = useState(false);
  useEffect(() => {
    if (!props.isActiveTab) {
      setSearchOpen(false);
      return undefined;
    }
    const onKeyDown = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.key.toLowerCase() !== "f") return;
      if ((event.target as HTMLElement | null)?.closest?.('[data-zazava-code-reference-drawer="true"]')) return;
      event.preventDefault();
      setSearchOpen(true);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [props.isActiveTab]);
  const [focus, setFocus] = useState<{ messageId: string; key: number } | null>(null);
  const jumpToMessage = async (result: { messageId: string; turnCursor: string | null }) => {
    const find = () => listRef.current?.querySelector<HTMLElement>(`[data-message-id="${CSS.escape(result.messageId)}"]`) ?? null;
    // A hit beyond the loaded messages opens a search window around its turn.
    if (!find() && result.turnCursor !== null && !(await session.history.focusTurnCursor(result.turnCursor))) return false;
    stickToBottom.current = false;
    setFocus((current) => ({ messageId: result.messageId, key: (current?.key ?? 0) + 1 }));
    const element = find();
    if (element) {
      element.classList.add("lu-bubble--focused");
      setTimeout(() => element.classList.remove("lu-bubble--focused"), 2_000);
    }
    return true;
  };

  const quickInserts = useSyncExternalStore(quickInsertStore.subscribe, quickInsertStore.getSnapshot);
  const [quickPanel, setQuickPanel] = useState<"phrases" | "clipboard" | null>(null);
  const quickTexts = getQuickInsertText(locale);
  const toggleQuickPanel = (panel: "phrases" | "clipboard") => {
    setOpenPicker(null);
    if (panel === "clipboard" && quickPanel !== "clipboard") {
      void navigator.clipboard
        ?.readText()
        .then((text) => quickInsertStore.updateClipboardHistory((list) => recordClipboardText(list, text)))
        .catch(() => undefined);
    }
    setQuickPanel((current) => (current === panel ? null : panel));
  };
  const appendQuickInsert = (text: string) => {
    if (text.trim().length === 0) return;
    road.setDocument(appendComposerBodyText(road.store.getState().document, text));
    setQuickPanel(null);
    requestAnimationFrame(() => editorRef.current?.focus());
  };

  const primaryMode = processing ? "interrupt" : "send";
  const primaryDisabled = processing
    ? session.activeThreadId === null || view.threadBootstrap
    : plainText.trim().length === 0 || initializing || view.threadBootstrap || roadState.goalBusy;

  const loadingLabel = props.threadId ? texts.loadingThread(session.threadTitle(props.threadId).slice(0, 20)) : texts.loadingWorkspace(inputs.workspace.name);

  return (
    <InternalBrowserNavigationProvider
      baseDirectory={view.runtime?.cwd ?? inputs.workspace.path}
      onOpenFile={(location) => {
        void openLocalPath(location.path).catch((error: unknown) => session.setError(error instanceof Error ? error.message : String(error)));
      }}
    >
      <ChatRightPanelLayout
        locale={locale}
        workspace={props.workspace}
        workspaceName={inputs.workspace.name}
        workspacePath={inputs.workspace.path}
        view={view}
        chatTexts={texts}
        appSettings={props.appSettings}
        previewMode={Boolean(session.inputs.previewMode)}
        threadTitle={view.activeThreadId ? session.threadTitle(view.activeThreadId) : null}
        route={{ profileId: props.profileId, supplierId: props.supplierId, realProviderOverride: props.realProviderOverride }}
        runtime={{
          model: activeModel?.label ?? activeModelId ?? "--",
          thinking: activeThinkingLabel,
          permission: texts.permissionOptions.find((option) => option.id === activePermission)?.label ?? activePermission,
          serviceTier: view.runtime?.serviceTier ?? props.tabServiceTier,
        }}
      >
      <section
        ref={pageRef}
        className={`lu-chat-page${sideOpen ? " lu-chat-page--with-side" : ""}`}
        data-testid="chat-page"
        data-tab-id={props.tabId}
        data-phase={view.phase}
        data-thread-id={view.activeThreadId ?? ""}
      >
        <div className="lu-chat-main" style={sideOpen ? { flex: `0 0 ${sideSplit.first}%` } : undefined}>
        <div
          className="lu-chat-scroll"
          ref={listRef}
          onScroll={(event) => {
            const element = event.currentTarget;
            stickToBottom.current = isScrolledToEnd(element);
            scrollTop.current = element.scrollTop;
          }}
        >
          {initializing ? (
            <div className="lu-loading-cover" data-testid="chat-loading">
              <span className="lu-spinner" aria-hidden="true" />
              <span>{loadingLabel}</span>
              <span className="lu-loading-hint">{texts.loadingHint}</span>
            </div>
          ) : null}
          <MessageList
            messages={merged}
            texts={texts}
            isProcessing={processing}
            liveReasoningHeader={view.liveReasoningHeader}
            processingElapsedLabel={elapsed}
            hasOlder={historyState.nextOlderCursor !== null}
            loadingOlder={historyState.loadingDirection === "older"}
            historyError={historyState.error?.includes("codex_history_protocol_unsupported:") ? texts.updateCodexForHistory : historyState.error}
            onLoadOlder={() => void session.history.loadOlder()}
            scrollContainer={listRef}
            initialMessageScrollTop={props.initialMessageScrollTop ?? null}
            searchWindow={
              historyState.searchWindowActive
                ? {
                    active: true,
                    historyMessages,
                    hasNewer: historyState.nextNewerCursor !== null,
                    loadingNewer: historyState.loadingDirection === "newer",
                    onLoadNewer: () => void session.history.loadNewer(),
                    onClose: () => {
                      setFocus(null);
                      session.history.restoreTail();
                      stickToBottom.current = true;
                    },
                  }
                : null
            }
            focusMessageId={focus?.messageId ?? null}
            focusRequestKey={focus?.key ?? 0}
            rollbackActionMessageId={roadState.rollbackPending ? roadState.rollbackPending.messageId : road.rollbackCandidate(live)}
            rollbackActionPending={roadState.rollbackPending}
            onRollbackSentMessage={(messageId, action) => void road.rollbackSentMessage(messageId, action)}
          />
        </div>
        <ComposerView
          texts={composerTexts}
          document={roadState.document}
          expanded={expanded}
          onToggleExpanded={() => setExpanded((value) => !value)}
          error={switchState.blockedNoticeVisible && isRiskControlBlockedText(view.error) ? null : view.error}
          planModeEnabled={planModeEnabled}
          onTogglePlanMode={() => void road.modes.togglePlan()}
          messageQueue={view.queue.queue}
          remoteMessageQueue={view.remoteQueue}
          canSubmitQueuedMessages={canSubmitQueuedMessages({
            submittingQueuedId: roadState.submittingQueuedId,
            turnRunningOnActiveThread: view.activeThreadId !== null && view.activeTurnId !== null && processing,
            paused: view.queue.paused,
            activity,
          })}
          onCancelQueue={() => road.cancelQueue()}
          onCancelQueuedMessage={(id) => road.cancelQueued(id)}
          onEditQueuedMessage={(id) => road.editQueued(id)}
          onSubmitQueuedMessage={(id) => void road.submitQueued(id)}
          onRemoveAttachment={(id) => road.setDocument(removeComposerAttachment(roadState.document, id))}
          activeModelLabel={activeModel?.label ?? activeModelId}
          activeModelId={activeModelId}
          availableModels={offeredModels.map((model) => ({ id: model.id, label: model.label }))}
          onSelectModel={(id) => road.store.setState({ modelOverride: id === view.runtime?.model ? null : id })}
          activeThinking={activeThinking}
          activeThinkingLabel={activeThinkingLabel}
          thinkingOptions={thinkingOptions}
          onSelectThinking={(id) => road.store.setState({ thinkingOverride: id === activeThinking ? null : id })}
          activePermission={activePermission}
          permissionOptions={texts.permissionOptions}
          onSelectPermission={selectPermission}
          fastModeAvailable={fastSupported}
          fastModeEnabled={fastEnabled}
          onToggleFastMode={() => void road.modes.toggleFast()}
          contextRemainingPercent={view.tokenUsage ? contextRemainingPercent(view.tokenUsage.modelContextWindow, view.tokenUsage.last.totalTokens) : null}
          primaryActionMode={primaryMode}
          primaryActionDisabled={primaryDisabled}
          onPrimaryAction={() => (primaryMode === "interrupt" ? road.requestInterrupt() : road.composerSend())}
          slashMenu={menus.element}
          extraNotices={
            <>
            <ThreadSwitchNotices switches={switches} texts={getThreadSwitchBarText(locale)} onOpenRiskControlSettings={() => props.onOpenRiskControlSettings?.()} />
            <ThreadSwitchBar
              switches={switches}
              texts={getThreadSwitchBarText(locale)}
              workspaceId={props.workspace.id}
              threadId={view.activeThreadId}
              riskAvailable={riskControlAvailable({ profileId: props.profileId, supplierId: props.supplierId, realProviderOverride: props.realProviderOverride }, view.activeThreadId)}
              desktop={isDesktopRuntime()}
            />
            <CommandPanels
              commands={commands}
              threadId={view.activeThreadId}
              activeModelLabel={activeModel?.label ?? activeModelId}
              activePersonality={view.runtime?.personality ?? null}
              personalityLoading={!roadState.modelsHydrated}
              rateLimits={view.rateLimitsStatus}
              onFocusComposer={() => editorRef.current?.focus()}
            />
            {roadState.goal ? (
              <div className="lu-composer-notice" data-testid="goal-notice" data-status={roadState.goal.status}>
                <strong>{road.goalTexts.noticeTitle(roadState.goal.status)}</strong> · {roadState.goal.objective} · {formatGoalDuration(roadState.goal.timeUsedSeconds, true)}
                <button type="button" disabled={roadState.goalBusy} onClick={() => setGoalEditOpen(true)}>
                  {road.goalTexts.edit}
                </button>
                <GoalEditDialog
                  open={goalEditOpen}
                  initial={roadState.goal.objective}
                  texts={road.goalTexts}
                  busy={roadState.goalBusy}
                  onOpenChange={setGoalEditOpen}
                  onSave={(objective) => road.editGoalObjective(objective)}
                />
                <button type="button" disabled={roadState.goalBusy} onClick={() => void road.setGoalStatus(roadState.goal?.status === "active" ? "paused" : "active")}>
                  {roadState.goal.status === "active" ? road.goalTexts.pause : road.goalTexts.resume}
                </button>
                <button type="button" disabled={roadState.goalBusy} onClick={() => void road.clearGoal()}>
                  {road.goalTexts.remove}
                </button>
              </div>
            ) : roadState.goalComposeMode ? (
              <div className="lu-composer-notice" data-testid="goal-compose-notice">
                <strong>{road.goalTexts.pursueGoal}</strong> · {road.goalTexts.pursueHint}
                <button type="button" aria-label={road.goalTexts.turnOff} onClick={() => road.toggleGoalComposeMode()}>
                  ×
                </button>
              </div>
            ) : null}
            </>
          }
          onOpenThreadSearch={() => setSearchOpen(true)}
          quickInsert={{
            phrasesLabel: quickTexts.phrases,
            clipboardLabel: quickTexts.clipboard,
            open: quickPanel,
            onToggle: toggleQuickPanel,
            panel: quickPanel ? (
              <QuickInsertPanel
                panel={quickPanel}
                texts={quickTexts}
                phrases={quickInserts.phrases}
                clipboardHistory={quickInserts.clipboardHistory}
                onAppend={appendQuickInsert}
                onCreatePhrase={(text) => void quickInsertStore.updatePhrases((list) => upsertPhrase(list, text))}
                onUpdatePhrase={(id, text) => void quickInsertStore.updatePhrases((list) => updatePhrase(list, id, text))}
                onDeletePhrase={(id) => void quickInsertStore.updatePhrases((list) => list.filter((entry) => entry.id !== id))}
                onClearClipboardHistory={() => void quickInsertStore.updateClipboardHistory(() => [])}
                onClose={() => setQuickPanel(null)}
              />
            ) : null,
          }}
          onPickAttachment={() => {
            void pickComposerAttachmentFile()
              .then((path) => {
                if (path === null) return;
                const name = path.split(/[\\/]/).pop() || path;
                road.setDocument(appendComposerAttachment(road.store.getState().document, { id: createFrontendId(), type: "file", path, name, mime: null }));
                editorRef.current?.focus();
              })
              .catch((error: unknown) => session.setError(error instanceof Error ? error.message : String(error)));
          }}
          openPicker={openPicker}
          onOpenPickerChange={setOpenPicker}
          menuOpen={menus.open}
          queueHotkeys={normalizeQueueHotkeySettings(props.appSettings)}
          onEditLatestQueuedMessage={() => {
            const last = view.queue.queue.at(-1);
            if (last) road.editQueued(last.id);
          }}
          onReorderQueuedMessage={(movedId, targetId) => road.reorderQueued(movedId, targetId)}
          actionMenu={{
            installedPlugins: installedPlugins.plugins,
            pluginsLoading: installedPlugins.loading,
            onOpen: loadPluginsForMenu,
            onApplyInstalledPlugin: (plugin) => {
              road.setDocument(appendInstalledPluginMention(road.store.getState().document, plugin));
              editorRef.current?.focus();
            },
            goalActive: roadState.goal?.status === "active",
            goalBusy: roadState.goalBusy,
          }}
          goalComposeMode={roadState.goalComposeMode}
          onToggleGoalMode={() => road.toggleGoalComposeMode()}
          composerHasPendingImages={pendingImagePastes > 0}
          dictation={dictation}
          composerActionShortcutPhysicalKeys={props.appSettings.composerActionShortcutPhysicalKeys === true}
          onOwnerAction={(action) => {
            if (action === "vantor") void switches.toggleInstructions();
            else if (action === "capacityRetry") void switches.toggleCapacity();
            else if (action === "riskControl") document.querySelector<HTMLSelectElement>('[data-testid="risk-control-mode"]')?.focus();
          }}
          editor={
            <ComposerEditor
              ref={editorRef}
              namespace={`zazava-main-composer:${props.tabId}`}
              document={roadState.document}
              placeholder={roadState.goalComposeMode ? texts.goalComposePlaceholder : texts.composerPlaceholder(composerSendHint(sendBehavior, locale))}
              placeholderContext={{
                threadTitle: view.activeThreadId ? session.threadTitle(view.activeThreadId) : `${inputs.workspace.name} / ${texts.newThreadLabel}`,
                workspaceLabel: `${inputs.workspace.name} (${view.runtime?.cwd ?? inputs.workspace.path})`,
              }}
              expanded={expanded}
              onDocumentChange={(document) => {
                road.setDocument(document);
                menus.onDocumentChanged();
              }}
              onBodyPaste={(event, api) =>
                pasteIntoComposer(event, api, {
                  locale,
                  document: () => road.store.getState().document,
                  setDocument: (document) => road.setDocument(document),
                  onPlan: (plan) => {
                    const historyText = plan.kind === "none" ? undefined : plan.historyText;
                    if (historyText) void quickInsertStore.updateClipboardHistory((list) => recordClipboardText(list, historyText));
                    if (plan.kind === "structured") {
                      menus.onEscape();
                      setOpenPicker(null);
                      setQuickPanel(null);
                    }
                  },
                  onReading: (delta) => setPendingImagePastes((count) => count + delta),
                  onError: (error) => session.setError(error instanceof Error ? error.message : String(error)),
                })
              }
              {...suggestionMenuEditorKeys(menus, sendBehavior, () => {
                if (primaryMode === "send" && !primaryDisabled) road.composerSend();
                else if (processing && plainText.trim().length > 0) road.composerSend();
              })}
            />
          }
        />
        <ThreadSearchDialog
          open={searchOpen}
          locale={locale}
          workspaceId={props.workspace.id}
          threadId={view.activeThreadId}
          historyMode={historyState.historyMode}
          loadedMessages={merged}
          route={session.routeArgs()}
          onOpenChange={setSearchOpen}
          onJumpToResult={jumpToMessage}
        />
        <CwdDialog
          dialog={view.cwdDialog}
          texts={texts}
          onAnswer={(cwd) => session.answerWorkingDirectory(cwd)}
          onError={(message) => {
            session.setError(message);
            session.pushSystemMessage(message);
          }}
        />
        <RepairDialog prompt={view.repairPrompt} locale={locale} onConfirm={() => session.confirmRepair()} onClose={() => session.closeRepairPrompt()} />
        <CommandDialogs commands={commands} />
        <ApprovalDialog approvals={view.approvals} texts={texts} onRespond={(approval, decision) => road.respondToApproval(approval, decision)} />
        </div>
        {sideOpen ? <div className="lu-split-divider" role="separator" aria-orientation="vertical" onPointerDown={sideSplit.onDividerPointerDown} /> : null}
        {sideOpen && sidePane.current ? (
          <SideChatPaneView
            pane={sidePane.current}
            texts={sideTexts}
            locale={locale}
            sendBehavior={props.appSettings.composerSendBehavior}
            pickers={{
              models: offeredModels.map((model) => ({ id: model.id, label: model.label })),
              activeModelId,
              activeModelLabel: activeModel?.label ?? activeModelId,
              thinkingOptions,
              activeThinking,
              permissionOptions: texts.permissionOptions,
              fastAvailable: fastSupported,
              planMode: (model, effort) => road.modes.collaborationModeFor(true, model ?? activeModelId, effort),
            }}
            browserPolicy={sideBrowserPolicy}
            dictation={dictation.side}
            dictationTranscript={sideTranscript}
            onConsumeDictationTranscript={(id) => setSideTranscript((current) => (current?.id === id ? null : current))}
            onClose={() => {
              sidePane.current?.closeAll();
              setSideOpen(false);
            }}
          />
        ) : null}
      </section>
      </ChatRightPanelLayout>
    </InternalBrowserNavigationProvider>
  );
}
