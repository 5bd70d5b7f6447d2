// Texts of the home view.

export interface HomeText {
  heroTitle: string;
  heroSubtitle: string;
  quickPrompts: string[];
  startWithTemplates: string;
  projectsTitle: string;
  homeLayoutCompact: string;
  homeLayoutFull: string;
  projectRecentTab: string;
  projectMineTab: string;
  newProject: string;
  searchProjectsPlaceholder: string;
  refresh: string;
  projectTypeWorkspace: string;
  projectThreadCount: (count: number) => string;
  projectNoThreads: string;
  recentThreads: string;
  threadList: string;
  connected: string;
  disconnected: string;
  connectionConnecting: string;
  connectionConnected: string;
  connectionFailed: string;
  connectionPending: string;
  activeProvider: string;
  reconnect: string;
  noWorkspaces: string;
  addWorkspace: string;
  selectWorkspaceFirst: string;
  noThreadsInWorkspace: string;
  noWorkspaceSelected: string;
  launchLocal: string;
  pinWorkspace: string;
  unpinWorkspace: string;
  removeFromProjectThreadList: string;
  pinThread: string;
  unpinThread: string;
  copyThreadId: string;
  archiveThread: string;
  renameThread: string;
  renameDialogTitleThread: string;
  renameInputPlaceholder: string;
  confirmRename: string;
  close: string;
  removedFromThreadList: string;
  confirmInSeconds: (seconds: number) => string;
  undo: string;
  confirmingRemoval: string;
  removeThreadFailed: string;
  preview: string;
  user: string;
  cwd: string;
  thread: string;
  messageCounts: (total: number, user: number) => string;
  startFailed: string;
  importThread: string;
  importThreadHint: string;
  importThreadId: string;
  importInputPlaceholder: string;
  importProvider: string;
  autoResolve: string;
  importAction: string;
  importing: string;
  renameWorkspace: string;
  deleteWorkspace: string;
  renameDialogTitleWorkspace: string;
  deleteWorkspaceTitle: string;
  confirmRemoveWorkspace: string;
  deleteWorkspaceHint: string;
  cancel: string;
  confirmDelete: string;
  deleting: string;
  saving: string;
  threadIdRequired: string;
  multipleProfilesDetected: (thread: string, provider: string, labels: string) => string;
  profileResolutionFailed: (thread: string, provider: string) => string;
  cannotConnectSession: (label: string) => string;
  importThreadSuccess: (thread: string, profile: string) => string;
  threadAlreadyImported: (thread: string, workspace: string) => string;
  selectProjects: string;
  projectSelected: string;
  gridView: string;
  listView: string;
  scanSubdirectoryThreads: string;
  symphonyState: (state: string) => string;
  symphonyRunning: string;
  symphonyRetry: (attempt: number | null) => string;
  symphonyAutoRun: string;
  openThreadDetached: string;
  auto: string;
  providerLabel: string;
  supplierLabel: string;
  officialSupplier: string;
  forkThread: string;
  deleteThread: string;
  confirmRemove: string;
  deleteThreadHint: string;
}

