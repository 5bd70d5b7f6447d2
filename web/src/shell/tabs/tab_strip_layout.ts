// Layout rules of the tab strip: where the new-thread button sits when the
// tabs overflow, how many tabs the first row takes when tabs wrap, where a
// popover fits inside the window, and the colours of the custom colour field.

export type NewThreadButtonPlace = "strip" | "actions";

/**
 * The new-thread button moves into the action group once the tabs (without
 * the button) no longer fit, and back only when they fit with room for the
 * button and the gap, so that it does not flip back and forth at the edge.
 */
export function newThreadButtonPlace(input: { current: NewThreadButtonPlace; wrapTabs: boolean; scrollWidth: number; clientWidth: number; buttonWidth: number; gap: number }): NewThreadButtonPlace {
  if (input.wrapTabs) return "actions";
  if (input.current === "strip") return input.scrollWidth - input.buttonWidth - input.clientWidth > 1 ? "actions" : "strip";
  return input.scrollWidth > input.clientWidth + input.buttonWidth + input.gap + 1 ? "actions" : "strip";
}

/** Tabs on the first row when tabs wrap: slots of 126 px, one of them the Home tab. */
export function firstRowTabCapacity(stripWidth: number): number {
  return Math.max(0, Math.floor((stripWidth + 2) / 126) - 1);
}

/** The top-left corner that keeps a popover 8 px inside the window, below and right-aligned to its anchor. */
export function placePopover(anchor: { left: number; right: number; bottom: number }, size: { width: number; height: number }, viewport: { width: number; height: number }, gap = 4): { left: number; top: number } {
  const margin = 8;
  const left = Math.min(Math.max(margin, anchor.right - size.width), Math.max(margin, viewport.width - margin - size.width));
  const top = Math.min(Math.max(margin, anchor.bottom + gap), Math.max(margin, viewport.height - margin - size.height));
  return { left, top };
}

export const CUSTOM_COLOR_SATURATION = 86;
export const CUSTOM_COLOR_INITIAL = { hue: 205, lightness: 58 };

/** A point of the colour field: hue 0–360 across, lightness 92 % at the top to 38 % at the bottom. */
export function colorFieldValue(x: number, y: number, width: number, height: number): { hue: number; lightness: number } {
  const fx = width > 0 ? Math.min(1, Math.max(0, x / width)) : 0;
  const fy = height > 0 ? Math.min(1, Math.max(0, y / height)) : 0;
  return { hue: Math.round(fx * 360), lightness: Math.round(92 - fy * (92 - 38)) };
}

/** "#rrggbb" (lower case) of an HSL colour. */
export function hslToHex(hue: number, saturation: number, lightness: number): string {
  const s = saturation / 100;
  const l = lightness / 100;
  const chroma = (1 - Math.abs(2 * l - 1)) * s;
  const h = (((hue % 360) + 360) % 360) / 60;
  const x = chroma * (1 - Math.abs((h % 2) - 1));
  const [r, g, b] = h < 1 ? [chroma, x, 0] : h < 2 ? [x, chroma, 0] : h < 3 ? [0, chroma, x] : h < 4 ? [0, x, chroma] : h < 5 ? [x, 0, chroma] : [chroma, 0, x];
  const m = l - chroma / 2;
  const hex = (value: number) => Math.round((value + m) * 255).toString(16).padStart(2, "0");
  return `#${hex(r)}${hex(g)}${hex(b)}`;
}
