// The settings screens' shared text table: navigation, section headings and
// the texts of the pages built so far. Chinese only for exactly "zh-CN".
// A page added later adds its keys here, in both objects.

export interface SettingsPageText {
  title: string;
  activeProvider: string;
  settingsAutoSave: string;
  // Navigation groups and entries.
  navGroupBasics: string;
  navGroupWorkflow: string;
  navGroupExperience: string;
  navGroupConnections: string;
  navGroupModels: string;
  navGroupAdvanced: string;
  navGeneral: string;
  navShortcuts: string;
  navVoiceInput: string;
  navCodexPrompts: string;
  navDiagnostics: string;
  codexCliUpdateAvailable: string;
  navSymphony: string;
  navAiAssistant: string;
  navPlugins: string;
  navSkills: string;
  navMcpServers: string;
  navStatusCards: string;
  navInterfaceLanguage: string;
  navAppearance: string;
  navPet: string;
  navDynamicIsland: string;
  navRemoteCodexEnvironments: string;
  navMurrel: string;
  navMobile: string;
  navModelOutput: string;
  sectionZelmTitle: string;
  sectionZelmSubtitle: string;
  navCodexAccountGateway: string;
  navProviders: string;
  navSuppliers: string;
  navDataMigration: string;
  navMemory: string;
  navExperiments: string;
  navAbout: string;
  sectionProvidersSubtitle: string;
  sectionSuppliersSubtitle: string;
  // Providers and suppliers pages.
  importScript: string;
  newItem: string;
  defaultBadge: string;
  noDescription: string;
  editItem: string;
  providerIdentityHint: string;
  exportScript: string;
  unsetDefault: string;
  setDefault: string;
  createProvider: string;
  saveProvider: string;
  createSupplier: string;
  saveSupplier: string;
  supplierAffectsThreadsHint: string;
  builtInGatewayProviderBadge: string;
  builtInGatewayProviderReadOnly: string;
  builtInGatewayProviderReadOnlyHint: string;
  builtInGatewayProviderSourceHint: string;
  providerFieldName: string;
  providerFieldDefaultSupplier: string;
  providerFieldModel: string;
  providerFieldModelFromGateway: string;
  builtInGatewaySupplierBadge: string;
  builtInGatewaySupplierReadOnly: string;
  builtInGatewaySupplierReadOnlyHint: string;
  builtInGatewaySupplierSourceHint: string;
  supplierFieldName: string;
  supplierFieldBaseUrl: string;
  supplierFieldWireApi: string;
  supplierFieldDadezeAuth: string;
  supplierFieldToken: string;
  yes: string;
  no: string;
  configured: string;
  missing: string;
  saveInProgress: string;
  delete: string;
  cancel: string;
  providerCreated: (name: string) => string;
  providerUpdated: (name: string) => string;
  providerDeleted: (name: string) => string;
  supplierCreated: (name: string) => string;
  supplierUpdated: (name: string) => string;
  supplierDeleted: (name: string) => string;
  suppliersImported: (count: number) => string;
  providerRefsSynced: string;
  supplierImportedFromScript: (name: string) => string;
  supplierResolveFailed: string;
  providerImportedFromScript: (name: string) => string;
  providerMissingDefaultSupplier: string;
  providerScriptExported: (path: string) => string;
  defaultProviderUpdated: string;
  // General, language, experiments and about pages.
  sectionGeneralTitle: string;
  sectionGeneralSubtitle: string;
  sectionInterfaceLanguageTitle: string;
  sectionInterfaceLanguageSubtitle: string;
  sectionExperimentsTitle: string;
  sectionExperimentsSubtitle: string;
  sectionAboutTitle: string;
  sectionAboutSubtitle: string;
  generalGroupApplication: string;
  generalGroupDefaults: string;
  generalGroupBrowser: string;
  generalGroupRecovery: string;
  generalGroupNotifications: string;
  defaultProvider: string;
  interfaceLanguage: string;
  followSystem: string;
  languageSimplifiedChinese: string;
  languageEnglish: string;
  languageSystemHint: string;
  languageSimplifiedChineseHint: string;
  languageEnglishHint: string;
  diagnosticsDefaultCodexBin: string;
  enableNotificationSound: string;
  browserExtensionsTitle: string;
  browserExtensionsHint: string;
  browserRemoteDebuggingPortTitle: string;
  browserRemoteDebuggingPortHint: string;
  launchOnStartup: string;
  launchOnStartupHint: string;
  minimizeToTrayOnClose: string;
  minimizeToTrayOnCloseHint: string;
  recoveryTitle: string;
  rememberOpenTabs: string;
  rememberOpenTabsHint: string;
  wrapTabs: string;
  wrapTabsHint: string;
  autoInterruptStalledTurns: string;
  autoInterruptStalledTurnsHint: string;
  preventSystemSleepWhileThreadsRunning: string;
  preventSystemSleepWhileThreadsRunningHint: string;
  preventSystemSleepWhileThreadsRunningWindowsOnly: string;
  defaultFullAccessThread: string;
  defaultFullAccessThreadHint: string;
  rememberDetachedWindowDesktopOnWindows: string;
  rememberDetachedWindowDesktopOnWindowsHint: string;
  windowsExplorerContextMenu: string;
  windowsExplorerContextMenuHint: string;
  windowsExplorerContextMenuWindowsOnly: string;
  terminalRuntimeMode: string;
  terminalRuntimeModeHint: string;
  terminalRuntimeModeAuto: string;
  terminalRuntimeModeAttached: string;
  terminalRuntimeModeDetached: string;
  restoreUnsentInputOnFailure: string;
  restoreUnsentInputOnFailureHint: string;
  aiReplySoundTitle: string;
  aiReplySoundPreviewHint: string;
  tabAttentionTitle: string;
  tabAttentionBadge: string;
  tabAttentionBadgeHint: string;
  tabAttentionToast: string;
  tabAttentionToastHint: string;
  tabAttentionSystemNotification: string;
  tabAttentionSystemNotificationHint: string;
  sound: string;
  volume: string;
  preview: string;
  aboutProductDescription: string;
  aboutVersion: string;
  aboutRuntime: string;
  aboutShell: string;
  aboutPlatform: string;
  aboutBootVersion: string;
  aboutInstallLatest: string;
  windowsExplorerContextMenuSaveFailed: (error: string) => string;
  // Shortcuts page.
  sectionShortcutsTitle: string;
  sectionShortcutsSubtitle: string;
  sendShortcut: string;
  sendMode: string;
  enterToSend: string;
  modifierToSend: string;
  sendModeHintEnter: string;
  sendModeHintModifier: string;
  shortcutsGroupApplication: string;
  shortcutsGroupComposer: string;
  shortcutsGroupQueue: string;
  shortcutsRecording: string;
  shortcutsResetDefault: string;
  shortcutsConflict: string;
  shortcutsReadonly: string;
  shortcutsNextTab: string;
  shortcutsPreviousTab: string;
  shortcutsCloseCurrentTab: string;
  shortcutsNewThread: string;
  shortcutsOpenSettings: string;
  shortcutsZoomIn: string;
  shortcutsZoomOut: string;
  shortcutsResetZoom: string;
  shortcutsSelectTabByIndex: string;
  shortcutsFocusedTabNavigation: string;
  shortcutsFocusedTabNavigationBinding: string;
  shortcutsApplicationScope: string;
  shortcutsCloseCurrentTabScope: string;
  shortcutsNewThreadScope: string;
  shortcutsOpenSettingsScope: string;
  shortcutsZoomScope: string;
  shortcutsFocusedTabNavigationScope: string;
  shortcutsComposerSendScope: string;
  shortcutsComposerActionLayer: string;
  shortcutsComposerActionLayerScope: string;
  shortcutsComposerPhysicalLetterKeys: string;
  shortcutsComposerPhysicalLetterKeysHint: string;
  shortcutsQuickPhrases: string;
  shortcutsQuickPhrasesScope: string;
  shortcutsClipboardHistory: string;
  shortcutsClipboardHistoryScope: string;
  shortcutsQueueEditLatest: string;
  shortcutsQueueEditLatestScope: string;
  shortcutsQueueSendFirst: string;
  shortcutsQueueSendFirstScope: string;
  shortcutsQueueSendIndexed: string;
  shortcutsQueueSendIndexedBinding: string;
  shortcutsQueueSendIndexedScope: string;
  // Codex prompts page.
  sectionCodexPromptsTitle: string;
  sectionCodexPromptsSubtitle: string;
  codexPromptsGlobalAgentsTitle: string;
  codexPromptsGlobalAgentsHint: string;
  codexPromptsBaseTitle: string;
  codexPromptsBaseHint: string;
  codexPromptsVantorTitle: string;
  codexPromptsVantorHint: string;
  codexPromptsVantorPlaceholder: string;
  codexPromptsVantorPreviewHeading: string;
  codexPromptsVantorStateLoading: string;
  codexPromptsConfigured: string;
  codexPromptsNotConfigured: string;
  codexPromptsDeveloperTitle: string;
  codexPromptsDeveloperHint: string;
  codexPromptsPlatformPolicyPreviewHeading: string;
  codexPromptsEffectiveDefault: string;
  codexPromptsCustomOverride: string;
  codexPromptsResetDefault: string;
  codexPromptsClear: string;
  codexPromptsSaveAgents: string;
  codexPromptsPreview: string;
  codexPromptsPreviewTitle: string;
  codexPromptsPreviewHint: string;
  codexPromptsPreviewBaseMissing: string;
  codexPromptsPreviewEmpty: string;
  codexPromptsPathLabel: string;
  codexPromptsSourceMissing: string;
  codexPromptsSaved: string;
  codexPromptsVantorClearBlocked: (count: number) => string;
  codexPromptsLoadFailed: (error: string) => string;
  codexPromptsSaveFailed: (error: string) => string;
}

