import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_RIGHT_PANEL_TAB_ORDER, type RightPanelTabId } from "../../../api/settings/right_panel";
import { RightPanel } from "../right_panel";
import { RightPanelTabBar } from "../right_panel_tab_bar";
import { getRightPanelText } from "../right_panel_texts";
import { reorderTabs, resolveActiveTab, RightPanelTabRegistry } from "../tab_registry";

type Context = { absent: RightPanelTabId[] };
const ICONS = { status: "cpu", history: "message-square", changes: "git-branch", terminal: "terminal", todo: "list-todo", browser: "globe" } as const;

function registryOf(ids: readonly RightPanelTabId[], kept: RightPanelTabId[] = []) {
  const registry = new RightPanelTabRegistry<Context>();
  for (const id of ids) {
    registry.register({ id, icon: ICONS[id], hosting: kept.includes(id) ? "kept" : "scroll", available: (context) => !context.absent.includes(id), render: () => <KeptProbe id={id} /> });
  }
  return registry;
}

function KeptProbe({ id }: { id: string }) {
  return <div data-testid={`content-${id}`}>{id}</div>;
}

// jsdom has no pointer events; a mouse event with a pointer id stands in.
class TestPointerEvent extends MouseEvent {
  readonly pointerId: number;
  constructor(type: string, init: PointerEventInit = {}) {
    super(type, init);
    this.pointerId = init.pointerId ?? 0;
  }
}
if (typeof window.PointerEvent === "undefined") window.PointerEvent = TestPointerEvent as unknown as typeof PointerEvent;

afterEach(() => {
  vi.restoreAllMocks();
});

describe("tab order and availability", () => {
  const texts = getRightPanelText("en-US");
  it.each([
    ["the default order", undefined, [], DEFAULT_RIGHT_PANEL_TAB_ORDER],
    ["a stored order with an unknown word and a repeat", ["browser", "word", "browser"], [], ["browser", "status", "history", "changes", "terminal", "todo"]],
    ["a stored order that is a string", "browser", [], DEFAULT_RIGHT_PANEL_TAB_ORDER],
    ["tabs whose feature is missing are absent", ["todo", "status"], ["changes", "terminal", "browser"], ["todo", "status", "history"]],
  ] as const)("%s", (_name, stored, absent, expected) => {
    const tabs = registryOf(DEFAULT_RIGHT_PANEL_TAB_ORDER).visibleTabs(stored, { absent: [...absent] }, texts);
    expect(tabs.map((tab) => tab.id)).toEqual(expected);
  });

  it("leaves out tabs that were never registered and labels the rest from the locale's table", () => {
    const tabs = registryOf(["status", "todo", "history"]).visibleTabs(null, { absent: [] }, getRightPanelText("zh-CN"));
    expect(tabs.map((tab) => [tab.id, tab.label])).toEqual([
      ["status", "状态"],
      ["history", "会话"],
      ["todo", "任务"],
    ]);
  });

  it("moves the selection to the first shown tab when the active one is absent", () => {
    const tabs = registryOf(["status", "history"]).visibleTabs(["history", "status"], { absent: [] }, texts);
    expect(resolveActiveTab("browser", tabs)).toBe("history");
    expect(resolveActiveTab("status", tabs)).toBe("status");
    expect(resolveActiveTab("status", [])).toBeNull();
  });

  it.each([
    ["onto another tab", ["status", "history", "changes", "terminal", "todo", "browser"], "browser", "status", ["browser", "status", "history", "changes", "terminal", "todo"]],
    ["rightwards", undefined, "status", "todo", ["history", "changes", "terminal", "todo", "status", "browser"]],
    ["onto itself", undefined, "todo", "todo", null],
    ["without a target", undefined, "todo", null, null],
    ["with an unknown tab", undefined, "files", "status", null],
  ] as const)("a drop %s", (_name, order, dragged, target, expected) => {
    expect(reorderTabs(order, dragged, target)).toEqual(expected);
  });
});

function barWidth(width: number) {
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue({ width, height: 36, top: 0, left: 0, right: width, bottom: 36, x: 0, y: 0, toJSON: () => ({}) });
}

