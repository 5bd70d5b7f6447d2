// Texts of the application shell, the splash, the navigation rail, the
// settings frame and the entry settings menu.
import type { AppLocale } from "../i18n/locale";

export interface ShellTexts {
  workspaceOpenFailedTitle: string;
  workspaceOpenFailedDescription: (path: string) => string;
  regionErrorTitle: string;
  regionErrorDescription: string;
  regionErrorRetry: string;
  shellErrorTitle: string;
  shellErrorDescription: string;
  shellErrorRetry: string;
  activeWorkQuitTitle: string;
  activeWorkQuitDescription: (label: string | null) => string;
  activeWorkQuitCancel: string;
  activeWorkQuitConfirm: string;
  detachedWindowInitFailed: string;
  quitFailed: string;
  bootProgress: string;
  skipPrompt: string;
  bootLabels: Record<BootTaskId, string>;
  bootDetails: {
    ready: string;
    browserRuntime: string;
    disabled: string;
    onDemand: string;
    manualStart: string;
    running: string;
    workspaces: (count: number) => string;
  };
  rail: {
    expand: string;
    collapse: string;
    newThread: string;
    home: string;
    workspaces: string;
    automation: string;
    settings: string;
  };
  settingsFrame: { kicker: string; fullscreen: string; exitFullscreen: string; close: string };
  entryMenu: {
    open: string;
    interfaceLanguage: string;
    followSystem: string;
    appearance: string;
    system: string;
    light: string;
    dark: string;
    settings: string;
    details: string;
  };
  windowControls: { minimize: string; maximize: string; restore: string; close: string };
  toastRegion: string;
  toastClose: string;
  notFoundTitle: string;
  notFoundBack: string;
}

export type BootTaskId = "shell" | "bridge" | "zelm" | "mobile" | "workspace" | "ready";

const ZH: ShellTexts = {
  workspaceOpenFailedTitle: "通过 Zazava 打开失败",
  workspaceOpenFailedDescription: (path) => `无法添加工作区 ${path}。`,
  regionErrorTitle: "此区域渲染失败",
  regionErrorDescription: "错误已隔离到当前区域，其它标签页和应用外壳不会被一起替换。",
  regionErrorRetry: "重试此区域",
  shellErrorTitle: "应用壳渲染失败",
  shellErrorDescription: "错误已写入日志。Zazava 不会因为渲染错误自动重启；请重试应用壳或重新打开窗口。",
  shellErrorRetry: "重试应用壳",
  activeWorkQuitTitle: "任务仍在进行",
  activeWorkQuitDescription: (label) =>
    label === null
      ? "当前对话仍在生成回复。退出应用会立即中断当前任务。"
      : `“${label}”仍在生成回复。退出应用会立即中断当前任务。`,
  activeWorkQuitCancel: "继续等待",
  activeWorkQuitConfirm: "退出应用",
  detachedWindowInitFailed: "分离窗口初始化失败",
  quitFailed: "退出失败",
  bootProgress: "初始化进度",
  skipPrompt: "[按任意键跳过]",
  bootLabels: {
    shell: "初始化桌面工作台",
    bridge: "校验桌面外壳与核心通道",
    zelm: "检查模型路由",
    mobile: "启动移动端连接服务",
    workspace: "加载工作区与会话基线",
    ready: "切换到桌面运行时语义",
  },
  bootDetails: {
    ready: "就绪",
    browserRuntime: "浏览器运行时",
    disabled: "已禁用",
    onDemand: "按需启动",
    manualStart: "手动启动",
    running: "运行中",
    workspaces: (count) => `${count} 个工作区`,
  },
  rail: {
    expand: "展开侧边栏",
    collapse: "收起侧边栏",
    newThread: "新线程",
    home: "主页",
    workspaces: "工作区",
    automation: "自动化",
    settings: "设置",
  },
  settingsFrame: { kicker: "设置", fullscreen: "全屏", exitFullscreen: "退出全屏", close: "关闭设置" },
  entryMenu: {
    open: "快速设置",
    interfaceLanguage: "界面语言",
    followSystem: "跟随系统",
    appearance: "外观",
    system: "系统",
    light: "浅色",
    dark: "深色",
    settings: "设置",
    details: "详情",
  },
  windowControls: { minimize: "最小化", maximize: "最大化", restore: "还原", close: "关闭" },
  toastRegion: "通知",
  toastClose: "关闭通知",
  notFoundTitle: "页面不存在",
  notFoundBack: "返回主页",
};

const EN: ShellTexts = {
  workspaceOpenFailedTitle: "Open with Zazava failed",
  workspaceOpenFailedDescription: (path) => `Could not add workspace ${path}.`,
  regionErrorTitle: "This region failed to render",
  regionErrorDescription: "The error was isolated to this region; other tabs and the app shell stay available.",
  regionErrorRetry: "Retry Region",
  shellErrorTitle: "App shell failed to render",
  shellErrorDescription:
    "The error was written to the log. Zazava does not automatically restart after render failures; retry the shell or reopen the window.",
  shellErrorRetry: "Retry Shell",
  activeWorkQuitTitle: "Task still running",
  activeWorkQuitDescription: (label) =>
    label === null
      ? "The current chat is still generating a reply. Quitting will immediately interrupt the current task."
      : `“${label}” is still generating a reply. Quitting will immediately interrupt the current task.`,
  activeWorkQuitCancel: "Keep Waiting",
  activeWorkQuitConfirm: "Quit App",
  detachedWindowInitFailed: "Failed to initialize detached window",
  quitFailed: "Failed to quit",
  bootProgress: "Boot Progress",
  skipPrompt: "[Press any key to skip]",
  bootLabels: {
    shell: "Initialize desktop workspace",
    bridge: "Validate desktop shell and core channel",
    zelm: "Check Model Routing",
    mobile: "Start mobile gateway",
    workspace: "Load workspace and thread baseline",
    ready: "Switch to desktop runtime semantics",
  },
  bootDetails: {
    ready: "ready",
    browserRuntime: "browser runtime",
    disabled: "disabled",
    onDemand: "on demand",
    manualStart: "manual start",
    running: "running",
    workspaces: (count) => `${count} ${count === 1 ? "workspace" : "workspaces"}`,
  },
  rail: {
    expand: "Expand sidebar",
    collapse: "Collapse sidebar",
    newThread: "New thread",
    home: "Home",
    workspaces: "Workspaces",
    automation: "Automation",
    settings: "Settings",
  },
  settingsFrame: { kicker: "Settings", fullscreen: "Fullscreen", exitFullscreen: "Exit fullscreen", close: "Close settings" },
  entryMenu: {
    open: "Quick settings",
    interfaceLanguage: "Interface language",
    followSystem: "Follow system",
    appearance: "Appearance",
    system: "System",
    light: "Light",
    dark: "Dark",
    settings: "Settings",
    details: "Details",
  },
  windowControls: { minimize: "Minimize", maximize: "Maximize", restore: "Restore", close: "Close" },
  toastRegion: "Notifications",
  toastClose: "Close notification",
  notFoundTitle: "Page not found",
  notFoundBack: "Back to home",
};

export function getShellText(locale: AppLocale): ShellTexts {
  return locale === "zh-CN" ? ZH : EN;
}
