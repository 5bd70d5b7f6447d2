// Link targets in agent replies: local files (drive paths, POSIX paths and
// "file:" addresses, with optional line and column) and web addresses.
// Local files open through the native opener, which checks the path; web
// pages open in the built-in browser or the system browser.

export interface FileLinkLocation {
  path: string;
  line: number | null;
  column: number | null;
}

export type ExternalTarget = { kind: "path"; value: string } | { kind: "url"; value: string };

const ALLOWED_URL_SCHEMES = new Set(["http:", "https:", "mailto:", "tel:"]);
const DRIVE_PATH = /^[A-Za-z]:[\\/]/;
const POSITIVE = "([1-9]\\d*)";

function isDrivePath(text: string): boolean {
  return DRIVE_PATH.test(text);
}

/** "/home/u/x" (not "//host"): an absolute POSIX path. */
function isPosixAbsolutePath(text: string): boolean {
  return text.startsWith("/") && !text.startsWith("//");
}

function tryDecode(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/** Splits a trailing location suffix off a path text; the first matching form wins. */
export function parseLocationSuffix(text: string): FileLinkLocation {
  const hash = new RegExp(`^(.*)#L${POSITIVE}(?:-L[1-9]\\d*)?(?::?C${POSITIVE})?$`, "i").exec(text);
  if (hash) return { path: hash[1] ?? "", line: Number(hash[2]), column: hash[3] ? Number(hash[3]) : null };
  const range = new RegExp(`^(.*):${POSITIVE}-[1-9]\\d*$`).exec(text);
  if (range) return { path: range[1] ?? "", line: Number(range[2]), column: null };
  const lineColumn = new RegExp(`^(.*):${POSITIVE}:${POSITIVE}$`).exec(text);
  if (lineColumn) return { path: lineColumn[1] ?? "", line: Number(lineColumn[2]), column: Number(lineColumn[3]) };
  const line = new RegExp(`^(.*):${POSITIVE}$`).exec(text);
  const linePath = line?.[1] ?? "";
  if (line && linePath.length > 0 && !/^[A-Za-z]$/.test(linePath)) return { path: linePath, line: Number(line[2]), column: null };
  return { path: text, line: null, column: null };
}

function pageOrigin(): URL | null {
  if (typeof window === "undefined") return null;
  try {
    return new URL(window.location.href);
  } catch {
    return null;
  }
}

function isShellPageHost(url: URL): boolean {
  const page = pageOrigin();
  return page !== null && url.host === page.host && (url.protocol === "http:" || url.protocol === "https:");
}

/** A reference with no scheme and no leading slash: "README.md", "./src/a.ts:3", "../notes". */
function isRelativeReference(text: string): boolean {
  return !/^[A-Za-z][A-Za-z0-9+.-]*:(?!\d)/.test(text) && !/^[\\/#?]/.test(text);
}

/** `relative` inside the folder `base`, with "." and ".." steps taken (never above the root). */
export function joinRelativePath(base: string, relative: string): string {
  const drive = /^[A-Za-z]:/.exec(base)?.[0] ?? "";
  const parts = base.slice(drive.length).replace(/\\/g, "/").split("/").filter((part) => part.length > 0);
  for (const part of relative.replace(/\\/g, "/").split("/")) {
    if (part === "" || part === ".") continue;
    if (part === "..") parts.pop();
    else parts.push(part);
  }
  return `${drive}/${parts.join("/")}`;
}

/**
 * The local file a link names, with its line and column. A relative link
 * names a file in `baseDirectory` (the thread's working directory); without
 * one it names no file.
 */
export function resolveLocalFileLinkLocation(href: string | null | undefined, baseDirectory?: string | null): FileLinkLocation | null {
  if (typeof href !== "string") return null;
  const trimmed = href.trim();
  if (trimmed.length === 0 || trimmed.startsWith("#")) return null;
  const decoded = tryDecode(trimmed);
  if (isDrivePath(decoded) || isPosixAbsolutePath(decoded)) {
    const location = parseLocationSuffix(decoded);
    return location.path.length > 0 ? location : null;
  }
  if (isRelativeReference(decoded)) {
    const base = baseDirectory?.trim();
    const location = parseLocationSuffix(decoded.split("?")[0] ?? "");
    if (!base || location.path.length === 0) return null;
    return { ...location, path: joinRelativePath(base, location.path) };
  }
  let url: URL;
  try {
    url = new URL(trimmed, pageOrigin() ?? "http://127.0.0.1/");
  } catch {
    return null;
  }
  if (url.protocol !== "file:" && !isShellPageHost(url)) return null;
  let path = tryDecode(url.pathname);
  if (url.protocol === "file:" && url.host.length > 0) return null;
  if (!isDrivePath(path) && isDrivePath(path.slice(1))) path = path.slice(1);
  if (path.length === 0 || path === "/") return null;
  const hashLine = /^#L([1-9]\d*)$/i.exec(url.hash);
  return parseLocationSuffix(hashLine ? `${path}#L${hashLine[1]}` : path);
}

export function resolveLocalFileLinkPath(href: string | null | undefined, baseDirectory?: string | null): string | null {
  return resolveLocalFileLinkLocation(href, baseDirectory)?.path ?? null;
}

/** Where a link leads: a local file, or a web (or mail, phone) address; a relative link never leads to the application's own pages. */
export function resolveExternalTarget(href: string | null | undefined, baseDirectory?: string | null): ExternalTarget | null {
  if (typeof href !== "string") return null;
  const trimmed = href.trim();
  if (trimmed.length === 0 || trimmed.startsWith("#")) return null;
  const location = resolveLocalFileLinkLocation(trimmed, baseDirectory);
  if (location) return { kind: "path", value: location.path };
  if (isRelativeReference(tryDecode(trimmed))) return null;
  try {
    const url = new URL(trimmed, pageOrigin() ?? undefined);
    if (ALLOWED_URL_SCHEMES.has(url.protocol)) return { kind: "url", value: url.toString() };
  } catch {
    return null;
  }
  return null;
}

export function resolveInternalBrowserUrl(href: string | null | undefined): string | null {
  const target = resolveExternalTarget(href);
  if (target?.kind !== "url") return null;
  return target.value.startsWith("http:") || target.value.startsWith("https:") ? target.value : null;
}

const INTERNAL_EDITOR_EXTENSIONS = new Set(
  "astro bat bash c cc cfg cmd conf cpp cs css csv cxx diff editorconfig fish gitattributes gitignore go gql graphql h htm html hpp hxx ini java js json json5 jsonc jsx kt kts less log lock lua markdown md mdx mod mjs php properties proto ps1 py pyw rb rs sass scala scss sh sql sum svelte swift toml ts tsx tsv txt vue xml yaml yml zsh".split(
    " ",
  ),
);
const INTERNAL_EDITOR_NAMES = new Set([
  ".env",
  ".env.local",
  ".gitattributes",
  ".gitignore",
  ".npmrc",
  ".prettierrc",
  ".yarnrc",
  "changelog",
  "dockerfile",
  "license",
  "makefile",
  "procfile",
  "readme",
]);

export function shouldOpenFileInInternalEditor(path: string): boolean {
  const name = (path.replace(/\\/g, "/").split("/").pop() ?? "").toLowerCase();
  if (INTERNAL_EDITOR_NAMES.has(name) || name.startsWith(".env.")) return true;
  const dot = name.lastIndexOf(".");
  return dot >= 0 && INTERNAL_EDITOR_EXTENSIONS.has(name.slice(dot + 1));
}

const HTTP_LINK = /https?:\/\/[^\s<>"'`，。；！？]+/g;
const TRAILING_PUNCTUATION = /[.,;:!?，。；：！？]+$/;

function count(text: string, character: string): number {
  return text.split(character).length - 1;
}

function trimUnbalanced(url: string): string {
  let result = url;
  for (;;) {
    const last = result.at(-1);
    const pairs: Record<string, string> = { ")": "(", "]": "[", "}": "{" };
    if (last && pairs[last] && count(result, last) > count(result, pairs[last])) {
      result = result.slice(0, -1);
      result = result.replace(TRAILING_PUNCTUATION, "");
      continue;
    }
    return result;
  }
}

export function findHttpLinks(text: string): Array<{ url: string; start: number; end: number }> {
  const links: Array<{ url: string; start: number; end: number }> = [];
  for (const match of text.matchAll(HTTP_LINK)) {
    const candidate = trimUnbalanced(match[0].replace(TRAILING_PUNCTUATION, ""));
    if (resolveInternalBrowserUrl(candidate) === null) continue;
    const start = match.index ?? 0;
    links.push({ url: candidate, start, end: start + candidate.length });
  }
  return links;
}

const SAFE_SCHEMES = new Set(["http", "https", "irc", "ircs", "mailto", "xmpp"]);

/** The address filter of the Markdown renderer: unknown schemes (script and the like) become "". */
export function markdownUrlTransform(address: string): string {
  if (resolveExternalTarget(address) !== null) return address;
  const colon = address.indexOf(":");
  const boundary = Math.min(...["/", "?", "#"].map((mark) => (address.includes(mark) ? address.indexOf(mark) : Infinity)));
  if (colon < 0 || colon > boundary) return address;
  return SAFE_SCHEMES.has(address.slice(0, colon).toLowerCase()) ? address : "";
}

const LINK_HINT = /\]\(\s*(?:[A-Za-z]:[\\/]|file:\/\/|\/(?!\/))/i;
const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})/;

function isEscaped(text: string, index: number): boolean {
  let slashes = 0;
  for (let cursor = index - 1; cursor >= 0 && text[cursor] === "\\"; cursor -= 1) slashes += 1;
  return slashes % 2 === 1;
}

function findClosing(text: string, from: number, open: string, close: string): number {
  let depth = 0;
  for (let index = from; index < text.length; index += 1) {
    if (isEscaped(text, index)) continue;
    if (text[index] === open) depth += 1;
    else if (text[index] === close) {
      depth -= 1;
      if (depth === 0) return index;
    }
  }
  return -1;
}

function rewriteDestination(inner: string): string {
  const leading = /^\s*/.exec(inner)?.[0] ?? "";
  const trailing = /\s*$/.exec(inner)?.[0] ?? "";
  const trimmed = inner.trim();
  if (trimmed.length === 0 || trimmed.startsWith("<")) return inner;
  const titled = /^(.*?)(\s+"(?:[^"\\]|\\.)*")$/.exec(trimmed);
  const target = titled?.[1] ?? trimmed;
  const title = titled?.[2]?.trim() ?? null;
  const local = isDrivePath(target) || /^file:\/\//i.test(target) || isPosixAbsolutePath(target);
  if (!local || !/[ \t]/.test(target)) return inner;
  return `${leading}<${target.replace(/\\/g, "/")}>${title ? ` ${title}` : ""}${trailing}`;
}