const ZH: HomeText = {
  heroTitle: "你今天要构建什么？",
  heroSubtitle: "Zazava 把线程、终端、Git、浏览器和任务收敛到一个本地工程工作流。",
  quickPrompts: ["帮我梳理这个仓库的结构", "检查当前工作区的风险点", "为最近改动写测试", "给我一个实现计划"],
  startWithTemplates: "从模板开始...",
  projectsTitle: "项目",
  homeLayoutCompact: "精简",
  homeLayoutFull: "完整",
  projectRecentTab: "最近",
  projectMineTab: "我的工作区",
  newProject: "新建项目",
  searchProjectsPlaceholder: "搜索工作区...",
  refresh: "刷新",
  projectTypeWorkspace: "工作区",
  projectThreadCount: (count) => `${count} 个会话`,
  projectNoThreads: "还没有会话",
  recentThreads: "最近会话",
  threadList: "会话列表",
  connected: "已连接",
  disconnected: "未连接",
  connectionConnecting: "连接中",
  connectionConnected: "已连接",
  connectionFailed: "连接失败",
  connectionPending: "等待连接",
  activeProvider: "当前 Provider",
  reconnect: "重新连接",
  noWorkspaces: "还没有工作区",
  addWorkspace: "添加工作区",
  selectWorkspaceFirst: "请先选择一个工作区",
  noThreadsInWorkspace: "当前工作区还没有会话",
  noWorkspaceSelected: "未选择工作区",
  launchLocal: "在本地处理",
  pinWorkspace: "置顶工作区",
  unpinWorkspace: "取消置顶",
  removeFromProjectThreadList: "从会话列表移除",
  pinThread: "置顶会话",
  unpinThread: "取消置顶会话",
  copyThreadId: "复制 Thread ID",
  archiveThread: "归档会话",
  renameThread: "重命名会话",
  renameDialogTitleThread: "重命名会话",
  renameInputPlaceholder: "输入新名称",
  confirmRename: "确认重命名",
  close: "关闭",
  removedFromThreadList: "已从会话列表移除",
  confirmInSeconds: (seconds) => `${seconds} 秒后确认移出`,
  undo: "撤销",
  confirmingRemoval: "正在确认移出会话",
  removeThreadFailed: "移出会话失败",
  preview: "预览",
  user: "用户",
  cwd: "目录 ",
  thread: "线程 ",
  messageCounts: (total, user) => `[${total} 条, 用户 ${user} 条]`,
  startFailed: "启动会话失败",
  importThread: "导入 Thread",
  importThreadHint: "导入后只会同步到对应项目与线程列表，不会直接打开对话；如果项目还没加入，会先按该 cwd 创建工作区。",
  importThreadId: "导入 Thread ID",
  importInputPlaceholder: "输入 thread id，例如 thr_123...",
  importProvider: "导入 provider",
  autoResolve: "自动解析",
  importAction: "导入",
  importing: "导入中...",
  renameWorkspace: "重命名工作区",
  deleteWorkspace: "删除工作区",
  renameDialogTitleWorkspace: "重命名工作区",
  deleteWorkspaceTitle: "删除工作区",
  confirmRemoveWorkspace: "确认删除",
  deleteWorkspaceHint: "从应用中删除？这不会删除磁盘上的文件夹。",
  cancel: "取消",
  confirmDelete: "确认删除",
  deleting: "删除中...",
  saving: "保存中...",
  threadIdRequired: "thread id 不能为空。",
  multipleProfilesDetected: (thread, provider, labels) => `Thread ${thread} 的 provider 是 ${provider}，匹配到多个 profile: ${labels}。请先显式选择一个 profile 再导入。`,
  profileResolutionFailed: (thread, provider) => `无法为 Thread ${thread} 自动确定 profile。检测到的 provider: ${provider}。请先显式选择一个 profile 再导入。`,
  cannotConnectSession: (label) => `无法连接 ${label} 对应的会话。`,
  importThreadSuccess: (thread, profile) => `已导入 ${thread}，并切换到 ${profile} 视图。`,
  threadAlreadyImported: (thread, workspace) => `${thread} 已存在于工作区 ${workspace}，已复用现有归属。`,
  selectProjects: "选择",
  projectSelected: "已选择",
  gridView: "网格",
  listView: "列表",
  scanSubdirectoryThreads: "扫描子目录 thread",
  symphonyState: (state) => ({ in_progress: "进行中", rework: "返工", human_review: "人工复核", merging: "合并中", done: "完成" })[state] ?? "待办",
  symphonyRunning: "运行中",
  symphonyRetry: (attempt) => (attempt === null ? "重试中" : `重试 #${attempt}`),
  symphonyAutoRun: "自动执行",
  openThreadDetached: "以剥离终端打开",
  auto: "自动",
  providerLabel: "提供商",
  supplierLabel: "供应商",
  officialSupplier: "[官方]",
  forkThread: "派生会话",
  deleteThread: "删除会话",
  confirmRemove: "确认将",
  deleteThreadHint: "从当前项目的会话列表中删除？删除后不会自动再显示，除非你重新导入。",
};

