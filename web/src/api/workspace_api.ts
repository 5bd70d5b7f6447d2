// Workspace commands used by the application shell.
import { commandWrapper, previewValue } from "./command_wrapper";
import { asFlag, asNumber, asTextList, asTextOrNull, isPlainObject, type JsonRecord } from "./normalize";

export type WorkspaceEntry = JsonRecord & {
  id: string;
  createdAt: number;
  pinned: boolean;
  internal: boolean;
  connectedProfileIds: string[];
  pinnedThreadIds: string[];
};

export function normalizeWorkspaceList(value: unknown): WorkspaceEntry[] {
  return (Array.isArray(value) ? value : []).filter(isPlainObject).map((raw) => ({
    ...raw,
    id: typeof raw.id === "string" ? raw.id : "",
    createdAt: asNumber(raw.createdAt),
    pinned: asFlag(raw.pinned),
    internal: asFlag(raw.internal),
    connectedProfileIds: asTextList(raw.connectedProfileIds),
    pinnedThreadIds: asTextList(raw.pinnedThreadIds),
  }));
}

export const listWorkspaces = commandWrapper<WorkspaceEntry[]>("list_workspaces", [], {
  preview: previewValue<WorkspaceEntry[]>([]),
  normalize: normalizeWorkspaceList,
});

/** The "open in" programs that exist on this machine: an id, a label and `available` true. */
export function normalizeOpenWorkspaceTargets(value: unknown): JsonRecord[] {
  return (Array.isArray(value) ? value : []).filter(
    (target): target is JsonRecord =>
      isPlainObject(target) && asTextOrNull(target.id) !== null && asTextOrNull(target.label) !== null && target.available === true,
  );
}

export const listOpenWorkspaceTargets = commandWrapper<JsonRecord[]>("list_open_workspace_targets", ["workspaceId"], {
  preview: previewValue<JsonRecord[]>([]),
  normalize: normalizeOpenWorkspaceTargets,
});

export const addWorkspace = commandWrapper("add_workspace", [
  "path",
  "codexBin",
  "profileId",
  "supplierId",
  "realProviderOverride",
]);

export const codexDoctor = commandWrapper("codex_doctor", ["codexBin"]);

export function workspaceName(entry: WorkspaceEntry | null | undefined): string {
  return typeof entry?.name === "string" ? entry.name : "";
}

export function workspacePath(entry: WorkspaceEntry | null | undefined): string {
  return typeof entry?.path === "string" ? entry.path : "";
}
