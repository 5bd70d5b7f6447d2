// Parsing of the general page's typed fields into settings record values.

/** An integer port from 1 to 65535, or null for anything else (an empty field included). */
export function parseDebuggingPort(text: string): number | null {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed)) return null;
  const port = Number(trimmed);
  return port >= 1 && port <= 65535 ? port : null;
}

/** The Codex Bin field: blank means the default binary. */
export function codexBinValue(text: string): string | null {
  return text.trim().length === 0 ? null : text;
}

/** The slider's 0..100 as the record's 0..1 volume. */
export function sliderVolume(position: number): number {
  return Number.isFinite(position) ? Math.min(1, Math.max(0, position / 100)) : 0;
}
