// The accent colours of the design language: each accent recolours the
// primary controls, the sidebar's primary elements and the chart colours.

export const LUMBRA_ACCENT_COLORS = [
  "neutral",
  "amber",
  "blue",
  "cyan",
  "emerald",
  "fuchsia",
  "green",
  "indigo",
  "lime",
  "orange",
  "pink",
  "purple",
  "red",
  "rose",
  "sky",
  "teal",
  "violet",
  "yellow",
] as const;

export type LumbraAccentColor = (typeof LUMBRA_ACCENT_COLORS)[number];
export type ResolvedTheme = "light" | "dark";

export interface LumbraAccentVariant {
  primary: string;
  primaryForeground: string;
  sidebarPrimary: string;
  sidebarPrimaryForeground: string;
  chart1: string;
  chart2: string;
  chart3: string;
  chart4: string;
  chart5: string;
}

export interface LumbraAccentPalette {
  light: LumbraAccentVariant;
  dark: LumbraAccentVariant;
}

export const DEFAULT_ACCENT_COLOR: LumbraAccentColor = "blue";

const ACCENT_ALIASES: Record<string, LumbraAccentColor> = { terracotta: "rose" };

function oklch(lightness: number, chroma: number, hue: number): string {
  return `oklch(${lightness} ${chroma} ${hue})`;
}

/** Five shades of one hue from light to dark, plus a near-white foreground. */
interface HueScale {
  shades: [string, string, string, string, string];
  foreground: string;
  darkForeground: string;
}

function hueScale(hue: number, chromaFactor: number): HueScale {
  const steps: Array<[number, number]> = [
    [0.809, 0.105],
    [0.623, 0.214],
    [0.546, 0.245],
    [0.488, 0.243],
    [0.424, 0.199],
  ];
  const shades = steps.map(([lightness, chroma]) =>
    oklch(lightness, Number((chroma * chromaFactor).toFixed(3)), hue),
  ) as HueScale["shades"];
  return {
    shades,
    foreground: oklch(0.97, Number((0.014 * chromaFactor).toFixed(3)), hue),
    darkForeground: oklch(0.21, Number((0.05 * chromaFactor).toFixed(3)), hue),
  };
}

/** The common pattern: light primary is the fourth shade, dark the fifth. */
function standardPalette(scale: HueScale): LumbraAccentPalette {
  const [chart1, chart2, chart3, chart4, chart5] = scale.shades;
  const charts = { chart1, chart2, chart3, chart4, chart5 };
  return {
    light: {
      primary: chart4,
      primaryForeground: scale.foreground,
      sidebarPrimary: chart3,
      sidebarPrimaryForeground: scale.foreground,
      ...charts,
    },
    dark: {
      primary: chart5,
      primaryForeground: scale.foreground,
      sidebarPrimary: chart2,
      sidebarPrimaryForeground: scale.foreground,
      ...charts,
    },
  };
}

/** Lime and yellow read best as light primaries with a dark foreground. */
function lightPrimaryPalette(scale: HueScale): LumbraAccentPalette {
  const [chart1, chart2, chart3, chart4, chart5] = scale.shades;
  const charts = { chart1, chart2, chart3, chart4, chart5 };
  const variant: LumbraAccentVariant = {
    primary: chart1,
    primaryForeground: scale.darkForeground,
    sidebarPrimary: chart2,
    sidebarPrimaryForeground: scale.darkForeground,
    ...charts,
  };
  return { light: variant, dark: { ...variant } };
}

const BLUE: LumbraAccentPalette = (() => {
  const charts = {
    chart1: "oklch(0.809 0.105 251.813)",
    chart2: "oklch(0.623 0.214 259.815)",
    chart3: "oklch(0.546 0.245 262.881)",
    chart4: "oklch(0.488 0.243 264.376)",
    chart5: "oklch(0.424 0.199 265.638)",
  };
  const foreground = "oklch(0.97 0.014 254.604)";
  return {
    light: {
      primary: "oklch(0.488 0.243 264.376)",
      primaryForeground: foreground,
      sidebarPrimary: "oklch(0.546 0.245 262.881)",
      sidebarPrimaryForeground: foreground,
      ...charts,
    },
    dark: {
      primary: "oklch(0.424 0.199 265.638)",
      primaryForeground: foreground,
      sidebarPrimary: "oklch(0.623 0.214 259.815)",
      sidebarPrimaryForeground: foreground,
      ...charts,
    },
  };
})();

