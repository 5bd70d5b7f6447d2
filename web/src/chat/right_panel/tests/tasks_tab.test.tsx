import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { getRightPanelText } from "../right_panel_texts";
import { buildTaskDraft } from "../tasks/create_task_dialog";
import { boardTasks, taskPriority, taskStatus } from "../tasks/task_board";
import { TasksTab } from "../tasks/tasks_tab";

/** Runs an action and lets the promises it started settle. */
async function settle(action: () => void) {
  await act(async () => {
    action();
    await Promise.resolve();
  });
}

const commands = vi.hoisted(() => ({
  getSymphonyThreadContext: vi.fn(),
  updateSymphonyWorkUnit: vi.fn(),
  deleteSymphonyWorkUnit: vi.fn(),
  createSymphonyFollowUpTaskForThread: vi.fn(),
}));
vi.mock("../../../api/command_table", () => commands);
const events = vi.hoisted(() => ({ listeners: [] as Array<() => void> }));
vi.mock("../../../api/events", () => ({
  listenSymphonyStoreInvalidated: (listener: () => void) => {
    events.listeners.push(listener);
    return () => undefined;
  },
}));

const texts = getRightPanelText("en-US").tasks;

function unit(id: string, fields: Record<string, unknown> = {}) {
  return { childThreadId: id, parentChildThreadId: "root", identifier: `SYM-${id}`, agentNickname: null, title: `Task ${id}`, description: "", workflowState: "Todo", executionState: "idle", priority: null, labels: [], updatedAt: 1_000, ...fields };
}

afterEach(() => {
  vi.clearAllMocks();
  events.listeners = [];
});

describe("board tasks", () => {
  it.each([
    ["Canceled", "done"],
    ["Human   Review", "human_review"],
    ["In Progress", "in_progress"],
    ["Backlog", "todo"],
    [null, "todo"],
  ])("workflow state %s goes to %s", (state, status) => {
    expect(taskStatus(state)).toBe(status);
  });

  it.each([
    [0, "urgent"],
    [-3, "urgent"],
    [1, "high"],
    [3, "low"],
    [7, "none"],
    [null, "none"],
    [Number.NaN, "none"],
  ])("priority %s is %s", (priority, label) => {
    expect(taskPriority(priority)).toBe(label);
  });

  it("derives references, runtime states and the board order", () => {
    const tasks = boardTasks({
      workUnits: [
        unit("a", { workflowState: "In Progress", priority: 2, updatedAt: 5 }),
        unit("b", { workflowState: "In Progress", priority: 2, updatedAt: 9, agentNickname: " Ada " }),
        unit("c", { workflowState: "Rework", executionState: "running", priority: 0, parentChildThreadId: null }),
      ],
      links: [{ kind: " PR ", childThreadId: "a" }],
    });
    expect(tasks.map((task) => [task.id, task.ref, task.secondaryRef, task.runtimeState, task.isRoot])).toEqual([
      ["c", "SYM-c", null, "running", true],
      ["b", "Ada", "SYM-b", "ready_to_merge", false],
      ["a", "SYM-a", null, "ready_for_review", false],
    ]);
  });

  it("builds a new task's fields: trimmed title, empty description as null, labels split on commas", () => {
    expect(buildTaskDraft({ title: "  Fix  ", description: "  ", status: "rework", priority: "urgent", labels: " a, ,b " })).toEqual({
      title: "Fix",
      description: null,
      priority: 0,
      state: "Rework",
      labels: ["a", "b"],
    });
    expect(buildTaskDraft({ title: "x", description: "d", status: "todo", priority: "none", labels: " , " })?.labels).toBeNull();
    expect(buildTaskDraft({ title: "   ", description: "", status: "todo", priority: "none", labels: "" })).toBeNull();
  });
});

