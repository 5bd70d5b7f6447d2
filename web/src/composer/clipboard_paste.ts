// What a paste into the composer becomes: plain text left to the editor, a
// structured fragment (text, long-text tokens, image tokens with their
// attachments), or nothing. The plan is made synchronously so that the paste
// event can be cancelled in time; reading files happens in `read`.
import { createFrontendId } from "../api/ids";
import {
  createImageMentionNode,
  createPastedTextMentionNode,
  getImageMentionPayload,
  getPastedTextMentionPayload,
  normalizeComposerDocument,
  type BodyNode,
  type ComposerAttachment,
  type ImageAttachment,
} from "./composer_document";
import { alignTextPartsWithPlainText, htmlClipboardFragment, htmlPasteParts, type PastePart } from "./clipboard_html";
import { imageFingerprint } from "./image_fingerprint";

export const COMPOSER_FRAGMENT_FORMAT = "application/x-zazava-composer-fragment+json";
export const PASTED_TEXT_TOKEN_LIMIT = 1_000;

export interface PasteResult {
  body: BodyNode[];
  attachments: ComposerAttachment[];
  historyText: string | null;
}

export type PastePlan =
  | { kind: "defaultText"; historyText: string }
  | { kind: "structured"; historyText?: string; read: () => Promise<PasteResult> }
  | { kind: "none" };

export interface ClipboardLike {
  getData: (format: string) => string;
  items?: ArrayLike<{ kind: string; type: string; getAsFile: () => File | null }>;
  files?: ArrayLike<File>;
}

function readFormat(data: ClipboardLike, format: string): string {
  try {
    return data.getData(format) ?? "";
  } catch {
    return "";
  }
}

function codePoints(text: string): number {
  return Array.from(text).length;
}

const handled = new WeakSet<object>();

/** True the first time a clipboard object is taken by a structured paste. */
export function markComposerStructuredClipboardPasteHandled(data: object): boolean {
  if (handled.has(data)) return false;
  handled.add(data);
  return true;
}

function imageFiles(data: ClipboardLike): File[] {
  const seen = new Set<string>();
  const take = (files: File[]) =>
    files.filter((file) => {
      const key = `${file.name}:${file.type}:${file.size}`;
      if (seen.has(key)) return false;
      seen.add(key);
      return true;
    });
  const fromItems: File[] = [];
  for (const item of Array.from(data.items ?? [])) {
    if (!item.type.startsWith("image/")) continue;
    const file = item.getAsFile();
    if (file) fromItems.push(file);
  }
  if (fromItems.length > 0) return take(fromItems);
  return take(Array.from(data.files ?? []).filter((file) => file.type.startsWith("image/")));
}

const KEY_LINE = /^[A-Za-z0-9_$]+$/;

function parseCopiedValue(value: string): unknown {
  if (value === "true") return true;
  if (value === "false") return false;
  if (value === "null") return null;
  if (value === "undefined") return "undefined";
  if (/^-?\d+(\.\d+)?([eE][+-]?\d+)?$/.test(value)) return Number(value);
  if (/^(".*"|\{.*\}|\[.*\])$/s.test(value)) {
    try {
      return JSON.parse(value) as unknown;
    } catch {
      return value;
    }
  }
  if (/^'.*'$/s.test(value)) return value.slice(1, -1);
  return value;
}

/** "key" / ": value" listings copied from a developer console become indented JSON; null when the rule does not apply. */
export function repairCopiedObjectListing(text: string): string | null {
  const lines = text.replace(/\r\n?/g, "\n").trim().split("\n");
  const result: Record<string, unknown> = {};
  let index = 0;
  let entries = 0;
  while (index < lines.length) {
    const key = (lines[index] ?? "").trim();
    if (key.length === 0) {
      index += 1;
      continue;
    }
    const valueLine = lines[index + 1];
    if (!KEY_LINE.test(key) || valueLine === undefined || !valueLine.trimStart().startsWith(":")) return null;
    let value = valueLine.trimStart().slice(1).trim();
    index += 2;
    if (value.length === 0) {
      const next = lines[index];
      if (next === undefined) return null;
      value = next.trim();
      index += 1;
    }
    result[key] = parseCopiedValue(value);
    entries += 1;
  }
  return entries > 0 ? JSON.stringify(result, null, 4) : null;
}

function readAsDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === "string" ? resolve(reader.result) : reject(new Error("Failed to read clipboard image")));
    reader.onerror = () => reject(new Error("Failed to read clipboard image"));
    reader.readAsDataURL(file);
  });
}

function extensionFor(mime: string): string {
  if (mime === "image/jpeg") return "jpg";
  const subtype = (mime.split("/")[1] ?? "").toLowerCase().replace(/[^a-z0-9]/g, "");
  return subtype.length > 0 ? subtype : "png";
}

function imageTokenAndAttachment(
  input: { url: string | null; path: string | null; name: string | null; mime: string; source: string },
  position: number,
  label: string,
): { node: BodyNode; attachment: ImageAttachment } {
  if (input.url === null && input.path === null) throw new Error("Image clipboard fragment requires an image path or URL");
  const name = input.name && input.name.trim().length > 0 ? input.name : `pasted-image-${position}.${extensionFor(input.mime)}`;
  const attachment: ImageAttachment = { id: createFrontendId(), type: "image", name, mime: input.mime, url: input.url, path: input.path, previewUrl: input.url };
  const node = createImageMentionNode({ attachmentId: attachment.id, label, name, mime: input.mime, source: input.source, path: input.path, url: input.url });
  return { node, attachment };
}

function textNodes(text: string, locale: string): BodyNode[] {
  if (text.length === 0) return [];
  if (codePoints(text) > PASTED_TEXT_TOKEN_LIMIT) {
    const title = locale === "zh-CN" ? `粘贴文本 ${codePoints(text)} 字符` : `Pasted Content ${codePoints(text)} chars`;
    return [createPastedTextMentionNode({ title, text })];
  }
  return [{ id: createFrontendId(), type: "text", text }];
}

function readFragment(raw: string): PasteResult {
  const document = normalizeComposerDocument(JSON.parse(raw));
  const hasContent = document.attachments.length > 0 || document.body.some((node) => node.type !== "text" || node.text.length > 0);
  if (!hasContent) return { body: [], attachments: [], historyText: null };
  const idMap = new Map<string, string>();
  const attachments = document.attachments.map((attachment) => {
    const id = createFrontendId();
    idMap.set(attachment.id, id);
    return { ...attachment, id };
  });
  const body = document.body.map((node): BodyNode => {
    if (node.type === "text") return { ...node, id: createFrontendId() };
    if (node.type === "capability") return { ...node, id: createFrontendId(), ...(node.meta ? { meta: { ...node.meta } } : {}) };
    const pasted = getPastedTextMentionPayload(node);
    if (node.kind === "pasted_text" && pasted) return createPastedTextMentionNode(pasted);
    const image = getImageMentionPayload(node);
    if (image) {
      const original = document.attachments.find((attachment) => attachment.id === image.attachmentId);
      const fromAttachment = original?.type === "image" ? original : null;
      return createImageMentionNode({
        attachmentId: idMap.get(image.attachmentId) ?? createFrontendId(),
        label: node.label,
        name: image.name ?? fromAttachment?.name ?? null,
        mime: image.mime ?? fromAttachment?.mime ?? null,
        path: image.path ?? fromAttachment?.path ?? null,
        url: image.url ?? fromAttachment?.url ?? null,
        source: image.source,
      });
    }
    return { ...node, id: createFrontendId(), ...(node.meta ? { meta: { ...node.meta } } : {}) };
  });
  return { body, attachments, historyText: null };
}

