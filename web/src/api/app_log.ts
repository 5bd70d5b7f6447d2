// The front end's one log helper: the console, and inside the desktop shell
// the program's log file through the shell's log command.
import { invokeCommand, isCommandUnavailable, isDesktopRuntime } from "./runtime";

export type AppLogLevel = "trace" | "debug" | "info" | "warn" | "error";

export function formatLogDetails(details: unknown): string {
  if (details instanceof Error) return details.stack ?? details.message;
  if (typeof details === "string") return details;
  if (typeof details === "number" || typeof details === "boolean" || details === null) return String(details);
  try {
    const json = JSON.stringify(details);
    if (json !== undefined) return json;
  } catch {
    // Cyclic or otherwise unserialisable: fall through to the plain text.
  }
  return Object.prototype.toString.call(details);
}

export function formatLogLine(area: string, message: string, details?: unknown): string {
  const line = `[${area}] ${message}`;
  return details === undefined ? line : `${line} ${formatLogDetails(details)}`;
}

function writeConsole(level: AppLogLevel, line: string): void {
  const method = level === "trace" ? "debug" : level;
  console[method](line);
}

export function appLog(level: AppLogLevel, area: string, message: string, details?: unknown): void {
  // A subsystem this build lacks is expected, not a warning.
  if (isCommandUnavailable(details) && (level === "warn" || level === "error")) level = "debug";
  try {
    const line = formatLogLine(area, message, details);
    writeConsole(level, line);
    if (isDesktopRuntime()) {
      void invokeCommand("plugin:log|log", { level, message: line }).catch(() => undefined);
    }
  } catch {
    // Logging must never break the caller.
  }
}
