// The slash command catalogue of the chat composer.

export type SlashCategory = "ai" | "project" | "terminal";
export type SlashPresentation = "immediate" | "surface" | "picker" | "modal";

export interface SlashCommand {
  id: string;
  command: string;
  label: string;
  category: SlashCategory;
  presentation: SlashPresentation;
  completion: "execute" | "insert";
  description: string;
}

interface CatalogueRow {
  id: string;
  category: SlashCategory;
  presentation: SlashPresentation;
  aliases?: string[];
  zh: [string, string];
  en: [string, string];
}

const CATALOGUE: CatalogueRow[] = [
  { id: "mcp", category: "project", presentation: "surface", zh: ["MCP", "在输入框上方显示 MCP 服务状态"], en: ["MCP", "Show MCP server status above the composer"] },
  { id: "review", category: "ai", presentation: "picker", zh: ["代码审查", "选择代码审查方式"], en: ["Code Review", "Choose a code review preset"] },
  { id: "feedback", category: "ai", presentation: "modal", zh: ["反馈", "提交对当前对话的反馈"], en: ["Feedback", "Send feedback about the current conversation"] },
  { id: "init", category: "ai", presentation: "immediate", zh: ["初始化", "创建 AGENTS.md 项目说明"], en: ["Initialize", "Create an AGENTS.md project guide"] },
  { id: "fast", category: "ai", presentation: "immediate", zh: ["快速模式", "切换 Fast 模式"], en: ["Fast Mode", "Toggle Fast mode"] },
  { id: "reasoning", category: "ai", presentation: "immediate", zh: ["推理", "打开推理深度选择"], en: ["Reasoning", "Open reasoning depth selection"] },
  { id: "model", category: "ai", presentation: "immediate", zh: ["模型", "打开模型选择"], en: ["Model", "Open model selection"] },
  { id: "permissions", category: "ai", presentation: "immediate", aliases: ["approvals"], zh: ["权限", "打开权限选择"], en: ["Permissions", "Open permission selection"] },
  { id: "status", category: "project", presentation: "surface", zh: ["状态", "在输入框上方显示当前会话状态"], en: ["Status", "Show current session status above the composer"] },
  { id: "compact", category: "ai", presentation: "immediate", zh: ["压缩", "压缩当前线程上下文"], en: ["Compact", "Compact the current thread context"] },
  { id: "plan", category: "ai", presentation: "immediate", zh: ["计划模式", "切换当前聊天的计划模式"], en: ["Plan Mode", "Toggle plan mode for the current chat"] },
  { id: "goal", category: "ai", presentation: "immediate", zh: ["目标", "打开或切换长任务目标模式"], en: ["Goal", "Open or toggle goal mode for a long-running task"] },
  { id: "memory", category: "project", presentation: "modal", aliases: ["memories"], zh: ["记忆", "调整当前聊天的记忆设置"], en: ["Memory", "Adjust memory settings for the current chat"] },
  { id: "browser", category: "project", presentation: "immediate", zh: ["浏览器", "打开内置浏览器，可附带 URL"], en: ["Browser", "Open the in-app browser, optionally with a URL"] },
  { id: "personality", category: "ai", presentation: "picker", zh: ["个性", "选择 Codex 个性"], en: ["Personality", "Choose a Codex personality"] },
  { id: "skills", category: "project", presentation: "immediate", zh: ["技能", "列出当前工作区可用技能"], en: ["Skills", "List available skills for this workspace"] },
  { id: "apps", category: "project", presentation: "immediate", zh: ["App", "列出当前线程可用 App"], en: ["Apps", "List available apps for this thread"] },
  { id: "plugins", category: "project", presentation: "immediate", zh: ["插件", "列出可发现插件"], en: ["Plugins", "List discoverable plugins"] },
];

const CATEGORY_ORDER: SlashCategory[] = ["ai", "project", "terminal"];

export function buildWorkspaceChatSlashCommands(locale: string): SlashCommand[] {
  const zh = locale === "zh-CN";
  return CATEGORY_ORDER.flatMap((category) =>
    CATALOGUE.filter((row) => row.category === category).map((row) => {
      const [label, description] = zh ? row.zh : row.en;
      return { id: row.id, command: `/${row.id}`, label, category: row.category, presentation: row.presentation, completion: "execute" as const, description };
    }),
  );
}

export function resolveWorkspaceChatSlashCommand(name: string): { id: string } | null {
  const wanted = name.trim().toLowerCase();
  const row = CATALOGUE.find((entry) => entry.id === wanted || (entry.aliases ?? []).includes(wanted));
  return row ? { id: row.id } : null;
}

/** Entries whose command starts with "/" + the typed word; "fast" only when the model has the tier. */
export function filterSlashCommands(commands: SlashCommand[], filter: string, fastAvailable: boolean): SlashCommand[] {
  return commands.filter((command) => (command.id !== "fast" || fastAvailable) && command.command.startsWith(`/${filter}`));
}
