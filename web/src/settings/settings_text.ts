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
};

export function getSettingsPageText(locale: string): SettingsPageText {
  return locale === "zh-CN" ? ZH : EN;
}
