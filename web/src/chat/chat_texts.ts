// The chat page's own texts: the zh-CN table for "zh-CN", en-US for every
// other locale. Texts made earlier (system messages) keep their language.

export interface WorkspaceChatPageText {
  enteredWorkspace: (name: string) => string;
  newThreadLabel: string;
  inherit: string;
  skillLoadFailed: (message: string) => string;
  sendFailed: (message: string) => string;
  turnFailed: (message: string) => string;
  turnFailedDefault: string;
  riskControlBlockedMessage: string;
  stalledTurnInterruptRequested: string;
  stalledTurnInterruptFailed: (message: string) => string;
  initializationFailed: (message: string) => string;
  uiPreviewReply: string;
  guideRequiresActiveTurn: string;
  guideFailed: (message: string) => string;
  commandFailed: (message: string) => string;
  fastModeSaveFailed: (message: string) => string;
  planPresetLoadFailed: (message: string) => string;
  compactWait: string;
  compactNoThread: string;
  compactRequested: string;
  fastUsage: string;
  fastModeOn: string;
  fastModeOff: string;
  fastModeStatus: (on: boolean) => string;
  goalBlockedAttachments: string;
  goalQueueBlocked: string;
  attachmentsNotSendable: string;
  updateCodexForHistory: string;
  loadingThread: (title: string) => string;
  loadingWorkspace: (name: string) => string;
  loadingHint: string;
  fileReferenceHeader: string;
  attachedFileHeader: string;
  pathLine: (path: string) => string;
  nameLine: (name: string) => string;
  linesLine: (start: number, end: number) => string;
  truncatedLine: string;
  withdrawing: string;
  preparingEdit: string;
  interruptNotCompleted: string;
  forkFailed: (text: string) => string;
  forkPersistenceFailed: (thread: string, detail: string) => string;
  forkInvalid: string;
  approvalCommandTitle: string;
  approvalCommandDescription: string;
  approvalCommandMissing: string;
  approvalFileTitle: string;
  approvalFileDescription: string;
  approvalFileMissing: string;
  approvalPermissionTitle: string;
  approvalPermissionDescription: string;
  approvalMcpToolTitle: string;
  approvalMcpTitle: string;
  approvalMcpToolDescription: string;
  approvalMcpDescription: string;
  approvalGenericTitle: string;
  approvalGenericDescription: string;
  approvalUnknownMcpServer: string;
  approvalEnvironmentLabel: (id: string) => string;
  approvalServerLabel: (value: string) => string;
  approvalToolLabel: (value: string) => string;
  approvalModeLabel: (value: string) => string;
  approvalUrlLabel: (value: string) => string;
  approvalTurnScope: string;
  approvalPendingCount: (count: number) => string;
  decline: string;
  allow: string;
  thinkingOptions: Array<{ id: string; label: string; icon: string }>;
  permissionOptions: Array<{ id: "read-only" | "default" | "full"; label: string }>;
  composerPlaceholder: (hint: string) => string;
  goalComposePlaceholder: string;
  historyShowEarlier: (count: number) => string;
  historyLoadEarlier: string;
  historyLoadNewer: string;
  searchWindowTitle: string;
  closeSearchWindow: string;
  thinking: string;
  reasoningLabel: string;
  toolCalls: (count: number) => string;
  copyContent: string;
  copied: string;
  withdrawMessage: string;
  editMessage: string;
  openAppCanvas: string;
  appCanvasImage: string;
  appCanvasNoThread: string;
  generatedImageTitle: string;
  generatedImagePending: string;
  generatedImagePreview: string;
  generatedImageOpen: string;
  generatedImageReveal: string;
  generatedImageSaveAs: string;
  generatedImageSaving: string;
  reviewStarted: string;
  reviewCompleted: string;
  pastedContent: string;
  threadLoadRepairPromptOpened: string;
  encryptedSendFailed: string;
  permissionContextRepairSendFailed: string;
  threadCwdRemapTitle: string;
  threadCwdRemapDescription: (cwd: string) => string;
  threadCwdRemapInputLabel: string;
  threadCwdRemapCancel: string;
  threadCwdRemapConfirm: string;
  threadCwdRemapBusy: string;
  threadCwdRemapFailed: (message: string) => string;
  threadReloadFailed: (message: string) => string;
  threadArchived: string;
  threadCwdSwitchSuccess: (cwd: string) => string;
  threadCwdSwitchFailed: (message: string) => string;
  routingSelectSupplier: string;
  officialSupplierLabel: string;
  switchedSupplierWithOverride: (supplier: string) => string;
  switchedSupplier: (supplier: string) => string;
  gitDiffReadFailed: (message: string) => string;
  accountLoading: string;
  accountNotSignedIn: string;
  accountNotRequired: string;
  apiKey: string;
}

