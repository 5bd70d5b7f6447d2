// The right panel's text table, one per locale: the zh-CN table for "zh-CN",
// the en-US table for every other locale.
import type { RightPanelTabId } from "../../api/settings/right_panel";

export type TaskStatus = "todo" | "in_progress" | "rework" | "human_review" | "merging" | "done";
export type TaskPriority = "urgent" | "high" | "medium" | "low" | "none";
export type TaskRuntimeState = "running" | "interrupting" | "paused" | "error" | "pass_complete" | "ready_for_review" | "ready_to_merge";

export interface RightPanelText {
  tabs: Record<RightPanelTabId, string>;
  tabList: string;
  openPanel: string;
  closePanel: string;
  resizePanel: string;
  historyEmpty: string;
  status: {
    running: string;
    idle: string;
    disconnected: string;
    queue: string;
    workspace: string;
    cwd: string;
    threadId: string;
    title: string;
    newThread: string;
    copied: string;
    planDone: string;
    planRunning: string;
    planPending: string;
    planWaiting: string;
    planNone: string;
    planNoSteps: string;
    runtimeTitle: string;
    route: string;
    supplier: string;
    model: string;
    tier: string;
    thinking: string;
    permissions: string;
    defaultTier: string;
    lastTotal: string;
    total: string;
    contextWindow: string;
    inputOutput: (input: string, output: string) => string;
    usageWaiting: string;
    accountSyncing: string;
    accountFailed: (error: string) => string;
    signInRequired: string;
    signInOptional: string;
    signInLoading: string;
    quotaTitle: string;
    official: string;
    remaining: string;
    window5h: string;
    window7d: string;
    resetNow: string;
    resetIn: (hours: number, minutes: number) => string;
    plan: string;
    credits: string;
    noRateLimits: string;
    previousQuota: string;
    nextQuota: string;
    light: { red: string; amber: string; green: string };
  };
  tasks: {
    noThread: string;
    preview: string;
    loading: string;
    statuses: Record<TaskStatus, string>;
    priorities: Record<TaskPriority, string>;
    runtime: Record<TaskRuntimeState, string>;
    cardView: string;
    compactView: string;
    createIn: (status: string) => string;
    newTaskInline: string;
    changeStatus: string;
    open: string;
    openTitle: (title: string) => string;
    moreOptions: string;
    delete: string;
    recentActivity: string;
    events: Record<string, string>;
    justNow: string;
    minutesAgo: (n: number) => string;
    hoursAgo: (n: number) => string;
    daysAgo: (n: number) => string;
    newTask: string;
    titlePlaceholder: string;
    descriptionPlaceholder: string;
    labelsPlaceholder: string;
    labelsExample: string;
    statusField: string;
    priorityField: string;
    create: string;
    creating: string;
    cancel: string;
    close: string;
  };
}

