// Texts of the tab strip and the detached window's title bar.

export interface TabStripText {
  home: string;
  startNewTask: string;
  newThread: string;
  searchTabs: string;
  openTabs: string;
  noMatchingTabs: string;
  closeTab: string;
  closeOtherTabs: string;
  closeTabsToRight: string;
  closeAllTabs: string;
  changeTabColor: string;
  tabColor: string;
  reset: string;
  custom: string;
  more: string;
  confirm: string;
  detachToNewWindow: string;
  openTools: string;
  minimizeWindow: string;
  maximizeWindow: string;
  restoreWindow: string;
  closeWindow: string;
  detachFailed: string;
  reattachFailed: string;
  restoreDetachedFailed: string;
  restoreToMainWindow: string;
  unreadError: string;
  unreadCompletion: string;
}

const ZH: TabStripText = {
  home: "主页",
  startNewTask: "开始一个新任务",
  newThread: "新线程",
  searchTabs: "搜索标签",
  openTabs: "打开的标签",
  noMatchingTabs: "没有匹配的标签",
  closeTab: "关闭标签",
  closeOtherTabs: "关闭其他标签",
  closeTabsToRight: "关闭右侧标签",
  closeAllTabs: "关闭全部标签",
  changeTabColor: "更改选项卡颜色",
  tabColor: "选项卡颜色",
  reset: "重置",
  custom: "自定义",
  more: "更多",
  confirm: "确定",
  detachToNewWindow: "分离到新窗口",
  openTools: "打开工具",
  minimizeWindow: "最小化窗口",
  maximizeWindow: "最大化窗口",
  restoreWindow: "还原窗口",
  closeWindow: "关闭窗口",
  detachFailed: "分离窗口失败",
  reattachFailed: "恢复到主窗口失败",
  restoreDetachedFailed: "恢复分离窗口失败",
  restoreToMainWindow: "恢复到主窗口",
  unreadError: "未读错误",
  unreadCompletion: "未读完成",
};

const EN: TabStripText = {
  home: "Home",
  startNewTask: "Start a new task",
  newThread: "New thread",
  searchTabs: "Search tabs",
  openTabs: "Open tabs",
  noMatchingTabs: "No matching tabs",
  closeTab: "Close tab",
  closeOtherTabs: "Close other tabs",
  closeTabsToRight: "Close tabs to the right",
  closeAllTabs: "Close all tabs",
  changeTabColor: "Change tab color",
  tabColor: "Tab color",
  reset: "Reset",
  custom: "Custom",
  more: "More",
  confirm: "Confirm",
  detachToNewWindow: "Detach to new window",
  openTools: "Open tools",
  minimizeWindow: "Minimize window",
  maximizeWindow: "Maximize window",
  restoreWindow: "Restore window",
  closeWindow: "Close window",
  detachFailed: "Failed to detach tab",
  reattachFailed: "Failed to restore tab",
  restoreDetachedFailed: "Failed to restore detached windows",
  restoreToMainWindow: "Restore To Main Window",
  unreadError: "Unread error",
  unreadCompletion: "Unread completion",
};

export function getTabStripText(locale: string): TabStripText {
  return locale === "zh-CN" ? ZH : EN;
}