const ZH: WorkspaceChatPageText = {
  enteredWorkspace: (name) => `已进入工作区 ${name}`,
  newThreadLabel: "新线程",
  inherit: "继承",
  skillLoadFailed: (message) => `能力列表加载失败: ${message}`,
  sendFailed: (message) => `发送失败: ${message}`,
  turnFailed: (message) => `错误: ${message}`,
  turnFailedDefault: "本轮对话执行失败。",
  riskControlBlockedMessage: "消息未发送，已被风险控制拦截。",
  stalledTurnInterruptRequested: "当前回合在没有活动工具或审批的情况下超过 10 分钟无进展，已请求 Codex 停止该回合。",
  stalledTurnInterruptFailed: (message) => `停止无进展回合失败: ${message}`,
  initializationFailed: (message) => `初始化失败: ${message}`,
  uiPreviewReply:
    "这是 UI 预览回复。这里不会启动 codex、终端、MCP 或浏览器宿主，只用于快速检查消息列表、输入框和右侧面板布局。",
  guideRequiresActiveTurn: "当前没有可引导的活动轮次。",
  guideFailed: (message) => `引导发送失败: ${message}`,
  commandFailed: (message) => `命令失败: ${message}`,
  fastModeSaveFailed: (message) => `Fast 模式保存失败: ${message}`,
  planPresetLoadFailed: (message) => `计划模式预设加载失败，改用本地回退: ${message}`,
  compactWait: "/compact 需要等待当前任务结束。",
  compactNoThread: "当前还没有线程，无法执行 /compact。",
  compactRequested: "已请求 Codex 执行上下文压缩。",
  fastUsage: "用法: /fast [on|off|status]",
  fastModeOn: "Fast 模式已开启。",
  fastModeOff: "Fast 模式已关闭。",
  fastModeStatus: (on) => `Fast 模式当前为 ${on ? "开启" : "关闭"}。`,
  goalBlockedAttachments: "当前文件/长文本附件不能作为目标发送。",
  goalQueueBlocked: "当前任务运行中，不能排队设置追求目标。",
  attachmentsNotSendable: "当前文件/长文本附件还未接入发送协议。",
  updateCodexForHistory: "当前 Codex 版本不支持分页对话，请更新 Codex。",
  loadingThread: (title) => `正在加载会话 ${title}...`,
  loadingWorkspace: (name) => `正在初始化工作区 ${name}...`,
  loadingHint: "长对话恢复时会先读取历史并构建渲染快照",
  fileReferenceHeader: "# 文件引用",
  attachedFileHeader: "# 附件文件",
  pathLine: (path) => `路径: ${path}`,
  nameLine: (name) => `名称: ${name}`,
  linesLine: (start, end) => `行: ${start}-${end}`,
  truncatedLine: "内容已截断到 64KB。",
  withdrawing: "正在撤回消息…",
  preparingEdit: "正在准备修改消息…",
  interruptNotCompleted: "中断尚未完成，暂时不能撤回。",
  forkFailed: (text) => `创建修订分支失败: ${text}`,
  forkPersistenceFailed: (thread, detail) => `修订分支 ${thread} 已由 Codex 创建，但本地状态保存失败：${detail}`,
  forkInvalid: "Codex 未返回有效的修订分支。",
  approvalCommandTitle: "命令执行审批",
  approvalCommandDescription: "Codex 请求执行一条命令。",
  approvalCommandMissing: "未提供命令详情",
  approvalFileTitle: "文件修改审批",
  approvalFileDescription: "Codex 请求修改文件。",
  approvalFileMissing: "未提供修改详情",
  approvalPermissionTitle: "权限申请",
  approvalPermissionDescription: "Codex 请求临时提升当前操作权限。",
  approvalMcpToolTitle: "MCP 工具审批",
  approvalMcpTitle: "MCP 请求",
  approvalMcpToolDescription: "MCP 工具请求确认后继续。",
  approvalMcpDescription: "MCP 服务器请求你确认后继续。",
  approvalGenericTitle: "操作审批",
  approvalGenericDescription: "Codex 请求确认一项操作。",
  approvalUnknownMcpServer: "未知 MCP 服务器",
  approvalEnvironmentLabel: (id) => `执行环境: ${id}`,
  approvalServerLabel: (value) => `服务器: ${value}`,
  approvalToolLabel: (value) => `工具: ${value}`,
  approvalModeLabel: (value) => `模式: ${value}`,
  approvalUrlLabel: (value) => `链接: ${value}`,
  approvalTurnScope: "允许后仅对当前回合生效。",
  approvalPendingCount: (count) => `${count} 个待处理请求`,
  decline: "拒绝",
  allow: "允许",
  thinkingOptions: [
    { id: "low", label: "低", icon: "○" },
    { id: "medium", label: "中", icon: "◑" },
    { id: "high", label: "高", icon: "●" },
    { id: "xhigh", label: "超高", icon: "◉" },
  ],
  permissionOptions: [
    { id: "read-only", label: "只读权限" },
    { id: "default", label: "默认权限" },
    { id: "full", label: "完全访问权限" },
  ],
  composerPlaceholder: (hint) => `发送消息或输入 / 命令 (${hint})...`,
  goalComposePlaceholder: "描述要持续追求的目标...",
  historyShowEarlier: (count) => `显示更早消息 ${count} 条`,
  historyLoadEarlier: "点击加载历史",
  historyLoadNewer: "点击加载最近",
  searchWindowTitle: "搜索定位窗口",
  closeSearchWindow: "关闭搜索窗口",
  thinking: "正在思考",
  reasoningLabel: "思考",
  toolCalls: (count) => `${count} 次工具调用`,
  copyContent: "复制内容",
  copied: "已复制",
  withdrawMessage: "撤回消息",
  editMessage: "修改消息",
  openAppCanvas: "打开应用画布",
  appCanvasImage: "来自应用画布的图片",
  appCanvasNoThread: "当前没有可用于应用画布的对话。",
  generatedImageTitle: "生成图片",
  generatedImagePending: "图片生成中，结果尚未就绪。",
  generatedImagePreview: "预览",
  generatedImageOpen: "打开",
  generatedImageReveal: "显示目录",
  generatedImageSaveAs: "另存为",
  generatedImageSaving: "保存中…",
  reviewStarted: "Review 已启动",
  reviewCompleted: "Review 已完成",
  pastedContent: "长文本预览",
  threadLoadRepairPromptOpened: "当前对话加载失败，可以在弹窗中确认是否尝试修复加载。",
  encryptedSendFailed: "发送失败：当前对话包含失效的加密推理内容，可在弹窗中确认修复后重发。",
  permissionContextRepairSendFailed: "发送失败：当前对话历史里的权限上下文和当前线程权限不一致，可在弹窗中确认修复后重发。",
  threadCwdRemapTitle: "确认工作目录",
  threadCwdRemapDescription: (cwd) => `当前 thread 记录的工作目录不可用：${cwd}。请确认新的本机工作目录；取消会关闭当前 thread，不会修改数据。`,
  threadCwdRemapInputLabel: "新的工作目录",
  threadCwdRemapCancel: "取消并关闭",
  threadCwdRemapConfirm: "确认并打开",
  threadCwdRemapBusy: "确认中...",
  threadCwdRemapFailed: (message) => `工作目录确认失败: ${message}`,
  threadReloadFailed: (message) => `重载对话失败: ${message}`,
  threadArchived: "线程已归档。",
  threadCwdSwitchSuccess: (cwd) => `工作目录已切换并重载当前对话：${cwd}`,
  threadCwdSwitchFailed: (message) => `工作目录切换失败: ${message}`,
  routingSelectSupplier: "请先选择一个提供商。",
  officialSupplierLabel: "[官方]",
  switchedSupplierWithOverride: (supplier) => `已切换到提供商 ${supplier}，并使用 codex override 恢复当前 thread。`,
  switchedSupplier: (supplier) => `已切换到提供商 ${supplier}。`,
  gitDiffReadFailed: (message) => `读取差异失败：${message}`,
  accountLoading: "加载中",
  accountNotSignedIn: "未登录",
  accountNotRequired: "不需要",
  apiKey: "API Key",
};

