// Thread goals: a long-running objective the agent keeps working on. The
// record as the agent reports it, its texts and its summary message.
import { asRecord, isFiniteNumber, pickField } from "../api/normalize";

export interface ThreadGoal {
  threadId: string;
  objective: string;
  status: string;
  tokenBudget: number | null;
  tokensUsed: number;
  timeUsedSeconds: number;
  createdAt: number | null;
  updatedAt: number | null;
}

export function normalizeThreadGoal(value: unknown): ThreadGoal | null {
  const raw = asRecord(value);
  const threadId = pickField(raw, "threadId");
  const objective = raw.objective;
  const status = raw.status;
  if (typeof threadId !== "string" || typeof objective !== "string" || typeof status !== "string" || !threadId || !objective || !status) return null;
  const number = (name: string) => {
    const field = pickField(raw, name);
    return isFiniteNumber(field) ? field : null;
  };
  return {
    threadId,
    objective,
    status,
    tokenBudget: number("tokenBudget"),
    tokensUsed: number("tokensUsed") ?? 0,
    timeUsedSeconds: number("timeUsedSeconds") ?? 0,
    createdAt: number("createdAt"),
    updatedAt: number("updatedAt"),
  };
}

export interface GoalTexts {
  statusLabel: (status: string) => string;
  title: string;
  status: (label: string) => string;
  objective: (text: string) => string;
  timeUsed: (text: string) => string;
  tokensUsed: (text: string) => string;
  tokenBudget: (text: string) => string;
  commandsActive: string;
  commandsPaused: string;
  commandsOther: string;
  noGoal: string;
  usage: string;
  noThread: string;
  cleared: string;
  nothingToClear: string;
  noGoalYet: string;
  editUsage: string;
  unfinished: string;
  unfinishedHint: string;
  composeOnlyText: string;
  composeBlocked: string;
  placeholder: string;
  noticeTitle: (status: string) => string;
  pursueGoal: string;
  pursueHint: string;
  turnOff: string;
  pause: string;
  resume: string;
  remove: string;
  edit: string;
  editTitle: string;
  editDescription: string;
  editPlaceholder: string;
  cancel: string;
  save: string;
  saving: string;
  editNoThread: string;
}

const ZH_STATUS: Record<string, string> = { active: "进行中", paused: "已暂停", blocked: "已阻塞", usageLimited: "用量受限", budgetLimited: "预算受限", complete: "已完成" };
const EN_STATUS: Record<string, string> = { active: "active", paused: "paused", blocked: "blocked", usageLimited: "usage limited", budgetLimited: "limited by budget", complete: "complete" };
const ZH_NOTICE: Record<string, string> = { active: "进行中的目标", paused: "已暂停的目标", blocked: "已阻塞的目标", usageLimited: "用量受限的目标", budgetLimited: "预算受限的目标", complete: "已完成的目标" };
const EN_NOTICE: Record<string, string> = { active: "Active goal", paused: "Paused goal", blocked: "Blocked goal", usageLimited: "Usage-limited goal", budgetLimited: "Budget-limited goal", complete: "Completed goal" };

const ZH: GoalTexts = {
  statusLabel: (status) => ZH_STATUS[status] ?? status,
  title: "目标",
  status: (label) => `状态: ${label}`,
  objective: (text) => `内容: ${text}`,
  timeUsed: (text) => `已用时间: ${text}`,
  tokensUsed: (text) => `已用 token: ${text}`,
  tokenBudget: (text) => `Token 预算: ${text}`,
  commandsActive: "命令: /goal edit <目标>, /goal pause, /goal clear",
  commandsPaused: "命令: /goal edit <目标>, /goal resume, /goal clear",
  commandsOther: "命令: /goal edit <目标>, /goal clear",
  noGoal: "当前线程还没有设置目标。",
  usage: "用法: /goal <目标>",
  noThread: "当前还没有线程。使用 /goal <目标> 创建带目标的新对话。",
  cleared: "目标已清除。",
  nothingToClear: "当前线程没有可清除的目标。",
  noGoalYet: "当前线程还没有目标。使用 /goal <目标> 创建。",
  editUsage: "用法: /goal edit <目标>",
  unfinished: "当前线程已有未完成目标。",
  unfinishedHint: "如需修改当前目标，用 /goal edit <目标>；如需开始新目标，先 /goal clear。",
  composeOnlyText: "追求目标只支持文本输入。请先移除附件、图片或技能引用。",
  composeBlocked: "当前线程已有未完成目标。请先编辑、继续或删除已有目标。",
  placeholder: "描述要持续追求的目标...",
  noticeTitle: (status) => ZH_NOTICE[status] ?? status,
  pursueGoal: "追求目标",
  pursueHint: "输入后发送会设置为当前线程目标",
  turnOff: "关闭追求目标模式",
  pause: "暂停目标",
  resume: "继续目标",
  remove: "删除目标",
  edit: "编辑目标",
  editTitle: "编辑目标",
  editDescription: "修改当前 thread 的目标。保存后会更新 goal 状态，不会发送普通聊天消息。",
  editPlaceholder: "例如：把当前模块做到可发布质量",
  cancel: "取消",
  save: "保存目标",
  saving: "保存中...",
  editNoThread: "当前还没有线程，无法编辑目标。",
};

