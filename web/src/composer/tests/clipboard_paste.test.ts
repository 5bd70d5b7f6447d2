import { describe, expect, it } from "vitest";
import { COMPOSER_FRAGMENT_FORMAT, markComposerStructuredClipboardPasteHandled, planComposerClipboardPaste, repairCopiedObjectListing } from "../clipboard_paste";

const clipboard = (formats: Record<string, string>, files: File[] = []) => ({
  getData: (format: string) => formats[format] ?? "",
  items: files.map((file) => ({ kind: "file", type: file.type, getAsFile: () => file })),
  files,
});

describe("paste planning", () => {
  it("leaves up to 1,000 code points to the editor and tokenises longer text", async () => {
    expect(planComposerClipboardPaste(clipboard({ "text/plain": "x".repeat(1000) }))).toEqual({ kind: "defaultText", historyText: "x".repeat(1000) });
    expect(planComposerClipboardPaste(clipboard({ "text/plain": "😀".repeat(600) })).kind).toBe("defaultText");
    const plan = planComposerClipboardPaste(clipboard({ "text/plain": "y".repeat(1001) }), { locale: "en-US" });
    expect(plan.kind).toBe("structured");
    const result = plan.kind === "structured" ? await plan.read() : null;
    expect(result?.body).toEqual([expect.objectContaining({ type: "mention", kind: "pasted_text", label: "Pasted Content 1001 chars" })]);
  });

  it("turns one image present twice into one image token numbered after the composer's images", async () => {
    const file = new File([new Uint8Array([1, 2, 3])], "shot.png", { type: "image/png" });
    const plan = planComposerClipboardPaste(clipboard({}, [file, file]), { locale: "en-US", nextImageIndex: 3 });
    const result = plan.kind === "structured" ? await plan.read() : null;
    expect(result?.attachments).toHaveLength(1);
    expect(result?.body).toEqual([expect.objectContaining({ kind: "image", label: "Image 3" })]);
    expect(result?.attachments[0]).toMatchObject({ type: "image", name: "shot.png", mime: "image/png" });
  });

  it("re-identifies the composer's own fragments", async () => {
    const fragment = JSON.stringify({
      body: [{ id: "a", type: "text", text: "hi " }, { id: "m", type: "mention", kind: "plugin", entityId: "p", label: "lint", path: "plugin://lint" }],
      attachments: [],
    });
    const plan = planComposerClipboardPaste(clipboard({ [COMPOSER_FRAGMENT_FORMAT]: fragment }));
    const result = plan.kind === "structured" ? await plan.read() : null;
    expect(result?.body.map((node) => node.type)).toEqual(["text", "mention"]);
    expect(result?.body.map((node) => node.id)).not.toContain("a");
  });

  it("repairs console object listings and leaves anything else alone", () => {
    expect(repairCopiedObjectListing("name\n: 'demo'\ncount\n: 3\nflag\n:\ntrue")).toBe(JSON.stringify({ name: "demo", count: 3, flag: true }, null, 4));
    expect(repairCopiedObjectListing("name\n: 'demo'\nstray line")).toBeNull();
  });

  it("inserts a structured paste once even when two listeners see it", () => {
    const data = {};
    expect(markComposerStructuredClipboardPasteHandled(data)).toBe(true);
    expect(markComposerStructuredClipboardPasteHandled(data)).toBe(false);
  });
});
