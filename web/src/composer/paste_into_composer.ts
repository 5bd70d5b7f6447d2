// The owners' part of a paste (chat page, side chat, home view): plan it,
// leave plain text to the editor, and put a structured fragment into the
// document at the caret with its attachments.
import { planComposerClipboardPaste, markComposerStructuredClipboardPasteHandled, type PastePlan } from "./clipboard_paste";
import { appendComposerAttachment, nextComposerImageLabelIndex, replaceComposerBodyNodes, type ComposerDocument } from "./composer_document";
import type { BodyPasteApi } from "./composer_editor";

export interface PasteOwner {
  locale: string;
  document: () => ComposerDocument;
  setDocument: (document: ComposerDocument) => void;
  /** Told of every plan (the chat page records its history text). */
  onPlan?: (plan: PastePlan) => void;
  /** Told when reading a structured paste starts (+1) and ends (-1). */
  onReading?: (delta: 1 | -1) => void;
  onError: (error: unknown) => void;
}

/** True when the paste was taken (the editor then inserts nothing itself). */
export function pasteIntoComposer(event: ClipboardEvent, api: BodyPasteApi, owner: PasteOwner): boolean {
  if (!event.clipboardData) return false;
  const plan = planComposerClipboardPaste(event.clipboardData, { locale: owner.locale, nextImageIndex: nextComposerImageLabelIndex(owner.document()) });
  owner.onPlan?.(plan);
  if (plan.kind !== "structured") return false;
  if (!markComposerStructuredClipboardPasteHandled(event.clipboardData)) return true;
  owner.onReading?.(1);
  plan
    .read()
    .then((result) => {
      const body = api.insertBodyNodes(result.body);
      let document = owner.document();
      if (body) document = replaceComposerBodyNodes(document, body);
      for (const attachment of result.attachments) document = appendComposerAttachment(document, attachment);
      owner.setDocument(document);
    })
    .catch(owner.onError)
    .finally(() => owner.onReading?.(-1));
  return true;
}
