// The registry of status-panel cards and the normaliser of the user's list.
import type { AppLocale } from "../../i18n/locale";
import { asRecord } from "../normalize";

export interface StatusPanelCardSetting {
  id: string;
  enabled: boolean;
}

export interface StatusPanelCardMeta {
  id: string;
  label: string;
  description: string;
  defaultEnabled: boolean;
}

interface CardDefinition {
  id: string;
  defaultEnabled: boolean;
  zh: [string, string];
  en: [string, string];
}

const CARD_DEFINITIONS: readonly CardDefinition[] = [
  { id: "actions", defaultEnabled: true, zh: ["操作", "归档等会话级操作入口。"], en: ["Actions", "Session-level actions such as archive."] },
  {
    id: "session",
    defaultEnabled: true,
    zh: ["会话", "当前线程状态、队列、Thread ID 与标题。"],
    en: ["Session", "Current thread state, queue, Thread ID and title."],
  },
  {
    id: "turnPlan",
    defaultEnabled: true,
    zh: ["任务", "实时显示当前回合通过 update_plan 声明的任务进度。"],
    en: ["Tasks", "Shows the current turn task progress reported through update_plan."],
  },
  {
    id: "runtime",
    defaultEnabled: true,
    zh: ["配置", "profile、提供商、model 与推理/权限配置。"],
    en: ["Runtime", "Profile, supplier, model, reasoning and permission settings."],
  },
  {
    id: "routing",
    defaultEnabled: true,
    zh: ["提供商路由", "切换当前 thread 的提供商与 real provider override。"],
    en: ["Supplier Routing", "Switch the current thread supplier and real provider override."],
  },
  {
    id: "usage",
    defaultEnabled: true,
    zh: ["用量", "token、上下文窗口与最近输入输出统计。"],
    en: ["Usage", "Token, context window, and recent input/output statistics."],
  },
  {
    id: "statistics",
    defaultEnabled: true,
    zh: ["统计", "当前 thread、今日用量、费用估算与最近回合性能。"],
    en: ["Statistics", "Current thread and daily usage, estimated cost, and latest turn performance."],
  },
  {
    id: "account",
    defaultEnabled: true,
    zh: ["账号", "当前账号信息与认证状态。"],
    en: ["Account", "Current account info and authentication status."],
  },
  {
    id: "rateLimits",
    defaultEnabled: true,
    zh: ["额度窗口", "各类 rate limit 与 credits 信息。"],
    en: ["Rate Limits", "Rate-limit windows and credits information."],
  },
  {
    id: "murrel",
    defaultEnabled: true,
    zh: ["微信 Murrel", "查看微信桥接状态，并将当前 thread 绑定为手机接力上下文。"],
    en: ["WeChat Murrel", "Inspect WeChat bridge state and bind the current thread as the mobile relay context."],
  },
  {
    id: "remoteCodexEnvironment",
    defaultEnabled: false,
    zh: ["连接", "查看当前 workspace 的 Codex 连接，并快速启用或停用。"],
    en: ["Connection", "Inspect the current workspace Codex connection and quickly enable or disable it."],
  },
];

export const STATUS_PANEL_CARD_IDS: readonly string[] = CARD_DEFINITIONS.map((card) => card.id);

export function getStatusPanelCardMeta(cardId: string, locale: AppLocale): StatusPanelCardMeta {
  const definition = CARD_DEFINITIONS.find((card) => card.id === cardId);
  if (!definition) return { id: cardId, label: cardId, description: "", defaultEnabled: true };
  const [label, description] = locale === "zh-CN" ? definition.zh : definition.en;
  return { id: cardId, label, description, defaultEnabled: definition.defaultEnabled };
}

export function normalizeStatusPanelCards(value: unknown): StatusPanelCardSetting[] {
  const result: StatusPanelCardSetting[] = [];
  const seen = new Set<string>();
  for (const entry of Array.isArray(value) ? value : []) {
    const record = asRecord(entry);
    const id = record.id;
    if (typeof id !== "string" || !STATUS_PANEL_CARD_IDS.includes(id) || seen.has(id)) continue;
    seen.add(id);
    result.push({ id, enabled: record.enabled === true });
  }
  for (const definition of CARD_DEFINITIONS) {
    if (!seen.has(definition.id)) result.push({ id: definition.id, enabled: definition.defaultEnabled });
  }
  return result;
}