function mimeOfDataUrl(url: string | null): string | null {
  return url ? (/^data:([^;,]+)/.exec(url)?.[1] ?? null) : null;
}

/** What a paste holds and what the composer should do with it (decided without reading any file). */
export function planComposerClipboardPaste(data: ClipboardLike, options: { locale?: string; nextImageIndex?: number } = {}): PastePlan {
  const locale = options.locale ?? "zh-CN";
  const nextImageIndex = options.nextImageIndex ?? 1;
  const imageLabel = (taken: number) => (locale === "zh-CN" ? `图片${nextImageIndex + taken - 1}` : `Image ${nextImageIndex + taken - 1}`);
  const fragment = readFormat(data, COMPOSER_FRAGMENT_FORMAT);
  if (fragment.trim().length > 0) {
    return { kind: "structured", read: () => Promise.resolve().then(() => readFragment(fragment)) };
  }
  const plain = readFormat(data, "text/plain");
  const html = readFormat(data, "text/html");
  const files = imageFiles(data);

  let parts: PastePart[] = html.trim().length > 0 ? htmlPasteParts(htmlClipboardFragment(html)) : [];
  const htmlImages = parts.some((part) => part.kind === "image");
  if (htmlImages) parts = alignTextPartsWithPlainText(parts, plain);
  const htmlText = parts.flatMap((part) => (part.kind === "text" ? [part.text] : [])).join("\n");
  const repairedHtml = htmlImages ? null : repairCopiedObjectListing(htmlText);
  const repairedPlain = repairCopiedObjectListing(plain);
  const usePlain = !htmlImages && repairedHtml === null && repairedPlain !== null;
  const finalParts: PastePart[] = repairedHtml !== null ? [{ kind: "text", text: repairedHtml }] : usePlain ? [{ kind: "text", text: repairedPlain ?? "" }] : parts;
  const finalText = finalParts.flatMap((part) => (part.kind === "text" ? [part.text] : [])).join("\n");
  const joined = finalText.length > 0 ? finalText : (repairedPlain ?? plain);
  const changed = repairedHtml !== null || usePlain || (finalText.length === 0 && repairedPlain !== null);

  if (files.length === 0 && !htmlImages && plain.length > 0 && !changed && codePoints(plain) <= PASTED_TEXT_TOKEN_LIMIT) {
    return { kind: "defaultText", historyText: plain };
  }
  if (files.length === 0 && !htmlImages && joined.length === 0) return { kind: "none" };
  return {
    kind: "structured",
    ...(joined.length > 0 ? { historyText: joined } : {}),
    read: async () => {
      const body: BodyNode[] = [];
      const attachments: ComposerAttachment[] = [];
      let taken = 0;
      const takeImage = (input: { url: string | null; path: string | null; name: string | null; mime: string; source: string }) => {
        taken += 1;
        const { node, attachment } = imageTokenAndAttachment(input, taken, imageLabel(taken));
        body.push(node);
        attachments.push(attachment);
      };
      if (htmlImages) {
        for (const part of finalParts) {
          if (part.kind === "text") body.push(...textNodes(part.text, locale));
          else takeImage({ url: part.url, path: part.path, name: part.path ? (part.path.split("/").pop() ?? null) : null, mime: mimeOfDataUrl(part.url) ?? "image/png", source: "clipboard-html" });
        }
        return { body, attachments, historyText: joined.length > 0 ? joined : null };
      }
      body.push(...textNodes(joined, locale));
      const fingerprints = new Set<string>();
      for (const file of files) {
        const url = await readAsDataUrl(file);
        const fingerprint = await imageFingerprint(url);
        if (fingerprints.has(fingerprint)) continue;
        fingerprints.add(fingerprint);
        takeImage({ url, path: null, name: file.name, mime: file.type || mimeOfDataUrl(url) || "image/png", source: "clipboard-file" });
      }
      return { body, attachments, historyText: joined.length > 0 ? joined : null };
    },
  };
}
