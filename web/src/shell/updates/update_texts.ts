// Texts of the app updater's notices and of the tab strip's update popover.

export interface UpdateText {
  title: string;
  checking: string;
  ready: (version: string | null) => string;
  latest: string;
  failed: string;
  update: string;
  retry: string;
  updateReadyTitle: string;
  updateDownloadingTitle: string;
  updateInstallingTitle: string;
  updateRestartingTitle: string;
  updateFailedTitle: string;
  updateReadyDescription: (version: string | null) => string;
  updateWorkingDescription: string;
  updateStableChannel: string;
  updateLater: string;
  updateInstallAndRestart: string;
  updateRetry: string;
}

const withVersion = (version: string | null) => (version ? ` ${version}` : "");

const ZH: UpdateText = {
  title: "应用更新",
  checking: "正在检查更新…",
  ready: (version) => `更新${withVersion(version)} 已准备好。`,
  latest: "当前已经是最新版本。",
  failed: "更新失败",
  update: "立即更新",
  retry: "重试",
  updateReadyTitle: "更新已就绪",
  updateDownloadingTitle: "正在下载更新",
  updateInstallingTitle: "正在安装更新",
  updateRestartingTitle: "正在重启应用",
  updateFailedTitle: "更新失败",
  updateReadyDescription: (version) => `Zazava${withVersion(version)} 已就绪。Zazava 会关闭并自动重启。`,
  updateWorkingDescription: "更新正在处理中，完成后会自动进入下一步。",
  updateStableChannel: "Stable channel",
  updateLater: "稍后",
  updateInstallAndRestart: "安装并重启",
  updateRetry: "重试",
};

const EN: UpdateText = {
  title: "App Update",
  checking: "Checking for updates...",
  ready: (version) => `Update${withVersion(version)} is ready.`,
  latest: "You are up to date.",
  failed: "Update failed",
  update: "Update",
  retry: "Retry",
  updateReadyTitle: "Update ready",
  updateDownloadingTitle: "Downloading update",
  updateInstallingTitle: "Installing update",
  updateRestartingTitle: "Restarting app",
  updateFailedTitle: "Update failed",
  updateReadyDescription: (version) => `Zazava${withVersion(version)} is ready. Zazava will close and restart automatically.`,
  updateWorkingDescription: "The update is in progress and will continue automatically.",
  updateStableChannel: "Stable channel",
  updateLater: "Later",
  updateInstallAndRestart: "Install and restart",
  updateRetry: "Retry",
};

export function getUpdateText(locale: string): UpdateText {
  return locale === "zh-CN" ? ZH : EN;
}
