import { describe, expect, it } from "vitest";
import { colorFieldValue, firstRowTabCapacity, hslToHex, newThreadButtonPlace, placePopover } from "../tab_strip_layout";

describe("the new-thread button's place", () => {
  const base = { wrapTabs: false, clientWidth: 500, buttonWidth: 90, gap: 6 };
  it.each([
    ["tabs and button fit", "strip", 560, "strip"],
    ["the tabs alone overflow by more than 1 px", "strip", 592, "actions"],
    ["an overflow of exactly 1 px keeps it", "strip", 591, "strip"],
    ["back once the tabs fit with room for the button", "actions", 597, "strip"],
    ["stays while the room is too small", "actions", 598, "actions"],
  ] as const)("%s", (_name, current, scrollWidth, expected) => {
    expect(newThreadButtonPlace({ ...base, current, scrollWidth })).toBe(expected);
  });

  it("always sits in the action group when tabs wrap", () => {
    expect(newThreadButtonPlace({ ...base, wrapTabs: true, current: "strip", scrollWidth: 10 })).toBe("actions");
  });
});

describe("wrapped tab rows", () => {
  it.each([
    [0, 0],
    [249, 0],
    [250, 1],
    [1000, 6],
    [1258, 9],
  ])("a %i px strip takes %i tabs on its first row", (width, capacity) => {
    expect(firstRowTabCapacity(width)).toBe(capacity);
  });
});

describe("popover placement", () => {
  it("aligns to the anchor's right edge and stays 8 px inside the window", () => {
    expect(placePopover({ left: 300, right: 400, bottom: 30 }, { width: 214, height: 182 }, { width: 1000, height: 800 })).toEqual({ left: 186, top: 34 });
    expect(placePopover({ left: 10, right: 40, bottom: 30 }, { width: 488, height: 316 }, { width: 1000, height: 800 })).toEqual({ left: 8, top: 34 });
    expect(placePopover({ left: 900, right: 990, bottom: 700 }, { width: 488, height: 316 }, { width: 600, height: 400 })).toEqual({ left: 104, top: 76 });
  });
});

describe("the custom colour field", () => {
  it("maps the field to hue across and lightness from 92 % down to 38 %", () => {
    expect(colorFieldValue(0, 0, 360, 200)).toEqual({ hue: 0, lightness: 92 });
    expect(colorFieldValue(180, 200, 360, 200)).toEqual({ hue: 180, lightness: 38 });
    expect(colorFieldValue(-5, 500, 360, 200)).toEqual({ hue: 0, lightness: 38 });
  });

  it.each([
    [0, 100, 50, "#ff0000"],
    [120, 100, 50, "#00ff00"],
    [240, 100, 50, "#0000ff"],
    [0, 0, 100, "#ffffff"],
    [205, 86, 58, "#38a3f0"],
  ])("hsl(%i, %i%%, %i%%) is %s", (hue, saturation, lightness, hex) => {
    expect(hslToHex(hue, saturation, lightness)).toBe(hex);
  });
});
