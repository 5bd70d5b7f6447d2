// Pieces of a drawn message: the user's text with its inline tokens, image
// attachments, the source badge of messages from a phone or the IM bridge,
// and the generated-image card with its actions.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { saveGeneratedImageArtifact } from "../api/command_table";
import { pickImageSavePath } from "../api/dialog_api";
import { openLocalPath, revealLocalPath } from "../api/opener_api";
import { isDesktopRuntime } from "../api/runtime";
import { AttachmentPreviewDialogs, ImagePreviewDialog, type AttachmentPreview } from "../composer/attachment_preview_dialogs";
import { getComposerText } from "../composer/composer_texts";
import { copyImage } from "../composer/copy_image";
import { invalidateComposerImageSource, useComposerImageSource } from "../composer/image_source";
import { formatRelativeTime } from "../i18n/relative_time";
import { useI18n } from "../i18n/use_i18n";
import type { WorkspaceChatPageText } from "./chat_texts";
import type { ChatAttachment, ChatMessage, InlineToken } from "./transcript";

const COPIED_MS = 1_200;

/** Tokens whose offsets lie inside the text, cover their own placeholder and do not overlap, by start. */
export function placeableTokens(content: string, tokens: readonly InlineToken[]): InlineToken[] {
  return tokens
    .filter((token) => token.start >= 0 && token.end <= content.length && content.slice(token.start, token.end) === token.placeholder)
    .sort((a, b) => a.start - b.start)
    .filter((token, index, list) => index === 0 || token.start >= (list[index - 1]?.end ?? 0));
}

function mentionIcon(kind: string): string {
  if (kind === "browser") return "🌐";
  if (kind === "file") return "📄";
  return "🔌";
}

export function UserContent({ message }: { message: ChatMessage }) {
  const texts = getComposerText(useI18n().locale);
  const [preview, setPreview] = useState<AttachmentPreview | null>(null);
  const pieces: ReactNode[] = [];
  let cursor = 0;
  for (const token of placeableTokens(message.content, message.inlineTokens ?? [])) {
    if (token.start > cursor) pieces.push(message.content.slice(cursor, token.start));
    const className = `lu-inline-token lu-inline-token--${token.kind}`;
    if (token.kind === "pastedText") {
      pieces.push(
        <button key={token.id} type="button" className={className} data-kind={token.kind} title={texts.viewPastedContent} onClick={() => setPreview({ kind: "text", title: texts.pastedContentTitle, text: token.text })}>
          {token.placeholder}
        </button>,
      );
    } else if (token.kind === "image") {
      pieces.push(
        <button key={token.id} type="button" className={className} data-kind={token.kind} title={texts.viewImage} onClick={() => setPreview({ kind: "image", title: token.placeholder, path: token.path, url: token.url })}>
          {token.placeholder}
        </button>,
      );
    } else {
      pieces.push(
        <span key={token.id} className={className} data-kind={token.kind}>
          <span aria-hidden="true">{token.kind === "mention" ? mentionIcon(token.mentionKind) : "✨"}</span>
          {token.placeholder}
        </span>,
      );
    }
    cursor = token.end;
  }
  if (cursor < message.content.length) pieces.push(message.content.slice(cursor));
  return (
    <div className="lu-user-content">
      {pieces}
      <AttachmentPreviewDialogs preview={preview} onClose={() => setPreview(null)} />
    </div>
  );
}

function AttachmentImage({ attachment, onOpen }: { attachment: ChatAttachment; onOpen: () => void }) {
  const { src } = useComposerImageSource(attachment);
  const [failed, setFailed] = useState<string | null>(null);
  if (src === null || src === failed) return attachment.path ? <span className="lu-bubble-attachment-path">{attachment.path}</span> : null;
  return (
    <button type="button" className="lu-bubble-image-button" onClick={onOpen}>
      <img
        src={src}
        alt=""
        loading="lazy"
        className="lu-bubble-image"
        onError={() => {
          invalidateComposerImageSource(attachment.path);
          setFailed(src);
        }}
      />
    </button>
  );
}

export function MessageAttachments({ attachments }: { attachments: readonly ChatAttachment[] }) {
  const texts = getComposerText(useI18n().locale);
  const [preview, setPreview] = useState<AttachmentPreview | null>(null);
  if (attachments.length === 0) return null;
  return (
    <div className="lu-bubble-attachments">
      {attachments.map((attachment, index) => (
        <AttachmentImage key={index} attachment={attachment} onOpen={() => setPreview({ kind: "image", title: texts.imagePreviewTitle, path: attachment.path, url: attachment.url })} />
      ))}
      <AttachmentPreviewDialogs preview={preview} onClose={() => setPreview(null)} />
    </div>
  );
}

