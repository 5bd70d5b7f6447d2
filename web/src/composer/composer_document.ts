// The composer document: text with inline tokens ("@" mentions, "$"
// capabilities) and a list of attachments, and the step that turns it into
// the prepared message the turn road sends. Every operation is pure and
// returns a new document.
import { createFrontendId } from "../api/ids";
import { isPlainObject, type JsonRecord } from "../api/normalize";

export type MentionKind = "plugin" | "file" | "browser" | "pasted_text" | "image";
export type CapabilityKind = "skill" | "app";
export type ComposerMeta = Record<string, unknown>;

export interface TextNode {
  id: string;
  type: "text";
  text: string;
}

export interface MentionNode {
  id: string;
  type: "mention";
  trigger: "@";
  kind: MentionKind;
  entityId: string;
  label: string;
  path: string;
  meta?: ComposerMeta;
}

export interface CapabilityNode {
  id: string;
  type: "capability";
  trigger: "$";
  kind: CapabilityKind;
  entityId: string;
  label: string;
  path: string;
  meta?: ComposerMeta;
}

export type TokenNode = MentionNode | CapabilityNode;
export type BodyNode = TextNode | TokenNode;

export interface ImageAttachment {
  id: string;
  type: "image";
  name: string;
  mime: string;
  url: string | null;
  path: string | null;
  previewUrl: string | null;
}

export interface FileAttachment {
  id: string;
  type: "file";
  path: string;
  name: string;
  mime: string | null;
}

export interface PastedTextAttachment {
  id: string;
  type: "pasted_text";
  title: string;
  text: string;
  collapsed: boolean;
}

export type ComposerAttachment = ImageAttachment | FileAttachment | PastedTextAttachment;

export interface ComposerDocument {
  body: BodyNode[];
  attachments: ComposerAttachment[];
}

export interface TextElement {
  byteRange: { start: number; end: number };
  placeholder: string;
}

export type InputItem =
  | { type: "text"; text: string; text_elements: TextElement[] }
  | { type: "image"; url: string }
  | { type: "localImage"; path: string }
  | { type: "mention"; name: string; path: string }
  | { type: "skill"; name: string; path: string };

export type PreviewToken =
  | { id: string; kind: "pastedText"; placeholder: string; start: number; end: number; text: string }
  | { id: string; kind: "image"; placeholder: string; start: number; end: number; path: string | null; url: string | null }
  | {
      id: string;
      kind: "mention";
      placeholder: string;
      start: number;
      end: number;
      label: string;
      path: string;
      mentionKind: MentionKind;
    }
  | {
      id: string;
      kind: "capability";
      placeholder: string;
      start: number;
      end: number;
      label: string;
      path: string;
      capabilityKind: CapabilityKind;
    };

export interface PreviewAttachment {
  kind: "image";
  url: string | null;
  path: string | null;
}

export interface PreparedMessage {
  id: string;
  previewText: string;
  text: string;
  inputItems: InputItem[];
  composerDocument: ComposerDocument;
  previewTokens: PreviewToken[];
  previewAttachments: PreviewAttachment[];
  blockedAttachmentIds: string[];
  reviewRunId?: string;
}

const utf8 = new TextEncoder();

export function utf8Length(text: string): number {
  return utf8.encode(text).length;
}

function emptyTextNode(): TextNode {
  return { id: createFrontendId(), type: "text", text: "" };
}

function nonEmptyBody(body: BodyNode[]): BodyNode[] {
  return body.length > 0 ? body : [emptyTextNode()];
}

export function createEmptyComposerDocument(): ComposerDocument {
  return { body: [emptyTextNode()], attachments: [] };
}

export function createComposerDocumentFromPlainText(text: string | null | undefined): ComposerDocument {
  return { body: [{ id: createFrontendId(), type: "text", text: text ?? "" }], attachments: [] };
}

