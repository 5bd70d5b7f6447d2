// Texts of the panels and dialogs that slash commands open above the
// composer (MCP, status, derive, review, personality, feedback, memory), and
// of the summaries the list commands print.

export interface ChatCommandTexts {
  close: string;
  back: string;
  search: string;
  working: string;
  mcpTitle: string;
  mcpLoading: string;
  mcpEmpty: string;
  mcpCounts: (tools: number, resources: number, templates: number) => string;
  mcpAuthStatus: (status: string) => string;
  mcpAuthenticate: string;
  mcpAuthorizing: string;
  mcpAuthOpened: (name: string) => string;
  mcpAuthFailed: (message: string) => string;
  mcpLoginCompleted: (name: string) => string;
  mcpLoginFailed: (name: string, error: string) => string;
  statusTitle: string;
  statusSession: string;
  statusNotStarted: string;
  statusModel: string;
  statusLeft: (percent: number) => string;
  statusNoWindows: string;
  statusPrimary: string;
  statusSecondary: string;
  deriveTitle: string;
  deriveWorktree: string;
  deriveWorktreeHint: string;
  deriveLocal: string;
  deriveLocalHint: string;
  deriveNoThread: string;
  deriveThreadMissing: string;
  derivedWorktree: string;
  derivedLocal: string;
  deriveFailed: (message: string) => string;
  reviewTitle: string;
  reviewBaseBranch: string;
  reviewUncommitted: string;
  reviewNoMatch: string;
  reviewSearchBranches: string;
  reviewLoadingBranches: string;
  reviewNoBranches: string;
  reviewNoThread: string;
  reviewStartFailed: (message: string) => string;
  reviewParseFailed: (reason: string) => string;
  personalityTitle: string;
  personalityLoading: string;
  personalityOptions: { id: "friendly" | "pragmatic"; label: string; description: string }[];
  personalityUnsupported: (model: string) => string;
  feedbackTitle: string;
  feedbackClassifications: { id: string; label: string }[];
  feedbackReasonPlaceholder: string;
  feedbackIncludeLogs: string;
  feedbackSubmit: string;
  feedbackSubmitting: string;
  feedbackSubmitted: string;
  feedbackFailed: (message: string) => string;
  memoryTitle: string;
  memoryDescription: string;
  memoryUse: string;
  memoryUseHint: string;
  memoryGenerate: string;
  memoryGenerateHint: string;
  memoryDone: string;
  memorySaving: string;
  memoryUpdated: string;
  memoryFailed: (message: string) => string;
  initBusy: string;
  initAgentsExists: string;
  initPrepareFailed: string;
  skillsTitle: (count: number) => string;
  skillsEmpty: string;
  appsTitle: (count: number) => string;
  appsEmpty: string;
  pluginsTitle: (count: number) => string;
  pluginsEmpty: string;
  moreEntries: (count: number) => string;
  installed: string;
  available: string;
}