const ZH: SettingsPageText = {
  title: "设置",
  activeProvider: "当前 Provider",
  settingsAutoSave: "自动保存",
  navGroupBasics: "基础",
  navGroupWorkflow: "工作流",
  navGroupExperience: "体验",
  navGroupConnections: "连接",
  navGroupModels: "模型",
  navGroupAdvanced: "高级",
  navGeneral: "常规",
  navShortcuts: "快捷键",
  navVoiceInput: "语音输入",
  navCodexPrompts: "Codex 提示词",
  navDiagnostics: "诊断",
  codexCliUpdateAvailable: "有可用更新",
  navSymphony: "Symphony",
  navAiAssistant: "AI 助手",
  navPlugins: "插件",
  navSkills: "技能",
  navMcpServers: "MCP 服务器",
  navStatusCards: "状态卡片",
  navInterfaceLanguage: "界面语言",
  navAppearance: "外观",
  navPet: "宠物",
  navDynamicIsland: "灵动岛",
  navRemoteCodexEnvironments: "远程环境",
  navMurrel: "Murrel",
  navMobile: "移动端",
  navModelOutput: "模型输出",
  sectionZelmTitle: "模型路由",
  sectionZelmSubtitle: "让只支持 Chat Completions 的提供商经本地运行时接入 Codex。",
  navCodexAccountGateway: "账号网关",
  navProviders: "Providers",
  navSuppliers: "提供商",
  navDataMigration: "数据迁移",
  navMemory: "记忆",
  navExperiments: "实验功能",
  navAbout: "关于",
  sectionProvidersSubtitle: "线程运行所用的身份，每个 Provider 指向一个默认提供商。",
  sectionSuppliersSubtitle: "真实的上游接口：地址、协议与密钥。修改会作用于所有引用它的线程。",
  importScript: "导入脚本",
  newItem: "新增",
  defaultBadge: "默认",
  noDescription: "无描述",
  editItem: "编辑",
  providerIdentityHint: "Provider 只是线程运行所用的身份，接口参数由它的默认提供商决定。",
  exportScript: "导出脚本",
  unsetDefault: "取消默认",
  setDefault: "设为默认",
  createProvider: "新增 Provider",
  saveProvider: "保存 Provider",
  createSupplier: "新增提供商",
  saveSupplier: "保存提供商",
  supplierAffectsThreadsHint: "修改会立即作用于所有引用该提供商的线程。",
  builtInGatewayProviderBadge: "内置网关",
  builtInGatewayProviderReadOnly: "内置账号网关 Provider 为只读。",
  builtInGatewayProviderReadOnlyHint: "该 Provider 由 Zazava 自动创建并保持同步，不能在此修改或删除。",
  builtInGatewayProviderSourceHint: "如需调整，请前往“账号网关”设置页。",
  providerFieldName: "名称",
  providerFieldDefaultSupplier: "默认提供商",
  providerFieldModel: "模型",
  providerFieldModelFromGateway: "跟随账号网关模型路由",
  builtInGatewaySupplierBadge: "内置网关",
  builtInGatewaySupplierReadOnly: "内置账号网关提供商为只读。",
  builtInGatewaySupplierReadOnlyHint: "该提供商由 Zazava 自动创建并保持同步，不能在此修改或删除。",
  builtInGatewaySupplierSourceHint: "地址与密钥由“账号网关”设置页管理。",
  supplierFieldName: "名称",
  supplierFieldBaseUrl: "接口地址",
  supplierFieldWireApi: "协议",
  supplierFieldDadezeAuth: "DadeZE 认证",
  supplierFieldToken: "Token",
  yes: "是",
  no: "否",
  configured: "已配置",
  missing: "未配置",
  saveInProgress: "保存中…",
  delete: "删除",
  cancel: "取消",
  providerCreated: (name) => `已新增 Provider ${name}`,
  providerUpdated: (name) => `已更新 Provider ${name}`,
  providerDeleted: (name) => `已删除 Provider ${name}`,
  supplierCreated: (name) => `已新增提供商 ${name}`,
  supplierUpdated: (name) => `已更新提供商 ${name}`,
  supplierDeleted: (name) => `已删除提供商 ${name}`,
  suppliersImported: (count) => `已导入 ${count} 个提供商`,
  providerRefsSynced: "已同步导入产生的 Provider 引用",
  supplierImportedFromScript: (name) => `已从脚本导入提供商 ${name}`,
  supplierResolveFailed: "导入脚本后无法确定提供商。",
  providerImportedFromScript: (name) => `已从脚本导入 Provider ${name}`,
  providerMissingDefaultSupplier: "当前 Provider 没有关联默认提供商，无法导出脚本。",
  providerScriptExported: (path) => `已导出脚本 ${path}`,
  defaultProviderUpdated: "已更新全局默认 Provider",
  sectionGeneralTitle: "常规",
  sectionGeneralSubtitle: "应用运行、默认路由、恢复策略与提醒。",
  sectionInterfaceLanguageTitle: "界面语言",
  sectionInterfaceLanguageSubtitle: "选择 Zazava 的显示语言，切换后立即生效。",
  sectionExperimentsTitle: "实验功能",
  sectionExperimentsSubtitle: "仍在打磨中的运行方式与桌面行为。",
  sectionAboutTitle: "关于",
  sectionAboutSubtitle: "版本与运行环境信息。",
  generalGroupApplication: "应用与运行时",
  generalGroupDefaults: "默认路由与权限",
  generalGroupBrowser: "浏览器运行时",
  generalGroupRecovery: "恢复策略",
  generalGroupNotifications: "提醒",
  defaultProvider: "默认 Provider",
  interfaceLanguage: "界面语言",
  followSystem: "跟随系统",
  languageSimplifiedChinese: "简体中文",
  languageEnglish: "English",
  languageSystemHint: "使用操作系统的首选语言：中文系统显示简体中文，其余显示英文。",
  languageSimplifiedChineseHint: "界面始终显示简体中文。",
  languageEnglishHint: "界面始终显示英文。",
  diagnosticsDefaultCodexBin: "使用系统默认 codex",
  enableNotificationSound: "启用提示音",
  browserExtensionsTitle: "浏览器扩展",
  browserExtensionsHint: "该选项目前不起作用，保留以便将来支持。",
  browserRemoteDebuggingPortTitle: "远程调试端口",
  browserRemoteDebuggingPortHint: "留空则关闭调试端口；修改后需重启生效。也可在启动时用 --remote-debugging-port 或环境变量 ZAZAVA_BROWSER_REMOTE_DEBUGGING_PORT 指定。DevTools MCP 客户端连接 127.0.0.1 上的该端口。",
  launchOnStartup: "开机启动",
  launchOnStartupHint: "登录系统后自动启动 Zazava。",
  minimizeToTrayOnClose: "关闭时最小化到托盘",
  minimizeToTrayOnCloseHint: "显示托盘图标时，关闭窗口只隐藏到托盘；没有托盘时改为最小化。",
  recoveryTitle: "故障恢复",
  rememberOpenTabs: "记住打开的标签页",
  rememberOpenTabsHint: "重启后恢复上次打开的标签页。",
  wrapTabs: "标签页换行",
  wrapTabsHint: "标签页过多时换到下一行，而不是横向滚动。",
  autoInterruptStalledTurns: "10 分钟无进展时自动中断",
  autoInterruptStalledTurnsHint: "回合 10 分钟没有任何事件时自动中断，避免一直占用。",
  preventSystemSleepWhileThreadsRunning: "线程运行时阻止系统休眠",
  preventSystemSleepWhileThreadsRunningHint: "有线程正在运行时保持系统唤醒。",
  preventSystemSleepWhileThreadsRunningWindowsOnly: "当前仅 Windows 支持系统级防休眠。",
  defaultFullAccessThread: "新线程默认完全访问",
  defaultFullAccessThreadHint: "新建 thread 和未显式记录权限的 thread 默认使用完全访问；已记录权限的 thread 不受影响。",
  rememberDetachedWindowDesktopOnWindows: "记住分离窗口所在桌面",
  rememberDetachedWindowDesktopOnWindowsHint: "重新打开分离窗口时回到它上次所在的虚拟桌面。",
  windowsExplorerContextMenu: "Explorer 右键菜单",
  windowsExplorerContextMenuHint: "在文件夹右键菜单中加入“用 Zazava 打开”。",
  windowsExplorerContextMenuWindowsOnly: "当前仅 Windows 支持 Explorer 右键菜单注册。",
  terminalRuntimeMode: "终端运行模式",
  terminalRuntimeModeHint: "Auto 会优先尝试剥离终端，让 app 关闭后终端继续保活；失败时自动回退到传统附着模式。",
  terminalRuntimeModeAuto: "自动",
  terminalRuntimeModeAttached: "附着模式",
  terminalRuntimeModeDetached: "剥离模式",
  restoreUnsentInputOnFailure: "发送失败时恢复输入",
  restoreUnsentInputOnFailureHint: "消息发送失败时把内容放回输入框。",
  aiReplySoundTitle: "AI 回复提示音",
  aiReplySoundPreviewHint: "切换下拉项时会立即预览",
  tabAttentionTitle: "后台标签页提醒",
  tabAttentionBadge: "标签页徽标",
  tabAttentionBadgeHint: "后台标签页完成或等待处理时显示徽标。",
  tabAttentionToast: "应用内通知",
  tabAttentionToastHint: "后台标签页完成时在窗口内弹出通知。",
  tabAttentionSystemNotification: "系统通知",
  tabAttentionSystemNotificationHint: "窗口不在前台时发送系统通知。",
  sound: "提示音",
  volume: "音量",
  preview: "试听",
  aboutProductDescription: "桌面优先的 AI 编码工作台，把 workspace、thread、terminal、git、task 和 diagnostics 收敛到同一个本地应用。",
  aboutVersion: "版本",
  aboutRuntime: "运行时",
  aboutShell: "外壳",
  aboutPlatform: "平台",
  aboutBootVersion: "启动版本",
  aboutInstallLatest: "安装最新版本",
  windowsExplorerContextMenuSaveFailed: (error) => `Explorer 右键菜单设置保存失败：${error}`,
  sectionShortcutsTitle: "快捷键",
  sectionShortcutsSubtitle: "查看应用快捷键，录制队列快捷键并检查冲突。",
  sendShortcut: "发送消息",
  sendMode: "发送方式",
  enterToSend: "回车发送",
  modifierToSend: "组合键发送",
  sendModeHintEnter: "Enter 发送，Shift+Enter 换行。",
  sendModeHintModifier: "Ctrl+Enter 发送，Enter 换行。",
  shortcutsGroupApplication: "应用与标签页",
  shortcutsGroupComposer: "输入框",
  shortcutsGroupQueue: "消息队列",
  shortcutsRecording: "按下新的组合键",
  shortcutsResetDefault: "恢复默认",
  shortcutsConflict: "快捷键冲突",
  shortcutsReadonly: "固定规则",
  shortcutsNextTab: "下一个标签页",
  shortcutsPreviousTab: "上一个标签页",
  shortcutsCloseCurrentTab: "关闭当前标签页",
  shortcutsNewThread: "新建对话",
  shortcutsOpenSettings: "打开设置",
  shortcutsZoomIn: "放大",
  shortcutsZoomOut: "缩小",
  shortcutsResetZoom: "重置缩放",
  shortcutsSelectTabByIndex: "切换到第 1-9 个标签页",
  shortcutsFocusedTabNavigation: "标签栏键盘导航",
  shortcutsFocusedTabNavigationBinding: "Tab / Shift+Tab / 方向键",
  shortcutsApplicationScope: "在 Zazava 窗口内任意位置生效",
  shortcutsCloseCurrentTabScope: "关闭当前对话；设置打开时先关闭设置；Composer 或终端聚焦时行为不变",
  shortcutsNewThreadScope: "在当前工作区新建对话",
  shortcutsOpenSettingsScope: "打开设置面板",
  shortcutsZoomScope: "缩放整个应用界面并保存；支持 75% 到 200%",
  shortcutsFocusedTabNavigationScope: "焦点在标签栏时切换标签页",
  shortcutsComposerSendScope: "聊天输入框",
  shortcutsComposerActionLayer: "输入框操作层",
  shortcutsComposerActionLayerScope: "先按引导键，再按控件上显示的字母",
  shortcutsComposerPhysicalLetterKeys: "按物理键位识别字母",
  shortcutsComposerPhysicalLetterKeysHint: "按键盘位置识别操作层字母，不受输入法或键盘布局影响。",
  shortcutsQuickPhrases: "打开常用语",
  shortcutsQuickPhrasesScope: "聊天输入框聚焦时",
  shortcutsClipboardHistory: "打开剪贴板历史",
  shortcutsClipboardHistoryScope: "聊天输入框聚焦时",
  shortcutsQueueEditLatest: "编辑最新排队消息",
  shortcutsQueueEditLatestScope: "当前活跃对话有排队消息时",
  shortcutsQueueSendFirst: "引导第一条排队消息",
  shortcutsQueueSendFirstScope: "把第一条排队消息作为引导发送给正在运行的回合",
  shortcutsQueueSendIndexed: "引导第 1-9 条排队消息",
  shortcutsQueueSendIndexedBinding: "Alt+Shift+1 ... Alt+Shift+9",
  shortcutsQueueSendIndexedScope: "当前活跃对话固定索引快捷键，不单独持久化 9 个绑定",
  sectionCodexPromptsTitle: "Codex 提示词",
  sectionCodexPromptsSubtitle: "编辑 Codex 收到的指令：用户级 AGENTS、基础指令、Vantor 与开发者指令。",
  codexPromptsGlobalAgentsTitle: "全局 AGENTS.md",
  codexPromptsGlobalAgentsHint: "写入 ~/.codex/AGENTS.md，会被 Codex 作为用户级 AGENTS 指令加载。",
  codexPromptsBaseTitle: "baseInstructions",
  codexPromptsBaseHint: "覆盖 Codex 的基础指令；清空或改回默认内容即恢复默认。",
  codexPromptsVantorTitle: "Vantor · model instructions",
  codexPromptsVantorHint: "作为当前 thread 的独立 developerInstructions 增量，不修改 baseInstructions、模型内置指令或 model_instructions_file；开启、关闭或修改内容后，下一轮 turn 直接生效。",
  codexPromptsVantorPlaceholder: "输入对话开启 Vantor 时追加的指令…",
  codexPromptsVantorPreviewHeading: "Vantor（仅启用的对话）",
  codexPromptsVantorStateLoading: "正在读取对话的 Vantor 状态，暂不能清空内容。",
  codexPromptsConfigured: "已配置",
  codexPromptsNotConfigured: "未配置",
  codexPromptsDeveloperTitle: "developerInstructions",
  codexPromptsDeveloperHint: "编辑可配置的运行环境说明。Zazava 会在运行时始终追加不可编辑的浏览器路由约定，让模型优先使用 Zazava DevTools。",
  codexPromptsPlatformPolicyPreviewHeading: "Zazava 平台路由约定（不可编辑）",
  codexPromptsEffectiveDefault: "使用默认",
  codexPromptsCustomOverride: "自定义覆盖",
  codexPromptsResetDefault: "恢复默认",
  codexPromptsClear: "清空",
  codexPromptsSaveAgents: "保存 AGENTS",
  codexPromptsPreview: "预览组合结果",
  codexPromptsPreviewTitle: "组合预览",
  codexPromptsPreviewHint: "Codex 新会话收到的指令，按顺序组合。",
  codexPromptsPreviewBaseMissing: "（未读取到 baseInstructions）",
  codexPromptsPreviewEmpty: "空",
  codexPromptsPathLabel: "路径",
  codexPromptsSourceMissing: "未找到 Codex 默认 baseInstructions 源文件，当前显示内置默认快照",
  codexPromptsSaved: "已保存",
  codexPromptsVantorClearBlocked: (count) => `仍有 ${count} 个对话启用了Vantor。请先在对应对话中关闭Vantor，再清空内容。`,
  codexPromptsLoadFailed: (error) => `Codex 指令加载失败：${error}`,
  codexPromptsSaveFailed: (error) => `Codex 指令保存失败：${error}`,
};

