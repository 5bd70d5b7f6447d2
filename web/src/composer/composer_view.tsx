// The composer card: notices and the pending-message queue above it, the
// attachment strip, the editor, and the control row (add, permission, plan,
// expand, context ring, model and reasoning, fast, send or interrupt). It is
// presentational: every value and action comes from its owner.
import { useEffect, useRef, useState, type ReactNode } from "react";
import type { ComposerDocument, PreparedMessage } from "./composer_document";
import type { ComposerText } from "./composer_texts";
import { AttachmentStrip } from "./attachment_strip";
import { DEFAULT_QUEUE_EDIT_LATEST_HOTKEY, DEFAULT_QUEUE_SEND_FIRST_HOTKEY, type QueueHotkeySettings } from "../api/settings/hotkeys";
import { composerActionShortcutKeytip, useComposerActionLayer, type ComposerAction } from "./composer_action_layer";
import type { InstalledPlugin } from "./composer_suggestions";
import { QueueStrip, useQueueHotkeys } from "./queue_strip";

export interface PickerOption {
  id: string;
  label: string;
  icon?: string;
}

export interface ComposerViewProps {
  texts: ComposerText;
  editor: ReactNode;
  document: ComposerDocument;
  expanded: boolean;
  onToggleExpanded: () => void;
  error: string | null;
  extraNotices?: ReactNode;
  planModeEnabled: boolean;
  onTogglePlanMode: () => void;
  messageQueue: PreparedMessage[];
  remoteMessageQueue: Array<{ id: string; previewText: string }>;
  canSubmitQueuedMessages: boolean;
  onCancelQueue: () => void;
  onCancelQueuedMessage: (id: string) => void;
  onEditQueuedMessage: (id: string) => void;
  onSubmitQueuedMessage: (id: string) => void;
  onRemoveAttachment: (id: string) => void;
  onPickAttachment?: () => void;
  activeModelLabel: string;
  activeModelId: string;
  availableModels: PickerOption[];
  onSelectModel: (id: string) => void;
  activeThinking: string | null;
  activeThinkingLabel: string;
  thinkingOptions: PickerOption[];
  onSelectThinking: (id: string) => void;
  activePermission: "read-only" | "default" | "full";
  permissionOptions: PickerOption[];
  onSelectPermission: (id: "read-only" | "default" | "full") => void;
  fastModeAvailable: boolean;
  fastModeEnabled: boolean;
  onToggleFastMode: () => void;
  contextRemainingPercent: number | null;
  primaryActionMode: "send" | "interrupt";
  primaryActionDisabled: boolean;
  onPrimaryAction: () => void;
  slashMenu?: ReactNode;
  onOpenThreadSearch?: () => void;
  quickInsert?: { phrasesLabel: string; clipboardLabel: string; open: "phrases" | "clipboard" | null; onToggle: (panel: "phrases" | "clipboard") => void; panel: ReactNode };
  /** Controlled picker state (the chat page opens pickers from slash commands). */
  openPicker?: "model" | "permission" | null;
  onOpenPickerChange?: (picker: "model" | "permission" | null) => void;
  /** A suggestion menu is open: the action layer and the queue keys stand aside. */
  menuOpen?: boolean;
  queueHotkeys?: QueueHotkeySettings;
  queueShortcutsEnabled?: boolean;
  onEditLatestQueuedMessage?: () => void;
  onReorderQueuedMessage?: (movedId: string, targetId: string) => void;
  actionMenu?: ActionMenuProps;
  goalComposeMode?: boolean;
  onToggleGoalMode?: () => void;
  composerHasPendingImages?: boolean;
  dictation?: DictationControls;
  /** Match the action letters by key position rather than by character. */
  composerActionShortcutPhysicalKeys?: boolean;
  /** Actions whose controls the owner draws (risk control, Vantor, capacity retry). */
  onOwnerAction?: (action: ComposerAction) => void;
}

export interface ActionMenuProps {
  mode?: "full" | "files";
  installedPlugins: InstalledPlugin[];
  pluginsLoading: boolean;
  onOpen: () => void;
  onApplyInstalledPlugin: (plugin: InstalledPlugin) => void;
  goalActive: boolean;
  goalBusy: boolean;
}

