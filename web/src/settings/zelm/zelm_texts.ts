// Texts of the model-routing page. Chinese only for exactly "zh-CN".

export interface ZelmPageText {
  runtimeTitle: string;
  runtimeDescription: string;
  port: string;
  pid: string;
  targets: string;
  start: string;
  stop: string;
  restart: string;
  enableZelm: string;
  enableZelmHint: string;
  autoStart: string;
  autoStartHint: string;
  suppliers: string;
  chatCount: (count: number) => string;
  autoSave: string;
  noSupplier: string;
  selectSupplier: string;
  enableForSupplier: string;
  enableForSupplierHint: string;
  providerPreset: string;
  selectPresetExplicitly: string;
  modelOverride: string;
  modelOverridePlaceholder: string;
  modelsExposed: string;
  modelsPlaceholder: string;
  directResponsesSupplier: string;
  secretsNotice: string;
  started: string;
  restarted: string;
  stopped: string;
  includeLiveTest: string;
  testHint: string;
  runSupplierTest: string;
  testResult: (status: string) => string;
  status: Record<string, string>;
}

const ZH: ZelmPageText = {
  runtimeTitle: "模型路由运行时",
  runtimeDescription: "Zazava 只负责启动和路由本地运行时；协议兼容性由 varrow 处理。",
  port: "端口",
  pid: "PID",
  targets: "目标",
  start: "启动",
  stop: "停止",
  restart: "重启",
  enableZelm: "启用模型路由",
  enableZelmHint: "Chat Completions 供应商必须启用。",
  autoStart: "按需自动启动",
  autoStartHint: "仅在使用 Chat 供应商的会话需要时启动。",
  suppliers: "供应商",
  chatCount: (count) => `${count} 个 chat`,
  autoSave: "自动保存",
  noSupplier: "还没有供应商。",
  selectSupplier: "选择一个供应商以编辑路由。",
  enableForSupplier: "为此供应商启用",
  enableForSupplierHint: "Chat 供应商必须启用预设后才能使用。",
  providerPreset: "varrow 提供商预设",
  selectPresetExplicitly: "请选择预设",
  modelOverride: "模型覆盖",
  modelOverridePlaceholder: "留空则使用 Provider 模型",
  modelsExposed: "暴露给 Codex 的模型",
  modelsPlaceholder: "每行一个模型 ID",
  directResponsesSupplier: "Responses 供应商直连，无需模型路由。",
  secretsNotice: "密钥会被脱敏。供应商 token 保留在 Supplier Store，只传给本地运行时目标注册表。",
  started: "模型路由已启动",
  restarted: "模型路由已重启",
  stopped: "模型路由已停止",
  includeLiveTest: "包含真实上游探测以验证声明能力",
  testHint: "不含真实探测时只做本地检查，不消耗供应商额度。",
  runSupplierTest: "测试供应商",
  testResult: (status) => `模型路由测试 ${status}`,
  status: { running: "运行中", starting: "启动中", stopped: "已停止", error: "错误", disabled: "已禁用", configured: "已配置", direct: "直连", needs_setup: "待配置" },
};

const EN: ZelmPageText = {
  runtimeTitle: "Model Routing Runtime",
  runtimeDescription: "Zazava starts and routes the local runtime. Protocol compatibility stays in varrow.",
  port: "Port",
  pid: "PID",
  targets: "Targets",
  start: "Start",
  stop: "Stop",
  restart: "Restart",
  enableZelm: "Enable Model Routing",
  enableZelmHint: "Required for Chat Completions suppliers.",
  autoStart: "Start automatically",
  autoStartHint: "Starts only when a session on a chat supplier needs it.",
  suppliers: "Suppliers",
  chatCount: (count) => `${count} chat`,
  autoSave: "Auto-save",
  noSupplier: "No suppliers yet.",
  selectSupplier: "Select a supplier to edit its route.",
  enableForSupplier: "Enable for this supplier",
  enableForSupplierHint: "Chat suppliers are blocked until a preset is enabled.",
  providerPreset: "varrow provider preset",
  selectPresetExplicitly: "Select a preset",
  modelOverride: "Model override",
  modelOverridePlaceholder: "Use Provider model if empty",
  modelsExposed: "Models exposed to Codex",
  modelsPlaceholder: "One model ID per line",
  directResponsesSupplier: "Responses suppliers connect directly; no routing needed.",
  secretsNotice: "Secrets are redacted. Supplier tokens stay in Supplier Store and are only passed to the local runtime target registry.",
  started: "Model Routing started",
  restarted: "Model Routing restarted",
  stopped: "Model Routing stopped",
  includeLiveTest: "Include real upstream probes for declared capabilities",
  testHint: "Without real probes the test only checks locally and uses no supplier quota.",
  runSupplierTest: "Test supplier",
  testResult: (status) => `Model Routing test ${status}`,
  status: { running: "running", starting: "starting", stopped: "stopped", error: "error", disabled: "disabled", configured: "configured", direct: "direct", needs_setup: "needs setup" },
};

export function getZelmPageText(locale: string): ZelmPageText {
  return locale === "zh-CN" ? ZH : EN;
}