export function createCapabilityComposerDocument(capability: Omit<CapabilityNode, "id" | "type" | "trigger"> & { id?: string }): ComposerDocument {
  return {
    body: [
      { ...capability, id: capability.id ?? createFrontendId(), type: "capability", trigger: "$" },
      { id: createFrontendId(), type: "text", text: " " },
    ],
    attachments: [],
  };
}

function nonEmptyText(value: unknown): value is string {
  return typeof value === "string" && value.length > 0;
}

function idOf(raw: JsonRecord): string {
  return nonEmptyText(raw.id) ? raw.id : createFrontendId();
}

function metaOf(raw: JsonRecord): { meta?: ComposerMeta } {
  return isPlainObject(raw.meta) ? { meta: { ...raw.meta } } : {};
}

const MENTION_KINDS: readonly string[] = ["file", "browser", "pasted_text", "image"];

function normalizeBodyNode(value: unknown): BodyNode | null {
  if (!isPlainObject(value)) return null;
  if (value.type === "text") {
    return nonEmptyText(value.text) ? { id: idOf(value), type: "text", text: value.text } : null;
  }
  if (!nonEmptyText(value.entityId) || !nonEmptyText(value.label) || !nonEmptyText(value.path)) return null;
  if (value.type === "mention") {
    const kind = (MENTION_KINDS.includes(value.kind as string) ? value.kind : "plugin") as MentionKind;
    return {
      id: idOf(value),
      type: "mention",
      trigger: "@",
      kind,
      entityId: value.entityId,
      label: value.label,
      path: value.path,
      ...metaOf(value),
    };
  }
  if (value.type === "capability" && (value.kind === "skill" || value.kind === "app")) {
    return {
      id: idOf(value),
      type: "capability",
      trigger: "$",
      kind: value.kind,
      entityId: value.entityId,
      label: value.label,
      path: value.path,
      ...metaOf(value),
    };
  }
  return null;
}

function normalizeAttachment(value: unknown): ComposerAttachment | null {
  if (!isPlainObject(value)) return null;
  if (value.type === "image") {
    const url = nonEmptyText(value.url) ? value.url : null;
    const path = nonEmptyText(value.path) ? value.path : null;
    if (!nonEmptyText(value.name) || !nonEmptyText(value.mime) || (url === null && path === null)) return null;
    return {
      id: idOf(value),
      type: "image",
      name: value.name,
      mime: value.mime,
      url,
      path,
      previewUrl: nonEmptyText(value.previewUrl) ? value.previewUrl : url,
    };
  }
  if (value.type === "file") {
    if (!nonEmptyText(value.path) || !nonEmptyText(value.name)) return null;
    return { id: idOf(value), type: "file", path: value.path, name: value.name, mime: nonEmptyText(value.mime) ? value.mime : null };
  }
  if (value.type === "pasted_text") {
    if (!nonEmptyText(value.title) || !nonEmptyText(value.text)) return null;
    return { id: idOf(value), type: "pasted_text", title: value.title, text: value.text, collapsed: Boolean(value.collapsed) };
  }
  return null;
}

/** Repairs stored or pasted data: invalid nodes and attachments are dropped, never rejected. */
export function normalizeComposerDocument(value: unknown): ComposerDocument {
  const raw = isPlainObject(value) ? value : {};
  const body = (Array.isArray(raw.body) ? raw.body : []).map(normalizeBodyNode).filter((node): node is BodyNode => node !== null);
  const attachments = (Array.isArray(raw.attachments) ? raw.attachments : [])
    .map(normalizeAttachment)
    .filter((attachment): attachment is ComposerAttachment => attachment !== null);
  return { body: nonEmptyBody(body), attachments };
}

export function normalizeComposerDocumentDraft(value: unknown): ComposerDocument | null {
  return value === null || value === undefined ? null : normalizeComposerDocument(value);
}

function cloneNode(node: BodyNode): BodyNode {
  if (node.type === "text") return { ...node };
  return node.meta ? { ...node, meta: { ...node.meta } } : { ...node };
}

