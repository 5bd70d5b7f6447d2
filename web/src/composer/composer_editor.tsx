// The composer's editor (Lexical): plain text with atomic tokens. It is built
// from the composer document and reads every edit back into body nodes, so
// the owner keeps the document as the one source of truth.
import { forwardRef, useEffect, useImperativeHandle, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { LexicalComposer } from "@lexical/react/LexicalComposer";
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";
import { ContentEditable } from "@lexical/react/LexicalContentEditable";
import { LexicalErrorBoundary } from "@lexical/react/LexicalErrorBoundary";
import { HistoryPlugin } from "@lexical/react/LexicalHistoryPlugin";
import { PlainTextPlugin } from "@lexical/react/LexicalPlainTextPlugin";
import {
  $createLineBreakNode,
  $createParagraphNode,
  $createTextNode,
  $getRoot,
  $getSelection,
  $isElementNode,
  $isLineBreakNode,
  $isRangeSelection,
  $isTextNode,
  COMMAND_PRIORITY_HIGH,
  KEY_ARROW_DOWN_COMMAND,
  KEY_ARROW_UP_COMMAND,
  KEY_ENTER_COMMAND,
  KEY_ESCAPE_COMMAND,
  KEY_TAB_COMMAND,
  PASTE_COMMAND,
  type LexicalEditor,
  type LexicalNode,
} from "lexical";
import { createFrontendId } from "../api/ids";
import {
  getImageMentionPayload,
  getPastedTextMentionPayload,
  removeUnreferencedComposerImageAttachments,
  type BodyNode,
  type ComposerDocument,
  type TokenNode,
} from "./composer_document";
import { $createComposerTokenNode, $isComposerTokenNode, ComposerTokenNode } from "./composer_token_node";
import { AttachmentPreviewDialogs, type AttachmentPreview } from "./attachment_preview_dialogs";

export interface ComposerEditorHandle {
  focus: () => void;
  insertTextAtSelection: (text: string) => void;
}

export interface BodyPasteApi {
  /** Inserts the nodes at the caret (captured at paste time) and returns the resulting body; null for no nodes. */
  insertBodyNodes: (nodes: BodyNode[]) => BodyNode[] | null;
}

export interface ComposerKeyHandlers {
  /** A paste offered to the owner first: true when the owner took it. */
  onBodyPaste?: (event: ClipboardEvent, api: BodyPasteApi) => boolean;
  /** Enter: true when the owner handled it (send or menu choice). */
  onEnterCommand?: (event: KeyboardEvent | null) => boolean;
  onTabCommand?: (event: KeyboardEvent) => boolean;
  onArrowCommand?: (direction: "up" | "down", event: KeyboardEvent) => boolean;
  onEscapeCommand?: (event: KeyboardEvent) => boolean;
}

export interface ComposerEditorProps extends ComposerKeyHandlers {
  namespace: string;
  document: ComposerDocument;
  placeholder: string;
  placeholderContext?: { threadTitle: string; workspaceLabel: string } | null;
  editable?: boolean;
  expanded?: boolean;
  onDocumentChange: (document: ComposerDocument) => void;
  onBodyKeyDown?: (event: ReactKeyboardEvent) => void;
}

function sameNode(a: BodyNode, b: BodyNode): boolean {
  if (a.type !== b.type) return false;
  if (a.type === "text" && b.type === "text") return a.text === b.text;
  const left = a as TokenNode;
  const right = b as TokenNode;
  if (left.kind !== right.kind || left.label !== right.label || left.entityId !== right.entityId || left.path !== right.path) return false;
  const leftMeta = left.meta ?? {};
  const rightMeta = right.meta ?? {};
  const keys = Object.keys(leftMeta);
  return keys.length === Object.keys(rightMeta).length && keys.every((key) => leftMeta[key] === rightMeta[key]);
}

function mergeTextNodes(nodes: BodyNode[]): BodyNode[] {
  const merged: BodyNode[] = [];
  for (const node of nodes) {
    const last = merged[merged.length - 1];
    if (node.type === "text" && last?.type === "text") merged[merged.length - 1] = { ...last, text: last.text + node.text };
    else merged.push(node);
  }
  const nonEmpty = merged.filter((node) => node.type !== "text" || node.text.length > 0);
  return nonEmpty.length > 0 ? nonEmpty : [{ id: "empty-body", type: "text", text: "" }];
}

/** Body nodes as the editor holds them (paragraphs joined by "\n"). */
export function $readBodyNodes(): BodyNode[] {
  const nodes: BodyNode[] = [];
  $getRoot()
    .getChildren()
    .forEach((paragraph, index) => {
      if (index > 0) nodes.push({ id: `newline-${index}`, type: "text", text: "\n" });
      if (!$isElementNode(paragraph)) return;
      for (const child of paragraph.getChildren()) {
        if ($isComposerTokenNode(child)) nodes.push({ ...child.getToken(), id: child.getKey() });
        else if ($isLineBreakNode(child)) nodes.push({ id: child.getKey(), type: "text", text: "\n" });
        else if ($isTextNode(child)) nodes.push({ id: child.getKey(), type: "text", text: child.getTextContent() });
      }
    });
  return mergeTextNodes(nodes);
}

function $appendBody(paragraph: ReturnType<typeof $createParagraphNode>, body: BodyNode[]): void {
  for (const node of body) {
    if (node.type !== "text") {
      paragraph.append($createComposerTokenNode(node));
      continue;
    }
    node.text.split("\n").forEach((line, index) => {
      if (index > 0) paragraph.append($createLineBreakNode());
      if (line.length > 0) paragraph.append($createTextNode(line));
    });
  }
}

function $writeBody(body: BodyNode[]): void {
  const root = $getRoot();
  root.clear();
  const paragraph = $createParagraphNode();
  $appendBody(paragraph, body);
  root.append(paragraph);
  paragraph.selectEnd();
}

function documentMatchesEditor(editor: LexicalEditor, document: ComposerDocument): boolean {
  const current = editor.getEditorState().read(() => $readBodyNodes());
  const wanted = mergeTextNodes(document.body);
  return current.length === wanted.length && current.every((node, index) => sameNode(node, wanted[index] as BodyNode));
}

function SyncPlugin(props: { document: ComposerDocument; onDocumentChange: (document: ComposerDocument) => void }) {
  const [editor] = useLexicalComposerContext();
  const documentRef = useRef(props.document);
  documentRef.current = props.document;
  const onChangeRef = useRef(props.onDocumentChange);
  onChangeRef.current = props.onDocumentChange;

  useEffect(() => {
    if (documentMatchesEditor(editor, props.document)) return;
    editor.update(() => $writeBody(props.document.body), { tag: "history-merge" });
  }, [editor, props.document]);

  useEffect(
    () =>
      editor.registerUpdateListener(({ editorState, tags, prevEditorState, dirtyElements, dirtyLeaves }) => {
        if (tags.has("history-merge")) return;
        if (dirtyElements.size === 0 && dirtyLeaves.size === 0) return;
        if (prevEditorState.isEmpty()) return;
        const body = editorState.read(() => $readBodyNodes());
        const current = documentRef.current;
        const unchanged = body.length === mergeTextNodes(current.body).length && body.every((node, index) => sameNode(node, mergeTextNodes(current.body)[index] as BodyNode));
        if (unchanged) return;
        onChangeRef.current(removeUnreferencedComposerImageAttachments({ body, attachments: current.attachments }));
      }),
    [editor],
  );
  return null;
}

function KeyPlugin(props: ComposerKeyHandlers) {
  const [editor] = useLexicalComposerContext();
  const handlers = useRef(props);
  handlers.current = props;
  useEffect(() => {
    const remove = [
      editor.registerCommand(
        KEY_ENTER_COMMAND,
        (event) => {
          if (handlers.current.onEnterCommand?.(event)) {
            event?.preventDefault();
            return true;
          }
          return false;
        },
        COMMAND_PRIORITY_HIGH,
      ),
      editor.registerCommand(
        KEY_TAB_COMMAND,
        (event) => {
          if (handlers.current.onTabCommand?.(event)) {
            event.preventDefault();
            return true;
          }
          return false;
        },
        COMMAND_PRIORITY_HIGH,
      ),
      editor.registerCommand(KEY_ARROW_DOWN_COMMAND, (event) => handled(event, handlers.current.onArrowCommand?.("down", event)), COMMAND_PRIORITY_HIGH),
      editor.registerCommand(KEY_ARROW_UP_COMMAND, (event) => handled(event, handlers.current.onArrowCommand?.("up", event)), COMMAND_PRIORITY_HIGH),
      editor.registerCommand(
        PASTE_COMMAND,
        (event) => {
          if (!(event instanceof ClipboardEvent) || !handlers.current.onBodyPaste) return false;
          const taken = handlers.current.onBodyPaste(event, {
            insertBodyNodes: (nodes) => {
              if (nodes.length === 0) return null;
              let body: BodyNode[] | null = null;
              editor.update(
                () => {
                  const selection = $getSelection();
                  const lexicalNodes: LexicalNode[] = [];
                  const withSpace = nodes[nodes.length - 1]?.type === "text" && (nodes[nodes.length - 1] as { text: string }).text.length > 0 ? nodes : [...nodes, { id: "space", type: "text" as const, text: " " }];
                  for (const node of withSpace) {
                    if (node.type !== "text") lexicalNodes.push($createComposerTokenNode(node));
                    else
                      node.text.split("\n").forEach((line, index) => {
                        if (index > 0) lexicalNodes.push($createLineBreakNode());
                        if (line.length > 0) lexicalNodes.push($createTextNode(line));
                      });
                  }
                  if ($isRangeSelection(selection)) selection.insertNodes(lexicalNodes);
                  else {
                    const root = $getRoot();
                    const last = root.getLastChild();
                    const paragraph = $isElementNode(last) ? last : $createParagraphNode();
                    if (!last) root.append(paragraph);
                    paragraph.append(...lexicalNodes);
                  }
                  body = $readBodyNodes();
                },
                { discrete: true, tag: "history-merge" },
              );
              return body;
            },
          });
          if (taken) event.preventDefault();
          return taken;
        },
        COMMAND_PRIORITY_HIGH,
      ),
      editor.registerCommand(KEY_ESCAPE_COMMAND, (event) => handled(event, handlers.current.onEscapeCommand?.(event)), COMMAND_PRIORITY_HIGH),
    ];
    return () => remove.forEach((unregister) => unregister());
  }, [editor]);
  return null;
}

function handled(event: KeyboardEvent, result: boolean | undefined): boolean {
  if (result) event.preventDefault();
  return Boolean(result);
}

function EditablePlugin({ editable }: { editable: boolean }) {
  const [editor] = useLexicalComposerContext();
  useEffect(() => editor.setEditable(editable), [editor, editable]);
  return null;
}

const HandlePlugin = forwardRef<ComposerEditorHandle>(function HandlePlugin(_props, ref) {
  const [editor] = useLexicalComposerContext();
  useImperativeHandle(
    ref,
    () => ({
      focus: () => editor.focus(),
      insertTextAtSelection: (text: string) => {
        if (text.length === 0) return;
        editor.focus();
        editor.update(() => {
          const selection = $getSelection();
          if ($isRangeSelection(selection)) selection.insertText(text);
          else {
            const root = $getRoot();
            const last = root.getLastChild();
            const paragraph = $isElementNode(last) ? last : $createParagraphNode();
            if (!last) root.append(paragraph);
            paragraph.append($createTextNode(text));
          }
        });
      },
    }),
    [editor],
  );
  return null;
});

/** What clicking a body token shows: a pasted text or an image, by the token's payload. */
function tokenPreview(document: ComposerEditorProps["document"], target: EventTarget | null): AttachmentPreview | null {
  const element = target instanceof Element ? target.closest(".lu-composer-token") : null;
  const entityId = element?.getAttribute("data-entity-id");
  if (!entityId) return null;
  const node = document.body.find((candidate) => candidate.type !== "text" && candidate.entityId === entityId);
  if (!node) return null;
  const pasted = getPastedTextMentionPayload(node);
  if (pasted) return { kind: "text", title: pasted.title, text: pasted.text };
  const image = getImageMentionPayload(node);
  if (!image) return null;
  const attachment = document.attachments.find((candidate) => candidate.type === "image" && candidate.id === image.attachmentId);
  const url = attachment?.type === "image" ? attachment.previewUrl || attachment.url : image.url;
  const path = attachment?.type === "image" ? attachment.path : image.path;
  return { kind: "image", title: (node.type !== "text" ? node.label : "") || image.name || "", path, url };
}

export const ComposerEditor = forwardRef<ComposerEditorHandle, ComposerEditorProps>(function ComposerEditor(props, ref) {
  const initialBody = useRef(props.document.body);
  const [preview, setPreview] = useState<AttachmentPreview | null>(null);
  const initialConfig = {
    namespace: props.namespace,
    nodes: [ComposerTokenNode],
    editable: props.editable ?? true,
    onError: (error: Error) => console.error("[composer] editor error", error),
    editorState: (editor: LexicalEditor) => {
      void editor;
      $writeBody(initialBody.current);
    },
  };
  const editable = props.editable ?? true;
  return (
    <div
      className={`lu-composer-editor${props.expanded ? " lu-composer-editor--expanded" : ""}${editable ? "" : " lu-composer-editor--disabled"}`}
      data-testid="composer-editor"
      onKeyDown={props.onBodyKeyDown}
      onDrop={(event) => event.preventDefault()}
      onDragStart={(event) => event.preventDefault()}
      onClick={(event) => {
        const shown = tokenPreview(props.document, event.target);
        if (shown) setPreview(shown);
      }}
    >
      <AttachmentPreviewDialogs preview={preview} onClose={() => setPreview(null)} />
      <LexicalComposer initialConfig={initialConfig}>
        <PlainTextPlugin
          contentEditable={<ContentEditable className="lu-composer-input" aria-label={props.placeholder} data-testid="composer-input" />}
          placeholder={
            <div className="lu-composer-placeholder">
              <div>{props.placeholder}</div>
              {props.placeholderContext ? (
                <>
                  <div className="lu-composer-placeholder-context">{props.placeholderContext.threadTitle}</div>
                  <div className="lu-composer-placeholder-context">{props.placeholderContext.workspaceLabel}</div>
                </>
              ) : null}
            </div>
          }
          ErrorBoundary={LexicalErrorBoundary}
        />
        <HistoryPlugin />
        <SyncPlugin document={props.document} onDocumentChange={props.onDocumentChange} />
        <KeyPlugin
          onEnterCommand={props.onEnterCommand}
          onTabCommand={props.onTabCommand}
          onArrowCommand={props.onArrowCommand}
          onEscapeCommand={props.onEscapeCommand}
          onBodyPaste={props.onBodyPaste}
        />
        <EditablePlugin editable={editable} />
        <HandlePlugin ref={ref} />
      </LexicalComposer>
    </div>
  );
});

/** A text node id for nodes made outside the editor. */
export function newBodyNodeId(): string {
  return createFrontendId();
}

export type { LexicalNode };