const ZH: RightPanelText = {
  tabs: { status: "状态", history: "会话", changes: "改动", terminal: "终端", todo: "任务", browser: "浏览器" },
  tabList: "右侧面板",
  openPanel: "打开右侧面板",
  closePanel: "关闭右侧面板",
  resizePanel: "调整右侧面板宽度",
  historyEmpty: "当前工作区还没有线程。",
  status: {
    running: "running",
    idle: "idle",
    disconnected: "disconnected",
    queue: "队列",
    workspace: "工作区",
    cwd: "工作目录",
    threadId: "Thread ID",
    title: "标题",
    newThread: "新线程",
    copied: "已复制",
    planDone: "已完成",
    planRunning: "进行中",
    planPending: "待处理",
    planWaiting: "等待任务更新。",
    planNone: "当前没有运行中的任务。",
    planNoSteps: "当前任务没有步骤明细。",
    runtimeTitle: "当前生效",
    route: "路由",
    supplier: "提供商",
    model: "模型",
    tier: "服务层级",
    thinking: "思考",
    permissions: "权限",
    defaultTier: "default",
    lastTotal: "最近一次",
    total: "累计",
    contextWindow: "上下文窗口",
    inputOutput: (input, output) => `input: ${input} / output: ${output}`,
    usageWaiting: "等待 token usage 更新…",
    accountSyncing: "同步状态中…",
    accountFailed: (error) => `状态读取失败: ${error}`,
    signInRequired: "必需",
    signInOptional: "可选",
    signInLoading: "加载中",
    quotaTitle: "Codex 额度",
    official: "官方",
    remaining: "剩余",
    window5h: "5小时窗口",
    window7d: "7天窗口",
    resetNow: "已重置",
    resetIn: (hours, minutes) => (hours > 0 ? `${hours}小时${minutes}分钟后` : `${minutes}分钟后`),
    plan: "计划",
    credits: "额度",
    noRateLimits: "还没有 rate limit 数据。",
    previousQuota: "上一个额度账号",
    nextQuota: "下一个额度账号",
    light: { red: "红灯", amber: "黄灯", green: "绿灯" },
  },
  tasks: {
    noThread: "当前还没有可绑定任务的会话线程。",
    preview: "UI 预览模式不连接 Symphony 任务数据。",
    loading: "加载中...",
    statuses: { todo: "待办", in_progress: "进行中", rework: "返工", human_review: "人工审核", merging: "合并中", done: "完成" },
    priorities: { urgent: "紧急", high: "高", medium: "中", low: "低", none: "无" },
    runtime: { running: "运行中", interrupting: "中断中", paused: "已暂停", error: "需要重试", pass_complete: "本轮完成", ready_for_review: "待审核", ready_to_merge: "可合并" },
    cardView: "卡片视图",
    compactView: "紧凑视图",
    createIn: (status) => `在 ${status} 中新建任务`,
    newTaskInline: "+ 新建任务",
    changeStatus: "更改状态",
    open: "打开",
    openTitle: (title) => `打开 ${title}`,
    moreOptions: "更多操作",
    delete: "删除",
    recentActivity: "最近活动",
    events: {
      root_registered: "根任务已注册",
      root_title_adopted: "根任务标题已同步",
      work_unit_created: "任务已创建",
      work_unit_observed: "任务已观察",
      work_unit_updated: "任务已更新",
      work_unit_blockers_updated: "阻塞项已更新",
      work_unit_link_upserted: "链接已更新",
      work_unit_adopted: "任务已接管",
      workpad_updated: "工作板已更新",
      work_unit_auto_started: "任务已自动启动",
      run_started: "运行已开始",
      run_status_changed: "运行状态已变化",
      workflow_auto_advanced: "流程已自动推进",
      retry_scheduled: "已安排重试",
      retry_cleared: "重试已清除",
      work_unit_reconciled: "任务已校准",
      work_unit_deleted: "任务已删除",
    },
    justNow: "刚刚",
    minutesAgo: (n) => `${n} 分钟前`,
    hoursAgo: (n) => `${n} 小时前`,
    daysAgo: (n) => `${n} 天前`,
    newTask: "新建任务",
    titlePlaceholder: "任务标题",
    descriptionPlaceholder: "描述（可选）",
    labelsPlaceholder: "标签（逗号分隔）",
    labelsExample: "backend, api, feature",
    statusField: "状态",
    priorityField: "优先级",
    create: "创建任务",
    creating: "创建中...",
    cancel: "取消",
    close: "关闭",
  },
};

