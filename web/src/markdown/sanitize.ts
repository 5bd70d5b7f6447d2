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

/**
 * SVG of a rendered diagram. Diagram labels are HTML inside `foreignObject`:
 * that element is let through as a point where HTML may start, and its
 * HTML passes the same allow-lists as any other (no scripts, handlers,
 * frames or forms).
 */
export function sanitizeSvg(svg: string): string {
  return DOMPurify.sanitize(svg, {
    USE_PROFILES: { svg: true, svgFilters: true, html: true },
    ADD_TAGS: ["foreignObject"],
    HTML_INTEGRATION_POINTS: { foreignobject: true },
    FORBID_TAGS: ["form", "iframe", "object", "embed"],
  });
}