describe("tasks tab", () => {
  it.each([
    ["without a thread", null, false, texts.noThread],
    ["in the UI preview", "t1", true, texts.preview],
  ])("%s shows its notice and reads nothing", (_name, threadId, disabled, notice) => {
    render(<TasksTab workspaceId="w1" threadId={threadId} disabled={disabled} texts={texts} onOpenWorkUnitThread={() => undefined} />);
    expect(screen.getByText(notice)).toBeInTheDocument();
    expect(commands.getSymphonyThreadContext).not.toHaveBeenCalled();
  });

  it("shows loading, then the board by status; moves a task and reloads", async () => {
    let answer: (value: unknown) => void = () => undefined;
    commands.getSymphonyThreadContext.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
    commands.getSymphonyThreadContext.mockResolvedValue({ workUnits: [unit("a", { workflowState: "Done" })], links: [], events: [] });
    commands.updateSymphonyWorkUnit.mockResolvedValue({});
    render(<TasksTab workspaceId="w1" threadId="t1" disabled={false} texts={texts} onOpenWorkUnitThread={() => undefined} />);
    expect(screen.getByText(texts.loading)).toBeInTheDocument();
    await settle(() => answer({ workUnits: [unit("a", { workflowState: "Canceled" })], links: [], events: [{ eventId: "e1", eventType: "work_unit_created", createdAt: 0 }, { eventId: "e2", eventType: "odd_event", createdAt: 0 }] }));
    expect(commands.getSymphonyThreadContext).toHaveBeenCalledWith({ workspaceId: "w1", threadId: "t1" });
    const done = screen.getByTestId("tasks-section-done");
    expect(within(done).getByText("Task a")).toBeInTheDocument();
    expect(screen.getByText("Work unit created")).toBeInTheDocument();
    expect(screen.getByText("odd event")).toBeInTheDocument();
    fireEvent.change(within(done).getByRole("combobox", { name: texts.changeStatus }), { target: { value: "in_progress" } });
    await waitFor(() => expect(commands.getSymphonyThreadContext).toHaveBeenCalledTimes(2));
    expect(commands.updateSymphonyWorkUnit).toHaveBeenCalledWith({ input: { childThreadId: "a", state: "In Progress" } });
  });

  it("keeps the board shown when a reload fails, with the error", async () => {
    commands.getSymphonyThreadContext.mockResolvedValueOnce({ workUnits: [unit("a")], links: [], events: [] });
    commands.getSymphonyThreadContext.mockRejectedValueOnce(new Error("store locked"));
    render(<TasksTab workspaceId="w1" threadId="t1" disabled={false} texts={texts} onOpenWorkUnitThread={() => undefined} />);
    await screen.findByText("Task a");
    await settle(() => events.listeners.forEach((listener) => listener()));
    expect(screen.getByRole("alert")).toHaveTextContent("store locked");
    expect(screen.getByText("Task a")).toBeInTheDocument();
  });

  it("creates a task from a column's button; a failed save keeps the dialog open with the error", async () => {
    commands.getSymphonyThreadContext.mockResolvedValue({ workUnits: [], links: [], events: [] });
    commands.createSymphonyFollowUpTaskForThread.mockRejectedValueOnce(new Error("title taken")).mockResolvedValueOnce({});
    render(<TasksTab workspaceId="w1" threadId="t1" disabled={false} texts={texts} onOpenWorkUnitThread={() => undefined} />);
    await waitFor(() => expect(commands.getSymphonyThreadContext).toHaveBeenCalled());
    fireEvent.click(screen.getByRole("button", { name: texts.createIn("Rework") }));
    const dialog = screen.getByRole("dialog", { name: texts.newTask });
    fireEvent.change(within(dialog).getByPlaceholderText(texts.titlePlaceholder), { target: { value: " Write docs " } });
    fireEvent.change(within(dialog).getByPlaceholderText(`${texts.labelsPlaceholder} · ${texts.labelsExample}`), { target: { value: " a, ,b " } });
    await settle(() => fireEvent.click(within(dialog).getByRole("button", { name: texts.create })));
    expect(within(dialog).getByRole("alert")).toHaveTextContent("title taken");
    expect(within(dialog).getByPlaceholderText(texts.titlePlaceholder)).toHaveValue(" Write docs ");
    await settle(() => fireEvent.click(within(dialog).getByRole("button", { name: texts.create })));
    expect(commands.createSymphonyFollowUpTaskForThread).toHaveBeenLastCalledWith({
      input: { workspaceId: "w1", threadId: "t1", title: "Write docs", description: null, priority: null, state: "Rework", labels: ["a", "b"], blockedByCurrent: false },
    });
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
