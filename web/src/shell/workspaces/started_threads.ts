// Threads other screens start or open in the chat workspace: the skill
// creator's thread (a skill mention in the composer), the skin studio's
// thread (its prompt as composer text) and a Symphony thread opened by id.
import { createCapabilityComposerDocument, createComposerDocumentFromPlainText } from "../../composer/composer_document";
import type { WorkspaceEntry } from "../../api/workspace_api";
import { workspaceName } from "../../api/workspace_api";
import { useAppShellStore } from "../app_store";
import { useChatTabsStore } from "../tabs/chat_tabs_store";
import { handleOpenThread, newThreadRoute, openNewThreadTab, refreshThreadsForWorkspace, threadsForWorkspace } from "./workspace_controller";

export interface StartedThreadText {
  skillThreadFailed: string;
  skillPathMissing: string;
  skillWorkspaceMissing: string;
}

const ZH: StartedThreadText = {
  skillThreadFailed: "无法创建技能会话",
  skillPathMissing: "skill-creator 缺少 SKILL.md 路径。",
  skillWorkspaceMissing: "未找到技能所在工作区。",
};

const EN: StartedThreadText = {
  skillThreadFailed: "Cannot create skill thread",
  skillPathMissing: "skill-creator is missing its SKILL.md path.",
  skillWorkspaceMissing: "The skill workspace was not found.",
};

export function getStartedThreadText(locale: string): StartedThreadText {
  return locale === "zh-CN" ? ZH : EN;
}

export type StartedThreadResult = { tabId: string } | { title: string; message: string } | null;

/** Opens a new thread of the skill's workspace with the skill mentioned in the composer. */
export function handleStartSkillThread(input: { workspaceId: string; skillName: string; skillPath: string | null }, texts: StartedThreadText): StartedThreadResult {
  const shell = useAppShellStore.getState();
  if (shell.windowContext.kind === "detachedTab") return null;
  const path = input.skillPath?.trim() ?? "";
  if (path.length === 0) return { title: texts.skillThreadFailed, message: texts.skillPathMissing };
  const workspace = shell.workspaces.find((entry) => entry.id === input.workspaceId);
  if (!workspace) return { title: texts.skillThreadFailed, message: texts.skillWorkspaceMissing };
  const composerDocument = createCapabilityComposerDocument({ kind: "skill", entityId: path, label: input.skillName, path });
  return { tabId: openNewThreadTab(workspace, { composerDocument }, newThreadRoute(workspace)) };
}

/** Opens a new thread of the skin studio's workspace with its prompt in the composer. */
export function handleStartSkinThread(input: { workspace: WorkspaceEntry; prompt: string; title?: string | null }): StartedThreadResult {
  if (input.prompt.trim().length === 0) return null;
  const shell = useAppShellStore.getState();
  const active = useChatTabsStore.getState().tabs.find((tab) => tab.id === shell.activeTabId) ?? null;
  const route = active
    ? { profileId: active.profileId, supplierId: active.supplierId, realProviderOverride: active.realProviderOverride }
    : newThreadRoute(input.workspace);
  const others = shell.workspaces.filter((entry) => entry.id !== input.workspace.id);
  shell.set({ workspaces: [...others, input.workspace], selectedWorkspaceId: input.workspace.id });
  const label = input.title?.trim() || workspaceName(input.workspace);
  return { tabId: openNewThreadTab(input.workspace, { label, composerDocument: createComposerDocumentFromPlainText(input.prompt) }, route) };
}

/** Opens a thread Symphony names: its workspace is selected and the list read again when the thread is not in it. */
export async function handleOpenSymphonyThread(workspaceId: string, threadId: string): Promise<boolean> {
  const shell = useAppShellStore.getState();
  const workspace = shell.workspaces.find((entry) => entry.id === workspaceId);
  if (!workspace) return false;
  const listed = () => threadsForWorkspace(workspaceId).find((thread) => thread.id === threadId) ?? null;
  const thread = listed() ?? (await refreshThreadsForWorkspace(workspaceId)).find((entry) => entry.id === threadId) ?? null;
  if (!thread) return false;
  useAppShellStore.getState().set({ selectedWorkspaceId: workspaceId, screen: "chat" });
  handleOpenThread(workspace, thread);
  return true;
}
