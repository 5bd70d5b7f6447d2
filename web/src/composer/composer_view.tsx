// The composer card: notices and the pending-message queue above it, the
// attachment strip, the editor, and the control row (add, permission, plan,
// expand, context ring, model and reasoning, fast, send or interrupt). It is
// presentational: every value and action comes from its owner.
import { useState, type ReactNode } from "react";
import type { ComposerDocument, PreparedMessage } from "./composer_document";
import type { ComposerText } from "./composer_texts";
import { AttachmentStrip } from "./attachment_strip";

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

export function ComposerView(props: ComposerViewProps) {
  const { texts } = props;
  const [localPicker, setLocalPicker] = useState<"model" | "permission" | null>(null);
  const openPicker = props.openPicker !== undefined ? props.openPicker : localPicker;
  const setOpenPicker = (next: "model" | "permission" | null | ((value: "model" | "permission" | null) => "model" | "permission" | null)) => {
    const value = typeof next === "function" ? next(openPicker) : next;
    setLocalPicker(value);
    props.onOpenPickerChange?.(value);
  };
  const [showModels, setShowModels] = useState(false);
  const [dismissedError, setDismissedError] = useState<string | null>(null);
  if (dismissedError !== null && dismissedError !== props.error) setDismissedError(null);
  const queueCount = props.messageQueue.length + props.remoteMessageQueue.length;
  const permissionLabel = props.permissionOptions.find((option) => option.id === props.activePermission)?.label ?? props.activePermission;
  return (
    <div className="lu-composer" data-testid="composer">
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
      {queueCount > 0 ? (
        <div className="lu-queue-strip" data-testid="queue-strip">
          <div className="lu-queue-header">
            <strong>{texts.pendingQueue}</strong>
            <span>{texts.total(queueCount)}</span>
            {props.messageQueue.length > 0 ? (
              <button type="button" onClick={props.onCancelQueue}>
                {texts.clear}
              </button>
            ) : null}
          </div>
          {props.messageQueue.map((message, index) => (
            <div className="lu-queue-row" key={message.id} data-testid="queue-row">
              <span className="lu-queue-index">#{index + 1}</span>
              <span className="lu-queue-text">{message.previewText}</span>
              <button
                type="button"
                data-testid="queue-submit"
                title={texts.sendOrGuideTitle(index === 0 ? "Alt+Shift+Enter" : index < 9 ? `Alt+Shift+${index + 1}` : null)}
                disabled={!props.canSubmitQueuedMessages}
                onClick={() => props.onSubmitQueuedMessage(message.id)}
              >
                {texts.sendOrGuide}
              </button>
              <button type="button" aria-label={texts.editMessage} onClick={() => props.onEditQueuedMessage(message.id)}>
                ✎
              </button>
              <button type="button" aria-label={texts.cancelQueued} onClick={() => props.onCancelQueuedMessage(message.id)}>
                ×
              </button>
            </div>
          ))}
          {props.remoteMessageQueue.map((message, index) => (
            <div className="lu-queue-row lu-queue-row--remote" key={message.id}>
              <span className="lu-queue-index">#{props.messageQueue.length + index + 1}</span>
              <span>{texts.wechat}</span>
              <span className="lu-queue-text">{message.previewText}</span>
            </div>
          ))}
        </div>
      ) : null}
      <div className="lu-composer-card">
        <AttachmentStrip attachments={props.document.attachments} texts={texts} onRemove={props.onRemoveAttachment} />
        {props.editor}
        <div className="lu-composer-controls">
          {props.onPickAttachment ? (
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
              onClick={() => setOpenPicker((value) => (value === "permission" ? null : "permission"))}
            >
              {permissionLabel}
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
          <button type="button" className="lu-composer-control" aria-pressed={props.planModeEnabled} onClick={props.onTogglePlanMode}>
            {texts.plan}
          </button>
          <button type="button" className="lu-composer-control" aria-label={props.expanded ? texts.collapse : texts.expand} onClick={props.onToggleExpanded}>
            {props.expanded ? "⤡" : "⤢"}
          </button>
          <span className="lu-composer-spacer" />
          {props.contextRemainingPercent !== null ? <ContextRing percent={props.contextRemainingPercent} texts={texts} /> : null}
          <div className="lu-picker">
            <button
              type="button"
              className="lu-composer-control"
              data-testid="model-picker"
              aria-label={`${texts.chooseModel}: ${props.activeModelLabel}`}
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
                <button type="button" className="lu-picker-heading" onClick={() => setShowModels((value) => !value)}>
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
            ) : null}
          </div>
          {props.quickInsert ? (
            <>
              <button type="button" className="lu-composer-control" aria-pressed={props.quickInsert.open === "phrases"} onClick={() => props.quickInsert?.onToggle("phrases")}>
                {props.quickInsert.phrasesLabel}
              </button>
              <button type="button" className="lu-composer-control" aria-pressed={props.quickInsert.open === "clipboard"} onClick={() => props.quickInsert?.onToggle("clipboard")}>
                {props.quickInsert.clipboardLabel}
              </button>
            </>
          ) : null}
          {props.onOpenThreadSearch ? (
            <button type="button" className="lu-composer-control" data-testid="open-thread-search" title={texts.searchConversation} aria-label={texts.searchConversation} onClick={props.onOpenThreadSearch}>
              ⌕
            </button>
          ) : null}
          {props.fastModeAvailable ? (
            <button type="button" className="lu-composer-control" aria-pressed={props.fastModeEnabled} title={props.fastModeEnabled ? texts.fastOn : texts.fastOff} onClick={props.onToggleFastMode}>
              Fast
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
