// Operations on the current window through the shell's window commands.
// Outside the desktop shell they do nothing.
import { getDesktopRuntimeProbe, invokeCommand, isDesktopRuntime } from "./runtime";

function currentLabel(): string {
  return getDesktopRuntimeProbe().currentWindowLabel ?? "main";
}

async function windowCommand(command: string): Promise<unknown> {
  if (!isDesktopRuntime()) return null;
  return invokeCommand(`plugin:window|${command}`, { label: currentLabel() });
}

export const closeCurrentWindow = () => windowCommand("close");
export const hideCurrentWindow = () => windowCommand("hide");
export const minimizeCurrentWindow = () => windowCommand("minimize");
export const toggleMaximizeCurrentWindow = () => windowCommand("toggle_maximize");
export const startDraggingCurrentWindow = () => windowCommand("start_dragging");

/** The id of the program's tray icon. */
export const MAIN_TRAY_ICON_ID = "main-tray";

/**
 * Whether the program shows its tray icon: the shell answers with the
 * icon's handle, or with nothing (or an error, where it has no tray at all).
 */
export async function isTrayIconShown(): Promise<boolean> {
  if (!isDesktopRuntime()) return false;
  try {
    return (await invokeCommand("plugin:tray|get_by_id", { id: MAIN_TRAY_ICON_ID })) != null;
  } catch {
    return false;
  }
}

export async function isCurrentWindowMaximized(): Promise<boolean> {
  return (await windowCommand("is_maximized")) === true;
}
