import { describe, expect, it } from "vitest";
import { mermaidErrorText, stepMermaidZoom } from "../mermaid_block";
import { fittedDiagramSize, mermaidConfig, opaqueHex, parseCssColour, readMermaidPalette } from "../mermaid_theme";

describe("Mermaid diagrams", () => {
  it("zooms in steps of 0.2 between 0.6 and 2.4", () => {
    const walk = (delta: number, steps: number) => {
      let zoom = 1;
      const seen: number[] = [];
      for (let index = 0; index < steps; index += 1) seen.push(Math.round((zoom = stepMermaidZoom(zoom, delta)) * 100));
      return seen;
    };
    expect(walk(-0.2, 3)).toEqual([80, 60, 60]);
    expect(walk(0.2, 8)).toEqual([120, 140, 160, 180, 200, 220, 240, 240]);
  });

  it.each([
    ["#abc", "#ffffff", "#aabbcc"],
    ["#3f63e6", "#ffffff", "#3f63e6"],
    ["rgb(16, 151, 105)", "#ffffff", "#109769"],
    ["rgba(0, 0, 0, 0.5)", "#ffffff", "#808080"],
    ["#00000080", "#1b1a19", "#0d0d0c"],
    ["not a colour", "#ffffff", "#fallback"],
  ])("resolves %s over %s to %s", (colour, background, expected) => {
    expect(opaqueHex(colour, background, "#fallback")).toBe(expected);
  });

  it("reads the theme's fallbacks when the page sets no colours, dark inside a dark container", () => {
    const container = document.createElement("div");
    container.setAttribute("data-theme", "dark");
    const block = document.createElement("div");
    container.appendChild(block);
    document.body.appendChild(container);
    try {
      expect(readMermaidPalette(null).palette.background).toBe("#fffefc");
      const dark = readMermaidPalette(block);
      expect(dark.dark).toBe(true);
      expect(dark.palette).toMatchObject({ background: "#1b1a19", text: "#e8e5df", accent: "#3f63e6" });
      const config = mermaidConfig(dark.palette, true, "sans-serif");
      expect(config).toMatchObject({ securityLevel: "strict", maxTextSize: 50_000, maxEdges: 500, theme: "base", look: "classic" });
      expect(config.themeVariables).toMatchObject({ primaryColor: "#222120", edgeLabelBackground: "#1b1a19", pie1: "#3f63e6", fontSize: "14px" });
    } finally {
      container.remove();
    }
  });

  it("fits a diagram to its viewport, never below 78 %, times the zoom", () => {
    expect(fittedDiagramSize({ width: 1000, height: 500 }, 532, 1)).toEqual({ width: 780, height: 390 });
    expect(fittedDiagramSize({ width: 400, height: 200 }, 900, 1.2)).toEqual({ width: 480, height: 240 });
    expect(parseCssColour("rgb(1 2 3 / 50%)")).toEqual([1, 2, 3, 0.5]);
  });

  it("reports a failure by its message, else its parser text, cut to 1,200 characters", () => {
    expect(mermaidErrorText(new Error("  bad graph "))).toBe("bad graph");
    expect(mermaidErrorText({ str: "Parse error on line 2" })).toBe("Parse error on line 2");
    expect(mermaidErrorText("x".repeat(2_000))).toHaveLength(1_200);
  });
});
