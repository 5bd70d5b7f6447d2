// Native file dialogs through the shell's dialog commands. Each returns the
// chosen path, or null when the user cancels, several paths come back, or the
// page runs outside the desktop shell.
import { invokeCommand, isDesktopRuntime } from "./runtime";

interface DialogFilter {
  name: string;
  extensions: string[];
}

const LAUNCHER_SCRIPTS: DialogFilter = { name: "Launcher Scripts", extensions: ["cmd", "bat"] };
const ZAZAVA_EXPORT: DialogFilter = { name: "Zazava Export", extensions: ["zip"] };
const IMAGES: DialogFilter = { name: "Images", extensions: ["png", "jpg", "jpeg", "webp"] };

function singlePath(answer: unknown): string | null {
  if (typeof answer === "string") return answer;
  if (Array.isArray(answer) && answer.length === 1 && typeof answer[0] === "string") return answer[0];
  return null;
}

async function openDialog(options: Record<string, unknown>): Promise<string | null> {
  if (!isDesktopRuntime()) return null;
  return singlePath(await invokeCommand("plugin:dialog|open", { options: { multiple: false, ...options } }));
}

async function saveDialog(options: Record<string, unknown>): Promise<string | null> {
  if (!isDesktopRuntime()) return null;
  return singlePath(await invokeCommand("plugin:dialog|save", { options }));
}

function trimmedDefault(defaultPath: unknown): Record<string, unknown> {
  const trimmed = typeof defaultPath === "string" ? defaultPath.trim() : "";
  return trimmed.length > 0 ? { defaultPath: trimmed } : {};
}

export const pickWorkspaceDirectory = (defaultPath?: string) => openDialog({ directory: true, ...trimmedDefault(defaultPath) });
export const pickSkinThemeDirectory = (defaultPath?: string) => openDialog({ directory: true, ...trimmedDefault(defaultPath) });
export const pickComposerAttachmentFile = () => openDialog({ directory: false });
export const pickProviderScriptPath = () => openDialog({ directory: false, filters: [LAUNCHER_SCRIPTS] });
export const pickProviderScriptSavePath = (defaultPath: string) => saveDialog({ defaultPath, filters: [LAUNCHER_SCRIPTS] });
export const pickImageSavePath = (defaultPath: string) => saveDialog({ defaultPath, filters: [IMAGES] });
export const pickDataImportPackagePath = () => openDialog({ directory: false, filters: [ZAZAVA_EXPORT] });

/** "zazava-export-2025-01-02-03-04-05-678.zazava-export.zip" for the given time. */
export function defaultDataExportFileName(now: Date = new Date()): string {
  const stamp = now.toISOString().replace(/[:.]/g, "-").replace("T", "-").replace("Z", "");
  return `zazava-export-${stamp}.zazava-export.zip`;
}

export const pickDataExportSavePath = () => saveDialog({ defaultPath: defaultDataExportFileName(), filters: [ZAZAVA_EXPORT] });