const ZH: ChatCommandTexts = {
  close: "关闭",
  back: "返回",
  search: "搜索",
  working: "处理中…",
  mcpTitle: "MCP",
  mcpLoading: "正在加载 MCP 服务状态…",
  mcpEmpty: "当前没有配置 MCP 服务。",
  mcpCounts: (t, r, m) => `${t} 个工具 · ${r} 个资源 · ${m} 个模板`,
  mcpAuthStatus: (status) => ({ notLoggedIn: "未验证", oauth: "已启用", bearerToken: "已验证" })[status] ?? status,
  mcpAuthenticate: "点击鉴权",
  mcpAuthorizing: "鉴权中…",
  mcpAuthOpened: (name) => `已为 ${name} 打开鉴权页面。`,
  mcpAuthFailed: (message) => `MCP 鉴权启动失败: ${message}`,
  mcpLoginCompleted: (name) => `${name} 鉴权完成。`,
  mcpLoginFailed: (name, error) => `${name} 鉴权失败: ${error}`,
  statusTitle: "状态",
  statusSession: "会话",
  statusNotStarted: "未开始",
  statusModel: "模型",
  statusLeft: (n) => `剩余 ${n}%`,
  statusNoWindows: "当前没有可显示的额度窗口。",
  statusPrimary: "Primary",
  statusSecondary: "Secondary",
  deriveTitle: "派生",
  deriveWorktree: "派生到新工作树",
  deriveWorktreeHint: "在新的 git worktree 中继续当前对话",
  deriveLocal: "派生到本地",
  deriveLocalHint: "在新的本地聊天 tab 中继续",
  deriveNoThread: "当前没有线程，无法执行派生。",
  deriveThreadMissing: "无法找到当前线程，无法执行派生。",
  derivedWorktree: "已派生到新工作树。",
  derivedLocal: "已派生到新的本地聊天。",
  deriveFailed: (message) => `派生失败: ${message}`,
  reviewTitle: "代码审查",
  reviewBaseBranch: "基于基础分支进行审查",
  reviewUncommitted: "审查未提交的更改",
  reviewNoMatch: "没有匹配的审查方式。",
  reviewSearchBranches: "搜索分支",
  reviewLoadingBranches: "正在加载分支…",
  reviewNoBranches: "没有可用分支。",
  reviewNoThread: "当前没有 thread，无法启动 review。",
  reviewStartFailed: (message) => `启动 review 失败: ${message}`,
  reviewParseFailed: (reason) => `结构化 review 解析失败: ${reason}`,
  personalityTitle: "个性",
  personalityLoading: "正在加载模型能力…",
  personalityOptions: [
    { id: "friendly", label: "亲和", description: "温暖、协作、贴心" },
    { id: "pragmatic", label: "务实", description: "简洁、专注、直接" },
  ],
  personalityUnsupported: (model) => `当前模型 ${model} 不支持个性设置。`,
  feedbackTitle: "反馈",
  feedbackClassifications: [
    { id: "bug", label: "错误" },
    { id: "bad_result", label: "结果异常" },
    { id: "good_result", label: "结果正常" },
    { id: "safety_check", label: "安全检查" },
    { id: "other", label: "其他" },
  ],
  feedbackReasonPlaceholder: "在此处描述问题",
  feedbackIncludeLogs: "包含当前 Codex 会话日志",
  feedbackSubmit: "提交",
  feedbackSubmitting: "提交中…",
  feedbackSubmitted: "反馈已提交。",
  feedbackFailed: (message) => `反馈提交失败: ${message}`,
  memoryTitle: "聊天记忆",
  memoryDescription: "这些开关适用于当前聊天。",
  memoryUse: "使用记忆",
  memoryUseHint: "对话开始后无法更改",
  memoryGenerate: "生成记忆",
  memoryGenerateHint: "允许 Codex 在以后创建新记忆时使用此聊天",
  memoryDone: "完成",
  memorySaving: "保存中…",
  memoryUpdated: "记忆设置已更新。",
  memoryFailed: (message) => `记忆设置保存失败: ${message}`,
  initBusy: "'/init' 在任务运行时不可用。请等当前任务结束后再运行。",
  initAgentsExists: "AGENTS.md 已存在于当前工作区，已跳过 /init，避免覆盖它。",
  initPrepareFailed: "无法准备 /init 提示词。",
  skillsTitle: (n) => `可用技能（${n}）`,
  skillsEmpty: "当前没有可用技能。",
  appsTitle: (n) => `可用 App（${n}）`,
  appsEmpty: "当前没有可用 App。",
  pluginsTitle: (n) => `可发现插件（${n}）`,
  pluginsEmpty: "当前没有可发现插件。",
  moreEntries: (n) => `…还有 ${n} 项`,
  installed: "installed",
  available: "available",
};

