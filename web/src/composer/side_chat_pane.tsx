// The side-chat pane beside the conversation: its tabs, the selected side
// chat's transcript and a reduced composer.
import { useEffect } from "react";
import { useStore } from "zustand";
import { getWorkspaceChatPageText } from "../chat/chat_texts";
import { MessageList } from "../chat/message_list";
import { composerDocumentPlainText, normalizeComposerSendBehavior, resolveComposerEnterAction } from "./composer_document";
import { ComposerEditor } from "./composer_editor";
import type { SideChatPane, SideChatTexts } from "./side_chat";
import { appLog } from "../api/app_log";
import { pasteIntoComposer } from "./paste_into_composer";

export function SideChatPaneView(props: { pane: SideChatPane; texts: SideChatTexts; locale: string; sendBehavior: unknown; onClose: () => void }) {
  const { pane, texts } = props;
  const state = useStore(pane.store);
  useEffect(() => {
    void pane.open();
  }, [pane]);
  const tab = state.tabs.find((entry) => entry.id === state.selectedId) ?? null;
  const behavior = normalizeComposerSendBehavior(props.sendBehavior);
  const running = tab?.status === "running";
  return (
    <aside className="lu-side-chat" data-testid="side-chat-pane">
      <div className="lu-side-chat-header">
        <strong>{texts.title}</strong>
        <div className="lu-side-chat-tabs">
          {state.tabs.map((entry, index) => (
            <span key={entry.id} className="lu-side-chat-tab" data-selected={entry.id === state.selectedId}>
              <button type="button" onClick={() => pane.select(entry.id)}>
                #{index + 1}
              </button>
              <button type="button" aria-label={texts.closeTab} onClick={() => pane.closeTab(entry.id)}>
                ×
              </button>
            </span>
          ))}
        </div>
        <button type="button" aria-label={texts.newChat} title={texts.newChat} onClick={() => void pane.createTab()}>
          +
        </button>
        <button type="button" aria-label={texts.closePane} onClick={props.onClose}>
          ×
        </button>
      </div>
      <div className="lu-side-chat-body">
        {tab?.status === "creating" ? <div className="lu-loading-cover">{texts.creating}</div> : null}
        {tab ? (
          <MessageList
            messages={tab.messages}
            texts={getWorkspaceChatPageText(props.locale)}
            isProcessing={running && !tab.messages.some((message) => message.status === "streaming")}
            liveReasoningHeader={null}
            processingElapsedLabel={null}
            hasOlder={false}
            loadingOlder={false}
            historyError={null}
            onLoadOlder={() => undefined}
            rollbackActionMessageId={null}
          />
        ) : null}
      </div>
      {tab ? (
        <div className="lu-side-chat-composer">
          {tab.queue.map((message) => (
            <div key={message.id} className="lu-queue-row">
              <span className="lu-queue-text">{message.previewText}</span>
              <button type="button" disabled={!running} onClick={() => void pane.steer(tab.id, message.id)}>
                ↪
              </button>
            </div>
          ))}
          {tab.error ? <div className="lu-composer-notice lu-composer-notice--error">{tab.error}</div> : null}
          <ComposerEditor
            key={tab.id}
            namespace={`zazava-side-composer:${tab.id}`}
            document={tab.document}
            placeholder={texts.inputPlaceholder}
            onDocumentChange={(document) => pane.setDocument(tab.id, document)}
            onBodyPaste={(event, api) =>
              pasteIntoComposer(event, api, {
                locale: props.locale,
                document: () => pane.store.getState().tabs.find((entry) => entry.id === tab.id)?.document ?? tab.document,
                setDocument: (document) => pane.setDocument(tab.id, document),
                onError: (error) => appLog("warn", "side-chat", "Failed to parse composer clipboard paste", error),
              })
            }
            onEnterCommand={(event) => {
              if (event === null || resolveComposerEnterAction(event, behavior) !== "send") return false;
              pane.send(tab.id);
              return true;
            }}
          />
          <button
            type="button"
            className="lu-composer-primary"
            data-testid="side-chat-primary"
            aria-label={running ? texts.running : texts.send}
            disabled={running ? tab.activeTurnId === null : composerDocumentPlainText(tab.document).trim().length === 0 || tab.status === "creating"}
            onClick={() => (running ? void pane.interrupt(tab.id) : pane.send(tab.id))}
          >
            {running ? "■" : "↵"}
          </button>
        </div>
      ) : null}
    </aside>
  );
}
