// The side-chat pane beside the conversation: its tabs, the selected side
// chat's transcript and its composer, whose pickers set what the next
// message is sent with.
import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { appLog } from "../api/app_log";
import type { JsonRecord } from "../api/normalize";
import { getWorkspaceChatPageText } from "../chat/chat_texts";
import { isScrolledToEnd, MessageList } from "../chat/message_list";
import { accessModeForPermission, permissionForAccessMode } from "../chat/runtime_state";
import { composerDocumentPlainText, normalizeComposerSendBehavior, removeComposerAttachment } from "./composer_document";
import { ComposerEditor, type ComposerEditorHandle } from "./composer_editor";
import { getComposerText } from "./composer_texts";
import { ComposerView, type DictationControls, type PickerOption } from "./composer_view";
import { pasteIntoComposer } from "./paste_into_composer";
import { useSideSlashMenu } from "./side_slash_menu";
import { suggestionMenuEditorKeys } from "./suggestion_menu";
import type { SideChatBinding, SideChatPane, SideChatTab, SideChatTexts } from "./side_chat";

const TITLE_LIMIT = 24;

/** The tab's title: its first user message (white space collapsed), else the pane title and its position; long titles keep both ends. */
export function sideChatTabTitle(tab: Pick<SideChatTab, "messages">, index: number, paneTitle: string): string {
  const first = tab.messages.find((message) => message.role === "user" && message.content.trim().length > 0)?.content.replace(/\s+/g, " ").trim();
  const title = first || `${paneTitle} ${index + 1}`;
  return title.length > TITLE_LIMIT ? `${title.slice(0, 14)}...${title.slice(-7)}` : title;
}

export interface SidePickers {
  models: PickerOption[];
  activeModelId: string;
  activeModelLabel: string;
  thinkingOptions: PickerOption[];
  activeThinking: string | null;
  permissionOptions: PickerOption[];
  fastAvailable: boolean;
  /** The plan collaboration mode for a model and effort. */
  planMode: (model: string | null, effort: string | null) => JsonRecord;
}

export interface SideChatPaneViewProps {
  pane: SideChatPane;
  texts: SideChatTexts;
  locale: string;
  sendBehavior: unknown;
  pickers: SidePickers;
  browserPolicy: { sharedWithParent: boolean; audioMuted: boolean };
  dictation?: DictationControls;
  /** A dictation transcript for this composer; inserted at the caret, then reported as consumed. */
  dictationTranscript?: { id: string; text: string } | null;
  onConsumeDictationTranscript?: (id: string) => void;
  onClose: () => void;
}