export interface DictationControls {
  available: boolean;
  initializing: boolean;
  state: string;
  level: number;
  downloading: boolean;
  error: string | null;
  onToggle: () => void;
  onCancel: () => void;
  onClearError: () => void;
}

/** The model label without a leading "gpt" and separator (the whole label when nothing is left). */
export function shortModelLabel(label: string): string {
  const short = label.replace(/^gpt[-\s]?/i, "");
  return short.length > 0 ? short : label;
}

function ContextRing({ percent, texts }: { percent: number; texts: ComposerText }) {
  const clamped = Math.min(100, Math.max(0, percent));
  const tone = clamped < 20 ? "error" : clamped < 50 ? "warn" : "ok";
  const circumference = 2 * Math.PI * 13;
  return (
    <span className={`lu-context-ring lu-context-ring--${tone}`} title={texts.contextRemaining(clamped.toFixed(1))} aria-label={texts.contextRemaining(String(Math.round(clamped)))}>
      <svg viewBox="0 0 32 32" width="24" height="24" aria-hidden="true">
        <circle cx="16" cy="16" r="13" fill="none" strokeWidth="3" className="lu-context-ring-track" />
        <circle cx="16" cy="16" r="13" fill="none" strokeWidth="3" strokeDasharray={`${(clamped / 100) * circumference} ${circumference}`} transform="rotate(-90 16 16)" />
      </svg>
      <span>{Math.round(clamped)}</span>
    </span>
  );
}

const PERMISSION_ICONS: Record<string, string> = { "read-only": "👁", full: "⚠", default: "⛨" };
const DEFAULT_QUEUE_HOTKEYS: QueueHotkeySettings = { editLatest: DEFAULT_QUEUE_EDIT_LATEST_HOTKEY, sendFirst: DEFAULT_QUEUE_SEND_FIRST_HOTKEY, sendByIndexModifier: "alt+shift" };
const PLUGIN_MENU_LIMIT = 8;

function keytip(action: ComposerAction): { "data-composer-keytip": string } {
  return { "data-composer-keytip": composerActionShortcutKeytip(action) };
}

function ActionMenu(props: { menu: ActionMenuProps; texts: ComposerText; planModeEnabled: boolean; onTogglePlanMode: () => void; goalComposeMode: boolean; onToggleGoalMode?: () => void; onPickAttachment?: () => void; onClose: () => void }) {
  const { menu, texts } = props;
  const [pluginsOpen, setPluginsOpen] = useState(false);
  const full = (menu.mode ?? "full") === "full";
  const choose = (action: () => void) => () => {
    props.onClose();
    action();
  };
  const plugins = menu.installedPlugins.slice(0, PLUGIN_MENU_LIMIT);
  return (
    <div className="lu-picker-menu lu-action-menu" role="menu" data-testid="composer-action-menu">
      {props.onPickAttachment ? (
        <button type="button" role="menuitem" onClick={choose(props.onPickAttachment)}>
          {texts.addPhotosAndFiles}
        </button>
      ) : null}
      {full ? (
        <>
          <button type="button" role="menuitemcheckbox" aria-checked={props.planModeEnabled} onClick={choose(props.onTogglePlanMode)}>
            {texts.plan}
          </button>
          {props.onToggleGoalMode ? (
            <button type="button" role="menuitemcheckbox" aria-checked={props.goalComposeMode || menu.goalActive} disabled={menu.goalBusy} onClick={choose(props.onToggleGoalMode)}>
              {texts.pursueGoal}
            </button>
          ) : null}
          <div className="lu-action-submenu" onMouseEnter={() => setPluginsOpen(true)} onMouseLeave={() => setPluginsOpen(false)}>
            <button type="button" role="menuitem" aria-haspopup="menu" aria-expanded={pluginsOpen} onClick={() => setPluginsOpen((open) => !open)}>
              {texts.plugins} ›
            </button>
            {pluginsOpen ? (
              <div className="lu-picker-menu lu-plugin-menu" role="menu" data-testid="composer-plugin-menu">
                {menu.pluginsLoading && plugins.length === 0 ? <div className="lu-picker-empty">{texts.loadingInstalledPlugins}</div> : null}
                {!menu.pluginsLoading && plugins.length === 0 ? <div className="lu-picker-empty">{texts.noInstalledPlugins}</div> : null}
                {plugins.map((plugin) => (
                  <button key={plugin.name} type="button" role="menuitem" disabled={!plugin.enabled} onClick={choose(() => menu.onApplyInstalledPlugin(plugin))}>
                    <strong>{plugin.label}</strong>
                    <span>{plugin.description}</span>
                    <span className="lu-plugin-chip">{plugin.enabled ? texts.pluginEnabled : texts.pluginDisabled}</span>
                  </button>
                ))}
              </div>
            ) : null}
          </div>
        </>
      ) : null}
    </div>
  );
}