const EN: SettingsPageText = {
  title: "Settings",
  activeProvider: "Active provider",
  settingsAutoSave: "Auto-save",
  navGroupBasics: "Basics",
  navGroupWorkflow: "Workflow",
  navGroupExperience: "Experience",
  navGroupConnections: "Connections",
  navGroupModels: "Models",
  navGroupAdvanced: "Advanced",
  navGeneral: "General",
  navShortcuts: "Shortcuts",
  navVoiceInput: "Voice Input",
  navCodexPrompts: "Codex Prompts",
  navDiagnostics: "Diagnostics",
  codexCliUpdateAvailable: "Update available",
  navSymphony: "Symphony",
  navAiAssistant: "AI Assistant",
  navPlugins: "Plugins",
  navSkills: "Skills",
  navMcpServers: "MCP Servers",
  navStatusCards: "Status Cards",
  navInterfaceLanguage: "Interface Language",
  navAppearance: "Appearance",
  navPet: "Pet",
  navDynamicIsland: "Dynamic Island",
  navRemoteCodexEnvironments: "Remote Environments",
  navMurrel: "Murrel",
  navMobile: "Mobile",
  navModelOutput: "Model Output",
  sectionZelmTitle: "Model Routing",
  sectionZelmSubtitle: "Lets suppliers that only speak Chat Completions reach Codex through the local runtime.",
  navCodexAccountGateway: "Account Gateway",
  navProviders: "Providers",
  navSuppliers: "Suppliers",
  navDataMigration: "Data Migration",
  navMemory: "Memory",
  navExperiments: "Experiments",
  navAbout: "About",
  sectionProvidersSubtitle: "Identities that threads run under; each provider points to a default supplier.",
  sectionSuppliersSubtitle: "Real upstream endpoints: address, wire API and key. Changes apply to every thread that uses them.",
  importScript: "Import Script",
  newItem: "New",
  defaultBadge: "Default",
  noDescription: "No description",
  editItem: "Edit",
  providerIdentityHint: "A provider is only the identity a thread runs under; its default supplier decides the endpoint.",
  exportScript: "Export Script",
  unsetDefault: "Unset Default",
  setDefault: "Set as Default",
  createProvider: "Create Provider",
  saveProvider: "Save Provider",
  createSupplier: "Create Supplier",
  saveSupplier: "Save Supplier",
  supplierAffectsThreadsHint: "Changes apply at once to every thread that references this supplier.",
  builtInGatewayProviderBadge: "Built-in gateway",
  builtInGatewayProviderReadOnly: "The built-in Account Gateway provider is read-only.",
  builtInGatewayProviderReadOnlyHint: "Zazava creates this provider and keeps it in step; it cannot be changed or deleted here.",
  builtInGatewayProviderSourceHint: "To adjust it, open the Account Gateway settings page.",
  providerFieldName: "Name",
  providerFieldDefaultSupplier: "Default supplier",
  providerFieldModel: "Model",
  providerFieldModelFromGateway: "Follow Account Gateway model routing",
  builtInGatewaySupplierBadge: "Built-in gateway",
  builtInGatewaySupplierReadOnly: "The built-in Account Gateway supplier is read-only.",
  builtInGatewaySupplierReadOnlyHint: "Zazava creates this supplier and keeps it in step; it cannot be changed or deleted here.",
  builtInGatewaySupplierSourceHint: "Its endpoint and key are managed on the Account Gateway settings page.",
  supplierFieldName: "Name",
  supplierFieldBaseUrl: "Endpoint",
  supplierFieldWireApi: "Wire API",
  supplierFieldDadezeAuth: "DadeZE auth",
  supplierFieldToken: "Token",
  yes: "Yes",
  no: "No",
  configured: "Configured",
  missing: "Missing",
  saveInProgress: "Saving…",
  delete: "Delete",
  cancel: "Cancel",
  providerCreated: (name) => `Added provider ${name}`,
  providerUpdated: (name) => `Updated provider ${name}`,
  providerDeleted: (name) => `Deleted provider ${name}`,
  supplierCreated: (name) => `Added supplier ${name}`,
  supplierUpdated: (name) => `Updated supplier ${name}`,
  supplierDeleted: (name) => `Deleted supplier ${name}`,
  suppliersImported: (count) => `Imported ${count} suppliers`,
  providerRefsSynced: "Synced provider references produced by the import",
  supplierImportedFromScript: (name) => `Imported supplier ${name} from script`,
  supplierResolveFailed: "Could not determine the supplier after importing the script.",
  providerImportedFromScript: (name) => `Imported provider ${name} from script`,
  providerMissingDefaultSupplier: "The current provider has no default supplier linked, so the script cannot be exported.",
  providerScriptExported: (path) => `Exported script ${path}`,
  defaultProviderUpdated: "Updated global default provider",
  sectionGeneralTitle: "General",
  sectionGeneralSubtitle: "App runtime, default route, recovery and alerts.",
  sectionInterfaceLanguageTitle: "Interface Language",
  sectionInterfaceLanguageSubtitle: "Choose the language Zazava shows; the change applies at once.",
  sectionExperimentsTitle: "Experiments",
  sectionExperimentsSubtitle: "Runtime modes and desktop behaviours that are still being refined.",
  sectionAboutTitle: "About",
  sectionAboutSubtitle: "Version and runtime information.",
  generalGroupApplication: "App and Runtime",
  generalGroupDefaults: "Defaults and Access",
  generalGroupBrowser: "Browser Runtime",
  generalGroupRecovery: "Recovery",
  generalGroupNotifications: "Notifications",
  defaultProvider: "Default Provider",
  interfaceLanguage: "Interface Language",
  followSystem: "Follow System",
  languageSimplifiedChinese: "Simplified Chinese",
  languageEnglish: "English",
  languageSystemHint: "Uses the operating system's preferred language: Chinese systems show Simplified Chinese, all others English.",
  languageSimplifiedChineseHint: "The interface always shows Simplified Chinese.",
  languageEnglishHint: "The interface always shows English.",
  diagnosticsDefaultCodexBin: "Using system default codex",
  enableNotificationSound: "Enable notification sound",
  browserExtensionsTitle: "Browser extensions",
  browserExtensionsHint: "This option has no effect at present; it stays for possible future support.",
  browserRemoteDebuggingPortTitle: "Remote debugging port",
  browserRemoteDebuggingPortHint: "Leave empty to disable the port; a change needs a restart. The port can also be given at launch with --remote-debugging-port or the environment variable ZAZAVA_BROWSER_REMOTE_DEBUGGING_PORT. A DevTools MCP client connects to 127.0.0.1 at that port.",
  launchOnStartup: "Launch on startup",
  launchOnStartupHint: "Start Zazava when you log in.",
  minimizeToTrayOnClose: "Minimise to tray on close",
  minimizeToTrayOnCloseHint: "While a tray icon is shown, closing the window hides it in the tray; without a tray it is minimised.",
  recoveryTitle: "Recovery",
  rememberOpenTabs: "Remember open tabs",
  rememberOpenTabsHint: "Reopen the tabs that were open at the last exit.",
  wrapTabs: "Wrap tabs",
  wrapTabsHint: "Tabs that do not fit move to a new row instead of scrolling sideways.",
  autoInterruptStalledTurns: "Auto-interrupt after 10 minutes without progress",
  autoInterruptStalledTurnsHint: "A turn that produces no event for 10 minutes is interrupted so it does not hang forever.",
  preventSystemSleepWhileThreadsRunning: "Prevent system sleep while threads run",
  preventSystemSleepWhileThreadsRunningHint: "Keeps the system awake while any thread is running.",
  preventSystemSleepWhileThreadsRunningWindowsOnly: "System-level sleep prevention is currently supported on Windows only.",
  defaultFullAccessThread: "Full access by default",
  defaultFullAccessThreadHint: "New threads and threads without an explicit stored permission default to full access. Existing thread preferences are not changed.",
  rememberDetachedWindowDesktopOnWindows: "Remember the desktop of detached windows",
  rememberDetachedWindowDesktopOnWindowsHint: "Reopened detached windows return to the virtual desktop they were on.",
  windowsExplorerContextMenu: "Explorer context menu",
  windowsExplorerContextMenuHint: "Adds “Open with Zazava” to the folder context menu.",
  windowsExplorerContextMenuWindowsOnly: "Explorer context menu registration is currently supported on Windows only.",
  terminalRuntimeMode: "Terminal runtime mode",
  terminalRuntimeModeHint: "Auto prefers detached terminals so they can outlive the app process, and falls back to the traditional attached mode if detached startup fails.",
  terminalRuntimeModeAuto: "Auto",
  terminalRuntimeModeAttached: "Attached",
  terminalRuntimeModeDetached: "Detached",
  restoreUnsentInputOnFailure: "Restore unsent input on failure",
  restoreUnsentInputOnFailureHint: "Puts a message back into the composer when sending it fails.",
  aiReplySoundTitle: "AI Reply Sound",
  aiReplySoundPreviewHint: "Preview plays immediately when switching options",
  tabAttentionTitle: "Background Tab Alerts",
  tabAttentionBadge: "Tab badge",
  tabAttentionBadgeHint: "Marks a background tab that finished or waits for you.",
  tabAttentionToast: "In-app notice",
  tabAttentionToastHint: "Shows a notice in the window when a background tab finishes.",
  tabAttentionSystemNotification: "System notification",
  tabAttentionSystemNotificationHint: "Sends a system notification while the window is not in front.",
  sound: "Sound",
  volume: "Volume",
  preview: "Preview",
  aboutProductDescription: "A desktop-first AI coding workstation that brings workspaces, threads, terminal, git, tasks, and diagnostics into one local app.",
  aboutVersion: "Version",
  aboutRuntime: "Runtime",
  aboutShell: "Shell",
  aboutPlatform: "Platform",
  aboutBootVersion: "Boot version",
  aboutInstallLatest: "Install latest",
  windowsExplorerContextMenuSaveFailed: (error) => `Explorer context menu setting failed to save: ${error}`,
  sectionShortcutsTitle: "Shortcuts",
  sectionShortcutsSubtitle: "View the application shortcuts, record the queue hotkeys and spot conflicts.",
  sendShortcut: "Send message",
  sendMode: "Send mode",
  enterToSend: "Enter to Send",
  modifierToSend: "Modifier to Send",
  sendModeHintEnter: "Enter sends; Shift+Enter starts a new line.",
  sendModeHintModifier: "Ctrl+Enter sends; Enter starts a new line.",
  shortcutsGroupApplication: "Application & Tabs",
  shortcutsGroupComposer: "Composer",
  shortcutsGroupQueue: "Message Queue",
  shortcutsRecording: "Press a new combination",
  shortcutsResetDefault: "Reset Default",
  shortcutsConflict: "Shortcut conflict",
  shortcutsReadonly: "Fixed Rule",
  shortcutsNextTab: "Next tab",
  shortcutsPreviousTab: "Previous tab",
  shortcutsCloseCurrentTab: "Close current tab",
  shortcutsNewThread: "New thread",
  shortcutsOpenSettings: "Open settings",
  shortcutsZoomIn: "Zoom in",
  shortcutsZoomOut: "Zoom out",
  shortcutsResetZoom: "Reset zoom",
  shortcutsSelectTabByIndex: "Select tab 1-9",
  shortcutsFocusedTabNavigation: "Tab strip keyboard navigation",
  shortcutsFocusedTabNavigationBinding: "Tab / Shift+Tab / Arrow keys",
  shortcutsApplicationScope: "Works anywhere in the Zazava window",
  shortcutsCloseCurrentTabScope: "Closes the active chat or settings, including while the composer or terminal has focus",
  shortcutsNewThreadScope: "Starts a new thread in the current workspace",
  shortcutsOpenSettingsScope: "Opens the settings panel",
  shortcutsZoomScope: "Zooms the entire application UI and persists from 75% to 200%",
  shortcutsFocusedTabNavigationScope: "Moves between tabs while the tab strip has focus",
  shortcutsComposerSendScope: "Chat composer",
  shortcutsComposerActionLayer: "Composer action layer",
  shortcutsComposerActionLayerScope: "Press the leader, then the letter shown on a control",
  shortcutsComposerPhysicalLetterKeys: "Match letters by physical key",
  shortcutsComposerPhysicalLetterKeysHint: "Reads the action-layer letter by key position, whatever the input method or keyboard layout.",
  shortcutsQuickPhrases: "Open quick phrases",
  shortcutsQuickPhrasesScope: "While the chat composer has focus",
  shortcutsClipboardHistory: "Open clipboard history",
  shortcutsClipboardHistoryScope: "While the chat composer has focus",
  shortcutsQueueEditLatest: "Edit latest queued message",
  shortcutsQueueEditLatestScope: "While the active chat has queued messages",
  shortcutsQueueSendFirst: "Guide first queued message",
  shortcutsQueueSendFirstScope: "Sends the first queued message to the running turn as guidance",
  shortcutsQueueSendIndexed: "Guide queued message 1-9",
  shortcutsQueueSendIndexedBinding: "Alt+Shift+1 ... Alt+Shift+9",
  shortcutsQueueSendIndexedScope: "Current active chat fixed indexed shortcuts; the nine bindings are not stored separately",
  sectionCodexPromptsTitle: "Codex Prompts",
  sectionCodexPromptsSubtitle: "Edit what Codex is told: user-level AGENTS, base instructions, Vantor and developer instructions.",
  codexPromptsGlobalAgentsTitle: "Global AGENTS.md",
  codexPromptsGlobalAgentsHint: "Writes ~/.codex/AGENTS.md, loaded by Codex as user-level AGENTS instructions.",
  codexPromptsBaseTitle: "baseInstructions",
  codexPromptsBaseHint: "Overrides Codex's base instructions; clearing it or typing the default back restores the default.",
  codexPromptsVantorTitle: "Vantor · model instructions",
  codexPromptsVantorHint: "Merged as a thread-local developerInstructions layer without modifying baseInstructions, built-in model instructions, or model_instructions_file. Enabling, disabling, or editing it takes effect on the next turn.",
  codexPromptsVantorPlaceholder: "Instructions added to conversations that switch Vantor on…",
  codexPromptsVantorPreviewHeading: "Vantor (enabled conversations only)",
  codexPromptsVantorStateLoading: "Reading which conversations use Vantor; its content cannot be cleared yet.",
  codexPromptsConfigured: "Configured",
  codexPromptsNotConfigured: "Not configured",
  codexPromptsDeveloperTitle: "developerInstructions",
  codexPromptsDeveloperHint: "Edit the configurable environment guidance. Zazava always appends a non-editable browser-routing policy at runtime so the model prefers Zazava DevTools.",
  codexPromptsPlatformPolicyPreviewHeading: "Zazava platform routing policy (read-only)",
  codexPromptsEffectiveDefault: "Using Default",
  codexPromptsCustomOverride: "Custom Override",
  codexPromptsResetDefault: "Reset Default",
  codexPromptsClear: "Clear",
  codexPromptsSaveAgents: "Save AGENTS",
  codexPromptsPreview: "Preview",
  codexPromptsPreviewTitle: "Combined Preview",
  codexPromptsPreviewHint: "The instructions a new Codex session receives, in order.",
  codexPromptsPreviewBaseMissing: "(no baseInstructions read)",
  codexPromptsPreviewEmpty: "empty",
  codexPromptsPathLabel: "Path",
  codexPromptsSourceMissing: "Codex default baseInstructions source file was not found; showing the bundled default snapshot",
  codexPromptsSaved: "Saved",
  codexPromptsVantorClearBlocked: (count) => `${count} conversation${count === 1 ? " still has" : "s still have"} Vantor enabled. Disable Vantor in those conversations before clearing its content.`,
  codexPromptsLoadFailed: (error) => `Codex prompts failed to load: ${error}`,
  codexPromptsSaveFailed: (error) => `Codex prompts failed to save: ${error}`,
};

export function getSettingsPageText(locale: string): SettingsPageText {
  return locale === "zh-CN" ? ZH : EN;
}