export function cloneComposerDocument(document: ComposerDocument): ComposerDocument;
export function cloneComposerDocument(document: ComposerDocument | null): ComposerDocument | null;
export function cloneComposerDocument(document: ComposerDocument | null): ComposerDocument | null {
  if (document === null) return null;
  return { body: document.body.map(cloneNode), attachments: document.attachments.map((attachment) => ({ ...attachment })) };
}

function shallowEqualRecords(a: Record<string, unknown> | undefined, b: Record<string, unknown> | undefined): boolean {
  if (a === b) return true;
  if (a === undefined || b === undefined) return false;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((key) => Object.prototype.hasOwnProperty.call(b, key) && a[key] === b[key]);
}

function recordsEqualWithMeta(a: object, b: object): boolean {
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  const keys = new Set([...Object.keys(left), ...Object.keys(right)]);
  for (const key of keys) {
    if (key === "meta") {
      if (!shallowEqualRecords(left.meta as ComposerMeta | undefined, right.meta as ComposerMeta | undefined)) return false;
    } else if (left[key] !== right[key]) {
      return false;
    }
  }
  return true;
}

export function composerDocumentsEqual(a: ComposerDocument | null, b: ComposerDocument | null): boolean {
  if (a === b) return true;
  if (a === null || b === null) return false;
  if (a.body.length !== b.body.length || a.attachments.length !== b.attachments.length) return false;
  return (
    a.body.every((node, index) => recordsEqualWithMeta(node, b.body[index] as BodyNode)) &&
    a.attachments.every((attachment, index) => recordsEqualWithMeta(attachment, b.attachments[index] as ComposerAttachment))
  );
}

export function composerDocumentPlainText(document: ComposerDocument): string {
  return document.body.map((node) => (node.type === "text" ? node.text : node.trigger + node.label)).join("");
}

export function replaceComposerBodyText(document: ComposerDocument, text: string): ComposerDocument {
  return { ...document, body: [{ id: createFrontendId(), type: "text", text }] };
}

export function replaceComposerBodyNodes(document: ComposerDocument, nodes: BodyNode[]): ComposerDocument {
  return { ...document, body: nonEmptyBody(nodes) };
}

export function appendComposerBodyText(document: ComposerDocument, text: string): ComposerDocument {
  if (text.length === 0) return document;
  const plain = composerDocumentPlainText(document);
  const addition = plain.length === 0 || plain.endsWith("\n") ? text : `\n${text}`;
  const body = [...document.body];
  const last = body[body.length - 1];
  if (last?.type === "text") {
    body[body.length - 1] = { id: createFrontendId(), type: "text", text: last.text + addition };
  } else {
    body.push({ id: createFrontendId(), type: "text", text: addition });
  }
  return { ...document, body };
}

export function appendComposerAttachment(document: ComposerDocument, attachment: ComposerAttachment): ComposerDocument {
  return { ...document, attachments: [...document.attachments, attachment] };
}

export function getImageMentionPayload(node: BodyNode): {
  attachmentId: string;
  name: string | null;
  mime: string | null;
  source: string | null;
  path: string | null;
  url: string | null;
} | null {
  if (node.type !== "mention" || node.kind !== "image") return null;
  const meta = node.meta ?? {};
  const text = (value: unknown) => (typeof value === "string" ? value : null);
  const attachmentId = typeof meta.attachmentId === "string" && meta.attachmentId.trim().length > 0 ? meta.attachmentId : node.entityId;
  return { attachmentId, name: text(meta.name), mime: text(meta.mime), source: text(meta.source), path: text(meta.path), url: text(meta.url) };
}

export function getPastedTextMentionPayload(node: BodyNode): { title: string; text: string } | null {
  if (node.type !== "mention" || node.kind !== "pasted_text") return null;
  const meta = node.meta ?? {};
  if (typeof meta.text !== "string" || meta.text.length === 0) return null;
  const title = typeof meta.title === "string" && meta.title.trim().length > 0 ? meta.title : node.label;
  return { title, text: meta.text };
}

