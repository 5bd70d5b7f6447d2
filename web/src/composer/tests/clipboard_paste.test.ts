import { describe, expect, it } from "vitest";
import { COMPOSER_FRAGMENT_FORMAT, markComposerStructuredClipboardPasteHandled, planComposerClipboardPaste, repairCopiedObjectListing } from "../clipboard_paste";
import { alignTextPartsWithPlainText, htmlClipboardFragment, htmlPasteParts, imageSourcePath } from "../clipboard_html";
import { fallbackDigest } from "../image_fingerprint";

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

describe("copied HTML", () => {
  it.each([
    ["<html>junk<!--StartFragment--><b>kept</b><!--EndFragment-->tail", "<b>kept</b>"],
    ["Version:0.9\nStartFragment:0000000068\nEndFragment:0000000072\n<p>x</p><b>12345</b>", "<b>1"],
    ["StartFragment:9 EndFragment:3 <p>whole</p>", "StartFragment:9 EndFragment:3 <p>whole</p>"],
  ])("takes the marked fragment of %j", (html, fragment) => {
    expect(htmlClipboardFragment(html)).toBe(fragment);
  });

  it("reads text and images in order, local files by path and never web images", () => {
    const html =
      '<div>Before &amp; after</div><script>x()</script><img src="data:image/png;base64,AAAA"><p>middle</p>' +
      "<img src='file:///home/u/shot%201.png'><img src=\"https://example.com/a.png\"><img src=\"file://server/share/a.png\">  <li>end&nbsp;</li>";
    expect(htmlPasteParts(html)).toEqual([
      { kind: "text", text: "Before & after" },
      { kind: "image", url: "data:image/png;base64,AAAA", path: null },
      { kind: "text", text: "middle" },
      { kind: "image", url: null, path: "/home/u/shot 1.png" },
      { kind: "text", text: "end" },
    ]);
    expect(imageSourcePath("/tmp/a.png")).toBe("/tmp/a.png");
    expect(imageSourcePath("file://localhost/tmp/a.png")).toBe("/tmp/a.png");
    expect(imageSourcePath("C:\\a.png")).toBeNull();
  });

  it.each([
    ["no lines: unchanged", "", ["a"], ["a"]],
    ["no text parts: the lines appended", "x\ny", [], ["x\ny"]],
    ["equal text: unchanged", "a\nb", ["a", "b"], ["a", "b"]],
    ["as many parts as lines: line by line", "one\ntwo", ["1", "2"], ["one", "two"]],
    ["otherwise all lines in the first", "one\ntwo\nthree", ["1", "2"], ["one\ntwo\nthree"]],
  ])("aligns HTML text with the plain text (%s)", (_, plain, texts, expected) => {
    const parts = texts.flatMap((text) => [{ kind: "text" as const, text }, { kind: "image" as const, url: "data:image/png;base64,A", path: null }]);
    const aligned = alignTextPartsWithPlainText(texts.length === 0 ? [{ kind: "image", url: "data:image/png;base64,A", path: null }] : parts, plain);
    expect(aligned.flatMap((part) => (part.kind === "text" ? [part.text] : []))).toEqual(expected);
  });

  it("plans HTML images as image tokens among the text", async () => {
    const plan = planComposerClipboardPaste(
      clipboard({ "text/html": '<p>look</p><img src="data:image/jpeg;base64,/9j/">', "text/plain": "look" }),
      { locale: "zh-CN", nextImageIndex: 2 },
    );
    expect(plan).toMatchObject({ kind: "structured", historyText: "look" });
    const result = plan.kind === "structured" ? await plan.read() : null;
    expect(result?.body.map((node) => (node.type === "text" ? node.text : node.label))).toEqual(["look", "图片2"]);
    expect(result?.attachments[0]).toMatchObject({ name: "pasted-image-1.jpg", mime: "image/jpeg", url: "data:image/jpeg;base64,/9j/" });
  });

  it("digests without SHA-256 in the two-accumulator form", () => {
    expect(fallbackDigest(new Uint8Array([]))).toBe("811c9dc501000193-0");
    expect(fallbackDigest(new Uint8Array([1, 2, 3]))).toMatch(/^[0-9a-f]{16}-3$/);
  });
});
