// Texts of the provider and supplier editor forms and of the import of
// suppliers from the agent's configuration file. Chinese only for "zh-CN".

export interface ProviderFormText {
  defaultOption: string;
  submitLabel: string;
  providerName: string;
  nameRequired: string;
  namePattern: string;
  nameExists: string;
  description: string;
  descriptionPlaceholder: string;
  launcherName: string;
  defaultSupplier: string;
  unset: string;
  defaultSupplierHint: string;
  model: string;
  contextWindow: string;
  reasoningEffort: string;
  serviceTier: string;
  preferredAuth: string;
  disableResponseStorage: string;
  disableResponseStorageLabel: string;
  extraArgs: string;
  addArg: string;
  argKey: string;
  argValue: string;
  removeArg: string;
}

export interface SupplierFormText {
  submitLabel: string;
  supplierName: string;
  nameRequired: string;
  nameExists: string;
  baseUrl: string;
  baseUrlRequired: string;
  baseUrlInvalid: string;
  wireApi: string;
  requiresDadezeAuth: string;
  requiresDadezeAuthHint: string;
  tokenField: string;
  hideToken: string;
  showToken: string;
  tokenHint: string;
  /** Placeholder of the token field while a saved token is kept. */
  tokenKept: string;
  clearToken: string;
  tokenCleared: string;
}

export interface ImportProviderConfigText {
  importProviders: string;
  emptyTitle: string;
  emptyDescription: string;
  close: string;
  importSystemSupplier: string;
  previewDescription: string;
  alreadyExists: string;
  configDefault: string;
  cancel: string;
  importAction: string;
  importDone: string;
}

const PROVIDER_ZH: ProviderFormText = {
  defaultOption: "默认",
  submitLabel: "保存",
  providerName: "名称",
  nameRequired: "名称不能为空",
  namePattern: "仅允许字母、数字、_ 和 -",
  nameExists: "该名称已存在",
  description: "描述",
  descriptionPlaceholder: "用途说明（可选）",
  launcherName: "启动脚本名",
  defaultSupplier: "默认提供商",
  unset: "未设置",
  defaultSupplierHint: "可稍后设置；未设置时可以保存 Provider，但不能用于启动或切换运行时。",
  model: "模型",
  contextWindow: "上下文窗口",
  reasoningEffort: "推理强度",
  serviceTier: "服务层级",
  preferredAuth: "首选认证方式",
  disableResponseStorage: "响应存储",
  disableResponseStorageLabel: "禁用响应存储",
  extraArgs: "额外参数",
  addArg: "添加参数",
  argKey: "键",
  argValue: "值",
  removeArg: "移除参数",
};

const PROVIDER_EN: ProviderFormText = {
  defaultOption: "Default",
  submitLabel: "Save",
  providerName: "Name",
  nameRequired: "Name is required",
  namePattern: "Only letters, numbers, _ and - are allowed",
  nameExists: "This name already exists",
  description: "Description",
  descriptionPlaceholder: "What it is for (optional)",
  launcherName: "Launcher name",
  defaultSupplier: "Default supplier",
  unset: "Unset",
  defaultSupplierHint: "Can be set later. A provider without a supplier can be saved, but cannot start or switch runtime.",
  model: "Model",
  contextWindow: "Context window",
  reasoningEffort: "Reasoning effort",
  serviceTier: "Service tier",
  preferredAuth: "Preferred auth",
  disableResponseStorage: "Response storage",
  disableResponseStorageLabel: "Disable response storage",
  extraArgs: "Extra args",
  addArg: "Add Arg",
  argKey: "Key",
  argValue: "Value",
  removeArg: "Remove arg",
};

const SUPPLIER_ZH: SupplierFormText = {
  submitLabel: "保存",
  supplierName: "名称",
  nameRequired: "名称不能为空",
  nameExists: "该名称已存在",
  baseUrl: "Base URL",
  baseUrlRequired: "Base URL 不能为空",
  baseUrlInvalid: "请输入有效的 URL",
  wireApi: "协议",
  requiresDadezeAuth: "requires_dadeze_auth",
  requiresDadezeAuthHint: "是否使用 DadeZE 标准认证链路",
  tokenField: "Token",
  hideToken: "隐藏 token",
  showToken: "显示 token",
  tokenHint: "可选，留空则不写入运行时覆盖参数。",
  tokenKept: "已保存的 token 保持不变",
  clearToken: "清除 token",
  tokenCleared: "保存后将清除已保存的 token。",
};

const SUPPLIER_EN: SupplierFormText = {
  submitLabel: "Save",
  supplierName: "Name",
  nameRequired: "Name is required",
  nameExists: "This name already exists",
  baseUrl: "Base URL",
  baseUrlRequired: "Base URL is required",
  baseUrlInvalid: "Enter a valid URL",
  wireApi: "Wire API",
  requiresDadezeAuth: "requires_dadeze_auth",
  requiresDadezeAuthHint: "Whether to use the standard DadeZE auth flow",
  tokenField: "Token",
  hideToken: "Hide token",
  showToken: "Show token",
  tokenHint: "Optional. Leave empty to avoid writing a runtime override.",
  tokenKept: "The saved token is kept",
  clearToken: "Clear token",
  tokenCleared: "The saved token will be removed on save.",
};

const IMPORT_ZH: ImportProviderConfigText = {
  importProviders: "导入 API 服务商",
  emptyTitle: "没有可导入的服务商",
  emptyDescription: "已读取 ~/.codex/config.toml，但没有找到任何 [model_providers.*] 段落。",
  close: "关闭",
  importSystemSupplier: "导入系统中的服务商",
  previewDescription: "在 ~/.codex/config.toml 中找到 {count} 个服务商，选择要导入的条目。",
  alreadyExists: "已存在",
  configDefault: "配置默认",
  cancel: "取消",
  importAction: "导入",
  importDone: "导入完成",
};

const IMPORT_EN: ImportProviderConfigText = {
  importProviders: "Import API Providers",
  emptyTitle: "Nothing to import",
  emptyDescription: "Read ~/.codex/config.toml, but no [model_providers.*] sections were found.",
  close: "Close",
  importSystemSupplier: "Import system suppliers",
  previewDescription: "Found {count} providers in ~/.codex/config.toml. Choose the ones to import.",
  alreadyExists: "Already exists",
  configDefault: "Config default",
  cancel: "Cancel",
  importAction: "Import",
  importDone: "Imported",
};

export function getProviderFormText(locale: string): ProviderFormText {
  return locale === "zh-CN" ? PROVIDER_ZH : PROVIDER_EN;
}

export function getSupplierFormText(locale: string): SupplierFormText {
  return locale === "zh-CN" ? SUPPLIER_ZH : SUPPLIER_EN;
}

export function getImportProviderConfigButtonText(locale: string): ImportProviderConfigText {
  return locale === "zh-CN" ? IMPORT_ZH : IMPORT_EN;
}