function referencedImageIds(body: BodyNode[]): Set<string> {
  const ids = new Set<string>();
  for (const node of body) {
    const payload = getImageMentionPayload(node);
    if (payload) ids.add(payload.attachmentId);
  }
  return ids;
}

export function removeComposerAttachment(document: ComposerDocument, attachmentId: string): ComposerDocument {
  const removed = document.attachments.find((attachment) => attachment.id === attachmentId);
  if (!removed) return document;
  const attachments = document.attachments.filter((attachment) => attachment.id !== attachmentId);
  if (removed.type !== "image") return { ...document, attachments };
  const body = document.body.filter((node) => getImageMentionPayload(node)?.attachmentId !== attachmentId);
  return { body: nonEmptyBody(body), attachments };
}

export function removeUnreferencedComposerImageAttachments(document: ComposerDocument): ComposerDocument {
  const referenced = referencedImageIds(document.body);
  const attachments = document.attachments.filter((attachment) => attachment.type !== "image" || referenced.has(attachment.id));
  return attachments.length === document.attachments.length ? document : { ...document, attachments };
}

export function nextComposerImageLabelIndex(document: ComposerDocument): number {
  const ids = new Set<string>();
  for (const attachment of document.attachments) if (attachment.type === "image") ids.add(attachment.id);
  for (const id of referencedImageIds(document.body)) ids.add(id);
  return ids.size + 1;
}

function insertTokenFromTrailingText(document: ComposerDocument, token: string, node: TokenNode): ComposerDocument {
  const body = [...document.body];
  const last = body[body.length - 1];
  const spacer: TextNode = { id: createFrontendId(), type: "text", text: " " };
  if (last?.type !== "text") {
    return { ...document, body: [...body, node, spacer] };
  }
  body.pop();
  let head = token.length > 0 && last.text.endsWith(token) ? last.text.slice(0, last.text.length - token.length) : last.text;
  if (node.type === "capability" && token.length === 0 && head.length > 0 && !/\s$/.test(head)) head += " ";
  if (head.length > 0) body.push({ id: createFrontendId(), type: "text", text: head });
  body.push(node, spacer);
  return { ...document, body };
}

export interface MentionInput {
  token: string;
  label: string;
  entityId: string;
  path: string;
  kind?: MentionKind;
  meta?: ComposerMeta;
}

export function insertPluginMentionFromTrailingToken(document: ComposerDocument, input: MentionInput): ComposerDocument {
  const node: MentionNode = {
    id: createFrontendId(),
    type: "mention",
    trigger: "@",
    kind: input.kind ?? "plugin",
    entityId: input.entityId,
    label: input.label,
    path: input.path,
    ...(input.meta ? { meta: { ...input.meta } } : {}),
  };
  return insertTokenFromTrailingText(document, input.token, node);
}

export function appendMentionNode(document: ComposerDocument, mention: Omit<MentionInput, "token">): ComposerDocument {
  return insertPluginMentionFromTrailingToken(document, { ...mention, token: "" });
}

/** A plug-in chosen from the action menu: a space first when the text ends in a word, then its mention. */
export function appendInstalledPluginMention(document: ComposerDocument, plugin: { label: string; path: string }): ComposerDocument {
  const text = composerDocumentPlainText(document);
  const last = document.body[document.body.length - 1];
  let spaced = document;
  if (text.length > 0 && !/\s$/.test(text)) {
    spaced = last?.type === "text" ? { ...document, body: [...document.body.slice(0, -1), { ...last, id: createFrontendId(), text: `${last.text} ` }] } : { ...document, body: [...document.body, { id: createFrontendId(), type: "text", text: " " }] };
  }
  return appendMentionNode(spaced, { label: plugin.label, entityId: plugin.path, path: plugin.path, kind: "plugin" });
}