const NEUTRAL: LumbraAccentPalette = (() => {
  const charts = {
    chart1: "oklch(0.87 0 0)",
    chart2: "oklch(0.556 0 0)",
    chart3: "oklch(0.439 0 0)",
    chart4: "oklch(0.371 0 0)",
    chart5: "oklch(0.269 0 0)",
  };
  return {
    light: {
      primary: "oklch(0.205 0 0)",
      primaryForeground: "oklch(0.985 0 0)",
      sidebarPrimary: "oklch(0.205 0 0)",
      sidebarPrimaryForeground: "oklch(0.985 0 0)",
      ...charts,
    },
    dark: {
      primary: "oklch(0.922 0 0)",
      primaryForeground: "oklch(0.205 0 0)",
      sidebarPrimary: "oklch(0.488 0.243 264.376)",
      sidebarPrimaryForeground: "oklch(0.985 0 0)",
      ...charts,
    },
  };
})();

export const LUMBRA_ACCENT_PALETTES: Record<LumbraAccentColor, LumbraAccentPalette> = {
  neutral: NEUTRAL,
  amber: standardPalette(hueScale(70.08, 0.8)),
  blue: BLUE,
  cyan: standardPalette(hueScale(215.22, 0.55)),
  emerald: standardPalette(hueScale(162.48, 0.6)),
  fuchsia: standardPalette(hueScale(322.12, 1.05)),
  green: standardPalette(hueScale(149.58, 0.75)),
  indigo: standardPalette(hueScale(277.12, 0.95)),
  lime: lightPrimaryPalette(hueScale(131.68, 0.85)),
  orange: standardPalette(hueScale(41.12, 0.9)),
  pink: standardPalette(hueScale(354.31, 0.95)),
  purple: standardPalette(hueScale(303.9, 1.0)),
  red: standardPalette(hueScale(27.33, 1.0)),
  rose: standardPalette(hueScale(16.44, 1.0)),
  sky: standardPalette(hueScale(237.32, 0.7)),
  teal: standardPalette(hueScale(184.7, 0.55)),
  violet: standardPalette(hueScale(292.72, 1.0)),
  yellow: lightPrimaryPalette(hueScale(95.75, 0.85)),
};

export function normalizeLumbraAccentColor(value: unknown): LumbraAccentColor {
  if (typeof value !== "string") return DEFAULT_ACCENT_COLOR;
  const name = value.trim().toLowerCase();
  const aliased = ACCENT_ALIASES[name] ?? name;
  return (LUMBRA_ACCENT_COLORS as readonly string[]).includes(aliased)
    ? (aliased as LumbraAccentColor)
    : DEFAULT_ACCENT_COLOR;
}

const ACCENT_PROPERTIES: ReadonlyArray<[keyof LumbraAccentVariant, string]> = [
  ["primary", "--lu-user-primary"],
  ["primaryForeground", "--lu-user-primary-foreground"],
  ["sidebarPrimary", "--lu-user-sidebar-primary"],
  ["sidebarPrimaryForeground", "--lu-user-sidebar-primary-foreground"],
  ["chart1", "--chart-1"],
  ["chart2", "--chart-2"],
  ["chart3", "--chart-3"],
  ["chart4", "--chart-4"],
  ["chart5", "--chart-5"],
];

export function applyLumbraAccentPalette(
  element: HTMLElement,
  accent: unknown,
  resolvedTheme: ResolvedTheme,
): LumbraAccentColor {
  const name = normalizeLumbraAccentColor(accent);
  const variant = LUMBRA_ACCENT_PALETTES[name][resolvedTheme];
  for (const [field, property] of ACCENT_PROPERTIES) {
    element.style.setProperty(property, variant[field]);
  }
  element.setAttribute("data-accent-color", name);
  return name;
}
