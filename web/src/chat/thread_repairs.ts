// Known damage of the agent's local thread files, recognised in error texts,
// and the repair prompts the page offers for it.
import {
  inspectThreadEncryptedContentState,
  inspectThreadLegacySessionMetaState,
  inspectThreadPermissionContextState,
  repairThreadEncryptedContentState,
  repairThreadLegacySessionMetaState,
  repairThreadPermissionContextState,
} from "../api/command_table";
import { asRecord, asText, isFiniteNumber, type JsonRecord } from "../api/normalize";

export type RepairKind = "encrypted" | "permission" | "legacy";

export interface RepairPrompt {
  kind: RepairKind;
  threadId: string;
  message: string;
  state: JsonRecord | null;
  count: number | null;
}

export function isEncryptedContentError(text: string): boolean {
  const lower = text.toLowerCase();
  return (
    lower.includes("thinking_signature_invalid") ||
    lower.includes("encrypted content could not be decrypted") ||
    (lower.includes("encrypted content") && lower.includes("could not be verified")) ||
    (lower.includes("encrypted_content") && lower.includes("could not be decrypted"))
  );
}

export function isPermissionContextError(text: string): boolean {
  const lower = text.toLowerCase();
  return (
    /permission_profile type=("managed"|'managed')/.test(lower) ||
    (lower.includes("sandbox_mode") && lower.includes("read-only")) ||
    lower.includes("file_system read :root") ||
    lower.includes("read :root") ||
    lower.includes("没有 write 权限") ||
    lower.includes("没有写权限") ||
    lower.includes("只读权限") ||
    (lower.includes("只读") && (lower.includes("无法") || lower.includes("不能")))
  );
}

export function isLegacySessionMetaError(text: string): boolean {
  const lower = text.toLowerCase();
  return lower.includes("does not start with session metadata") && lower.includes("rollout at ");
}

/** The prompt an error text calls for, or null; prompts already shown for the same damage are not repeated. */
export async function inspectForRepair(input: {
  threadId: string | null;
  message: string;
  accessMode: string;
  shownKeys: Set<string>;
  checkPermission?: boolean;
}): Promise<RepairPrompt | null> {
  const { threadId, message } = input;
  if (threadId === null) return null;
  if (isEncryptedContentError(message)) {
    const state = await inspectThreadEncryptedContentState({ threadId }).then(asRecord, () => null);
    const count = state && isFiniteNumber(state.totalEncryptedCount) ? state.totalEncryptedCount : null;
    return { kind: "encrypted", threadId, message, state, count };
  }
  if (input.checkPermission !== false && input.accessMode === "full-access" && isPermissionContextError(message)) {
    const state = await inspectThreadPermissionContextState({ threadId, accessMode: input.accessMode }).then(asRecord, () => null);
    if (!state || state.repairAvailable !== true) return null;
    const key = `permission:${threadId}:${asText(state.rolloutPath) || "unknown"}:${isFiniteNumber(state.latestMismatchedLine) ? state.latestMismatchedLine : 0}`;
    if (input.shownKeys.has(key)) return null;
    input.shownKeys.add(key);
    return { kind: "permission", threadId, message, state, count: isFiniteNumber(state.totalMismatchedCount) ? state.totalMismatchedCount : 0 };
  }
  if (isLegacySessionMetaError(message)) {
    const state = await inspectThreadLegacySessionMetaState({ threadId }).then(asRecord, () => null);
    if (!state || state.repairAvailable !== true) return null;
    const key = `legacy:${threadId}:${asText(state.rolloutPath)}:${isFiniteNumber(state.line) ? state.line : ""}`;
    if (input.shownKeys.has(key)) return null;
    input.shownKeys.add(key);
    return { kind: "legacy", threadId, message, state, count: null };
  }
  return null;
}

export async function runRepair(prompt: RepairPrompt): Promise<JsonRecord> {
  if (prompt.kind === "encrypted") return asRecord(await repairThreadEncryptedContentState({ threadId: prompt.threadId }));
  if (prompt.kind === "permission") return asRecord(await repairThreadPermissionContextState({ threadId: prompt.threadId, accessMode: "full-access" }));
  return asRecord(await repairThreadLegacySessionMetaState({ threadId: prompt.threadId }));
}

export interface RepairTexts {
  title: string;
  description: string;
  messageLabel: string;
  cancel: string;
  confirm: string;
  busy: string;
  success: (result: JsonRecord) => string;
  failed: (message: string) => string;
}