const EN: GoalTexts = {
  statusLabel: (status) => EN_STATUS[status] ?? status,
  title: "Goal",
  status: (label) => `Status: ${label}`,
  objective: (text) => `Objective: ${text}`,
  timeUsed: (text) => `Time used: ${text}`,
  tokensUsed: (text) => `Tokens used: ${text}`,
  tokenBudget: (text) => `Token budget: ${text}`,
  commandsActive: "Commands: /goal edit <objective>, /goal pause, /goal clear",
  commandsPaused: "Commands: /goal edit <objective>, /goal resume, /goal clear",
  commandsOther: "Commands: /goal edit <objective>, /goal clear",
  noGoal: "This thread has no goal yet.",
  usage: "Usage: /goal <objective>",
  noThread: "There is no active thread. Use /goal <objective> to create a new goal thread.",
  cleared: "Goal cleared.",
  nothingToClear: "This thread has no goal to clear.",
  noGoalYet: "This thread has no goal yet. Use /goal <objective> to create one.",
  editUsage: "Usage: /goal edit <objective>",
  unfinished: "This thread already has an unfinished goal.",
  unfinishedHint: "Use /goal edit <objective> to edit it, or /goal clear before starting a new goal.",
  composeOnlyText: "Pursue Goal only accepts text. Remove attachments, images, or skill references first.",
  composeBlocked: "This thread already has an unfinished goal. Edit, resume, or delete it first.",
  placeholder: "Describe the goal to keep pursuing...",
  noticeTitle: (status) => EN_NOTICE[status] ?? status,
  pursueGoal: "Pursue goal",
  pursueHint: "Sending will set the thread goal",
  turnOff: "Turn off pursue-goal mode",
  pause: "Pause goal",
  resume: "Resume goal",
  remove: "Delete goal",
  edit: "Edit goal",
  editTitle: "Edit Goal",
  editDescription: "Update this thread goal. Saving changes the goal state without sending a normal chat message.",
  editPlaceholder: "Example: bring this module to release quality",
  cancel: "Cancel",
  save: "Save Goal",
  saving: "Saving...",
  editNoThread: "There is no active thread to edit the goal.",
};

export function getGoalText(locale: string): GoalTexts {
  return locale === "zh-CN" ? ZH : EN;
}

/** "{s}s", "{m}m", "{h}h {m}m" (or "{h}h"), "{d}d {h}h" — whole units, negative as 0. */
export function formatGoalDuration(seconds: number, dropZeroHours = false): string {
  const total = Math.max(0, Math.floor(seconds));
  if (total < 60) return `${total}s`;
  const minutes = Math.floor(total / 60);
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return minutes % 60 === 0 ? `${hours}h` : `${hours}h ${minutes % 60}m`;
  const days = Math.floor(hours / 24);
  return dropZeroHours && hours % 24 === 0 ? `${days}d` : `${days}d ${hours % 24}h`;
}

export function goalSummary(goal: ThreadGoal | null, texts: GoalTexts): string {
  if (goal === null) return [texts.noGoal, texts.usage].join("\n");
  const grouping = new Intl.NumberFormat("en-US");
  const lines = [
    texts.title,
    texts.status(texts.statusLabel(goal.status)),
    texts.objective(goal.objective),
    texts.timeUsed(formatGoalDuration(goal.timeUsedSeconds)),
    texts.tokensUsed(grouping.format(goal.tokensUsed)),
  ];
  if (goal.tokenBudget !== null) lines.push(texts.tokenBudget(grouping.format(goal.tokenBudget)));
  lines.push(goal.status === "active" ? texts.commandsActive : ["paused", "blocked", "usageLimited"].includes(goal.status) ? texts.commandsPaused : texts.commandsOther);
  return lines.join("\n");
}
