// Copied HTML in a paste: the fragment the source marked, its text and its
// images (data URLs and local file references) in document order.

export type PastePart = { kind: "text"; text: string } | { kind: "image"; url: string | null; path: string | null };

/** The copied fragment: between the fragment comments, else by the header's offsets, else the whole HTML. */
export function htmlClipboardFragment(html: string): string {
  const start = html.indexOf("<!--StartFragment-->");
  const end = start >= 0 ? html.indexOf("<!--EndFragment-->", start) : -1;
  if (start >= 0 && end >= 0) return html.slice(start + "<!--StartFragment-->".length, end);
  const startOffset = /StartFragment:\s*(\d+)/i.exec(html)?.[1];
  const endOffset = /EndFragment:\s*(\d+)/i.exec(html)?.[1];
  if (startOffset !== undefined && endOffset !== undefined) {
    const from = Number(startOffset);
    const to = Number(endOffset);
    if (from >= 0 && from < to) return html.slice(from, to);
  }
  return html;
}

const ENTITIES: Array<[RegExp, string]> = [
  [/&nbsp;/gi, " "],
  [/&amp;/gi, "&"],
  [/&lt;/gi, "<"],
  [/&gt;/gi, ">"],
  [/&quot;/gi, '"'],
  [/&#39;/gi, "'"],
];

function decodeEntities(text: string): string {
  return ENTITIES.reduce((value, [pattern, replacement]) => value.replace(pattern, replacement), text);
}

const BLOCK_TAGS = "br|p|div|li|tr|section|article|blockquote";

/** The text of an HTML piece: blocks as line ends, other tags as spaces, white space tidied, entities decoded. */
export function htmlPieceText(html: string): string {
  const text = html
    .replace(/<script\b[\s\S]*?<\/script\s*>/gi, "")
    .replace(/<style\b[\s\S]*?<\/style\s*>/gi, "")
    .replace(/<img\b[^>]*>/gi, " ")
    .replace(new RegExp(`<(?:${BLOCK_TAGS})\\b[^>]*>`, "gi"), "\n")
    .replace(/<\/(?:p|div|li|tr|section|article|blockquote)\s*>/gi, "\n")
    .replace(/<[^>]*>/g, " ")
    .replace(/[ \t\f\v]+/g, " ")
    .replace(/ *\n */g, "\n")
    .replace(/\n{3,}/g, "\n\n");
  return decodeEntities(text).trim();
}

function decodePercentRuns(text: string): string {
  return text.replace(/(?:%[0-9A-Fa-f]{2})+/g, (run) => {
    try {
      return decodeURIComponent(run);
    } catch {
      return run;
    }
  });
}

/**
 * A local path named by an image source: a "file:" address on this machine
 * or an absolute path (percent escapes decoded); null for anything else.
 */
export function imageSourcePath(source: string): string | null {
  const trimmed = source.trim();
  let path: string;
  if (/^file:/i.test(trimmed)) {
    let url: URL;
    try {
      url = new URL(trimmed);
    } catch {
      return null;
    }
    if (url.host.length > 0 && url.host !== "localhost") return null;
    path = decodePercentRuns(url.pathname);
  } else path = decodePercentRuns(trimmed);
  // eslint-disable-next-line no-control-regex
  return path.startsWith("/") && !path.startsWith("//") && !/[\u0000-\u001f]/.test(path) ? path : null;
}

/** The text and image parts of an HTML fragment, in order. */
export function htmlPasteParts(fragment: string): PastePart[] {
  const parts: PastePart[] = [];
  const pushText = (html: string) => {
    const text = htmlPieceText(html);
    if (text.length === 0) return;
    const last = parts[parts.length - 1];
    if (last?.kind === "text") last.text = `${last.text}\n${text}`;
    else parts.push({ kind: "text", text });
  };
  const image = /<img\b[^>]*?\bsrc\s*=\s*("([^"]*)"|'([^']*)')[^>]*>/gi;
  let cursor = 0;
  for (let match = image.exec(fragment); match !== null; match = image.exec(fragment)) {
    pushText(fragment.slice(cursor, match.index));
    cursor = match.index + match[0].length;
    const source = decodeEntities(match[2] ?? match[3] ?? "").trim();
    if (/^data:image\//i.test(source)) parts.push({ kind: "image", url: source, path: null });
    else {
      const path = /^(file:|\/)/i.test(source) ? imageSourcePath(source) : null;
      if (path) parts.push({ kind: "image", url: null, path });
    }
  }
  pushText(fragment.slice(cursor));
  return parts;
}

/**
 * With images in the HTML, its text parts follow the plain text's lines: all
 * of them appended when the HTML had no text, line for line when the counts
 * match, else all lines in the first text part.
 */
export function alignTextPartsWithPlainText(parts: PastePart[], plain: string): PastePart[] {
  const lines = plain
    .replace(/\r\n?/g, "\n")
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line.length > 0);
  if (lines.length === 0) return parts;
  const texts = parts.filter((part): part is Extract<PastePart, { kind: "text" }> => part.kind === "text");
  if (texts.length === 0) return [...parts, { kind: "text", text: lines.join("\n") }];
  if (texts.map((part) => part.text.trim()).join("\n") === lines.join("\n")) return parts;
  if (texts.length === lines.length) {
    let index = 0;
    return parts.map((part) => (part.kind === "text" ? { kind: "text", text: lines[index++] ?? "" } : part));
  }
  let first = true;
  return parts.flatMap((part): PastePart[] => {
    if (part.kind !== "text") return [part];
    if (!first) return [];
    first = false;
    return [{ kind: "text", text: lines.join("\n") }];
  });
}