export function insertCapabilityFromTrailingToken(
  document: ComposerDocument,
  input: { token: string; label: string; entityId: string; path: string; kind: CapabilityKind },
): ComposerDocument {
  const node: CapabilityNode = {
    id: createFrontendId(),
    type: "capability",
    trigger: "$",
    kind: input.kind,
    entityId: input.entityId,
    label: input.label,
    path: input.path,
  };
  return insertTokenFromTrailingText(document, input.token, node);
}

export function removeTrailingComposerBodyTextToken(document: ComposerDocument, token: string): ComposerDocument {
  const last = document.body[document.body.length - 1];
  if (last?.type !== "text" || token.length === 0 || !last.text.endsWith(token)) return document;
  const body = [...document.body.slice(0, -1), { id: createFrontendId(), type: "text" as const, text: last.text.slice(0, -token.length) }];
  return { ...document, body };
}

export function createPastedTextMentionNode(input: { id?: string; title: string; text: string }): MentionNode {
  const id = input.id ?? createFrontendId();
  const label = input.title.trim().length > 0 ? input.title : `Pasted Content ${input.text.length} chars`;
  return {
    id,
    type: "mention",
    trigger: "@",
    kind: "pasted_text",
    entityId: id,
    label,
    path: `pasted-text://${encodeURIComponent(id)}`,
    meta: { title: label, text: input.text },
  };
}

export function appendPastedTextMentionNode(document: ComposerDocument, input: { title: string; text: string }): ComposerDocument {
  const body = [...document.body];
  const last = body[body.length - 1];
  if (last?.type === "text" && last.text.length > 0 && !/\s$/.test(last.text)) {
    body[body.length - 1] = { ...last, text: `${last.text} ` };
  }
  body.push(createPastedTextMentionNode(input), { id: createFrontendId(), type: "text", text: " " });
  return { ...document, body };
}

export function createImageMentionNode(input: {
  id?: string;
  attachmentId: string;
  label: string;
  name?: string | null;
  mime?: string | null;
  source?: string | null;
  path?: string | null;
  url?: string | null;
}): MentionNode {
  const attachmentId = input.attachmentId.trim();
  const label = input.label.trim().length > 0 ? input.label.trim() : "Image";
  const meta: ComposerMeta = { attachmentId };
  for (const key of ["name", "mime", "source", "path", "url"] as const) {
    const value = input[key];
    if (typeof value === "string") meta[key] = value;
  }
  return {
    id: input.id ?? createFrontendId(),
    type: "mention",
    trigger: "@",
    kind: "image",
    entityId: attachmentId,
    label,
    path: `composer-image://${encodeURIComponent(attachmentId)}`,
    meta,
  };
}

function tokenPlaceholder(node: TokenNode): string {
  return node.trigger + node.label;
}

function tokenExpansion(node: TokenNode): string {
  if (node.type === "mention" && node.kind === "pasted_text") {
    return getPastedTextMentionPayload(node)?.text ?? tokenPlaceholder(node);
  }
  if (node.type === "mention" && node.kind === "browser") return node.path;
  return tokenPlaceholder(node);
}

function previewTokenOf(node: TokenNode, start: number, placeholder: string): PreviewToken | null {
  const end = start + placeholder.length;
  if (node.type === "capability") {
    return { id: node.id, kind: "capability", placeholder, start, end, label: node.label, path: node.path, capabilityKind: node.kind };
  }
  if (node.kind === "pasted_text") {
    const payload = getPastedTextMentionPayload(node);
    return payload ? { id: node.id, kind: "pastedText", placeholder, start, end, text: payload.text } : null;
  }
  if (node.kind === "image") {
    const payload = getImageMentionPayload(node);
    return { id: node.id, kind: "image", placeholder, start, end, path: payload?.path ?? null, url: payload?.url ?? null };
  }
  return { id: node.id, kind: "mention", placeholder, start, end, label: node.label, path: node.path, mentionKind: node.kind };
}