function renderBar(onChange = vi.fn(), onOrderChange = vi.fn()) {
  const texts = getRightPanelText("en-US");
  const tabs = DEFAULT_RIGHT_PANEL_TAB_ORDER.map((id) => ({ id, icon: ICONS[id], label: texts.tabs[id] }));
  render(<RightPanelTabBar tabs={tabs} value="status" order={[...DEFAULT_RIGHT_PANEL_TAB_ORDER]} label="Right panel" onChange={onChange} onOrderChange={onOrderChange} />);
  return { onChange, onOrderChange };
}

describe("tab bar", () => {
  it.each([
    [399, false],
    [400, true],
  ])("at %i px shows labels: %s", (width, labels) => {
    barWidth(width);
    renderBar();
    const tab = screen.getByRole("tab", { name: "History" });
    expect(tab.textContent).toBe(labels ? "History" : "");
    expect(tab.getAttribute("title")).toBe(labels ? null : "History");
    expect(screen.getByRole("tab", { name: "Status" })).toHaveAttribute("aria-selected", "true");
  });

  it("selects on a click and on a press that moved less than 5 px, without reordering", () => {
    barWidth(500);
    const { onChange, onOrderChange } = renderBar();
    const todo = screen.getByRole("tab", { name: "Todo" });
    fireEvent.pointerDown(todo, { button: 0, pointerId: 1, clientX: 100, clientY: 10 });
    fireEvent.pointerMove(todo, { pointerId: 1, clientX: 104, clientY: 30 });
    fireEvent.pointerUp(todo, { pointerId: 1, clientX: 104, clientY: 30 });
    fireEvent.click(todo);
    expect(onChange).toHaveBeenCalledWith("todo");
    expect(onOrderChange).not.toHaveBeenCalled();
  });

  it("reorders after a drag of 5 px or more and swallows the click that ends it", () => {
    barWidth(500);
    const { onChange, onOrderChange } = renderBar();
    const browser = screen.getByRole("tab", { name: "Browser" });
    const status = screen.getByRole("tab", { name: "Status" });
    document.elementFromPoint = () => status;
    fireEvent.pointerDown(browser, { button: 0, pointerId: 1, clientX: 400, clientY: 10 });
    fireEvent.pointerMove(browser, { pointerId: 1, clientX: 390, clientY: 40 });
    // The dragged tab moves along the bar only.
    expect(browser.style.transform).toBe("translate3d(-10px, 0, 0) scale(1)");
    fireEvent.pointerUp(browser, { pointerId: 1, clientX: 20, clientY: 40 });
    fireEvent.click(browser);
    expect(onOrderChange).toHaveBeenCalledWith(["browser", "status", "history", "changes", "terminal", "todo"]);
    expect(onChange).not.toHaveBeenCalled();
  });

  it("does not save a drag that ends on the dragged tab itself", () => {
    barWidth(500);
    const { onOrderChange } = renderBar();
    const todo = screen.getByRole("tab", { name: "Todo" });
    document.elementFromPoint = () => todo;
    fireEvent.pointerDown(todo, { button: 0, pointerId: 1, clientX: 300, clientY: 10 });
    fireEvent.pointerMove(todo, { pointerId: 1, clientX: 320, clientY: 10 });
    fireEvent.pointerUp(todo, { pointerId: 1, clientX: 320, clientY: 10 });
    expect(onOrderChange).not.toHaveBeenCalled();
  });
});

describe("panel hosting", () => {
  it("shows the active tab's content and keeps a kept tab mounted while another tab is shown", () => {
    barWidth(500);
    const registry = registryOf(["status", "terminal"], ["terminal"]);
    const texts = getRightPanelText("en-US");
    const view = (active: RightPanelTabId) => (
      <RightPanel registry={registry} context={{ absent: [] }} texts={texts} order={[...DEFAULT_RIGHT_PANEL_TAB_ORDER]} activeTab={active} onActiveTabChange={() => undefined} onOrderChange={() => undefined} onClose={() => undefined} />
    );
    const { rerender } = render(view("terminal"));
    const terminal = screen.getByTestId("content-terminal");
    expect(screen.queryByTestId("content-status")).toBeNull();
    act(() => rerender(view("status")));
    expect(screen.getByTestId("content-status")).toBeVisible();
    // The same element: the terminal's content was hidden, not unmounted.
    expect(screen.getByTestId("content-terminal")).toBe(terminal);
    expect(screen.getByTestId("right-panel-kept-terminal")).not.toBeVisible();
  });
});