/** Dictation's state in the control row; its error is a notice above the card (a sentence never fits the row). */
function DictationChip({ dictation, texts }: { dictation: DictationControls; texts: ComposerText }) {
  if (dictation.error) return null;
  if (dictation.state === "listening") {
    const percent = Math.min(100, Math.max(0, Math.round(dictation.level * 100)));
    return (
      <span className="lu-dictation-chip" role="status">
        {texts.listening}
        <span className="lu-dictation-level" style={{ width: `${percent}%` }} />
      </span>
    );
  }
  if (dictation.state === "processing") return <span className="lu-dictation-chip">{texts.transcribing}</span>;
  if (dictation.downloading) return <span className="lu-dictation-chip">{texts.preparingSpeechModel}</span>;
  return null;
}

function voiceTitle(dictation: DictationControls, texts: ComposerText): string {
  if (!dictation.available) return texts.voiceUnavailable;
  if (dictation.downloading || dictation.state === "processing") return texts.cancelVoiceInput;
  if (dictation.state === "listening") return texts.stopVoiceInput;
  return texts.voiceInput;
}

export function ComposerView(props: ComposerViewProps) {
  const { texts } = props;
  const root = useRef<HTMLDivElement>(null);
  const [localPicker, setLocalPicker] = useState<"model" | "permission" | null>(null);
  const openPicker = props.openPicker !== undefined ? props.openPicker : localPicker;
  const setOpenPicker = (next: "model" | "permission" | null | ((value: "model" | "permission" | null) => "model" | "permission" | null)) => {
    const value = typeof next === "function" ? next(openPicker) : next;
    setLocalPicker(value);
    props.onOpenPickerChange?.(value);
  };
  const [showModels, setShowModels] = useState(false);
  const [actionMenuOpen, setActionMenuOpen] = useState(false);
  const [dismissedError, setDismissedError] = useState<string | null>(null);
  if (dismissedError !== null && dismissedError !== props.error) setDismissedError(null);
  const permissionLabel = props.permissionOptions.find((option) => option.id === props.activePermission)?.label ?? props.activePermission;
  const hotkeys = props.queueHotkeys ?? DEFAULT_QUEUE_HOTKEYS;
  const quickInsertOpen = props.quickInsert?.open ?? null;
  const popoverOpen = openPicker !== null || quickInsertOpen !== null || actionMenuOpen;
  const dictation = props.dictation;
  const closePopovers = () => {
    setOpenPicker(null);
    setActionMenuOpen(false);
    if (quickInsertOpen) props.quickInsert?.onToggle(quickInsertOpen);
  };

  const openActionMenu = () => {
    setOpenPicker(null);
    if (!actionMenuOpen) props.actionMenu?.onOpen();
    setActionMenuOpen((open) => !open);
  };
  const voice = () => {
    if (!dictation || !dictation.available || dictation.initializing) return;
    if (dictation.error) dictation.onClearError();
    if (dictation.downloading) dictation.onCancel();
    else dictation.onToggle();
  };
  const keytips = useComposerActionLayer({
    root,
    physical: props.composerActionShortcutPhysicalKeys === true,
    menuOpen: props.menuOpen === true,
    onArm: () => {
      setActionMenuOpen(false);
      setOpenPicker(null);
    },
    run: (action) => {
      switch (action) {
        case "actionMenu":
          if (props.actionMenu) openActionMenu();
          return;
        case "permission":
          setOpenPicker((value) => (value === "permission" ? null : "permission"));
          return;
        case "model":
          setOpenPicker((value) => (value === "model" ? null : "model"));
          return;
        case "mode":
          if (props.planModeEnabled) props.onTogglePlanMode();
          else if (props.goalComposeMode) props.onToggleGoalMode?.();
          return;
        case "expand":
          props.onToggleExpanded();
          return;
        case "fastMode":
          if (props.fastModeAvailable) props.onToggleFastMode();
          return;
        case "search":
          props.onOpenThreadSearch?.();
          return;
        case "quickPhrases":
          props.quickInsert?.onToggle("phrases");
          return;
        case "clipboard":
          props.quickInsert?.onToggle("clipboard");
          return;
        case "voice":
          voice();
          return;
        default:
          props.onOwnerAction?.(action);
      }
    },
  });
  useQueueHotkeys({
    enabled: props.queueShortcutsEnabled !== false,
    composer: root,
    blocked: props.menuOpen === true || popoverOpen,
    hotkeys,
    messageQueue: props.messageQueue,
    canSubmit: props.canSubmitQueuedMessages,
    onSubmit: props.onSubmitQueuedMessage,
    onEditLatest: () => props.onEditLatestQueuedMessage?.(),
  });

  // A press outside the pickers, the action menu and the quick inserts closes them; so does Escape.
  const closeRef = useRef(closePopovers);
  closeRef.current = closePopovers;
  useEffect(() => {
    if (!popoverOpen) return undefined;
    const onPointerDown = (event: PointerEvent) => {
      if (!(event.target instanceof Element) || !event.target.closest(".lu-picker, .lu-quick-insert, .lu-action-menu-host")) closeRef.current();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") closeRef.current();
    };
    document.addEventListener("pointerdown", onPointerDown, true);
    document.addEventListener("keydown", onKeyDown);
    return () => {
      document.removeEventListener("pointerdown", onPointerDown, true);
      document.removeEventListener("keydown", onKeyDown);
    };
  }, [popoverOpen]);

  const listening = dictation !== undefined && !dictation.error && (dictation.state === "listening" || dictation.state === "processing");
  const stateButton = props.planModeEnabled ? { label: texts.disablePlanMode, icon: "☰", off: props.onTogglePlanMode } : props.goalComposeMode && props.onToggleGoalMode ? { label: texts.turnOffGoalMode, icon: "◎", off: props.onToggleGoalMode } : null;
  return (
    <div ref={root} className="lu-composer" data-testid="composer" data-composer-keytips={keytips ? "true" : undefined}>
      {props.slashMenu}
      {props.quickInsert?.open ? props.quickInsert.panel : null}
      {props.extraNotices}
      {props.planModeEnabled ? (
        <div className="lu-composer-notice" data-testid="plan-notice">
          <strong>{texts.plan}</strong> · {texts.planModeHint}
          <button type="button" aria-label={texts.disablePlanMode} onClick={props.onTogglePlanMode}>
            ×
          </button>
        </div>
      ) : null}
      {props.error && props.error !== dismissedError ? (
        <div className="lu-composer-notice lu-composer-notice--error" role="alert" data-testid="composer-error">
          <strong>{texts.operationFailed}</strong> · {props.error}
          <button type="button" aria-label={texts.dismissError} onClick={() => setDismissedError(props.error)}>
            ×
          </button>
        </div>
      ) : null}
      {dictation?.error ? (
        <div className="lu-composer-notice lu-composer-notice--error" role="status" data-testid="voice-error">
          {dictation.error}
          <button type="button" aria-label={texts.clearVoiceError} onClick={dictation.onClearError}>
            ×
          </button>
        </div>
      ) : null}
      <QueueStrip
        texts={texts}
        messageQueue={props.messageQueue}
        remoteMessageQueue={props.remoteMessageQueue}
        hotkeys={hotkeys}
        canSubmitQueuedMessages={props.canSubmitQueuedMessages}
        onCancelQueue={props.onCancelQueue}
        onCancelQueuedMessage={props.onCancelQueuedMessage}
        onEditQueuedMessage={props.onEditQueuedMessage}
        onSubmitQueuedMessage={props.onSubmitQueuedMessage}
        onReorderQueuedMessage={props.onReorderQueuedMessage}
      />
      <div className={`lu-composer-card${listening ? " lu-composer-card--listening" : ""}`}>
        <AttachmentStrip attachments={props.document.attachments} texts={texts} onRemove={props.onRemoveAttachment} />
        {props.editor}
        <div className="lu-composer-controls">
          {props.actionMenu ? (
            <div className="lu-picker lu-action-menu-host">
              <button type="button" className="lu-composer-control" data-testid="composer-action-button" aria-label={texts.add} title={texts.add} aria-expanded={actionMenuOpen} {...keytip("actionMenu")} onClick={openActionMenu}>
                +
              </button>
              {actionMenuOpen ? (
                <ActionMenu
                  menu={props.actionMenu}
                  texts={texts}
                  planModeEnabled={props.planModeEnabled}
                  onTogglePlanMode={props.onTogglePlanMode}
                  goalComposeMode={props.goalComposeMode === true}
                  onToggleGoalMode={props.onToggleGoalMode}
                  onPickAttachment={props.onPickAttachment}
                  onClose={() => setActionMenuOpen(false)}
                />
              ) : null}
            </div>
          ) : props.onPickAttachment ? (
            <button type="button" className="lu-composer-control" title={texts.addPhotosAndFiles} aria-label={texts.add} onClick={props.onPickAttachment}>
              +
            </button>
          ) : null}
          <div className="lu-picker">
            <button
              type="button"
              className="lu-composer-control"
              data-testid="permission-picker"
              title={`${texts.choosePermission}: ${permissionLabel}`}
              {...keytip("permission")}
              onClick={() => setOpenPicker((value) => (value === "permission" ? null : "permission"))}
            >
              <span aria-hidden="true">{PERMISSION_ICONS[props.activePermission] ?? PERMISSION_ICONS.default}</span> {permissionLabel}
            </button>
            {openPicker === "permission" ? (
              <div className="lu-picker-menu" role="menu">
                {props.permissionOptions.map((option) => (
                  <button
                    key={option.id}
                    type="button"
                    role="menuitemradio"
                    aria-checked={option.id === props.activePermission}
                    onClick={() => {
                      setOpenPicker(null);
                      props.onSelectPermission(option.id as "read-only" | "default" | "full");
                    }}
                  >
                    {option.label}
                  </button>
                ))}
              </div>
            ) : null}
          </div>
          {stateButton ? (
            <button type="button" className="lu-composer-control lu-composer-state" aria-label={stateButton.label} title={stateButton.label} {...keytip("mode")} onClick={stateButton.off}>
              <span className="lu-composer-state-icon">{stateButton.icon}</span>
              <span className="lu-composer-state-close">×</span>
            </button>
          ) : props.actionMenu ? null : (
            <button type="button" className="lu-composer-control" aria-pressed={props.planModeEnabled} onClick={props.onTogglePlanMode}>
              {texts.plan}
            </button>
          )}
          <button type="button" className="lu-composer-control" aria-label={props.expanded ? texts.collapse : texts.expand} {...keytip("expand")} onClick={props.onToggleExpanded}>
            {props.expanded ? "⤡" : "⤢"}
          </button>
          {dictation ? <DictationChip dictation={dictation} texts={texts} /> : null}
          {props.composerHasPendingImages ? <span className="lu-composer-pending-images">{texts.processingPastedImage}</span> : null}
          <span className="lu-composer-spacer" />
          {props.contextRemainingPercent !== null ? <ContextRing percent={props.contextRemainingPercent} texts={texts} /> : null}
          <div className="lu-picker">
            <button
              type="button"
              className="lu-composer-control"
              data-testid="model-picker"
              aria-label={`${texts.chooseModel}: ${props.activeModelLabel}`}
              {...keytip("model")}
              onClick={() => setOpenPicker((value) => (value === "model" ? null : "model"))}
            >
              {shortModelLabel(props.activeModelLabel)} · {props.activeThinkingLabel}
              {props.fastModeAvailable && props.fastModeEnabled ? " ⚡" : ""}
            </button>
            {openPicker === "model" ? (
              <div className="lu-picker-menu" role="menu">
                <div className="lu-picker-heading">{texts.reasoning}</div>
                {props.thinkingOptions.map((option) => (
                  <button
                    key={option.id}
                    type="button"
                    role="menuitemradio"
                    aria-checked={option.id === props.activeThinking}
                    onClick={() => {
                      setOpenPicker(null);
                      props.onSelectThinking(option.id);
                    }}
                  >
                    {option.icon} {option.label}
                  </button>
                ))}
                <div className="lu-action-submenu" onMouseEnter={() => setShowModels(true)} onMouseLeave={() => setShowModels(false)}>
                  <button type="button" className="lu-picker-heading" aria-haspopup="menu" aria-expanded={showModels} onClick={() => setShowModels((value) => !value)}>
                    {texts.model} ›
                  </button>
                  {showModels
                    ? props.availableModels.map((option) => (
                        <button
                          key={option.id}
                          type="button"
                          role="menuitemradio"
                          aria-checked={option.id === props.activeModelId}
                          onClick={() => {
                            setOpenPicker(null);
                            props.onSelectModel(option.id);
                          }}
                        >
                          {option.label}
                        </button>
                      ))
                    : null}
                </div>
              </div>
            ) : null}
          </div>
          {props.fastModeAvailable ? (
            <button type="button" className="lu-composer-control" aria-pressed={props.fastModeEnabled} title={props.fastModeEnabled ? texts.fastOn : texts.fastOff} {...keytip("fastMode")} onClick={props.onToggleFastMode}>
              Fast
            </button>
          ) : null}
          {props.onOpenThreadSearch ? (
            <button type="button" className="lu-composer-control" data-testid="open-thread-search" title={texts.searchConversation} aria-label={texts.searchConversation} {...keytip("search")} onClick={props.onOpenThreadSearch}>
              ⌕
            </button>
          ) : null}
          {props.quickInsert ? (
            <>
              <button type="button" className="lu-composer-control" aria-pressed={props.quickInsert.open === "phrases"} {...keytip("quickPhrases")} onClick={() => props.quickInsert?.onToggle("phrases")}>
                {props.quickInsert.phrasesLabel}
              </button>
              <button type="button" className="lu-composer-control" aria-pressed={props.quickInsert.open === "clipboard"} {...keytip("clipboard")} onClick={() => props.quickInsert?.onToggle("clipboard")}>
                {props.quickInsert.clipboardLabel}
              </button>
            </>
          ) : null}
          {dictation ? (
            <button
              type="button"
              className="lu-composer-control"
              data-testid="voice-button"
              aria-pressed={dictation.state === "listening"}
              title={voiceTitle(dictation, texts)}
              aria-label={voiceTitle(dictation, texts)}
              disabled={!dictation.available || dictation.initializing}
              {...keytip("voice")}
              onMouseDown={(event) => event.preventDefault()}
              onClick={voice}
            >
              🎙
            </button>
          ) : null}
          <button
            type="button"
            className={`lu-composer-primary lu-composer-primary--${props.primaryActionMode}`}
            data-testid="composer-primary"
            data-mode={props.primaryActionMode}
            aria-label={props.primaryActionMode === "interrupt" ? texts.interrupt : texts.send}
            title={props.primaryActionMode === "interrupt" ? texts.interrupt : texts.send}
            disabled={props.primaryActionDisabled}
            onClick={props.onPrimaryAction}
          >
            {props.primaryActionMode === "interrupt" ? "■" : "↵"}
          </button>
        </div>
      </div>
    </div>
  );
}