/** The prepared message of a document, or null when there is nothing to send. */
export function prepareComposerDocumentForSend(document: ComposerDocument): PreparedMessage | null {
  let sendText = "";
  let bytes = 0;
  let position = 0;
  const elements: TextElement[] = [];
  const tokenItems: InputItem[] = [];
  const previewTokens: PreviewToken[] = [];
  for (const node of document.body) {
    if (node.type === "text") {
      sendText += node.text;
      bytes += utf8Length(node.text);
      position += node.text.length;
      continue;
    }
    const placeholder = tokenPlaceholder(node);
    const expansion = tokenExpansion(node);
    const expansionBytes = utf8Length(expansion);
    elements.push({ byteRange: { start: bytes, end: bytes + expansionBytes }, placeholder });
    sendText += expansion;
    const preview = previewTokenOf(node, position, placeholder);
    if (preview) previewTokens.push(preview);
    bytes += expansionBytes;
    position += placeholder.length;
    if (node.type === "mention" && node.kind === "plugin") tokenItems.push({ type: "mention", name: node.label, path: node.path });
    if (node.type === "capability") tokenItems.push({ type: "skill", name: node.label, path: node.path });
  }
  const items: InputItem[] = [...tokenItems];
  const previewAttachments: PreviewAttachment[] = [];
  const blockedAttachmentIds: string[] = [];
  for (const attachment of document.attachments) {
    if (attachment.type === "image") {
      if (attachment.url) {
        items.push({ type: "image", url: attachment.url });
        previewAttachments.push({ kind: "image", url: attachment.url, path: attachment.path });
      } else if (attachment.path) {
        items.push({ type: "localImage", path: attachment.path });
        previewAttachments.push({ kind: "image", url: null, path: attachment.path });
      } else {
        blockedAttachmentIds.push(attachment.id);
      }
    } else if (attachment.type === "pasted_text") {
      items.push({ type: "text", text: attachment.text, text_elements: [] });
    }
  }
  // White space alone is no message; the edge case of a pasted-text attachment
  // with an empty body sends only the attachment.
  if (sendText.trim().length > 0) items.push({ type: "text", text: sendText, text_elements: elements });
  if (sendText.trim().length === 0 && items.length === 0) return null;
  return {
    id: createFrontendId(),
    previewText: composerDocumentPlainText(document),
    text: sendText,
    inputItems: items,
    composerDocument: cloneComposerDocument(document),
    previewTokens,
    previewAttachments,
    blockedAttachmentIds,
  };
}

export type ComposerSendBehavior = "enter" | "mod-enter";

export function normalizeComposerSendBehavior(value: unknown): ComposerSendBehavior {
  return value === "mod-enter" ? "mod-enter" : "enter";
}

export function resolveComposerEnterAction(
  event: { key: string; ctrlKey?: boolean; shiftKey?: boolean },
  behavior: ComposerSendBehavior,
): "ignore" | "send" | "newline" {
  if (event.key !== "Enter") return "ignore";
  const modified = Boolean(event.ctrlKey) || Boolean(event.shiftKey);
  if (behavior === "mod-enter") return modified ? "send" : "newline";
  return modified ? "newline" : "send";
}

export type ComposerTrigger = { menu: "slash" | "mention" | "skill"; word: string; token: string } | null;

/** The suggestion menu that the text's trailing word opens, if any. */
export function detectComposerTrigger(plainText: string): ComposerTrigger {
  const slash = /(?:^|\s)\/([A-Za-z0-9_-]*)$/.exec(plainText);
  if (slash) return { menu: "slash", word: slash[1] ?? "", token: `/${slash[1] ?? ""}` };
  const mention = /(?:^|\s)@([A-Za-z0-9_./-]*)$/.exec(plainText);
  if (mention) return { menu: "mention", word: mention[1] ?? "", token: `@${mention[1] ?? ""}` };
  const skill = /(?:^|\s)\$([A-Za-z0-9_-]*)$/.exec(plainText);
  if (skill) return { menu: "skill", word: skill[1] ?? "", token: `$${skill[1] ?? ""}` };
  return null;
}
