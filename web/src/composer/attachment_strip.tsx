// The composer's attachment strip: one card per attachment with its
// thumbnail or icon, and the previews of pasted texts and images.
import { useEffect, useState } from "react";
import type { ComposerAttachment } from "./composer_document";
import type { ComposerText } from "./composer_texts";
import { AttachmentPreviewDialogs, type AttachmentPreview } from "./attachment_preview_dialogs";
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

/** The preview of a pasted text, or of an image with a source; null for anything else. */
function previewOf(attachment: ComposerAttachment): AttachmentPreview | null {
  if (attachment.type === "pasted_text") return { kind: "text", title: attachment.title, text: attachment.text };
  if (attachment.type !== "image" || !(attachment.previewUrl || attachment.url || attachment.path)) return null;
  return { kind: "image", title: attachment.name, path: attachment.path, url: attachment.previewUrl || attachment.url };
}

export function AttachmentStrip(props: { attachments: ComposerAttachment[]; texts: ComposerText; onRemove: (id: string) => void }) {
  const { texts } = props;
  const [preview, setPreview] = useState<AttachmentPreview | null>(null);
  if (props.attachments.length === 0) return null;
  return (
    <div className="lu-attachment-strip" data-testid="attachment-strip">
      {props.attachments.map((attachment) => {
        const name = attachment.type === "pasted_text" ? attachment.title : attachment.name;
        const second = attachment.type === "image" ? attachment.mime || texts.imageAttachment : attachment.type === "file" ? attachment.mime || texts.localFile : texts.pastedText;
        const shown = previewOf(attachment);
        return (
          <div className="lu-attachment-card" key={attachment.id} data-kind={attachment.type}>
            <button
              type="button"
              className="lu-attachment-open"
              disabled={shown === null}
              title={shown ? (shown.kind === "text" ? texts.viewPastedContent : texts.viewImage) : undefined}
              onClick={() => setPreview(shown)}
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
      <AttachmentPreviewDialogs preview={preview} onClose={() => setPreview(null)} />
    </div>
  );
}
