// The look of Mermaid diagrams: the page's theme colours (CSS custom
// properties, resolved to opaque hex colours) mapped onto Mermaid's theme
// variables, and the render settings that a diagram cannot override.

interface ThemeRole {
  property: string;
  light: string;
  dark: string;
}

const ROLES = {
  background: { property: "--lu-bg-elevated", light: "#fffefc", dark: "#1b1a19" },
  panel: { property: "--lu-bg-panel", light: "#fdfcfa", dark: "#222120" },
  subtle: { property: "--lu-bg-subtle", light: "#f4f5f7", dark: "#2a2927" },
  muted: { property: "--lu-bg-muted", light: "#eef1f5", dark: "#302f2d" },
  border: { property: "--lu-border", light: "#e1e5eb", dark: "#3b3936" },
  borderStrong: { property: "--lu-border-strong", light: "#c9d0da", dark: "#55514b" },
  text: { property: "--lu-text", light: "#1a1916", dark: "#e8e5df" },
  textStrong: { property: "--lu-text-strong", light: "#0d0c0a", dark: "#faf8f4" },
  textMuted: { property: "--lu-text-muted", light: "#74716b", dark: "#aaa59d" },
  accent: { property: "--lu-accent", light: "#3f63e6", dark: "#3f63e6" },
  onAccent: { property: "--lu-control-on-accent", light: "#f7f9ff", dark: "#f7f9ff" },
  accentTint: { property: "--lu-accent-tint", light: "#edf1ff", dark: "#2b3042" },
  success: { property: "--status-ok", light: "#109769", dark: "#109769" },
  warning: { property: "--status-warn", light: "#b26200", dark: "#b26200" },
  error: { property: "--status-error", light: "#c94242", dark: "#c94242" },
} satisfies Record<string, ThemeRole>;

export type MermaidPalette = Record<keyof typeof ROLES, string>;

type Rgba = [number, number, number, number];

function hex2(value: number): string {
  return Math.round(Math.min(255, Math.max(0, value)))
    .toString(16)
    .padStart(2, "0");
}

/** #rgb, #rgba, #rrggbb, #rrggbbaa, rgb() and rgba(); null for anything else. */
export function parseCssColour(text: string): Rgba | null {
  const value = text.trim().toLowerCase();
  const hex = /^#([0-9a-f]{3,8})$/.exec(value)?.[1];
  if (hex && [3, 4, 6, 8].includes(hex.length)) {
    const [r, g, b, a = "ff"] = hex.length <= 4 ? [...hex].map((digit) => digit + digit) : (hex.match(/../g) ?? []);
    return [parseInt(r ?? "0", 16), parseInt(g ?? "0", 16), parseInt(b ?? "0", 16), parseInt(a, 16) / 255];
  }
  const functional = /^rgba?\(([^)]*)\)$/.exec(value)?.[1];
  if (!functional) return null;
  const parts = functional.split(/[\s,/]+/).filter((part) => part.length > 0);
  if (parts.length < 3) return null;
  const channel = (part: string) => (part.endsWith("%") ? (parseFloat(part) * 255) / 100 : parseFloat(part));
  const alphaPart = parts[3];
  const alpha = alphaPart === undefined ? 1 : alphaPart.endsWith("%") ? parseFloat(alphaPart) / 100 : parseFloat(alphaPart);
  const rgba: Rgba = [channel(parts[0] ?? ""), channel(parts[1] ?? ""), channel(parts[2] ?? ""), alpha];
  return rgba.every((component) => Number.isFinite(component)) ? rgba : null;
}

/** An opaque hex colour: a translucent one blended over `background`. */
export function opaqueHex(colour: string, background: string, fallback: string): string {
  const parsed = parseCssColour(colour);
  if (parsed === null) return fallback;
  const [r, g, b, a] = parsed;
  if (a >= 1) return `#${hex2(r)}${hex2(g)}${hex2(b)}`;
  const [br, bg, bb] = parseCssColour(background) ?? [255, 255, 255, 1];
  const mix = (top: number, bottom: number) => top * a + bottom * (1 - a);
  return `#${hex2(mix(r, br))}${hex2(mix(g, bg))}${hex2(mix(b, bb))}`;
}

function darkMarker(element: Element | null): boolean {
  return element !== null && (element.getAttribute("data-theme") === "dark" || element.classList.contains("dark"));
}

/** Dark when the page root, or an element around the block, says so. */
export function isDarkThemeAround(element: Element | null): boolean {
  if (darkMarker(document.documentElement)) return true;
  return element?.closest('[data-theme="dark"], .dark') != null;
}