const EN: RightPanelText = {
  tabs: { status: "Status", history: "History", changes: "Source Control", terminal: "Terminal", todo: "Todo", browser: "Browser" },
  tabList: "Right panel",
  openPanel: "Open right panel",
  closePanel: "Close right panel",
  resizePanel: "Resize right panel",
  historyEmpty: "There are no threads in the current workspace yet.",
  status: {
    running: "running",
    idle: "idle",
    disconnected: "disconnected",
    queue: "Queue",
    workspace: "Workspace",
    cwd: "Working directory",
    threadId: "Thread ID",
    title: "Title",
    newThread: "New thread",
    copied: "Copied",
    planDone: "Done",
    planRunning: "Running",
    planPending: "Pending",
    planWaiting: "Waiting for task updates.",
    planNone: "No active tasks.",
    planNoSteps: "No task steps available.",
    runtimeTitle: "Active Runtime",
    route: "Route",
    supplier: "Supplier",
    model: "Model",
    tier: "Tier",
    thinking: "Thinking",
    permissions: "Permissions",
    defaultTier: "default",
    lastTotal: "Last total",
    total: "Total",
    contextWindow: "Context window",
    inputOutput: (input, output) => `input: ${input} / output: ${output}`,
    usageWaiting: "Waiting for token usage updates…",
    accountSyncing: "Syncing status…",
    accountFailed: (error) => `Status read failed: ${error}`,
    signInRequired: "required",
    signInOptional: "optional",
    signInLoading: "loading",
    quotaTitle: "Codex Quota",
    official: "Official",
    remaining: "Remaining",
    window5h: "5h Window",
    window7d: "7d Window",
    resetNow: "Reset now",
    resetIn: (hours, minutes) => (hours > 0 ? `${hours}h ${minutes}m` : `${minutes}m`),
    plan: "Plan",
    credits: "credits",
    noRateLimits: "No rate limit data yet.",
    previousQuota: "Previous quota account",
    nextQuota: "Next quota account",
    light: { red: "Red", amber: "Amber", green: "Green" },
  },
  tasks: {
    noThread: "No thread is available for task binding yet.",
    preview: "UI preview mode does not connect to Symphony task data.",
    loading: "Loading...",
    statuses: { todo: "Todo", in_progress: "In Progress", rework: "Rework", human_review: "Human Review", merging: "Merging", done: "Done" },
    priorities: { urgent: "Urgent", high: "High", medium: "Medium", low: "Low", none: "No priority" },
    runtime: { running: "Running", interrupting: "Interrupting", paused: "Paused", error: "Needs retry", pass_complete: "Pass complete", ready_for_review: "Ready for review", ready_to_merge: "Ready to merge" },
    cardView: "Card view",
    compactView: "Compact view",
    createIn: (status) => `Create task in ${status}`,
    newTaskInline: "+ New task",
    changeStatus: "Change status",
    open: "Open",
    openTitle: (title) => `Open ${title}`,
    moreOptions: "More options",
    delete: "Delete",
    recentActivity: "Recent Activity",
    events: {
      root_registered: "Root registered",
      root_title_adopted: "Root title adopted",
      work_unit_created: "Work unit created",
      work_unit_observed: "Work unit observed",
      work_unit_updated: "Work unit updated",
      work_unit_blockers_updated: "Blockers updated",
      work_unit_link_upserted: "Links updated",
      work_unit_adopted: "Work unit adopted",
      workpad_updated: "Workpad updated",
      work_unit_auto_started: "Work unit auto started",
      run_started: "Run started",
      run_status_changed: "Run status changed",
      workflow_auto_advanced: "Workflow auto advanced",
      retry_scheduled: "Retry scheduled",
      retry_cleared: "Retry cleared",
      work_unit_reconciled: "Work unit reconciled",
      work_unit_deleted: "Work unit deleted",
    },
    justNow: "just now",
    minutesAgo: (n) => `${n}m ago`,
    hoursAgo: (n) => `${n}h ago`,
    daysAgo: (n) => `${n}d ago`,
    newTask: "New task",
    titlePlaceholder: "Task title",
    descriptionPlaceholder: "Description (optional)",
    labelsPlaceholder: "Labels (comma separated)",
    labelsExample: "backend, api, feature",
    statusField: "Status",
    priorityField: "Priority",
    create: "Create task",
    creating: "Creating...",
    cancel: "Cancel",
    close: "Close",
  },
};

export function getRightPanelText(locale: string): RightPanelText {
  return locale === "zh-CN" ? ZH : EN;
}
