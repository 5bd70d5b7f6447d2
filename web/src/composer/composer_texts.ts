// Texts of the composer view: control bar, queue strip, attachment strip
// and notices.

export interface ComposerText {
  add: string;
  addPhotosAndFiles: string;
  choosePermission: string;
  chooseModel: string;
  chooseReasoning: string;
  reasoning: string;
  model: string;
  defaultThinking: string;
  expand: string;
  collapse: string;
  fastOn: string;
  fastOff: string;
  plan: string;
  planModeHint: string;
  disablePlanMode: string;
  operationFailed: string;
  dismissError: string;
  pendingQueue: string;
  total: (count: number) => string;
  queueShortcutHint: (edit: string, first: string) => string;
  clear: string;
  reorderQueued: string;
  sendOrGuide: string;
  sendOrGuideTitle: (shortcut: string | null) => string;
  cancelQueued: string;
  editMessage: string;
  closeQueue: string;
  queueActions: string;
  pursueGoal: string;
  turnOffGoalMode: string;
  pluginEnabled: string;
  pluginDisabled: string;
  loadingInstalledPlugins: string;
  noInstalledPlugins: string;
  clearVoiceError: string;
  listening: string;
  transcribing: string;
  preparingSpeechModel: string;
  processingPastedImage: string;
  cancelVoiceInput: string;
  stopVoiceInput: string;
  voiceInput: string;
  voiceUnavailable: string;
  wechat: string;
  interrupt: string;
  send: string;
  contextRemaining: (percent: string) => string;
  removeAttachment: (name: string) => string;
  imageAttachment: string;
  localFile: string;
  pastedText: string;
  noSlashMatch: string;
  searchConversation: string;
  noMentionMatch: string;
  noSkillMatch: string;
  loadingMentions: string;
  loadingSkills: string;
  plugins: string;
  files: string;
  skills: string;
  apps: string;
  actions: string;
  aiActions: string;
  workspaceActions: string;
  viewPastedContent: string;
  viewImage: string;
  pastedContentTitle: string;
  pastedContentDescription: string;
  copyText: string;
  close: string;
  imagePreviewTitle: string;
  imagePreviewDescription: string;
  closeImagePreview: string;
  loadingImage: string;
  imageLoadFailed: string;
  imageNoSource: string;
  copyImage: string;
  copied: string;
  copyImageFailed: (message: string) => string;
}

const ZH: ComposerText = {
  add: "添加",
  addPhotosAndFiles: "添加照片和文件",
  choosePermission: "选择权限",
  chooseModel: "选择模型",
  chooseReasoning: "选择推理功能",
  reasoning: "推理",
  model: "模型",
  defaultThinking: "默认",
  expand: "展开输入框",
  collapse: "收起输入框",
  fastOn: "Fast 已开启",
  fastOff: "Fast 已关闭",
  plan: "计划",
  planModeHint: "后续消息会以计划模式发送，直到你显式关闭。",
  disablePlanMode: "关闭计划模式",
  operationFailed: "操作未完成",
  dismissError: "关闭错误提示",
  pendingQueue: "待发送队列",
  total: (count) => `共 ${count} 条`,
  queueShortcutHint: (edit, first) => `${edit} 编辑最近 · ${first} 发送/引导首条`,
  clear: "清空",
  reorderQueued: "重排待发消息",
  sendOrGuide: "发送/引导",
  sendOrGuideTitle: (shortcut) => (shortcut ? `发送/引导 · ${shortcut}` : "空闲时发送这条消息；运行中时追加到当前轮次"),
  cancelQueued: "取消这条待发消息",
  editMessage: "编辑消息",
  closeQueue: "关闭排队",
  queueActions: "队列操作",
  pursueGoal: "追求目标",
  turnOffGoalMode: "关闭追求目标模式",
  pluginEnabled: "已启用",
  pluginDisabled: "未启用",
  loadingInstalledPlugins: "正在加载已安装插件…",
  noInstalledPlugins: "还没有已安装插件。",
  clearVoiceError: "清除语音输入错误",
  listening: "正在听写…",
  transcribing: "正在识别…",
  preparingSpeechModel: "正在准备语音模型…",
  processingPastedImage: "处理粘贴图片…",
  cancelVoiceInput: "取消语音输入",
  stopVoiceInput: "停止语音输入",
  voiceInput: "语音输入",
  voiceUnavailable: "当前环境不支持语音输入",
  wechat: "微信",
  interrupt: "中断当前对话",
  send: "发送消息",
  contextRemaining: (percent) => `上下文剩余 ${percent}%`,
  removeAttachment: (name) => `移除附件 ${name}`,
  imageAttachment: "图片附件",
  localFile: "本地文件",
  pastedText: "粘贴文本",
  noSlashMatch: "没有匹配的 / 指令。",
  searchConversation: "搜索对话",
  noMentionMatch: "没有匹配的插件或文件。",
  noSkillMatch: "没有匹配的技能或 app。",
  loadingMentions: "正在加载插件和文件…",
  loadingSkills: "正在加载技能和 App…",
  plugins: "插件",
  files: "文件",
  skills: "技能",
  apps: "App",
  actions: "动作",
  aiActions: "AI 动作",
  workspaceActions: "工作区动作",
  viewPastedContent: "查看长文本",
  viewImage: "查看图片",
  pastedContentTitle: "长文本预览",
  pastedContentDescription: "预览当前 Composer 附件的内容。",
  copyText: "复制",
  close: "关闭",
  imagePreviewTitle: "图片预览",
  imagePreviewDescription: "预览当前图片。",
  closeImagePreview: "关闭图片预览",
  loadingImage: "正在加载图片…",
  imageLoadFailed: "图片加载失败",
  imageNoSource: "当前图片没有可复制的来源",
  copyImage: "复制图片",
  copied: "已复制",
  copyImageFailed: (message) => `复制图片失败: ${message}`,
};

