// The composer's attachment strip: one card per attachment with its
// thumbnail or icon, and the previews of pasted texts and images.
import { useEffect, useState } from "react";
import type { ComposerAttachment, ImageAttachment } from "./composer_document";
import type { ComposerText } from "./composer_texts";
import { ImagePreviewDialog, PastedTextPreviewDialog } from "./attachment_preview_dialogs";
import { invalidateComposerImageSource, useComposerImageSource } from "./image_source";

function AttachmentIcon({ attachment }: { attachment: ComposerAttachment }) {
  const image = attachment.type === "image" ? attachment : null;
  const { src } = useComposerImageSource(image);
  const [failedSrc, setFailedSrc] = useState<string | null>(null);
  useEffect(() => setFailedSrc(null), [src]);
  if (image && src !== null && src !== failedSrc) {
    return (
      <img
        className="lu-attachment-thumb"
        src={src}
        alt=""
        onError={() => {
          invalidateComposerImageSource(image.path);
          setFailedSrc(src);
        }}
      />
    );
  }
  return (
    <span className="lu-attachment-icon" aria-hidden="true">
      {attachment.type === "image" ? "🖼" : attachment.type === "file" ? "📄" : "¶"}
    </span>
  );
}

function previewable(attachment: ComposerAttachment): boolean {
  if (attachment.type === "pasted_text") return true;
  return attachment.type === "image" && Boolean(attachment.previewUrl || attachment.url || attachment.path);
}

export function AttachmentStrip(props: { attachments: ComposerAttachment[]; texts: ComposerText; onRemove: (id: string) => void }) {
  const { texts } = props;
  const [open, setOpen] = useState<ComposerAttachment | null>(null);
  if (props.attachments.length === 0) return null;
  const image: ImageAttachment | null = open?.type === "image" ? open : null;
  return (
    <div className="lu-attachment-strip" data-testid="attachment-strip">
      {props.attachments.map((attachment) => {
        const name = attachment.type === "pasted_text" ? attachment.title : attachment.name;
        const second = attachment.type === "image" ? attachment.mime || texts.imageAttachment : attachment.type === "file" ? attachment.mime || texts.localFile : texts.pastedText;
        const canPreview = previewable(attachment);
        return (
          <div className="lu-attachment-card" key={attachment.id} data-kind={attachment.type}>
            <button
              type="button"
              className="lu-attachment-open"
              disabled={!canPreview}
              title={canPreview ? (attachment.type === "pasted_text" ? texts.viewPastedContent : texts.viewImage) : undefined}
              onClick={() => setOpen(attachment)}
            >
              <AttachmentIcon attachment={attachment} />
              <span className="lu-attachment-name">{name}</span>
              <span className="lu-attachment-kind">{second}</span>
            </button>
            <button type="button" aria-label={texts.removeAttachment(name)} onClick={() => props.onRemove(attachment.id)}>
              ×
            </button>
          </div>
        );
      })}
      <PastedTextPreviewDialog open={open?.type === "pasted_text"} onOpenChange={(value) => !value && setOpen(null)} title={open?.type === "pasted_text" ? open.title : null} text={open?.type === "pasted_text" ? open.text : ""} />
      <ImagePreviewDialog open={image !== null} onOpenChange={(value) => !value && setOpen(null)} title={image?.name ?? null} path={image?.path ?? null} url={image ? image.previewUrl || image.url : null} />
    </div>
  );
}
