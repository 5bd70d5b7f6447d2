import { act, fireEvent, render, screen } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createDefaultAppSettings } from "../../../api/settings/app_settings";
import { useAppShellStore } from "../../../shell/app_store";
import { RIGHT_PANEL_SPLIT, useRightPanel } from "../use_right_panel";

/** Runs an action and lets the promises it started settle. */
async function settle(action: () => void) {
  await act(async () => {
    action();
    await Promise.resolve();
  });
}

const settingsApi = vi.hoisted(() => ({ updateAppSettings: vi.fn() }));
vi.mock("../../../api/settings_api", () => settingsApi);
const log = vi.hoisted(() => ({ appLog: vi.fn() }));
vi.mock("../../../api/app_log", () => log);

function Harness({ threadId, storedOrder }: { threadId: string | null; storedOrder?: unknown }) {
  const layout = useRef<HTMLDivElement>(null);
  const panel = useRightPanel({ workspaceId: "w1", threadId, storedOrder, layout });
  return (
    <div ref={layout} data-testid="layout">
      <output data-testid="share">{panel.mainShare}</output>
      <output data-testid="order">{panel.order.join(",")}</output>
      <output data-testid="active">{panel.activeTab}</output>
      <div data-testid="divider" onPointerDown={panel.onDividerPointerDown} />
      <button type="button" onClick={() => panel.changeOrder(["todo", "status", "history", "changes", "terminal", "browser"])}>
        reorder
      </button>
    </div>
  );
}

function layoutWidth(width: number) {
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue({ width, height: 800, top: 0, left: 0, right: width, bottom: 800, x: 0, y: 0, toJSON: () => ({}) });
}

function dragDividerTo(clientX: number) {
  fireEvent.pointerDown(screen.getByTestId("divider"), { clientX: 740 });
  act(() => void window.dispatchEvent(new MouseEvent("pointermove", { clientX })));
  act(() => void window.dispatchEvent(new MouseEvent("pointerup", { clientX })));
}

beforeEach(() => {
  window.localStorage.clear();
  useAppShellStore.getState().set({ settings: createDefaultAppSettings() });
});
afterEach(() => vi.restoreAllMocks());

describe("right panel width", () => {
  it("starts at 74 / 26 and opens on the status tab", () => {
    render(<Harness threadId="t1" />);
    expect(screen.getByTestId("share")).toHaveTextContent("74");
    expect(screen.getByTestId("active")).toHaveTextContent("status");
  });

  it.each([
    ["a drag far to the right keeps the panel at 18 %", 990, 82],
    ["a drag far to the left keeps the main area at 40 %", 50, 40],
    ["a drag inside the bounds is taken", 600, 60],
  ])("%s", (_name, clientX, share) => {
    layoutWidth(1000);
    render(<Harness threadId="t1" />);
    dragDividerTo(clientX);
    expect(screen.getByTestId("share")).toHaveTextContent(String(share));
    expect(JSON.parse(window.localStorage.getItem("zazava.chat.right-panel:size:w1:t1") ?? "null")).toEqual([share, 100 - share]);
  });

  it("remembers the width per thread and not at all without a thread", () => {
    layoutWidth(1000);
    const { unmount } = render(<Harness threadId="t1" />);
    dragDividerTo(650);
    unmount();
    const again = render(<Harness threadId="t1" />);
    expect(screen.getByTestId("share")).toHaveTextContent("65");
    again.rerender(<Harness threadId="t2" />);
    expect(screen.getByTestId("share")).toHaveTextContent("74");
    again.rerender(<Harness threadId={null} />);
    dragDividerTo(700);
    expect(window.localStorage.length).toBe(1);
    expect(RIGHT_PANEL_SPLIT.minSecond).toBe(18);
  });
});

describe("tab order", () => {
  it("follows the stored order, normalised", () => {
    render(<Harness threadId="t1" storedOrder={["browser", "nope", "browser"]} />);
    expect(screen.getByTestId("order")).toHaveTextContent("browser,status,history,changes,terminal,todo");
  });

  it("saves a new order into the settings record", async () => {
    settingsApi.updateAppSettings.mockImplementation((settings: unknown) => Promise.resolve(settings));
    render(<Harness threadId="t1" />);
    await settle(() => fireEvent.click(screen.getByText("reorder")));
    expect(settingsApi.updateAppSettings).toHaveBeenCalledWith(expect.objectContaining({ rightPanelTabOrder: ["todo", "status", "history", "changes", "terminal", "browser"] }));
    expect(useAppShellStore.getState().settings.rightPanelTabOrder).toEqual(["todo", "status", "history", "changes", "terminal", "browser"]);
  });

  it("keeps the order on screen when the save fails and logs a warning", async () => {
    settingsApi.updateAppSettings.mockRejectedValue(new Error("disk full"));
    render(<Harness threadId="t1" />);
    await settle(() => fireEvent.click(screen.getByText("reorder")));
    expect(screen.getByTestId("order")).toHaveTextContent("todo,status,history,changes,terminal,browser");
    expect(useAppShellStore.getState().settings.rightPanelTabOrder).toEqual(["todo", "status", "history", "changes", "terminal", "browser"]);
    expect(log.appLog).toHaveBeenCalledWith("warn", "workspace-chat.right-panel-tabs", "persist order failed", "disk full");
  });
});