const EN: ComposerText = {
  add: "Add",
  addPhotosAndFiles: "Add photos and files",
  choosePermission: "Choose Permission",
  chooseModel: "Choose Model",
  chooseReasoning: "Choose Reasoning",
  reasoning: "Reasoning",
  model: "Model",
  defaultThinking: "Default",
  expand: "Expand composer",
  collapse: "Collapse composer",
  fastOn: "Fast is on",
  fastOff: "Fast is off",
  plan: "Plan",
  planModeHint: "Future messages will be sent in plan mode until you turn it off.",
  disablePlanMode: "Disable plan mode",
  operationFailed: "Operation failed",
  dismissError: "Dismiss error notice",
  pendingQueue: "Pending Queue",
  total: (count) => `Total ${count}`,
  queueShortcutHint: (edit, first) => `${edit} edits latest · ${first} sends/guides first`,
  clear: "Clear",
  reorderQueued: "Reorder queued message",
  sendOrGuide: "Send/Guide",
  sendOrGuideTitle: (shortcut) => (shortcut ? `Send/Guide · ${shortcut}` : "Send this message while idle, or append it to the active turn while running"),
  cancelQueued: "Cancel this queued message",
  editMessage: "Edit Message",
  closeQueue: "Close Queue",
  queueActions: "Queue actions",
  pursueGoal: "Pursue goal",
  turnOffGoalMode: "Turn off pursue-goal mode",
  pluginEnabled: "Enabled",
  pluginDisabled: "Disabled",
  loadingInstalledPlugins: "Loading installed plugins…",
  noInstalledPlugins: "No installed plugins.",
  clearVoiceError: "Clear voice input error",
  listening: "Listening…",
  transcribing: "Transcribing…",
  preparingSpeechModel: "Preparing speech model…",
  processingPastedImage: "Processing pasted image…",
  cancelVoiceInput: "Cancel voice input",
  stopVoiceInput: "Stop voice input",
  voiceInput: "Voice input",
  voiceUnavailable: "Voice input is not available in this environment",
  wechat: "微信",
  interrupt: "Interrupt current conversation",
  send: "Send message",
  contextRemaining: (percent) => `Context remaining ${percent}%`,
  removeAttachment: (name) => `Remove attachment ${name}`,
  imageAttachment: "Image attachment",
  localFile: "Local file",
  pastedText: "Pasted text",
  noSlashMatch: "No matching / command found.",
  searchConversation: "Search conversation",
  noMentionMatch: "No matching plugin or file found.",
  noSkillMatch: "No matching skill or app found.",
  loadingMentions: "Loading plugins and files…",
  loadingSkills: "Loading skills and apps…",
  plugins: "Plugins",
  files: "Files",
  skills: "Skills",
  apps: "Apps",
  actions: "Actions",
  aiActions: "AI actions",
  workspaceActions: "Workspace actions",
  viewPastedContent: "View Pasted Content",
  viewImage: "View Image",
  pastedContentTitle: "Pasted Content",
  pastedContentDescription: "Preview the current Composer attachment.",
  copyText: "Copy",
  close: "Close",
  imagePreviewTitle: "Image Preview",
  imagePreviewDescription: "Preview the current image.",
  closeImagePreview: "Close image preview",
  loadingImage: "Loading image…",
  imageLoadFailed: "Failed to load image",
  imageNoSource: "This image has no copyable source",
  copyImage: "Copy image",
  copied: "Copied",
  copyImageFailed: (message) => `Failed to copy image: ${message}`,
};

export function getComposerText(locale: string): ComposerText {
  return locale === "zh-CN" ? ZH : EN;
}
