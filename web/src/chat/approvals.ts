// Approval and elicitation requests of the agent: building the pending
// approval shown to the user and the answer sent back for a decision.
import { asRecord, isPlainObject, type JsonRecord } from "../api/normalize";
import type { WorkspaceChatPageText } from "./chat_texts";

export type ApprovalKind = "commandExecution" | "fileChange" | "permissions" | "mcpElicitation" | "generic";

export interface PermissionProfile {
  network?: JsonRecord;
  fileSystem?: JsonRecord;
}

export interface PendingApproval {
  requestId: string | number;
  kind: ApprovalKind;
  title: string;
  description: string;
  command: string;
  permissions: PermissionProfile | null;
  method: string;
  /** The thread the request belongs to: the native side answers only a request pending for it. */
  threadId: string | null;
}

export function sameRequestId(a: string | number, b: string | number): boolean {
  return String(a) === String(b);
}

export function normalizeRequestedPermissions(value: unknown): PermissionProfile | null {
  if (!isPlainObject(value)) return null;
  let copy: JsonRecord;
  try {
    copy = JSON.parse(JSON.stringify(value)) as JsonRecord;
  } catch {
    return null;
  }
  const profile: PermissionProfile = {};
  if (isPlainObject(copy.network)) profile.network = copy.network;
  const fileSystem = copy.fileSystem ?? copy.file_system;
  if (isPlainObject(fileSystem)) profile.fileSystem = fileSystem;
  return profile;
}

function pathList(value: unknown): string {
  return (Array.isArray(value) ? value : [])
    .filter((entry): entry is string => typeof entry === "string" && entry.trim().length > 0)
    .map((entry) => entry.trim())
    .join(", ");
}

export function formatRequestedPermissionsForDisplay(profile: PermissionProfile | null): string {
  if (profile === null) return "permissions: unknown";
  const lines: string[] = [];
  const network = profile.network;
  if (network && "enabled" in network) lines.push(network.enabled === true ? "network: enabled" : `network: ${String(network.enabled)}`);
  const fileSystem = profile.fileSystem ?? {};
  const read = pathList(fileSystem.read);
  if (read) lines.push(`fs.read: ${read}`);
  const write = pathList(fileSystem.write);
  if (write) lines.push(`fs.write: ${write}`);
  if (typeof fileSystem.globScanMaxDepth === "number") lines.push(`fs.globScanMaxDepth: ${fileSystem.globScanMaxDepth}`);
  if (Array.isArray(fileSystem.entries) && fileSystem.entries.length > 0) lines.push(`fs.entries: ${fileSystem.entries.length}`);
  return lines.length > 0 ? lines.join("\n") : "permissions: none";
}

function text(value: unknown): string | null {
  return typeof value === "string" && value.trim().length > 0 ? value : null;
}

function commandOf(value: unknown): string | null {
  if (Array.isArray(value)) return value.length > 0 ? value.map(String).join(" ") : null;
  return text(value);
}

/** The pending approval of a server request, or null when the request carries no id. */
export function buildPendingApproval(message: JsonRecord, texts: WorkspaceChatPageText): PendingApproval | null {
  const requestId = message.id;
  if (typeof requestId !== "string" && typeof requestId !== "number") return null;
  const method = typeof message.method === "string" ? message.method : "";
  const params = asRecord(message.params);
  const cwd = text(params.cwd);
  const cwdLine = cwd ? [`cwd: ${cwd}`] : [];
  const base = { requestId, method, permissions: null as PermissionProfile | null, threadId: text(params.threadId) };
  if (method === "item/commandExecution/requestApproval") {
    return {
      ...base,
      kind: "commandExecution",
      title: texts.approvalCommandTitle,
      description: text(params.reason) ?? texts.approvalCommandDescription,
      command: [...cwdLine, commandOf(params.command) ?? texts.approvalCommandMissing].join("\n"),
    };
  }
  if (method === "item/fileChange/requestApproval") {
    return {
      ...base,
      kind: "fileChange",
      title: texts.approvalFileTitle,
      description: text(params.reason) ?? texts.approvalFileDescription,
      command: [...cwdLine, text(params.grantRoot) ?? text(params.itemId) ?? texts.approvalFileMissing].join("\n"),
    };
  }
  if (method === "item/permissions/requestApproval") {
    const permissions = normalizeRequestedPermissions(params.permissions);
    const environment = text(params.environmentId) ?? text(params.environment_id);
    return {
      ...base,
      kind: "permissions",
      title: texts.approvalPermissionTitle,
      description: text(params.reason) ?? texts.approvalPermissionDescription,
      command: [...(environment ? [texts.approvalEnvironmentLabel(environment)] : []), ...cwdLine, formatRequestedPermissionsForDisplay(permissions)].join("\n"),
      permissions,
    };
  }
  if (method === "mcpServer/elicitation/request") {
    const request = asRecord(params.request ?? params);
    const meta = asRecord(request.meta ?? request._meta);
    const toolCall = meta.codex_approval_kind === "mcp_tool_call";
    const server = text(params.serverName) ?? text(params.server_name) ?? texts.approvalUnknownMcpServer;
    const tool = text(meta.tool_title) ?? text(meta.tool_name) ?? text(meta.connector_name);
    const lines = [texts.approvalServerLabel(server)];
    if (tool) lines.push(texts.approvalToolLabel(tool));
    if (text(request.mode)) lines.push(texts.approvalModeLabel(request.mode as string));
    if (text(request.url)) lines.push(texts.approvalUrlLabel(request.url as string));
    const description = text(meta.tool_description);
    if (description) lines.push(...description.split("\n").filter((line) => line.trim().length > 0));
    return {
      ...base,
      kind: "mcpElicitation",
      title: toolCall ? texts.approvalMcpToolTitle : texts.approvalMcpTitle,
      description: text(request.message) ?? (toolCall ? texts.approvalMcpToolDescription : texts.approvalMcpDescription),
      command: lines.join("\n"),
    };
  }
  return {
    ...base,
    kind: "generic",
    title: texts.approvalGenericTitle,
    description: text(params.reason) ?? texts.approvalGenericDescription,
    command: method,
  };
}

export function buildServerApprovalResult(approval: Pick<PendingApproval, "kind" | "permissions">, decision: "accept" | "decline"): JsonRecord {
  switch (approval.kind) {
    case "mcpElicitation":
      return decision === "accept" ? { action: "accept", content: {} } : { action: "decline", content: null };
    case "permissions": {
      const permissions: JsonRecord = {};
      if (decision === "accept" && approval.permissions) {
        if (approval.permissions.network) permissions.network = approval.permissions.network;
        if (approval.permissions.fileSystem) permissions.fileSystem = approval.permissions.fileSystem;
      }
      return { permissions, scope: "turn" };
    }
    default:
      return { decision };
  }
}

/** Inserts the approval in arrival order, replacing one with the same id in place. */
export function upsertPendingApproval(list: PendingApproval[], approval: PendingApproval): PendingApproval[] {
  const index = list.findIndex((entry) => sameRequestId(entry.requestId, approval.requestId));
  if (index < 0) return [...list, approval];
  const next = [...list];
  next[index] = approval;
  return next;
}

export function removePendingApproval(list: PendingApproval[], requestId: string | number): PendingApproval[] {
  const next = list.filter((entry) => !sameRequestId(entry.requestId, requestId));
  return next.length === list.length ? list : next;
}
