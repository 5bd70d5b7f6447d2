// Texts of the getting-started checklist in the settings.
import type { GettingStartedItemId } from "./getting_started_state";

export interface GettingStartedItemText {
  label: string;
  hint: string;
  title: string;
  description: string;
  points: string[];
}

export interface GettingStartedText {
  navLabel: string;
  sectionTitle: string;
  sectionSubtitle: string;
  progress: (done: number, total: number) => string;
  completed: string;
  pending: string;
  markUnderstood: string;
  markIncomplete: string;
  install: string;
  installing: string;
  retry: string;
  addProject: string;
  reopenOnboarding: string;
  openGeneralSettings: string;
  openNotificationSettings: string;
  openProviders: string;
  openSuppliers: string;
  openModelGateway: string;
  openAccountGateway: string;
  configured: string;
  notConfigured: string;
  chatSupplier: string;
  modelGateway: string;
  accountGateway: string;
  codexUnavailableDesktop: string;
  routingDiagram: string;
  chatCompletionsFlow: string;
  gatewayBoundary: string;
  items: Record<GettingStartedItemId, GettingStartedItemText>;
}

const ZH: GettingStartedText = {
  navLabel: "入门清单",
  sectionTitle: "入门清单",
  sectionSubtitle: "完成核心设置，并理解 Zazava 的模型路由与网关边界。",
  progress: (done, total) => `${done}/${total} 已完成`,
  completed: "已完成",
  pending: "待完成",
  markUnderstood: "标记为已了解",
  markIncomplete: "重新标记为待完成",
  install: "安装 Codex CLI",
  installing: "正在安装…",
  retry: "重新检测",
  addProject: "添加项目",
  reopenOnboarding: "重新运行开始引导",
  openGeneralSettings: "打开常规设置",
  openNotificationSettings: "打开提醒设置",
  openProviders: "打开 Providers",
  openSuppliers: "打开提供商",
  openModelGateway: "打开模型路由",
  openAccountGateway: "打开账号网关",
  configured: "已配置",
  notConfigured: "尚未配置",
  chatSupplier: "Chat Completions Supplier",
  modelGateway: "模型路由",
  accountGateway: "账号网关",
  codexUnavailableDesktop: "请在 Zazava 桌面应用中检查 Codex CLI。",
  routingDiagram: "线程 / 工作区 → Provider → Supplier → 上游模型 API",
  chatCompletionsFlow: "Codex（Responses）→ 模型路由（Zelm）→ Chat Completions Supplier",
  gatewayBoundary: "模型路由：转换协议 · 账号网关：轮换凭据来源",
  items: {
    codexCli: {
      label: "准备 Codex CLI",
      hint: "执行核心",
      title: "准备 Codex CLI",
      description: "Codex CLI 是 Zazava 的执行核心：线程、工具调用和权限审批都由它的 app-server 完成。",
      points: ["能运行 `codex --version` 即表示已就绪。", "未就绪时可以在这里安装，安装后会自动复核。"],
    },
    workspace: {
      label: "添加第一个项目",
      hint: "线程的边界",
      title: "添加第一个项目",
      description: "项目是线程、终端和 Git 状态的边界：每个线程都属于一个项目目录。",
      points: ["可以添加本地文件夹、克隆仓库或创建新目录。", "之后新建的对话都在所选项目中运行。"],
    },
    notifications: {
      label: "选择提醒方式",
      hint: "完成与审批提醒",
      title: "选择提醒方式",
      description: "任务完成或需要你处理时，Zazava 只通过一种系统级方式提醒你，这种方式在开始引导中选择。",
      points: ["可以随时重新运行开始引导来更换方式。", "提醒设置里可以调整细节。"],
    },
    routingConcepts: {
      label: "理解 Provider 与 Supplier",
      hint: "路由策略与真实上游",
      title: "理解 Provider 与 Supplier",
      description: "Provider 是路由策略，决定线程如何选择模型；Supplier 是真实的上游，提供地址和凭据。",
      points: ["线程或工作区选择 Provider，Provider 再选择 Supplier。", "同一个 Supplier 可以被多个 Provider 使用。"],
    },
    chatCompletions: {
      label: "接入 Chat Completions 模型",
      hint: "经由模型路由",
      title: "接入 Chat Completions 模型",
      description: "只支持 Chat Completions 协议的 Supplier 通过模型路由（Zelm）接入 Codex。",
      points: ["在提供商中添加 Chat Completions Supplier。", "在模型路由中启用它，并选择它的协议类型。"],
    },
    gatewayConcepts: {
      label: "理解两个网关",
      hint: "模型路由与账号网关",
      title: "理解两个网关",
      description: "模型路由负责在协议之间转换；账号网关负责轮换凭据来源。两者各司其职。",
      points: ["Chat Completions 模型需要模型路由。", "多个账号或密钥轮换使用账号网关。"],
    },
  },
};

