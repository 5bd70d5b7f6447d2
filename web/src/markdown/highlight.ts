// Syntax highlighting of code blocks: a fixed set of Prism grammars through
// refractor, as numbered lines of spans for the component renderer and as an
// HTML string for the WebAssembly renderer. Any failure falls back to plain
// text so that highlighting can never hide code.
import { refractor } from "refractor/core";
import arduino from "refractor/arduino";
import bash from "refractor/bash";
import basic from "refractor/basic";
import c from "refractor/c";
import clike from "refractor/clike";
import cpp from "refractor/cpp";
import csharp from "refractor/csharp";
import css from "refractor/css";
import diff from "refractor/diff";
import go from "refractor/go";
import ini from "refractor/ini";
import java from "refractor/java";
import javascript from "refractor/javascript";
import json from "refractor/json";
import kotlin from "refractor/kotlin";
import less from "refractor/less";
import lua from "refractor/lua";
import makefile from "refractor/makefile";
import markdown from "refractor/markdown";
import markup from "refractor/markup";
import markupTemplating from "refractor/markup-templating";
import objectivec from "refractor/objectivec";
import perl from "refractor/perl";
import php from "refractor/php";
import python from "refractor/python";
import r from "refractor/r";
import regex from "refractor/regex";
import ruby from "refractor/ruby";
import rust from "refractor/rust";
import sass from "refractor/sass";
import scss from "refractor/scss";
import sql from "refractor/sql";
import swift from "refractor/swift";
import typescript from "refractor/typescript";
import vbnet from "refractor/vbnet";
import yaml from "refractor/yaml";

for (const grammar of [
  clike, c, cpp, arduino, bash, csharp, markup, css, diff, go, ini, java, regex, javascript, json, kotlin, less, lua,
  makefile, yaml, markdown, objectivec, perl, markupTemplating, php, python, r, ruby, rust, sass, scss, sql, swift,
  typescript, basic, vbnet,
]) {
  refractor.register(grammar);
}

const ALIASES: Record<string, string> = {
  js: "javascript",
  node: "javascript",
  ts: "typescript",
  py: "python",
  sh: "bash",
  shell: "bash",
  zsh: "bash",
  yml: "yaml",
  rs: "rust",
  md: "markdown",
};

interface HastText {
  type: "text";
  value: string;
}
interface HastElement {
  type: "element";
  properties?: { className?: unknown };
  children: HastNode[];
}
type HastNode = HastText | HastElement | { type: string };

export interface HighlightSpan {
  classes: string[];
  text: string;
}

/** One entry per line: a plain string, or a list of pieces (plain text or a span). */
export type HighlightedLine = string | Array<string | HighlightSpan>;

export function resolveHighlightLanguage(language: string | null | undefined): string | null {
  if (typeof language !== "string" || language.trim().length === 0) return null;
  const lower = language.trim().toLowerCase();
  const name = ALIASES[lower] ?? lower;
  return refractor.registered(name) ? name : null;
}

function highlightTree(code: string, language: string | null | undefined, enabled: boolean): HastNode[] | null {
  if (!enabled || code.length === 0) return null;
  const name = resolveHighlightLanguage(language);
  if (name === null) return null;
  try {
    return refractor.highlight(code, name).children;
  } catch (error) {
    console.warn(`Failed to highlight code with language "${String(language)}":`, error);
    return null;
  }
}

function classesOf(node: HastElement): string[] {
  const className = node.properties?.className;
  return Array.isArray(className) ? className.map(String) : typeof className === "string" ? [className] : [];
}

export function highlightCodeByLines(code: string, language: string | null | undefined, enabled = true): HighlightedLine[] {
  const tree = highlightTree(code, language, enabled);
  if (tree === null) return code.split("\n");
  const lines: Array<Array<string | HighlightSpan>> = [[]];
  const walk = (nodes: HastNode[], classes: string[]) => {
    for (const node of nodes) {
      if (node.type === "text") {
        const pieces = (node as HastText).value.split("\n");
        pieces.forEach((piece, index) => {
          if (index > 0) lines.push([]);
          if (piece.length > 0) lines[lines.length - 1]?.push(classes.length > 0 ? { classes, text: piece } : piece);
        });
      } else if (node.type === "element") {
        const element = node as HastElement;
        walk(element.children, [...classes, ...classesOf(element)]);
      }
    }
  };
  walk(tree, []);
  return lines;
}

export function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;").replace(/'/g, "&#39;");
}

export function highlightCodeToHtml(code: string, language: string | null | undefined, enabled = true): string {
  const tree = highlightTree(code, language, enabled);
  if (tree === null) return escapeHtml(code);
  const render = (nodes: HastNode[]): string =>
    nodes
      .map((node) => {
        if (node.type === "text") return escapeHtml((node as HastText).value);
        if (node.type !== "element") return "";
        const element = node as HastElement;
        const classes = classesOf(element);
        const attribute = classes.length > 0 ? ` class="${escapeHtml(classes.join(" "))}"` : "";
        return `<span${attribute}>${render(element.children)}</span>`;
      })
      .join("");
  return render(tree);
}