export function repairTexts(prompt: RepairPrompt, locale: string): RepairTexts {
  const zh = locale === "zh-CN";
  const n = prompt.count ?? 0;
  if (prompt.kind === "encrypted") {
    return {
      title: zh ? "修复对话历史" : "Repair Thread History",
      description:
        prompt.count === null
          ? zh
            ? "当前对话返回了加密推理内容校验失败错误。可以清理本地历史中的加密推理字段，保留可读消息和摘要。"
            : "This thread returned an encrypted reasoning verification error. You can remove encrypted reasoning fields from local history while keeping readable messages and summaries."
          : n === 0
            ? zh
              ? "当前对话返回了加密推理内容校验失败错误，但本地文件已没有残留加密字段。修复会强制重载当前运行时历史，清掉旧进程中的失效内存态。"
              : "This thread returned an encrypted reasoning verification error, but the local file no longer has encrypted fields. Repair will reload runtime history to clear stale in-memory state."
            : zh
              ? `当前对话包含 ${n} 处本地加密推理内容，已被当前运行时判定为无法验证。修复会清理这些加密字段，保留可读消息和摘要。`
              : `This thread has ${n} encrypted reasoning entries that the current runtime cannot verify. Repair removes those encrypted fields while keeping readable messages and summaries.`,
      messageLabel: zh ? "触发消息" : "Trigger message",
      cancel: zh ? "取消" : "Cancel",
      confirm: zh ? "修复" : "Repair",
      busy: zh ? "修复中..." : "Repairing...",
      success: (result) => {
        const repaired = isFiniteNumber(result.totalEncryptedCount) ? result.totalEncryptedCount : 0;
        if (repaired > 0) return zh ? `已修复当前对话中的加密推理历史，共清理 ${repaired} 处。请重新发送刚才的消息。` : `Repaired encrypted reasoning history in this thread (${repaired} entries). Please resend the message.`;
        return zh ? "当前对话文件里没有残留加密字段，已重载运行时历史。请重新发送刚才的消息。" : "No encrypted fields remained in the thread file, so the runtime history was reloaded. Please resend the message.";
      },
      failed: (message) => (zh ? `加密推理历史修复失败: ${message}` : `Encrypted reasoning repair failed: ${message}`),
    };
  }
  if (prompt.kind === "permission") {
    const line = prompt.state?.latestMismatchedLine;
    return {
      title: zh ? "修复权限上下文" : "Repair Permission Context",
      description: isFiniteNumber(line)
        ? zh
          ? `当前对话的本地历史里检测到 ${n} 处过期的只读权限上下文，最新位置在第 ${line} 行；当前线程已是完全访问权限。修复会先备份 rollout，再只替换这些结构化权限上下文。`
          : `The local history for this thread has ${n} stale read-only permission context entries, latest at line ${line}, while the current thread is full access. Repair backs up the rollout and only replaces those structured permission context entries.`
        : zh
          ? `当前对话的本地历史里检测到 ${n} 处过期的只读权限上下文，但当前线程已是完全访问权限。修复会先备份 rollout，再只替换这些结构化权限上下文。`
          : `The local history for this thread has ${n} stale read-only permission context entries, while the current thread is full access. Repair backs up the rollout and only replaces those structured permission context entries.`,
      messageLabel: zh ? "触发消息" : "Trigger message",
      cancel: zh ? "取消" : "Cancel",
      confirm: zh ? "修复并重载" : "Repair and Reload",
      busy: zh ? "修复中..." : "Repairing...",
      success: (result) => {
        const repaired = isFiniteNumber(result.totalMismatchedCount) ? result.totalMismatchedCount : 0;
        if (repaired > 0) return zh ? `已修复当前对话中的权限上下文，共更新 ${repaired} 处。运行时历史已重载。` : `Repaired permission context in this thread (${repaired} entries). Runtime history was reloaded.`;
        return zh ? "当前对话文件里没有过期权限上下文，已重载运行时历史。" : "No stale permission context remained in the thread file, so the runtime history was reloaded.";
      },
      failed: (message) => (zh ? `权限上下文修复失败: ${message}` : `Permission context repair failed: ${message}`),
    };
  }
  const line = prompt.state?.line;
  return {
    title: zh ? "修复对话加载" : "Repair Thread Loading",
    description: isFiniteNumber(line)
      ? zh
        ? `当前对话加载失败，检测到本地历史第 ${line} 行 metadata 使用了旧格式。修复会先备份 rollout，再只转换这条 metadata 的结构。`
        : `This thread failed to load because local history metadata at line ${line} uses an old shape. Repair backs up the rollout and only converts that metadata structure.`
      : zh
        ? "当前对话加载失败，检测到本地历史 metadata 使用了旧格式。修复会先备份 rollout，再只转换这条 metadata 的结构。"
        : "This thread failed to load because local history metadata uses an old shape. Repair backs up the rollout and only converts that metadata structure.",
    messageLabel: zh ? "加载错误" : "Load error",
    cancel: zh ? "取消" : "Cancel",
    confirm: zh ? "尝试修复并加载" : "Repair and Load",
    busy: zh ? "修复中..." : "Repairing...",
    success: (result) =>
      result.action === "patched-rollout"
        ? zh
          ? "已修复当前对话的历史 metadata，并重新加载对话。"
          : "Repaired this thread history metadata and reloaded the conversation."
        : zh
          ? "当前对话历史 metadata 已是新格式，已重新加载运行时。"
          : "This thread history metadata is already current, so the runtime was reloaded.",
    failed: (message) => (zh ? `对话加载修复失败: ${message}` : `Thread load repair failed: ${message}`),
  };
}