function normalizeLine(line: string): string {
  let result = "";
  let index = 0;
  while (index < line.length) {
    const character = line[index];
    if (character === "`") {
      const run = /^`+/.exec(line.slice(index))?.[0] ?? "`";
      const close = line.indexOf(run, index + run.length);
      const end = close < 0 ? line.length : close + run.length;
      result += line.slice(index, end);
      index = end;
      continue;
    }
    if (character === "[" && !isEscaped(line, index) && line[index - 1] !== "!") {
      const closeBracket = findClosing(line, index, "[", "]");
      if (closeBracket > 0 && line[closeBracket + 1] === "(") {
        const closeParen = findClosing(line, closeBracket + 1, "(", ")");
        if (closeParen > 0) {
          const destination = line.slice(closeBracket + 2, closeParen);
          result += `${line.slice(index, closeBracket + 2)}${rewriteDestination(destination)})`;
          index = closeParen + 1;
          continue;
        }
      }
    }
    result += character;
    index += 1;
  }
  return result;
}

/** Makes Markdown links to local paths with spaces valid by putting them in angle brackets. */
export function normalizeMarkdownLocalFileLinks(markdown: string): string {
  if (!LINK_HINT.test(markdown)) return markdown;
  const lines = markdown.split(/(?<=\n)/);
  let fence: { marker: string; length: number } | null = null;
  return lines
    .map((line) => {
      const content = line.replace(/\r?\n$/, "");
      if (fence) {
        const closing = content.trim();
        if (closing.length >= fence.length && [...closing].every((c) => c === fence?.marker)) fence = null;
        return line;
      }
      const open = FENCE_OPEN.exec(content);
      if (open) {
        fence = { marker: (open[1] ?? "`").charAt(0), length: (open[1] ?? "").length };
        return line;
      }
      if (/^( {4}|\t)/.test(content)) return line;
      return normalizeLine(content) + line.slice(content.length);
    })
    .join("");
}
