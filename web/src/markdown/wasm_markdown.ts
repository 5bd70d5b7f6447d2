// Long finished replies are converted to HTML once by markdown-wasm (raw HTML
// disabled, script links refused), cached per locale and text, and sanitised
// before they reach the DOM.
import { stripMurrelHiddenContent } from "./hidden_content";
import { escapeHtml, highlightCodeToHtml } from "./highlight";
import { normalizeMarkdownLocalFileLinks } from "./links";
import { getMarkdownText } from "./markdown_texts";
import { MERMAID_FENCE } from "./mermaid_block";
import { sanitizeRenderedHtml } from "./sanitize";

export const WASM_MARKDOWN_MIN_LENGTH = 2_400;
const SCRIPT_URL = "/markdown-wasm/markdown.js";

interface MarkdownWasm {
  ready: Promise<unknown>;
  parse: (source: string, options: Record<string, unknown>) => string;
  ParseFlags: Record<string, number>;
}

declare global {
  interface Window {
    markdown?: MarkdownWasm;
  }
}

let converter: Promise<MarkdownWasm> | null = null;
const cache = new Map<string, string>();
const inFlight = new Map<string, Promise<string>>();

export function shouldUseWasmMarkdownRenderer(message: { role: string; status: string; content: string }): boolean {
  return message.role === "assistant" && message.status !== "streaming" && message.content.length >= WASM_MARKDOWN_MIN_LENGTH && !MERMAID_FENCE.test(message.content);
}

function loadConverter(): Promise<MarkdownWasm> {
  converter ??= new Promise<MarkdownWasm>((resolve, reject) => {
    const ready = () => (window.markdown ? window.markdown.ready.then(() => resolve(window.markdown as MarkdownWasm), reject) : reject(new Error("Failed to load markdown-wasm script")));
    const existing = document.querySelector('script[data-markdown-wasm="true"]');
    if (existing && window.markdown) {
      void ready();
      return;
    }
    const script = existing instanceof HTMLScriptElement ? existing : document.createElement("script");
    script.addEventListener("load", () => void ready());
    script.addEventListener("error", () => reject(new Error("Failed to load markdown-wasm script")));
    if (!existing) {
      script.src = SCRIPT_URL;
      script.dataset.markdownWasm = "true";
      document.head.appendChild(script);
    }
  }).catch((error: unknown) => {
    converter = null;
    throw error;
  });
  return converter;
}

function codeBlockHtml(language: string, code: string, copyLabel: string): string {
  const lang = language.trim() || "code";
  return (
    `<div class="mdw-codeblock"><div class="mdw-codeblock__header"><span class="mdw-codeblock__lang">${escapeHtml(lang)}</span>` +
    `<button type="button" class="mdw-codeblock__copy" data-mdw-copy="true">${escapeHtml(copyLabel)}</button></div>` +
    `<pre><code>${highlightCodeToHtml(code, language.trim() || null)}</code></pre></div>`
  );
}

export async function renderMarkdownWithWasm(markdown: string, locale = "zh-CN"): Promise<string> {
  const source = normalizeMarkdownLocalFileLinks(stripMurrelHiddenContent(markdown));
  const key = `${locale}\u0000${source}`;
  const cached = cache.get(key);
  if (cached !== undefined) return cached;
  const pending = inFlight.get(key);
  if (pending) return pending;
  const run = (async () => {
    const wasm = await loadConverter();
    const flags = wasm.ParseFlags;
    const copyLabel = getMarkdownText(locale).copy;
    const blocks: string[] = [];
    const raw = wasm.parse(source, {
      parseFlags: (flags.DEFAULT ?? 0) | (flags.NO_HTML ?? 0),
      format: "html",
      allowJSURIs: false,
      onCodeBlock: (language: string, body: { toString(): string }) => {
        blocks.push(codeBlockHtml(language, body.toString(), copyLabel));
        return `ZAZAVAMDWBLOCK${blocks.length - 1}ZAZAVAMDWBLOCK`;
      },
    });
    // The converter wraps a code block's result in its own pre/code; put ours in its place.
    const html = raw.replace(/<pre><code[^>]*>ZAZAVAMDWBLOCK(\d+)ZAZAVAMDWBLOCK<\/code><\/pre>/g, (_match, index: string) => blocks[Number(index)] ?? "");
    const safe = sanitizeRenderedHtml(html);
    cache.set(key, safe);
    return safe;
  })().finally(() => inFlight.delete(key));
  inFlight.set(key, run);
  return run;
}
