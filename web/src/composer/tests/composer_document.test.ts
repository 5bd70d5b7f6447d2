import { describe, expect, it } from "vitest";
import {
  appendComposerBodyText,
  composerDocumentsEqual,
  createImageMentionNode,
  createPastedTextMentionNode,
  detectComposerTrigger,
  insertCapabilityFromTrailingToken,
  insertPluginMentionFromTrailingToken,
  nextComposerImageLabelIndex,
  normalizeComposerDocument,
  prepareComposerDocumentForSend,
  removeComposerAttachment,
  resolveComposerEnterAction,
  type BodyNode,
  type ComposerAttachment,
  type ComposerDocument,
} from "../composer_document";

const text = (value: string, id = `t-${value}`): BodyNode => ({ id, type: "text", text: value });
const plugin = (label: string): BodyNode => ({
  id: `m-${label}`,
  type: "mention",
  trigger: "@",
  kind: "plugin",
  entityId: `plugin://${label}`,
  label,
  path: `plugin://${label}`,
});
const doc = (body: BodyNode[], attachments: ComposerAttachment[] = []): ComposerDocument => ({ body, attachments });

describe("prepareComposerDocumentForSend", () => {
  const imageAttachment: ComposerAttachment = {
    id: "img-1",
    type: "image",
    name: "shot.png",
    mime: "image/png",
    url: "data:image/png;base64,AAA",
    path: null,
    previewUrl: null,
  };
  const cases: Array<{ name: string; document: ComposerDocument; items: unknown; text?: string; tokens?: unknown }> = [
    {
      name: "text, plug-in mention, text",
      document: doc([text("Fix "), plugin("lint"), text(" please")]),
      text: "Fix @lint please",
      items: [
        { type: "mention", name: "lint", path: "plugin://lint" },
        { type: "text", text: "Fix @lint please", text_elements: [{ byteRange: { start: 4, end: 9 }, placeholder: "@lint" }] },
      ],
      tokens: [{ kind: "mention", start: 4, end: 9 }],
    },
    {
      name: "only a plug-in mention",
      document: doc([plugin("lint")]),
      items: [
        { type: "mention", name: "lint", path: "plugin://lint" },
        { type: "text", text: "@lint", text_elements: [{ byteRange: { start: 0, end: 5 }, placeholder: "@lint" }] },
      ],
    },
    {
      name: "Chinese text moves the byte range by three per character",
      document: doc([text("修"), plugin("a")]),
      items: [
        { type: "mention", name: "a", path: "plugin://a" },
        { type: "text", text: "修@a", text_elements: [{ byteRange: { start: 3, end: 5 }, placeholder: "@a" }] },
      ],
      tokens: [{ kind: "mention", start: 1, end: 3 }],
    },
    {
      name: "pasted text covers its whole text in bytes but only the placeholder in the preview",
      document: doc([text("see "), createPastedTextMentionNode({ id: "p1", title: "log", text: "line one\nline two" })]),
      text: "see line one\nline two",
      items: [
        {
          type: "text",
          text: "see line one\nline two",
          text_elements: [{ byteRange: { start: 4, end: 21 }, placeholder: "@log" }],
        },
      ],
      tokens: [{ kind: "pastedText", start: 4, end: 8 }],
    },
    {
      name: "only a pasted-text attachment",
      document: doc([text("  ")], [{ id: "a", type: "pasted_text", title: "t", text: "body", collapsed: true }]),
      items: [{ type: "text", text: "body", text_elements: [] }],
    },
    {
      name: "image attachments: a URL, a path, then the text",
      document: doc(
        [createImageMentionNode({ id: "im", attachmentId: "img-1", label: "Image 1" }), text(" look")],
        [imageAttachment, { ...imageAttachment, id: "img-2", url: null, path: "/tmp/a.png" }],
      ),
      items: [
        { type: "image", url: "data:image/png;base64,AAA" },
        { type: "localImage", path: "/tmp/a.png" },
        {
          type: "text",
          text: "@Image 1 look",
          text_elements: [{ byteRange: { start: 0, end: 8 }, placeholder: "@Image 1" }],
        },
      ],
    },
    {
      name: "a capability becomes a skill item",
      document: doc([{ id: "c", type: "capability", trigger: "$", kind: "app", entityId: "x", label: "deploy", path: "app://deploy" }]),
      items: [
        { type: "skill", name: "deploy", path: "app://deploy" },
        { type: "text", text: "$deploy", text_elements: [{ byteRange: { start: 0, end: 7 }, placeholder: "$deploy" }] },
      ],
    },
    {
      name: "a browser mention expands to its address",
      document: doc([{ id: "b", type: "mention", trigger: "@", kind: "browser", entityId: "b", label: "Docs", path: "https://e.x/d" }]),
      items: [
        {
          type: "text",
          text: "https://e.x/d",
          text_elements: [{ byteRange: { start: 0, end: 13 }, placeholder: "@Docs" }],
        },
      ],
    },
  ];

  it.each(cases)("$name", ({ document, items, text: sendText, tokens }) => {
    const prepared = prepareComposerDocumentForSend(document);
    expect(prepared).not.toBeNull();
    expect(prepared?.inputItems).toEqual(items);
    if (sendText !== undefined) expect(prepared?.text).toBe(sendText);
    if (tokens !== undefined) expect(prepared?.previewTokens).toMatchObject(tokens as object[]);
    expect(composerDocumentsEqual(prepared?.composerDocument ?? null, document)).toBe(true);
    expect(prepared?.composerDocument).not.toBe(document);
  });

  it("gives nothing for white space without attachments", () => {
    expect(prepareComposerDocumentForSend(doc([text("  \n ")]))).toBeNull();
  });

  it("blocks an image attachment without URL or path", () => {
    const prepared = prepareComposerDocumentForSend(
      doc([text("x")], [{ id: "bad", type: "image", name: "n", mime: "image/png", url: null, path: null, previewUrl: null }]),
    );
    expect(prepared?.blockedAttachmentIds).toEqual(["bad"]);
  });
});

