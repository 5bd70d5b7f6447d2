import { describe, expect, it } from "vitest";
import { sanitizeRenderedHtml, sanitizeSvg } from "../sanitize";

describe("HTML and SVG reaching the DOM", () => {
  it("drops scripts, handlers, frames and script links from converted replies", () => {
    const html = sanitizeRenderedHtml(
      '<p onclick="x()">hi<script>alert(1)</script></p><iframe src="https://e.x"></iframe><a href="javascript:alert(1)">l</a><div class="mdw-codeblock"><button data-mdw-copy="true">Copy</button></div>',
    );
    expect(html).not.toMatch(/script|onclick|iframe|javascript:/);
    expect(html).toContain('data-mdw-copy="true"');
  });

  it("drops scripts and handlers from diagram SVG", () => {
    const svg = sanitizeSvg('<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script><g onload="x()"><text>A</text></g></svg>');
    expect(svg).not.toMatch(/script|onload/);
    expect(svg).toContain("<text>A</text>");
  });

  it("keeps a diagram's HTML labels and sanitises them like any HTML", () => {
    const label = (inner: string) =>
      `<foreignObject width="40" height="24"><div xmlns="http://www.w3.org/1999/xhtml" style="display: table-cell"><span class="nodeLabel">${inner}</span></div></foreignObject>`;
    const svg = sanitizeSvg(
      `<svg xmlns="http://www.w3.org/2000/svg"><g class="label">${label("<p>Start</p>")}${label('<p onclick="x()">Next<script>alert(1)</script></p><iframe src="https://e.x"></iframe><form><input></form><img src="x" onerror="y()">')}</g></svg>`,
    );
    const labels = new DOMParser().parseFromString(svg, "text/html").querySelectorAll(".nodeLabel");
    expect([...labels].map((node) => node.textContent)).toEqual(["Start", "Next"]);
    expect(svg).not.toMatch(/script|onclick|onerror|iframe|<form|alert/);
  });
});
