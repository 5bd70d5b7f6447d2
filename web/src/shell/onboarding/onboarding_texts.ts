// Texts of the first-run onboarding dialog.

export interface OnboardingText {
  brand: string;
  skip: string;
  back: string;
  continue: string;
  enterKey: string;
  retry: string;
  stepProgress: (current: number, total: number) => string;
  codexEyebrow: string;
  codexTitle: string;
  codexSubtitle: string;
  codexChecking: string;
  codexReady: string;
  codexReadyVersion: (version: string) => string;
  codexMissing: string;
  codexMissingHint: string;
  codexOfflineHint: string;
  codexInstall: string;
  codexInstalling: string;
  codexUnsupported: string;
  appearanceTitle: string;
  appearanceSubtitle: string;
  themeSystem: string;
  themeSystemHint: string;
  themeLight: string;
  themeLightHint: string;
  themeDark: string;
  themeDarkHint: string;
  notificationsTitle: string;
  notificationsSubtitle: string;
  notificationDynamicIsland: string;
  notificationDynamicIslandHint: string;
  notificationSystem: string;
  notificationSystemHint: string;
  notificationUnavailable: string;
  notificationTest: string;
  notificationTesting: string;
  notificationTestTitle: string;
  notificationTestBody: string;
  notificationTestSent: string;
  notificationTestFailed: string;
  projectAddFirst: string;
  projectFinish: string;
  saveFailed: string;
}

const ZH: OnboardingText = {
  brand: "Zazava",
  skip: "稍后设置",
  back: "返回",
  continue: "继续",
  enterKey: "Enter",
  retry: "重新检测",
  stepProgress: (current, total) => `${current} / ${total}`,
  codexEyebrow: "欢迎使用 Zazava",
  codexTitle: "安装并验证 Codex CLI",
  codexSubtitle: "Zazava 通过官方 Codex app-server 驱动线程、工具和权限流程。先确认本机运行时可用。",
  codexChecking: "正在检测 Codex CLI…",
  codexReady: "Codex CLI 已可用",
  codexReadyVersion: (version) => `当前版本 ${version}`,
  codexMissing: "未检测到可用的 Codex CLI",
  codexMissingHint: "使用 DadeZE 官方安装器完成安装，安装后会自动复核。",
  codexOfflineHint: "Codex 可用，但暂时无法获取最新版本信息。",
  codexInstall: "安装 Codex CLI",
  codexInstalling: "正在安装…",
  codexUnsupported: "请在 Zazava 桌面应用中完成 Codex CLI 检测和安装。",
  appearanceTitle: "选择你的工作界面",
  appearanceSubtitle: "主题会立即应用，并可以随时在“设置 > 外观”中修改。",
  themeSystem: "跟随系统",
  themeSystemHint: "自动匹配系统外观",
  themeLight: "浅色",
  themeLightHint: "明亮、清晰的工作界面",
  themeDark: "深色",
  themeDarkHint: "降低长时间工作时的亮度",
  notificationsTitle: "选择完成提醒方式",
  notificationsSubtitle: "当任务完成或需要你处理时，Zazava 使用一种明确的系统级提醒方式。",
  notificationDynamicIsland: "灵动岛",
  notificationDynamicIslandHint: "使用顶部悬浮状态窗展示进行中、完成和审批状态。",
  notificationSystem: "系统通知",
  notificationSystemHint: "使用系统原生通知。",
  notificationUnavailable: "当前平台不支持灵动岛。",
  notificationTest: "发送测试通知",
  notificationTesting: "正在发送…",
  notificationTestTitle: "Zazava 通知已启用",
  notificationTestBody: "任务完成后，你会通过系统通知收到提醒。",
  notificationTestSent: "测试通知已发送。",
  notificationTestFailed: "未能发送测试通知，请检查系统通知权限。",
  projectAddFirst: "添加第一个项目",
  projectFinish: "完成",
  saveFailed: "设置保存失败，请重试。",
};

const EN: OnboardingText = {
  brand: "Zazava",
  skip: "Set up later",
  back: "Back",
  continue: "Continue",
  enterKey: "Enter",
  retry: "Check again",
  stepProgress: (current, total) => `${current} / ${total}`,
  codexEyebrow: "Welcome to Zazava",
  codexTitle: "Install and verify Codex CLI",
  codexSubtitle: "Zazava uses the official Codex app-server for threads, tools, and approval flows. Verify the local runtime first.",
  codexChecking: "Checking Codex CLI…",
  codexReady: "Codex CLI is ready",
  codexReadyVersion: (version) => `Current version ${version}`,
  codexMissing: "No usable Codex CLI was detected",
  codexMissingHint: "Install it with the official DadeZE installer. Zazava will verify the result automatically.",
  codexOfflineHint: "Codex is usable, but the latest version could not be checked right now.",
  codexInstall: "Install Codex CLI",
  codexInstalling: "Installing…",
  codexUnsupported: "Open the Zazava desktop app to detect and install Codex CLI.",
  appearanceTitle: "Choose your workspace appearance",
  appearanceSubtitle: "The theme applies immediately and remains available under Settings > Appearance.",
  themeSystem: "System",
  themeSystemHint: "Match the operating system appearance",
  themeLight: "Light",
  themeLightHint: "A bright, crisp workspace",
  themeDark: "Dark",
  themeDarkHint: "Reduce brightness during long sessions",
  notificationsTitle: "Choose completion notifications",
  notificationsSubtitle: "When work completes or needs attention, Zazava uses one clear system-level delivery mode.",
  notificationDynamicIsland: "Dynamic Island",
  notificationDynamicIslandHint: "Use the top floating activity surface for running, completed, and approval states.",
  notificationSystem: "System notifications",
  notificationSystemHint: "Use native system notifications.",
  notificationUnavailable: "Dynamic Island is unavailable on this platform.",
  notificationTest: "Send test notification",
  notificationTesting: "Sending…",
  notificationTestTitle: "Zazava notifications are enabled",
  notificationTestBody: "You will receive a system notification when work completes.",
  notificationTestSent: "Test notification sent.",
  notificationTestFailed: "The test notification could not be sent. Check system notification permissions.",
  projectAddFirst: "Add your first project",
  projectFinish: "Finish",
  saveFailed: "The setting could not be saved. Try again.",
};

export function getOnboardingText(locale: string): OnboardingText {
  return locale === "zh-CN" ? ZH : EN;
}
