// The preview dialogs of composer attachments and transcript images: a
// pasted text shown whole, and an image with its copy action.
import { useEffect, useRef, useState } from "react";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../shell/modal/dialog";
import { useCopyFeedback } from "../shell/use_copy_feedback";
import { useI18n } from "../i18n/use_i18n";
import { getComposerText } from "./composer_texts";
import { copyImage } from "./copy_image";
import { invalidateComposerImageSource, useComposerImageSource } from "./image_source";

const COPIED_MS = 1_200;

export function PastedTextPreviewDialog(props: { open: boolean; onOpenChange: (open: boolean) => void; title: string | null; text: string; description?: string }) {
  const texts = getComposerText(useI18n().locale);
  const { copied, copy } = useCopyFeedback(COPIED_MS);
  return (
    <Dialog open={props.open} onOpenChange={props.onOpenChange}>
      <DialogContent className="lu-preview-dialog" data-testid="pasted-text-preview" closeLabel={texts.close}>
        <DialogHeader>
          <DialogTitle>{props.title || texts.pastedContentTitle}</DialogTitle>
          <DialogDescription>{props.description ?? texts.pastedContentDescription}</DialogDescription>
        </DialogHeader>
        <pre className="lu-preview-text">{props.text}</pre>
        <DialogFooter>
          <button type="button" onClick={() => copy(props.text)}>
            {copied ? texts.copied : texts.copyText}
          </button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

export function ImagePreviewDialog(props: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string | null;
  path: string | null;
  url: string | null;
  alt?: string;
  className?: string;
}) {
  const texts = getComposerText(useI18n().locale);
  const { src, resolving } = useComposerImageSource({ path: props.path, url: props.url }, props.open);
  const [failed, setFailed] = useState(false);
  const [copied, setCopied] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => {
    setFailed(false);
    setCopied(false);
    setError(null);
  }, [props.open, props.path, props.url, src]);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);
  const title = props.title || texts.imagePreviewTitle;
  const onCopy = () => {
    setError(null);
    copyImage({ path: props.path, url: props.url }).then(
      () => {
        setCopied(true);
        if (timer.current) clearTimeout(timer.current);
        timer.current = setTimeout(() => setCopied(false), COPIED_MS);
      },
      (failure: unknown) => setError(texts.copyImageFailed(failure instanceof Error ? failure.message : String(failure))),
    );
  };
  let body;
  if (resolving) body = <p>{texts.loadingImage}</p>;
  else if (src !== null && !failed)
    body = (
      <img
        className="lu-preview-image"
        src={src}
        alt={props.alt || title}
        onError={() => {
          invalidateComposerImageSource(props.path);
          setFailed(true);
        }}
      />
    );
  else
    body = (
      <p className="lu-preview-missing">
        {failed ? texts.imageLoadFailed : texts.imageNoSource}
        {props.path ? <code>{props.path}</code> : null}
      </p>
    );
  return (
    <Dialog open={props.open} onOpenChange={props.onOpenChange}>
      <DialogContent className={`lu-preview-dialog${props.className ? ` ${props.className}` : ""}`} data-testid="image-preview" closeLabel={texts.closeImagePreview}>
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription>{texts.imagePreviewDescription}</DialogDescription>
        </DialogHeader>
        {body}
        <DialogFooter>
          {error ? <span className="lu-preview-error">{error}</span> : null}
          <button type="button" disabled={!props.path && !props.url} onClick={onCopy}>
            {copied ? texts.copied : texts.copyImage}
          </button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

/** What a preview shows: a pasted text, or an image by its path or address. */
export type AttachmentPreview = { kind: "text"; title: string; text: string } | { kind: "image"; title: string; path: string | null; url: string | null };

/** Both preview dialogs, the one of the preview's kind open. */
export function AttachmentPreviewDialogs({ preview, onClose }: { preview: AttachmentPreview | null; onClose: () => void }) {
  return (
    <>
      <PastedTextPreviewDialog open={preview?.kind === "text"} onOpenChange={(open) => !open && onClose()} title={preview?.title ?? null} text={preview?.kind === "text" ? preview.text : ""} />
      <ImagePreviewDialog
        open={preview?.kind === "image"}
        onOpenChange={(open) => !open && onClose()}
        title={preview?.title ?? null}
        path={preview?.kind === "image" ? preview.path : null}
        url={preview?.kind === "image" ? preview.url : null}
      />
    </>
  );
}
