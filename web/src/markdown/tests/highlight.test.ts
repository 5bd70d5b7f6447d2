import { describe, expect, it } from "vitest";
import { highlightCodeByLines, highlightCodeToHtml, resolveHighlightLanguage } from "../highlight";

describe("code highlighting", () => {
  it("resolves aliases and leaves unregistered languages plain", () => {
    expect(resolveHighlightLanguage("ZSH")).toBe("bash");
    expect(resolveHighlightLanguage("tsx")).toBeNull();
    expect(highlightCodeByLines("a\nb", "tsx")).toEqual(["a", "b"]);
  });

  it("splits a multi-line Python string into one coloured span per line", () => {
    const lines = highlightCodeByLines('x = """one\ntwo"""', "python");
    expect(lines).toHaveLength(2);
    for (const line of lines) {
      expect(Array.isArray(line)).toBe(true);
      const spans = (line as Array<unknown>).filter((piece) => typeof piece !== "string");
      expect(spans.some((span) => (span as { classes: string[] }).classes.includes("string"))).toBe(true);
    }
  });

  it("escapes HTML of unknown languages and wraps tokens in spans", () => {
    expect(highlightCodeToHtml("<a href='x'>&", "nope")).toBe("&lt;a href=&#39;x&#39;&gt;&amp;");
    expect(highlightCodeToHtml("const a = 1;", "ts")).toContain('<span class="token keyword">const</span>');
  });
});