const EN: GettingStartedText = {
  navLabel: "Getting Started",
  sectionTitle: "Getting Started",
  sectionSubtitle: "Complete the core setup and understand Zazava model routing and gateway boundaries.",
  progress: (done, total) => `${done}/${total} complete`,
  completed: "Complete",
  pending: "Pending",
  markUnderstood: "Mark as understood",
  markIncomplete: "Mark as incomplete",
  install: "Install Codex CLI",
  installing: "Installing…",
  retry: "Check again",
  addProject: "Add project",
  reopenOnboarding: "Run onboarding again",
  openGeneralSettings: "Open General settings",
  openNotificationSettings: "Open notification settings",
  openProviders: "Open Providers",
  openSuppliers: "Open Suppliers",
  openModelGateway: "Open Model Routing",
  openAccountGateway: "Open Account Gateway",
  configured: "Configured",
  notConfigured: "Not configured",
  chatSupplier: "Chat Completions Supplier",
  modelGateway: "Model Routing",
  accountGateway: "Account Gateway",
  codexUnavailableDesktop: "Check Codex CLI in the Zazava desktop app.",
  routingDiagram: "Thread / workspace → Provider → Supplier → upstream model API",
  chatCompletionsFlow: "Codex (Responses) → Model Routing (Zelm) → Chat Completions Supplier",
  gatewayBoundary: "Model Routing converts protocols · Account Gateway rotates credential sources",
  items: {
    codexCli: {
      label: "Prepare Codex CLI",
      hint: "The execution core",
      title: "Prepare Codex CLI",
      description: "Codex CLI is the execution core of Zazava: threads, tool calls and approvals run through its app-server.",
      points: ["It is ready when `codex --version` runs.", "When it is not, install it here; the result is checked again automatically."],
    },
    workspace: {
      label: "Add the first project",
      hint: "Where threads live",
      title: "Add the first project",
      description: "A project is the boundary of threads, terminals and Git state: every thread belongs to one project folder.",
      points: ["Add a local folder, clone a repository or create a new folder.", "New conversations run in the project you choose."],
    },
    notifications: {
      label: "Choose notifications",
      hint: "Completion and approval notices",
      title: "Choose notifications",
      description: "When work completes or needs you, Zazava uses one system-level channel, chosen during onboarding.",
      points: ["Run onboarding again to change the channel.", "The notification settings hold the details."],
    },
    routingConcepts: {
      label: "Understand Provider and Supplier",
      hint: "Routing policy and real upstream",
      title: "Understand Provider and Supplier",
      description: "A provider is the routing policy that decides how a thread picks its model; a supplier is the real upstream with its address and credentials.",
      points: ["A thread or workspace chooses a provider; the provider chooses a supplier.", "One supplier can serve several providers."],
    },
    chatCompletions: {
      label: "Connect Chat Completions models",
      hint: "Through Model Routing",
      title: "Connect Chat Completions models",
      description: "Suppliers that only speak the Chat Completions protocol reach Codex through Model Routing (Zelm).",
      points: ["Add a Chat Completions supplier under Suppliers.", "Enable it in Model Routing and choose its protocol type."],
    },
    gatewayConcepts: {
      label: "Understand both gateways",
      hint: "Model Routing and Account Gateway",
      title: "Understand both gateways",
      description: "Model Routing converts between protocols; the Account Gateway rotates credential sources. Each has its own job.",
      points: ["Chat Completions models need Model Routing.", "Rotating several accounts or keys uses the Account Gateway."],
    },
  },
};

export function getGettingStartedText(locale: string): GettingStartedText {
  return locale === "zh-CN" ? ZH : EN;
}