const EN: ChatCommandTexts = {
  close: "Close",
  back: "Back",
  search: "Search",
  working: "Working…",
  mcpTitle: "MCP",
  mcpLoading: "Loading MCP server status…",
  mcpEmpty: "No MCP servers are configured.",
  mcpCounts: (t, r, m) => `${t} tools · ${r} resources · ${m} templates`,
  mcpAuthStatus: (status) => ({ notLoggedIn: "Not logged in", oauth: "Enabled", bearerToken: "Authenticated" })[status] ?? status,
  mcpAuthenticate: "Authenticate",
  mcpAuthorizing: "Authorizing…",
  mcpAuthOpened: (name) => `Opened the authentication page for ${name}.`,
  mcpAuthFailed: (message) => `Failed to start MCP authentication: ${message}`,
  mcpLoginCompleted: (name) => `${name} authentication completed.`,
  mcpLoginFailed: (name, error) => `${name} authentication failed: ${error}`,
  statusTitle: "Status",
  statusSession: "Session",
  statusNotStarted: "Not started",
  statusModel: "Model",
  statusLeft: (n) => `${n}% left`,
  statusNoWindows: "No rate-limit windows are available right now.",
  statusPrimary: "Primary",
  statusSecondary: "Secondary",
  deriveTitle: "Derive",
  deriveWorktree: "Derive to new worktree",
  deriveWorktreeHint: "Continue the current conversation in a new git worktree",
  deriveLocal: "Derive locally",
  deriveLocalHint: "Continue in a new local chat tab",
  deriveNoThread: "There is no active thread to derive.",
  deriveThreadMissing: "Could not resolve the current thread for derive.",
  derivedWorktree: "Derived into a new worktree.",
  derivedLocal: "Derived into a new local chat.",
  deriveFailed: (message) => `Derive failed: ${message}`,
  reviewTitle: "Code Review",
  reviewBaseBranch: "Review Against Base Branch",
  reviewUncommitted: "Review Uncommitted Changes",
  reviewNoMatch: "No review targets match your search.",
  reviewSearchBranches: "Search branches",
  reviewLoadingBranches: "Loading branches…",
  reviewNoBranches: "No branches available.",
  reviewNoThread: "There is no active thread, so review cannot start.",
  reviewStartFailed: (message) => `Failed to start review: ${message}`,
  reviewParseFailed: (reason) => `Structured review parse failed: ${reason}`,
  personalityTitle: "Personality",
  personalityLoading: "Loading model capabilities…",
  personalityOptions: [
    { id: "friendly", label: "Friendly", description: "Warm, collaborative, and approachable" },
    { id: "pragmatic", label: "Pragmatic", description: "Concise, focused, and direct" },
  ],
  personalityUnsupported: (model) => `The current model ${model} does not support personality selection.`,
  feedbackTitle: "Feedback",
  feedbackClassifications: [
    { id: "bug", label: "Bug" },
    { id: "bad_result", label: "Bad Result" },
    { id: "good_result", label: "Good Result" },
    { id: "safety_check", label: "Safety Check" },
    { id: "other", label: "Other" },
  ],
  feedbackReasonPlaceholder: "Describe the issue here",
  feedbackIncludeLogs: "Include current Codex session logs",
  feedbackSubmit: "Submit",
  feedbackSubmitting: "Submitting…",
  feedbackSubmitted: "Feedback submitted.",
  feedbackFailed: (message) => `Feedback submission failed: ${message}`,
  memoryTitle: "Chat Memory",
  memoryDescription: "These switches apply to the current chat.",
  memoryUse: "Use memories",
  memoryUseHint: "Cannot be changed after the conversation starts",
  memoryGenerate: "Generate memories",
  memoryGenerateHint: "Allow Codex to use this chat when generating future memories",
  memoryDone: "Done",
  memorySaving: "Saving…",
  memoryUpdated: "Memory settings updated.",
  memoryFailed: (message) => `Failed to save memory settings: ${message}`,
  initBusy: "'/init' is disabled while a task is in progress. Run it after the current task finishes.",
  initAgentsExists: "AGENTS.md already exists here. Skipping /init to avoid overwriting it.",
  initPrepareFailed: "Failed to prepare the /init prompt.",
  skillsTitle: (n) => `Available skills (${n})`,
  skillsEmpty: "No skills are available.",
  appsTitle: (n) => `Available apps (${n})`,
  appsEmpty: "No apps are available.",
  pluginsTitle: (n) => `Discoverable plugins (${n})`,
  pluginsEmpty: "No plugins are discoverable.",
  moreEntries: (n) => `…and ${n} more`,
  installed: "installed",
  available: "available",
};

export function getChatCommandText(locale: string): ChatCommandTexts {
  return locale === "zh-CN" ? ZH : EN;
}

/** The built-in /init prompt: asks the agent to write a contributor guide. */
export const INIT_PROMPT = `Generate a file named AGENTS.md that serves as a contributor guide for this repository.
Your goal is to produce a clear, concise, and well-structured document with descriptive headings and actionable explanations for each section.
Follow the outline below, but adapt as needed: add sections if relevant, and omit those that do not apply to this project.

Document Requirements

- Title the document "Repository Guidelines".
- Use Markdown headings (#, ##, etc.) for structure.
- Keep the document concise. 200-400 words is optimal.
- Keep explanations short, direct, and specific to this repository.
- Provide examples where helpful (commands, directory paths, naming patterns).
- Maintain a professional, instructional tone.

Recommended Sections

Project Structure & Module Organization
- Outline the project structure, including where the source code, tests, and assets are located.

Build, Test, and Development Commands
- List key commands for building, testing, and running locally (e.g., npm test, make build).
- Briefly explain what each command does.

Coding Style & Naming Conventions
- Specify indentation rules, language-specific style preferences, and naming patterns.
- Include any formatting or linting tools used.

Testing Guidelines
- Identify testing frameworks and coverage requirements.
- State test naming conventions and how to run tests.

Commit & Pull Request Guidelines
- Summarize commit message conventions found in the project's Git history.
- Outline pull request requirements (descriptions, linked issues, screenshots, etc.).

(Optional) Add other sections if relevant, such as Security & Configuration Tips, Architecture Overview, or Agent-Specific Instructions.`;
