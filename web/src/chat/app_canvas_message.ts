// A user message that an MCP app canvas sends to its thread: content blocks
// of text and base64 images become the agent's input items.
import { createFrontendId } from "../api/ids";
import { asText, isPlainObject } from "../api/normalize";
import { createComposerDocumentFromPlainText, type InputItem, type PreparedMessage, type PreviewAttachment } from "../composer/composer_document";

const IMAGE_MIME = /^image\/[A-Za-z0-9.+-]+$/;

/** The prepared message of the blocks; null when no block is usable. */
export function appCanvasPreparedMessage(blocks: readonly unknown[], imagePreviewText: string): PreparedMessage | null {
  const texts: string[] = [];
  const images: InputItem[] = [];
  const attachments: PreviewAttachment[] = [];
  for (const block of blocks) {
    if (!isPlainObject(block)) continue;
    if (block.type === "text" && asText(block.text).length > 0) texts.push(asText(block.text));
    const data = asText(block.data);
    const mimeType = asText(block.mimeType);
    if (block.type === "image" && data.length > 0 && IMAGE_MIME.test(mimeType)) {
      const url = `data:${mimeType};base64,${data}`;
      images.push({ type: "image", url });
      attachments.push({ kind: "image", url, path: null });
    }
  }
  if (texts.length === 0 && images.length === 0) return null;
  const text = texts.join("\n\n");
  return {
    id: createFrontendId(),
    previewText: text || imagePreviewText,
    text,
    inputItems: [...texts.map((entry): InputItem => ({ type: "text", text: entry, text_elements: [] })), ...images],
    composerDocument: createComposerDocumentFromPlainText(text),
    previewTokens: [],
    previewAttachments: attachments,
    blockedAttachmentIds: [],
  };
}
