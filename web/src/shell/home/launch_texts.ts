// Texts of the home view's launch context, its model controls, the
// connection line and the worktree provisioning panel.

export interface LaunchText {
  launchContext: string;
  searchWorkspace: string;
  noMatchingWorkspace: string;
  newProject: string;
  launchLocal: string;
  launchNewWorktree: string;
  environment: string;
  noEnvironment: string;
  workspaceDefaultEnvironment: string;
  configuredEnvironments: string;
  environmentSettings: string;
  environmentUnavailable: string;
  worktreeEnvironmentUnavailable: string;
  worktreeUnavailable: string;
  creatingWorktree: string;
  detachedHead: string;
  searchBranch: string;
  noGitBranch: string;
  localFileStatus: string;
  localBranches: string;
  localChangesCount: (count: number) => string;
  providerLabel: string;
  supplierLabel: string;
  inheritDefault: string;
  officialSupplier: string;
  terminalMode: string;
  inheritTerminalMode: string;
  terminalModeAttached: string;
  terminalModeDetached: string;
  activeProvider: string;
  workspacePath: string;
  attach: string;
  model: string;
  thinking: string;
  permission: string;
  fast: string;
  plan: string;
  goal: string;
  defaultThinking: string;
  permissionOptions: { id: "read-only" | "default" | "full"; label: string }[];
  provisioningTitle: string;
  provisioningRegistering: string;
  provisioningConnecting: string;
  provisioningTarget: string;
  provisioningFailed: string;
  recoveryIncomplete: string;
  recoverySteps: Record<"removeWorkspace" | "removeGitWorktree" | "refreshWorkspaces", string>;
  worktreeRetained: string;
  close: string;
}

const ZH: LaunchText = {
  launchContext: "启动上下文",
  searchWorkspace: "搜索工作区",
  noMatchingWorkspace: "没有匹配的工作区",
  newProject: "新建项目",
  launchLocal: "在本地处理",
  launchNewWorktree: "新工作树",
  environment: "环境",
  noEnvironment: "无环境",
  workspaceDefaultEnvironment: "工作区默认环境",
  configuredEnvironments: "可用环境",
  environmentSettings: "环境设置",
  environmentUnavailable: "所选环境已不可用，请重新选择。",
  worktreeEnvironmentUnavailable: "工作区专属环境不能用于新工作树。",
  worktreeUnavailable: "当前项目不是 Git 仓库，无法创建新工作树。",
  creatingWorktree: "正在创建工作树…",
  detachedHead: "分离 HEAD",
  searchBranch: "搜索分支",
  noGitBranch: "没有 Git 分支",
  localFileStatus: "本地文件状态",
  localBranches: "本地分支",
  localChangesCount: (count) => (count === 0 ? "工作树干净" : `${count} 项本地更改`),
  providerLabel: "Provider",
  supplierLabel: "提供商",
  inheritDefault: "继承默认",
  officialSupplier: "[官方]",
  terminalMode: "终端模式",
  inheritTerminalMode: "跟随全局",
  terminalModeAttached: "附着",
  terminalModeDetached: "剥离",
  activeProvider: "当前 Provider",
  workspacePath: "路径",
  attach: "附件",
  model: "模型",
  thinking: "思考",
  permission: "权限",
  fast: "Fast",
  plan: "计划",
  goal: "目标",
  defaultThinking: "默认",
  permissionOptions: [
    { id: "read-only", label: "只读权限" },
    { id: "default", label: "默认权限" },
    { id: "full", label: "完全访问权限" },
  ],
  provisioningTitle: "正在初始化工作树环境",
  provisioningRegistering: "正在注册新的工作区…",
  provisioningConnecting: "正在连接 Codex 环境…",
  provisioningTarget: "目标工作树",
  provisioningFailed: "工作树初始化失败",
  recoveryIncomplete: "恢复未完成",
  recoverySteps: { removeWorkspace: "移除工作区记录", removeGitWorktree: "移除 Git 工作树", refreshWorkspaces: "刷新工作区列表" },
  worktreeRetained: "工作树已保留，避免工作区记录指向不存在的目录。",
  close: "关闭",
};

const EN: LaunchText = {
  launchContext: "Launch context",
  searchWorkspace: "Search workspaces",
  noMatchingWorkspace: "No matching workspace",
  newProject: "New Project",
  launchLocal: "Work locally",
  launchNewWorktree: "New worktree",
  environment: "Environment",
  noEnvironment: "No environment",
  workspaceDefaultEnvironment: "Workspace default environment",
  configuredEnvironments: "Available environments",
  environmentSettings: "Environment settings",
  environmentUnavailable: "The selected environment is no longer available.",
  worktreeEnvironmentUnavailable: "A workspace-scoped environment cannot be used by a new worktree.",
  worktreeUnavailable: "This project is not a Git repository, so a worktree cannot be created.",
  creatingWorktree: "Creating worktree…",
  detachedHead: "Detached HEAD",
  searchBranch: "Search branches",
  noGitBranch: "No Git branches",
  localFileStatus: "Local file status",
  localBranches: "Local branches",
  localChangesCount: (count) => (count === 0 ? "Working tree clean" : `${count} local change${count === 1 ? "" : "s"}`),
  providerLabel: "Provider",
  supplierLabel: "Supplier",
  inheritDefault: "Inherit Default",
  officialSupplier: "[Official]",
  terminalMode: "Terminal mode",
  inheritTerminalMode: "Follow Global",
  terminalModeAttached: "Attached",
  terminalModeDetached: "Detached",
  activeProvider: "Active Provider",
  workspacePath: "Path",
  attach: "Attach",
  model: "Model",
  thinking: "Thinking",
  permission: "Permission",
  fast: "Fast",
  plan: "Plan",
  goal: "Goal",
  defaultThinking: "Default",
  permissionOptions: [
    { id: "read-only", label: "Read Only" },
    { id: "default", label: "Default Access" },
    { id: "full", label: "Full Access" },
  ],
  provisioningTitle: "Initializing worktree environment",
  provisioningRegistering: "Registering the new workspace…",
  provisioningConnecting: "Connecting the Codex environment…",
  provisioningTarget: "Target worktree",
  provisioningFailed: "Worktree initialization failed",
  recoveryIncomplete: "Recovery incomplete",
  recoverySteps: { removeWorkspace: "Remove workspace record", removeGitWorktree: "Remove Git worktree", refreshWorkspaces: "Refresh workspace list" },
  worktreeRetained: "The worktree was retained so its workspace record does not point to a missing directory.",
  close: "Close",
};

export function getLaunchText(locale: string): LaunchText {
  return locale === "zh-CN" ? ZH : EN;
}
