// Every HTML or SVG string that reaches the DOM passes DOMPurify first.
import DOMPurify from "dompurify";

/** HTML of a converted reply: no scripts, handlers, frames or forms. */
export function sanitizeRenderedHtml(html: string): string {
  return DOMPurify.sanitize(html, {
    USE_PROFILES: { html: true },
    FORBID_TAGS: ["style", "form", "iframe", "object", "embed"],
    ADD_ATTR: ["data-mdw-copy"],
  });
}

/** SVG of a rendered diagram. */
export function sanitizeSvg(svg: string): string {
  return DOMPurify.sanitize(svg, { USE_PROFILES: { svg: true, svgFilters: true, html: true }, ADD_TAGS: ["foreignObject"] });
}
