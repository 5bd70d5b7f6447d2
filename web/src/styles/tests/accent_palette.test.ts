import { describe, expect, it } from "vitest";
import {
  applyLumbraAccentPalette,
  LUMBRA_ACCENT_COLORS,
  LUMBRA_ACCENT_PALETTES,
  normalizeLumbraAccentColor,
} from "../accent_palette";

describe("accent palette", () => {
  it.each([
    ["  Blue ", "blue"],
    ["terracotta", "rose"],
    ["chartreuse", "blue"],
    [7, "blue"],
    ["LIME", "lime"],
  ])("%s normalises to %s", (input, expected) => {
    expect(normalizeLumbraAccentColor(input)).toBe(expected);
  });

  it("applies the dark variant's variables and names the accent", () => {
    const element = document.createElement("div");
    expect(applyLumbraAccentPalette(element, "lime", "dark")).toBe("lime");
    expect(element.style.getPropertyValue("--lu-user-primary")).toBe(LUMBRA_ACCENT_PALETTES.lime.dark.primary);
    expect(element.style.getPropertyValue("--chart-5")).toBe(LUMBRA_ACCENT_PALETTES.lime.dark.chart5);
    expect(element.getAttribute("data-accent-color")).toBe("lime");
  });

  it("defines every accent with matching chart colours in both variants", () => {
    expect(LUMBRA_ACCENT_COLORS).toHaveLength(18);
    for (const accent of LUMBRA_ACCENT_COLORS) {
      const { light, dark } = LUMBRA_ACCENT_PALETTES[accent];
      expect([light.chart1, light.chart5]).toEqual([dark.chart1, dark.chart5]);
      for (const value of Object.values(light)) expect(value).toMatch(/^oklch\(/);
    }
  });
});
