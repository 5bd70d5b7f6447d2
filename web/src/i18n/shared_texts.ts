// The small table of texts shared by several screens, looked up by key. Each
// screen keeps its own table of texts beside it.
import type { AppLocale } from "./locale";

export const SHARED_TEXTS: Record<AppLocale, Record<string, string>> = {
  "zh-CN": {
    "app.window.settings": "设置",
    "app.window.home": "工作区主页",
    "app.window.systemConfiguration": "系统配置",
    "app.window.noWorkspace": "未选择工作区",
    "app.tab.newThread": "新建线程",
    "app.tab.close": "关闭标签",
    "app.tab.workspaces": "{count} 个工作区",
    "app.tab.unreadError": "未读错误",
    "app.tab.unreadCompletion": "未读完成",
    "app.settingsSaved": "配置已保存。",
    "app.codexAvailable": "Codex 可用 · {version}",
    "app.codexUnavailable": "Codex 不可用，请检查路径或 PATH。",
    "statusCard.accountGateway.resetConfirmTitle": "重置账号额度",
    "statusCard.accountGateway.resetConfirmDescription":
      "将消耗账号「{account}」的一次主动重置次数，并刷新该账号的 5 小时/周额度窗口。",
    "statusCard.accountGateway.resetConfirmAction": "确认重置",
    "statusCard.accountGateway.resetConfirmCancel": "取消",
  },
  "en-US": {
    "app.window.settings": "Settings",
    "app.window.home": "Workspace Home",
    "app.window.systemConfiguration": "System Configuration",
    "app.window.noWorkspace": "No Workspace",
    "app.tab.newThread": "New Thread",
    "app.tab.close": "Close tab",
    "app.tab.workspaces": "{count} workspaces",
    "app.tab.unreadError": "Unread error",
    "app.tab.unreadCompletion": "Unread completion",
    "app.settingsSaved": "Settings saved.",
    "app.codexAvailable": "Codex available · {version}",
    "app.codexUnavailable": "Codex unavailable. Check the path or PATH.",
    "statusCard.accountGateway.resetConfirmTitle": "Reset account quota",
    "statusCard.accountGateway.resetConfirmDescription":
      'This consumes one active reset credit for account "{account}" and refreshes its 5h/weekly quota windows.',
    "statusCard.accountGateway.resetConfirmAction": "Reset quota",
    "statusCard.accountGateway.resetConfirmCancel": "Cancel",
  },
};

export type TranslationValues = Record<string, string | number | null | undefined>;

export function fillPlaceholders(text: string, values: TranslationValues = {}): string {
  return text.replace(/\{(\w+)\}/g, (_match, name: string) => {
    const value = values[name];
    return value === undefined || value === null ? "" : String(value);
  });
}

/** The key's text in the locale, else in en-US, else the key itself. */
export function getTranslation(
  locale: AppLocale,
  key: string,
  values?: TranslationValues,
  tables: Record<AppLocale, Record<string, string>> = SHARED_TEXTS,
): string {
  const text = tables[locale]?.[key] ?? tables["en-US"]?.[key] ?? key;
  return fillPlaceholders(text, values);
}
