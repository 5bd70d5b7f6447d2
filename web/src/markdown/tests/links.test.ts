import { describe, expect, it } from "vitest";
import {
  findHttpLinks,
  markdownUrlTransform,
  normalizeMarkdownLocalFileLinks,
  resolveExternalTarget,
  resolveLocalFileLinkLocation,
  shouldOpenFileInInternalEditor,
} from "../links";

describe("resolveLocalFileLinkLocation", () => {
  it.each([
    ["C:\\My Projects\\app.ts:10:5", { path: "C:\\My Projects\\app.ts", line: 10, column: 5 }],
    ["C:/src/a.ts:10-20", { path: "C:/src/a.ts", line: 10, column: null }],
    ["C:/src/a.ts#L7-L9", { path: "C:/src/a.ts", line: 7, column: null }],
    ["file:///C:/src/a.ts#L3", { path: "C:/src/a.ts", line: 3, column: null }],
    ["/home/me/project/src/main.cpp:42", { path: "/home/me/project/src/main.cpp", line: 42, column: null }],
    ["/home/me/My%20Docs/notes.md#L2C4", { path: "/home/me/My Docs/notes.md", line: 2, column: 4 }],
    ["file:///tmp/x.log", { path: "/tmp/x.log", line: null, column: null }],
    ["/srv/a.ts:0", { path: "/srv/a.ts:0", line: null, column: null }],
    ["https://example.com/a.ts", null],
    ["file://server/share/a.ts", null],
    ["//host/x", null],
    ["#anchor", null],
    ["  ", null],
  ])("%s", (href, expected) => {
    expect(resolveLocalFileLinkLocation(href)).toEqual(expected);
  });

  it.each([
    ["README.md", "/work/repo", { path: "/work/repo/README.md", line: null, column: null }],
    ["./src/main.rs:12", "/work/repo/", { path: "/work/repo/src/main.rs", line: 12, column: null }],
    ["docs/My%20Notes.md#L3", "/work/repo", { path: "/work/repo/docs/My Notes.md", line: 3, column: null }],
    ["../other/a.ts", "/work/repo", { path: "/work/other/a.ts", line: null, column: null }],
    ["../../../../x", "/work/repo", { path: "/x", line: null, column: null }],
    ["src\\lib.rs", "C:\\code\\app", { path: "C:/code/app/src/lib.rs", line: null, column: null }],
    ["README.md", null, null],
    ["README.md", "  ", null],
  ])("%s in the working directory %s", (href, base, expected) => {
    expect(resolveLocalFileLinkLocation(href, base)).toEqual(expected);
  });
});

describe("resolveExternalTarget and the Markdown address filter", () => {
  it.each([
    ["https://example.com/x?y=1", { kind: "url", value: "https://example.com/x?y=1" }],
    ["mailto:a@b.c", { kind: "url", value: "mailto:a@b.c" }],
    ["/etc/hosts", { kind: "path", value: "/etc/hosts" }],
    ["javascript:alert(1)", null],
    ["data:text/html,<script>x</script>", null],
    // A relative link never leads to the application's own pages.
    ["README.md", null],
    ["./docs/guide.html", null],
  ])("%s", (href, expected) => {
    expect(resolveExternalTarget(href)).toEqual(expected);
  });

  it("resolves a relative link in the thread's working directory", () => {
    expect(resolveExternalTarget("README.md", "/work/repo")).toEqual({ kind: "path", value: "/work/repo/README.md" });
  });

  it("blanks script and data addresses and keeps relative ones", () => {
    expect(markdownUrlTransform("javascript:alert(1)")).toBe("");
    expect(markdownUrlTransform("JaVaScRiPt:alert(1)")).toBe("");
    expect(markdownUrlTransform("vbscript:x")).toBe("");
    expect(markdownUrlTransform("docs/readme.md")).toBe("docs/readme.md");
    expect(markdownUrlTransform("https://a.b")).toBe("https://a.b");
    expect(markdownUrlTransform("/home/a/b.ts:3")).toBe("/home/a/b.ts:3");
  });
});

describe("findHttpLinks", () => {
  it("cuts a closing bracket and a full-width stop after an address", () => {
    const text = "see (https://example.com/a)。";
    expect(findHttpLinks(text)).toEqual([{ url: "https://example.com/a", start: 5, end: 26 }]);
  });

  it("keeps balanced brackets inside an address", () => {
    expect(findHttpLinks("https://en.wiki/x_(y).")[0]?.url).toBe("https://en.wiki/x_(y)");
  });
});

describe("normalizeMarkdownLocalFileLinks", () => {
  it("puts drive and POSIX paths with spaces into angle brackets outside code", () => {
    const input = [
      "[a](C:\\My Docs\\a.md)",
      "[b](/home/me/My Docs/b.md \"title\")",
      "[c](/home/me/plain.md)",
      "`[d](C:\\My Docs\\d.md)`",
      "```",
      "[e](C:\\My Docs\\e.md)",
      "```",
      "![img](C:\\My Docs\\i.png)",
    ].join("\n");
    expect(normalizeMarkdownLocalFileLinks(input).split("\n")).toEqual([
      "[a](<C:/My Docs/a.md>)",
      '[b](</home/me/My Docs/b.md> "title")',
      "[c](/home/me/plain.md)",
      "`[d](C:\\My Docs\\d.md)`",
      "```",
      "[e](C:\\My Docs\\e.md)",
      "```",
      "![img](C:\\My Docs\\i.png)",
    ]);
  });
});

describe("shouldOpenFileInInternalEditor", () => {
  it.each([
    ["/x/Dockerfile", true],
    ["/x/.env.production", true],
    ["/x/a.png", false],
    ["C:\\x\\a.TS", true],
    ["/x/noext", false],
  ])("%s", (path, expected) => {
    expect(shouldOpenFileInInternalEditor(path)).toBe(expected);
  });
});