const EN: HomeText = {
  heroTitle: "What are you building today?",
  heroSubtitle: "Zazava brings threads, terminal, Git, browser, and task orchestration into one local engineering workflow.",
  quickPrompts: ["Map out the structure of this repository", "Check the current workspace for risks", "Write tests for the latest changes", "Give me an implementation plan"],
  startWithTemplates: "Start from a template...",
  projectsTitle: "Projects",
  homeLayoutCompact: "Compact",
  homeLayoutFull: "Full",
  projectRecentTab: "Recent",
  projectMineTab: "My Workspaces",
  newProject: "New Project",
  searchProjectsPlaceholder: "Search workspaces...",
  refresh: "Refresh",
  projectTypeWorkspace: "Workspace",
  projectThreadCount: (count) => `${count} ${count === 1 ? "thread" : "threads"}`,
  projectNoThreads: "No threads yet",
  recentThreads: "Recent Threads",
  threadList: "Thread List",
  connected: "Connected",
  disconnected: "Disconnected",
  connectionConnecting: "Connecting",
  connectionConnected: "Connected",
  connectionFailed: "Connection Failed",
  connectionPending: "Pending",
  activeProvider: "Active Provider",
  reconnect: "Reconnect",
  noWorkspaces: "No workspaces yet",
  addWorkspace: "Add Workspace",
  selectWorkspaceFirst: "Select a workspace first",
  noThreadsInWorkspace: "No threads in this workspace yet",
  noWorkspaceSelected: "No workspace selected",
  launchLocal: "Work locally",
  pinWorkspace: "Pin workspace",
  unpinWorkspace: "Unpin workspace",
  removeFromProjectThreadList: "Remove from thread list",
  pinThread: "Pin thread",
  unpinThread: "Unpin thread",
  copyThreadId: "Copy Thread ID",
  archiveThread: "Archive thread",
  renameThread: "Rename Thread",
  renameDialogTitleThread: "Rename Thread",
  renameInputPlaceholder: "Enter a new name",
  confirmRename: "Confirm Rename",
  close: "Close",
  removedFromThreadList: "Removed from thread list",
  confirmInSeconds: (seconds) => `confirm in ${seconds}s`,
  undo: "Undo",
  confirmingRemoval: "Confirming removal",
  removeThreadFailed: "Failed to remove thread",
  preview: "Preview",
  user: "User",
  cwd: "cwd ",
  thread: "thread ",
  messageCounts: (total, user) => `[${total} msgs, ${user} user]`,
  startFailed: "Failed to start the thread",
  importThread: "Import Thread",
  importThreadHint: "Import only syncs the thread into the matching project and thread list. It does not open the conversation directly. If the project is missing, a workspace is created from that cwd first.",
  importThreadId: "Import Thread ID",
  importInputPlaceholder: "Enter a thread id, for example thr_123...",
  importProvider: "Import Provider",
  autoResolve: "Auto Resolve",
  importAction: "Import",
  importing: "Importing...",
  renameWorkspace: "Rename Workspace",
  deleteWorkspace: "Delete Workspace",
  renameDialogTitleWorkspace: "Rename Workspace",
  deleteWorkspaceTitle: "Delete Workspace",
  confirmRemoveWorkspace: "Remove",
  deleteWorkspaceHint: "from the app? This will not delete the folder on disk.",
  cancel: "Cancel",
  confirmDelete: "Confirm Delete",
  deleting: "Deleting...",
  saving: "Saving...",
  threadIdRequired: "Thread ID cannot be empty.",
  multipleProfilesDetected: (thread, provider, labels) => `Thread ${thread} uses provider ${provider} and matched multiple profiles: ${labels}. Select a profile explicitly before importing.`,
  profileResolutionFailed: (thread, provider) => `Could not resolve a profile automatically for thread ${thread}. Detected provider: ${provider}. Select a profile explicitly before importing.`,
  cannotConnectSession: (label) => `Could not connect the session for ${label}.`,
  importThreadSuccess: (thread, profile) => `Imported ${thread} and switched to the ${profile} view.`,
  threadAlreadyImported: (thread, workspace) => `${thread} already exists in workspace ${workspace}. Reused the existing import.`,
  selectProjects: "Select",
  projectSelected: "Selected",
  gridView: "Grid",
  listView: "List",
  scanSubdirectoryThreads: "Scan Subdirectory Threads",
  symphonyState: (state) => ({ in_progress: "In Progress", rework: "Rework", human_review: "Human Review", merging: "Merging", done: "Done" })[state] ?? "Todo",
  symphonyRunning: "Running",
  symphonyRetry: (attempt) => (attempt === null ? "Retrying" : `Retry #${attempt}`),
  symphonyAutoRun: "Auto-run",
  openThreadDetached: "Open with detached terminal",
  auto: "Auto",
  providerLabel: "Provider",
  supplierLabel: "Supplier",
  officialSupplier: "[Official]",
  forkThread: "Fork Thread",
  deleteThread: "Delete Thread",
  confirmRemove: "Remove",
  deleteThreadHint: "from the current project's thread list? It will not appear again unless you import it again.",
};

export function getHomeText(locale: string): HomeText {
  return locale === "zh-CN" ? ZH : EN;
}