/** The page's theme colours, each from its custom property or the fallback of the theme. */
export function readMermaidPalette(element: Element | null): { palette: MermaidPalette; dark: boolean; fontFamily: string } {
  const dark = isDarkThemeAround(element);
  const style = getComputedStyle(element ?? document.documentElement);
  const raw = (role: ThemeRole) => style.getPropertyValue(role.property).trim() || (dark ? role.dark : role.light);
  const background = opaqueHex(raw(ROLES.background), dark ? "#000000" : "#ffffff", dark ? ROLES.background.dark : ROLES.background.light);
  const palette = Object.fromEntries(
    Object.entries(ROLES).map(([name, role]) => [name, name === "background" ? background : opaqueHex(raw(role), background, dark ? role.dark : role.light)]),
  ) as MermaidPalette;
  return { palette, dark, fontFamily: fontFamilyOf(element) };
}

function fontFamilyOf(element: Element | null): string {
  const probe = document.createElement("span");
  probe.style.fontFamily = "var(--lu-sans)";
  (element ?? document.body).appendChild(probe);
  const family = getComputedStyle(probe).fontFamily;
  probe.remove();
  return family || "sans-serif";
}

/** Mermaid settings for one render with the palette; the keys a diagram may not change are listed as secure. */
export function mermaidConfig(palette: MermaidPalette, dark: boolean, fontFamily: string): Record<string, unknown> {
  const p = palette;
  return {
    startOnLoad: false,
    securityLevel: "strict",
    suppressErrorRendering: true,
    secure: ["secure", "securityLevel", "startOnLoad", "maxTextSize", "suppressErrorRendering", "maxEdges", "theme", "themeVariables", "themeCSS", "look", "fontFamily", "altFontFamily", "htmlLabels", "darkMode", "dompurifyConfig"],
    maxTextSize: 50_000,
    maxEdges: 500,
    logLevel: "fatal",
    theme: "base",
    look: "classic",
    darkMode: dark,
    htmlLabels: true,
    markdownAutoWrap: true,
    wrap: true,
    fontSize: 14,
    fontFamily,
    themeVariables: {
      darkMode: dark,
      background: p.background,
      fontFamily,
      fontSize: "14px",
      primaryColor: p.panel,
      primaryTextColor: p.textStrong,
      primaryBorderColor: p.borderStrong,
      secondaryColor: p.subtle,
      secondaryTextColor: p.text,
      secondaryBorderColor: p.borderStrong,
      tertiaryColor: p.muted,
      tertiaryTextColor: p.text,
      tertiaryBorderColor: p.border,
      noteBkgColor: p.accentTint,
      noteTextColor: p.text,
      noteBorderColor: p.accent,
      lineColor: p.textMuted,
      defaultLinkColor: p.textMuted,
      textColor: p.text,
      mainBkg: p.panel,
      nodeBorder: p.borderStrong,
      clusterBkg: p.subtle,
      clusterBorder: p.border,
      titleColor: p.textStrong,
      edgeLabelBackground: p.background,
      actorBkg: p.panel,
      actorBorder: p.borderStrong,
      actorTextColor: p.textStrong,
      actorLineColor: p.borderStrong,
      signalColor: p.text,
      signalTextColor: p.text,
      labelBoxBkgColor: p.subtle,
      labelBoxBorderColor: p.border,
      labelTextColor: p.text,
      loopTextColor: p.text,
      activationBorderColor: p.accent,
      activationBkgColor: p.accentTint,
      pie1: p.accent,
      pie2: p.success,
      pie3: p.warning,
      pie4: p.error,
      pie5: p.borderStrong,
      pie6: p.textMuted,
      pieLegendTextColor: p.text,
      pieTitleTextColor: p.textStrong,
    },
    flowchart: { useMaxWidth: true, diagramPadding: 12, nodeSpacing: 32, rankSpacing: 36, wrappingWidth: 180 },
    sequence: { useMaxWidth: true, wrap: true, diagramMarginX: 24, diagramMarginY: 18, messageMargin: 28 },
    gantt: { useMaxWidth: true },
  };
}

/** The displayed size of an SVG with the view box, in a viewport of the width, at the zoom. */
export function fittedDiagramSize(viewBox: { width: number; height: number }, viewportWidth: number, zoom: number): { width: number; height: number } {
  const scale = Math.max(0.78, Math.min(1, (viewportWidth - 32) / viewBox.width)) * zoom;
  return { width: viewBox.width * scale, height: viewBox.height * scale };
}