describe("document operations", () => {
  it("normalises unknown mention kinds to plug-ins and drops invalid nodes and attachments", () => {
    const document = normalizeComposerDocument({
      body: [
        { type: "mention", kind: "weird", entityId: "e", label: "l", path: "p" },
        { type: "text", text: "" },
        { type: "capability", kind: "tool", entityId: "e", label: "l", path: "p" },
      ],
      attachments: [{ type: "image", name: "n", mime: "m" }, { type: "file", path: "/a", name: "a" }],
    });
    expect(document.body).toHaveLength(1);
    expect(document.body[0]).toMatchObject({ type: "mention", kind: "plugin" });
    expect(document.attachments).toEqual([expect.objectContaining({ type: "file", mime: null })]);
    expect(normalizeComposerDocument(null).body).toEqual([expect.objectContaining({ type: "text", text: "" })]);
  });

  it("inserts a capability after typed '$' with a separating space, a mention without one", () => {
    const base = doc([text("run $")]);
    const capability = insertCapabilityFromTrailingToken(doc([text("run")]), { token: "", label: "s", entityId: "s", path: "p", kind: "skill" });
    expect(capability.body.map((node) => (node.type === "text" ? node.text : node.label))).toEqual(["run ", "s", " "]);
    const mention = insertPluginMentionFromTrailingToken(doc([text("run")]), { token: "", label: "m", entityId: "m", path: "p" });
    expect(mention.body.map((node) => (node.type === "text" ? node.text : node.label))).toEqual(["run", "m", " "]);
    const replaced = insertCapabilityFromTrailingToken(base, { token: "$", label: "s", entityId: "s", path: "p", kind: "skill" });
    expect(replaced.body.map((node) => (node.type === "text" ? node.text : node.label))).toEqual(["run ", "s", " "]);
  });

  it("removes an image mention with its attachment and keeps image numbering", () => {
    const attachment: ComposerAttachment = { id: "i1", type: "image", name: "n", mime: "image/png", url: "data:x", path: null, previewUrl: "data:x" };
    const document = doc([createImageMentionNode({ attachmentId: "i1", label: "Image 1" }), text(" hi")], [attachment]);
    expect(nextComposerImageLabelIndex(document)).toBe(2);
    const removed = removeComposerAttachment(document, "i1");
    expect(removed.attachments).toEqual([]);
    expect(removed.body.map((node) => node.type)).toEqual(["text"]);
  });

  it("appends text on a new line unless the document is empty or already ends with one", () => {
    expect(appendComposerBodyText(doc([text("a")]), "b").body.at(-1)).toMatchObject({ text: "a\nb" });
    expect(appendComposerBodyText(doc([text("")]), "b").body.at(-1)).toMatchObject({ text: "b" });
    expect(appendComposerBodyText(doc([text("a\n")]), "b").body.at(-1)).toMatchObject({ text: "a\nb" });
  });
});

describe("enter rule and triggers", () => {
  it.each([
    ["enter", {}, "send"],
    ["enter", { shiftKey: true }, "newline"],
    ["enter", { ctrlKey: true }, "newline"],
    ["enter", { altKey: true }, "send"],
    ["mod-enter", {}, "newline"],
    ["mod-enter", { ctrlKey: true }, "send"],
    ["mod-enter", { shiftKey: true }, "send"],
  ] as const)("%s with %o gives %s", (behavior, modifiers, expected) => {
    expect(resolveComposerEnterAction({ key: "Enter", ...modifiers }, behavior)).toBe(expected);
  });

  it.each([
    ["/mo", { menu: "slash", word: "mo" }],
    ["hi @src/app.ts", { menu: "mention", word: "src/app.ts" }],
    ["a@b", null],
    ["use $", { menu: "skill", word: "" }],
    ["plain", null],
  ] as const)("%s", (input, expected) => {
    const trigger = detectComposerTrigger(input);
    if (expected === null) expect(trigger).toBeNull();
    else expect(trigger).toMatchObject(expected);
  });
});