const EN: WorkspaceChatPageText = {
  enteredWorkspace: (name) => `Entered workspace ${name}`,
  newThreadLabel: "New Thread",
  inherit: "inherit",
  skillLoadFailed: (message) => `Failed to load capabilities: ${message}`,
  sendFailed: (message) => `Send failed: ${message}`,
  turnFailed: (message) => `Error: ${message}`,
  turnFailedDefault: "This turn failed.",
  riskControlBlockedMessage: "This message was not sent because it was blocked by risk control.",
  stalledTurnInterruptRequested:
    "This turn made no progress for more than 10 minutes with no active tool or approval. Codex was asked to stop it.",
  stalledTurnInterruptFailed: (message) => `Failed to stop the stalled turn: ${message}`,
  initializationFailed: (message) => `Initialization failed: ${message}`,
  uiPreviewReply:
    "This is a UI preview reply. It does not start codex, terminal, MCP, or the browser host, and only exercises the message list, composer, and right panel layout.",
  guideRequiresActiveTurn: "There is no active turn available for steering right now.",
  guideFailed: (message) => `Guide send failed: ${message}`,
  commandFailed: (message) => `Command failed: ${message}`,
  fastModeSaveFailed: (message) => `Failed to save Fast mode: ${message}`,
  planPresetLoadFailed: (message) => `Failed to load plan preset, using local fallback: ${message}`,
  compactWait: "/compact must wait for the current task to finish.",
  compactNoThread: "There is no active thread yet, so /compact cannot run.",
  compactRequested: "Requested Codex to compact the thread context.",
  fastUsage: "Usage: /fast [on|off|status]",
  fastModeOn: "Fast mode is on.",
  fastModeOff: "Fast mode is off.",
  fastModeStatus: (on) => (on ? "Fast mode is on." : "Fast mode is off."),
  goalBlockedAttachments: "File and pasted-text attachments cannot be sent as a goal.",
  goalQueueBlocked: "A task is already running. Goal setup cannot be queued.",
  attachmentsNotSendable: "File and pasted-text attachments are not sendable yet.",
  updateCodexForHistory: "This Codex version does not support paginated conversations. Update Codex to continue.",
  loadingThread: (title) => `Loading thread ${title}...`,
  loadingWorkspace: (name) => `Initializing workspace ${name}...`,
  loadingHint: "Long conversations restore history first and build render snapshots before display",
  fileReferenceHeader: "# File Reference",
  attachedFileHeader: "# Attached File",
  pathLine: (path) => `Path: ${path}`,
  nameLine: (name) => `Name: ${name}`,
  linesLine: (start, end) => `Lines: ${start}-${end}`,
  truncatedLine: "Content truncated to 64KB.",
  withdrawing: "Withdrawing message…",
  preparingEdit: "Preparing message for editing…",
  interruptNotCompleted: "The interrupt has not completed yet. This message cannot be withdrawn.",
  forkFailed: (text) => `Failed to create revision branch: ${text}`,
  forkPersistenceFailed: (thread, detail) => `Codex created revision branch ${thread}, but Zazava could not persist its local state: ${detail}`,
  forkInvalid: "Codex did not return a valid revision branch.",
  approvalCommandTitle: "Command approval",
  approvalCommandDescription: "Codex wants to run a command.",
  approvalCommandMissing: "No command details provided",
  approvalFileTitle: "File change approval",
  approvalFileDescription: "Codex wants to modify files.",
  approvalFileMissing: "No change details provided",
  approvalPermissionTitle: "Permission request",
  approvalPermissionDescription: "Codex is requesting temporary permissions for this turn.",
  approvalMcpToolTitle: "MCP tool approval",
  approvalMcpTitle: "MCP request",
  approvalMcpToolDescription: "An MCP tool needs confirmation before continuing.",
  approvalMcpDescription: "An MCP server needs confirmation before continuing.",
  approvalGenericTitle: "Action approval",
  approvalGenericDescription: "Codex wants you to confirm an action.",
  approvalUnknownMcpServer: "Unknown MCP server",
  approvalEnvironmentLabel: (id) => `Environment: ${id}`,
  approvalServerLabel: (value) => `Server: ${value}`,
  approvalToolLabel: (value) => `Tool: ${value}`,
  approvalModeLabel: (value) => `Mode: ${value}`,
  approvalUrlLabel: (value) => `URL: ${value}`,
  approvalTurnScope: "Approval applies to the current turn only.",
  approvalPendingCount: (count) => `${count} pending ${count === 1 ? "request" : "requests"}`,
  decline: "Decline",
  allow: "Allow",
  thinkingOptions: [
    { id: "low", label: "Low", icon: "○" },
    { id: "medium", label: "Medium", icon: "◑" },
    { id: "high", label: "High", icon: "●" },
    { id: "xhigh", label: "Max", icon: "◉" },
  ],
  permissionOptions: [
    { id: "read-only", label: "Read Only" },
    { id: "default", label: "Default Access" },
    { id: "full", label: "Full Access" },
  ],
  composerPlaceholder: (hint) => `Send a message or type a / command (${hint})...`,
  goalComposePlaceholder: "Describe the goal to keep pursuing...",
  historyShowEarlier: (count) => `Show ${count} earlier ${count === 1 ? "message" : "messages"}`,
  historyLoadEarlier: "Load earlier history",
  historyLoadNewer: "Load newer history",
  searchWindowTitle: "Search Context Window",
  closeSearchWindow: "Close search window",
  thinking: "Thinking",
  reasoningLabel: "Thinking",
  toolCalls: (count) => `${count} tool ${count === 1 ? "call" : "calls"}`,
  copyContent: "Copy Content",
  copied: "Copied",
  withdrawMessage: "Withdraw message",
  editMessage: "Edit message",
  openAppCanvas: "Open app canvas",
  appCanvasImage: "Image from app canvas",
  appCanvasNoThread: "There is no active thread for the app canvas.",
  generatedImageTitle: "Generated Image",
  generatedImagePending: "Image generation is still in progress.",
  generatedImagePreview: "Preview",
  generatedImageOpen: "Open",
  generatedImageReveal: "Reveal",
  generatedImageSaveAs: "Save as",
  generatedImageSaving: "Saving…",
  reviewStarted: "Review started",
  reviewCompleted: "Review completed",
  pastedContent: "Pasted Content",
  threadLoadRepairPromptOpened: "This thread failed to load. Confirm the dialog to try repairing and loading it.",
  encryptedSendFailed: "Send failed: this thread contains expired encrypted reasoning content. Confirm the repair dialog, then resend.",
  permissionContextRepairSendFailed: "Send failed: this thread history has stale permission context. Confirm the repair dialog, then resend.",
  threadCwdRemapTitle: "Confirm Working Directory",
  threadCwdRemapDescription: (cwd) =>
    `The working directory recorded for this thread is unavailable: ${cwd}. Confirm the new local working directory. Cancelling closes the current thread without changing data.`,
  threadCwdRemapInputLabel: "New working directory",
  threadCwdRemapCancel: "Cancel and Close",
  threadCwdRemapConfirm: "Confirm and Open",
  threadCwdRemapBusy: "Confirming...",
  threadCwdRemapFailed: (message) => `Failed to confirm working directory: ${message}`,
  threadReloadFailed: (message) => `Reload chat failed: ${message}`,
  threadArchived: "Thread archived.",
  threadCwdSwitchSuccess: (cwd) => `Working directory changed and the current thread was reloaded: ${cwd}`,
  threadCwdSwitchFailed: (message) => `Failed to change working directory: ${message}`,
  routingSelectSupplier: "Select a supplier first.",
  officialSupplierLabel: "[Official]",
  switchedSupplierWithOverride: (supplier) => `Switched to supplier ${supplier} and resumed the current thread with a codex override.`,
  switchedSupplier: (supplier) => `Switched to supplier ${supplier}.`,
  gitDiffReadFailed: (message) => `Failed to read diff: ${message}`,
  accountLoading: "loading",
  accountNotSignedIn: "not signed in",
  accountNotRequired: "not required",
  apiKey: "api key",
};

export function getWorkspaceChatPageText(locale: string): WorkspaceChatPageText {
  return locale === "zh-CN" ? ZH : EN;
}
