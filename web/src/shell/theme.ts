// Applies the colour theme and the accent to the document.
import { normalizeAppTheme } from "../api/settings/app_settings";
import { applyLumbraAccentPalette, type ResolvedTheme } from "../styles/accent_palette";

export function resolveTheme(appTheme: unknown): ResolvedTheme {
  const theme = normalizeAppTheme(appTheme);
  if (theme !== "system") return theme;
  const prefersDark =
    typeof window.matchMedia === "function" && window.matchMedia("(prefers-color-scheme: dark)").matches;
  return prefersDark ? "dark" : "light";
}

export function applyDocumentTheme(appTheme: unknown, accent: unknown = "blue"): ResolvedTheme {
  const resolved = resolveTheme(appTheme);
  const root = document.documentElement;
  root.classList.toggle("dark", resolved === "dark");
  root.classList.toggle("light", resolved === "light");
  root.setAttribute("data-theme", resolved);
  root.style.colorScheme = resolved;
  applyLumbraAccentPalette(root, accent, resolved);
  return resolved;
}
