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

export async function isCurrentWindowMaximized(): Promise<boolean> {
  return (await windowCommand("is_maximized")) === true;
}