export function SourceBadge({ source }: { source: ChatMessage["source"] }) {
  if (!source) return null;
  if (source.kind === "wechat") {
    return (
      <span className="lu-source-badge" data-source="wechat" title={`[WeChat message | chat_id: ${source.senderId}]`}>
        💬
      </span>
    );
  }
  return (
    <span className="lu-source-badge" data-source="mobile" title={source.clientId ? `Mobile message | client_id: ${source.clientId}` : "Mobile message"}>
      📱
    </span>
  );
}

/** The file name of a generated image: its saved file's name, else one made from the message id. */
export function generatedImageFileName(message: ChatMessage): string {
  const saved = message.generatedImage?.savedPath;
  if (saved) return saved.replace(/\\/g, "/").split("/").pop() ?? saved;
  return `${message.id.replace(/[^A-Za-z0-9_.-]/g, "_")}.png`;
}

function downloadImage(url: string, name: string): void {
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.rel = "noopener";
  link.click();
}

export function GeneratedImageCard({ message, texts, badge }: { message: ChatMessage; texts: WorkspaceChatPageText; badge: string }) {
  const { locale } = useI18n();
  const composerTexts = getComposerText(locale);
  const image = message.generatedImage;
  const savedPath = image?.savedPath ?? null;
  const reference = { path: savedPath, url: image?.imageUrl ?? null };
  const { src } = useComposerImageSource(reference);
  const [preview, setPreview] = useState(false);
  const [saving, setSaving] = useState(false);
  const [result, setResult] = useState<string | null>(null);
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);
  const name = generatedImageFileName(message);
  const fail = (error: unknown) => setResult(error instanceof Error ? error.message : String(error));
  const saveAs = () => {
    if (!isDesktopRuntime()) {
      if (src) downloadImage(src, name);
      return;
    }
    setResult(null);
    void pickImageSavePath(name)
      .then(async (targetPath) => {
        if (targetPath === null) return;
        setSaving(true);
        const saved = await saveGeneratedImageArtifact({ sourcePath: savedPath, imageData: savedPath ? null : (image?.rawData ?? null), targetPath });
        setResult(typeof saved === "string" ? saved : targetPath);
      })
      .catch(fail)
      .finally(() => setSaving(false));
  };
  const copy = () => {
    setResult(null);
    copyImage(reference).then(
      () => {
        setCopied(true);
        if (timer.current) clearTimeout(timer.current);
        timer.current = setTimeout(() => setCopied(false), COPIED_MS);
      },
      (error: unknown) => setResult(composerTexts.copyImageFailed(error instanceof Error ? error.message : String(error))),
    );
  };
  return (
    <div className="lu-generated-image" data-testid="generated-image">
      <div className="lu-generated-image-header">
        <strong>{texts.generatedImageTitle}</strong>
        <span className={`lu-tool-badge lu-tool-badge--${badge}`}>{badge}</span>
        {message.timestamp !== null ? <span className="lu-bubble-time">{formatRelativeTime(message.timestamp, locale)}</span> : null}
      </div>
      <div>{image?.revisedPrompt ?? message.content}</div>
      {src ? (
        <button type="button" className="lu-bubble-image-button" onClick={() => setPreview(true)}>
          <img src={src} alt={message.title ?? ""} />
        </button>
      ) : (
        <div>{texts.generatedImagePending}</div>
      )}
      <div className="lu-generated-image-footer">
        <span className="lu-generated-image-name">{name}</span>
        <button type="button" disabled={!src} onClick={() => setPreview(true)}>
          {texts.generatedImagePreview}
        </button>
        <button type="button" disabled={!savedPath} onClick={() => savedPath && void openLocalPath(savedPath).catch(fail)}>
          {texts.generatedImageOpen}
        </button>
        <button type="button" disabled={!savedPath} onClick={() => savedPath && void revealLocalPath(savedPath).catch(fail)}>
          {texts.generatedImageReveal}
        </button>
        <button type="button" disabled={saving || (!savedPath && !image?.rawData)} onClick={saveAs}>
          {saving ? texts.generatedImageSaving : texts.generatedImageSaveAs}
        </button>
        <button type="button" disabled={!savedPath && !image?.imageUrl} onClick={copy}>
          {copied ? composerTexts.copied : composerTexts.copyImage}
        </button>
      </div>
      {result ? <div className="lu-generated-image-result">{result}</div> : null}
      <ImagePreviewDialog open={preview} onOpenChange={setPreview} title={texts.generatedImageTitle} path={reference.path} url={reference.url} />
    </div>
  );
}
