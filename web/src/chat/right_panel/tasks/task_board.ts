// The thread's Symphony work units as board tasks: status column, priority,
// runtime state and the board's order.
import { asRecord, asText, isFiniteNumber, type JsonRecord } from "../../../api/normalize";
import type { TaskPriority, TaskRuntimeState, TaskStatus } from "../right_panel_texts";

export const TASK_STATUSES: readonly TaskStatus[] = ["todo", "in_progress", "rework", "human_review", "merging", "done"];
export const TASK_PRIORITIES: readonly TaskPriority[] = ["urgent", "high", "medium", "low", "none"];

/** The workflow words the native store takes for each column. */
export const TASK_STATUS_WORDS: Record<TaskStatus, string> = { todo: "Todo", in_progress: "In Progress", rework: "Rework", human_review: "Human Review", merging: "Merging", done: "Done" };
/** The priority numbers sent for a new task. */
export const TASK_PRIORITY_NUMBERS: Record<TaskPriority, number | null> = { urgent: 0, high: 1, medium: 2, low: 3, none: null };

export interface BoardTask {
  id: string;
  childThreadId: string;
  ref: string;
  secondaryRef: string | null;
  title: string;
  description: string;
  status: TaskStatus;
  priority: TaskPriority;
  labels: string[];
  hasPrLink: boolean;
  runtimeState: TaskRuntimeState | null;
  isRoot: boolean;
  updatedAt: number;
}

export interface TaskEvent {
  eventId: string;
  eventType: string;
  createdAt: number;
}

const DONE_WORDS = new Set(["done", "closed", "cancelled", "canceled", "duplicate"]);
const OWN_COLUMNS = new Set<string>(["in_progress", "rework", "human_review", "merging"]);

export function taskStatus(workflowState: unknown): TaskStatus {
  const word = asText(workflowState).trim().toLowerCase().replace(/\s+/g, "_");
  if (OWN_COLUMNS.has(word)) return word as TaskStatus;
  return DONE_WORDS.has(word) ? "done" : "todo";
}

export function taskPriority(value: unknown): TaskPriority {
  if (!isFiniteNumber(value)) return "none";
  if (value <= 0) return "urgent";
  if (value === 1) return "high";
  if (value === 2) return "medium";
  if (value === 3) return "low";
  return "none";
}

function runtimeState(executionState: string, status: TaskStatus, hasPrLink: boolean): TaskRuntimeState | null {
  if (executionState === "running" || executionState === "interrupting" || executionState === "paused" || executionState === "error") return executionState;
  if (executionState === "idle" && (status === "in_progress" || status === "rework")) return hasPrLink ? "ready_for_review" : "ready_to_merge";
  return null;
}

function timeOf(value: unknown): number {
  if (isFiniteNumber(value)) return value;
  const parsed = Date.parse(asText(value));
  return Number.isFinite(parsed) ? parsed : 0;
}

function list(value: unknown): JsonRecord[] {
  return Array.isArray(value) ? value.map(asRecord) : [];
}

export function boardTasks(context: unknown): BoardTask[] {
  const raw = asRecord(context);
  const links = list(raw.links);
  const tasks = list(raw.workUnits)
    .filter((unit) => asText(unit.childThreadId).length > 0)
    .map((unit): BoardTask => {
      const childThreadId = asText(unit.childThreadId);
      const nickname = asText(unit.agentNickname).trim();
      const identifier = asText(unit.identifier);
      const status = taskStatus(unit.workflowState);
      const hasPrLink = links.some((link) => asText(link.childThreadId) === childThreadId && asText(link.kind).trim().toLowerCase() === "pr");
      return {
        id: childThreadId,
        childThreadId,
        ref: nickname || identifier,
        secondaryRef: nickname ? identifier : null,
        title: asText(unit.title),
        description: asText(unit.description),
        status,
        priority: taskPriority(unit.priority),
        labels: (Array.isArray(unit.labels) ? unit.labels : []).map(asText).filter((label) => label.length > 0),
        hasPrLink,
        runtimeState: runtimeState(asText(unit.executionState).toLowerCase(), status, hasPrLink),
        isRoot: asText(unit.parentChildThreadId).length === 0,
        updatedAt: timeOf(unit.updatedAt),
      };
    });
  return tasks.sort((a, b) => TASK_PRIORITIES.indexOf(a.priority) - TASK_PRIORITIES.indexOf(b.priority) || b.updatedAt - a.updatedAt || a.ref.localeCompare(b.ref));
}

export function taskEvents(context: unknown): TaskEvent[] {
  return list(asRecord(context).events).map((event) => ({ eventId: asText(event.eventId), eventType: asText(event.eventType), createdAt: timeOf(event.createdAt) }));
}

/** The selected task if still present, else the chat thread's own task, else the first. */
export function selectTask(tasks: readonly BoardTask[], selected: string | null, threadId: string | null): string | null {
  if (selected !== null && tasks.some((task) => task.id === selected)) return selected;
  if (threadId !== null && tasks.some((task) => task.id === threadId)) return threadId;
  return tasks[0]?.id ?? null;
}

/** "a, ,b" → ["a", "b"]; nothing left → null. */
export function parseTaskLabels(text: string): string[] | null {
  const labels = text
    .split(",")
    .map((label) => label.trim())
    .filter((label) => label.length > 0);
  return labels.length > 0 ? labels : null;
}

/** Words the tables do not know are shown with "_" as spaces. */
export function humanizeWord(word: string): string {
  return word.replace(/_/g, " ");
}

export function relativeTaskTime(timestamp: number, now: number, texts: { justNow: string; minutesAgo: (n: number) => string; hoursAgo: (n: number) => string; daysAgo: (n: number) => string }): string {
  const minutes = Math.floor(Math.max(0, now - timestamp) / 60_000);
  if (minutes < 1) return texts.justNow;
  if (minutes < 60) return texts.minutesAgo(minutes);
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return texts.hoursAgo(hours);
  return texts.daysAgo(Math.floor(hours / 24));
}

/** Board colour roles of well-known labels. */
export function labelTone(label: string): string {
  const lower = label.toLowerCase();
  if (lower === "backend" || lower === "api") return "info";
  if (lower === "docs" || lower === "feature") return "warn";
  if (lower === "realtime" || lower === "setup") return "ok";
  if (lower === "design") return "primary";
  return "neutral";
}