export function SideChatPaneView(props: SideChatPaneViewProps) {
  const { pane, texts, pickers } = props;
  const state = useStore(pane.store);
  const composerTexts = getComposerText(props.locale);
  const [expanded, setExpanded] = useState(false);
  const [openPicker, setOpenPicker] = useState<"model" | "permission" | null>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const editorRef = useRef<ComposerEditorHandle>(null);
  const stick = useRef(true);
  useEffect(() => {
    void pane.open();
  }, [pane]);
  const bound = state.tabs.map((tab) => `${tab.threadId ?? ""}:${tab.binding?.parentThreadId ?? ""}`).join("|");
  useEffect(() => {
    pane.updateBrowserPolicy(props.browserPolicy);
    void pane.requestReplay();
  }, [pane, bound, props.browserPolicy]);
  const tab = state.tabs.find((entry) => entry.id === state.selectedId) ?? null;
  const transcript = props.dictationTranscript ?? null;
  useEffect(() => {
    if (transcript === null || !editorRef.current) return;
    editorRef.current.insertTextAtSelection(transcript.text);
    props.onConsumeDictationTranscript?.(transcript.id);
    // Each transcript is inserted once, by its id.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [transcript?.id, tab?.id]);
  useEffect(() => {
    stick.current = true;
  }, [tab?.id]);
  useEffect(() => {
    const list = listRef.current;
    if (list && stick.current) list.scrollTop = list.scrollHeight;
  });
  const behavior = normalizeComposerSendBehavior(props.sendBehavior);
  const running = tab?.status === "running";
  const binding = tab?.binding ?? null;
  const activeModel = binding?.model ?? pickers.activeModelId;
  const activeEffort = binding?.effort ?? pickers.activeThinking;
  const planOn = Boolean(binding?.collaborationMode);
  const fastOn = binding?.serviceTier === "fast";
  const edit = (change: (binding: SideChatBinding) => SideChatBinding) => tab && pane.editBinding(tab.id, change);
  // Typed commands are sent as text; only a command chosen from the menu runs.
  const send = () => {
    if (tab) pane.send(tab.id);
  };
  const planModeFor = (current: SideChatBinding) => pickers.planMode(current.model, current.effort);
  const slashMenu = useSideSlashMenu({
    document: tab?.document ?? null,
    locale: props.locale,
    texts: composerTexts,
    fastAvailable: pickers.fastAvailable,
    setDocument: (document) => tab && pane.setDocument(tab.id, document),
    run: (commandId) => {
      if (!tab) return;
      const picker = pane.runSlashCommand(tab.id, commandId, { fastAvailable: pickers.fastAvailable, planModeFor });
      if (picker) setOpenPicker(picker === "permission" ? "permission" : "model");
    },
  });
  const models = pickers.models.length > 0 ? pickers.models : [{ id: activeModel ?? "current", label: activeModel ?? "Current" }];
  return (
    <aside className="lu-side-chat" data-testid="side-chat-pane">
      <div className="lu-side-chat-header">
        <div className="lu-side-chat-tabs">
          {state.tabs.map((entry, index) => {
            const title = sideChatTabTitle(entry, index, texts.title);
            const busy = entry.status === "creating" || entry.status === "running";
            const detail = entry.status === "creating" ? texts.creating : entry.status === "running" ? texts.running : (entry.error ?? entry.binding?.model ?? pickers.activeModelLabel);
            return (
              <span key={entry.id} className="lu-side-chat-tab" data-selected={entry.id === state.selectedId}>
                <button type="button" title={`${title} · ${detail}`} onClick={() => pane.select(entry.id)}>
                  {busy ? <span className="lu-spinner lu-spinner--small" aria-hidden="true" /> : <span aria-hidden="true">•</span>} {title}
                </button>
                <button type="button" aria-label={texts.closeTab} onClick={() => pane.closeTab(entry.id)}>
                  ×
                </button>
              </span>
            );
          })}
        </div>
        <button type="button" aria-label={texts.newChat} title={texts.newChat} onClick={() => void pane.createTab()}>
          +
        </button>
        <button type="button" aria-label={texts.closePane} onClick={props.onClose}>
          ×
        </button>
      </div>
      <div
        className="lu-side-chat-body"
        ref={listRef}
        onScroll={(event) => {
          const element = event.currentTarget;
          stick.current = isScrolledToEnd(element);
        }}
      >
        {tab === null ? (
          <div className="lu-loading-cover">
            <span className="lu-spinner" aria-hidden="true" />
            {texts.creating}
          </div>
        ) : (
          <>
            {tab.status === "creating" ? <div className="lu-loading-cover">{texts.creating}</div> : null}
            <MessageList
              messages={tab.messages}
              texts={getWorkspaceChatPageText(props.locale)}
              isProcessing={running && !tab.messages.some((message) => message.status === "streaming")}
              liveReasoningHeader={tab.liveReasoningHeader}
              processingElapsedLabel={null}
              hasOlder={false}
              loadingOlder={false}
              historyError={null}
              onLoadOlder={() => undefined}
              rollbackActionMessageId={null}
            />
          </>
        )}
      </div>
      {tab ? (
        <ComposerView
          texts={composerTexts}
          document={tab.document}
          expanded={expanded}
          onToggleExpanded={() => setExpanded((value) => !value)}
          error={tab.error}
          planModeEnabled={planOn}
          onTogglePlanMode={() => pane.togglePlan(tab.id, planModeFor)}
          messageQueue={tab.queue}
          remoteMessageQueue={[]}
          canSubmitQueuedMessages={running && tab.activeTurnId !== null}
          onCancelQueue={() => pane.cancelQueue(tab.id)}
          onCancelQueuedMessage={(id) => pane.cancelQueued(tab.id, id)}
          onEditQueuedMessage={(id) => pane.editQueued(tab.id, id)}
          onSubmitQueuedMessage={(id) => void pane.steer(tab.id, id)}
          onRemoveAttachment={(id) => pane.setDocument(tab.id, removeComposerAttachment(tab.document, id))}
          onPickAttachment={() => pane.setError(tab.id, texts.attachmentUnsupported)}
          activeModelLabel={models.find((model) => model.id === activeModel)?.label ?? activeModel ?? pickers.activeModelLabel}
          activeModelId={activeModel ?? ""}
          availableModels={models}
          onSelectModel={(id) => edit((current) => ({ ...current, model: id, modelOverrideExplicit: true, collaborationMode: current.collaborationMode ? pickers.planMode(id, current.effort) : null }))}
          activeThinking={activeEffort}
          activeThinkingLabel={pickers.thinkingOptions.find((option) => option.id === activeEffort)?.label ?? activeEffort ?? composerTexts.defaultThinking}
          thinkingOptions={pickers.thinkingOptions}
          onSelectThinking={(id) => edit((current) => ({ ...current, effort: id, collaborationMode: current.collaborationMode ? pickers.planMode(current.model, id) : null }))}
          activePermission={permissionForAccessMode(binding?.accessMode)}
          permissionOptions={pickers.permissionOptions}
          onSelectPermission={(id) => edit((current) => ({ ...current, accessMode: accessModeForPermission(id) }))}
          fastModeAvailable={pickers.fastAvailable}
          fastModeEnabled={fastOn}
          onToggleFastMode={() => pane.toggleFast(tab.id)}
          contextRemainingPercent={null}
          primaryActionMode={running ? "interrupt" : "send"}
          primaryActionDisabled={running ? tab.activeTurnId === null : composerDocumentPlainText(tab.document).trim().length === 0 || tab.status === "creating"}
          onPrimaryAction={() => (running ? void pane.interrupt(tab.id) : send())}
          openPicker={openPicker}
          onOpenPickerChange={setOpenPicker}
          slashMenu={slashMenu.element}
          dictation={props.dictation}
          menuOpen={slashMenu.open}
          goalComposeMode={false}
          onToggleGoalMode={() => pane.setError(tab.id, texts.goalUnsupported)}
          editor={
            <ComposerEditor
              ref={editorRef}
              key={tab.id}
              namespace={`zazava-side-composer:${tab.id}`}
              document={tab.document}
              placeholder={texts.inputPlaceholder}
              editable={tab.threadId !== null}
              expanded={expanded}
              onDocumentChange={(document) => {
                pane.setDocument(tab.id, document);
                slashMenu.onDocumentChanged();
              }}
              {...suggestionMenuEditorKeys(slashMenu, behavior, send)}
              onBodyPaste={(event, api) =>
                pasteIntoComposer(event, api, {
                  locale: props.locale,
                  document: () => pane.store.getState().tabs.find((entry) => entry.id === tab.id)?.document ?? tab.document,
                  setDocument: (document) => pane.setDocument(tab.id, document),
                  onError: (error) => appLog("warn", "side-chat", "Failed to parse composer clipboard paste", error),
                })
              }
            />
          }
        />
      ) : null}
    </aside>
  );
}
