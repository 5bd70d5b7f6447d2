// The order of the right panel's tabs.

export const DEFAULT_RIGHT_PANEL_TAB_ORDER = ["status", "history", "changes", "terminal", "todo", "browser"] as const;
export type RightPanelTabId = (typeof DEFAULT_RIGHT_PANEL_TAB_ORDER)[number];

export function isRightPanelTabId(value: unknown): value is RightPanelTabId {
  return typeof value === "string" && (DEFAULT_RIGHT_PANEL_TAB_ORDER as readonly string[]).includes(value);
}

export function normalizeRightPanelTabOrder(value: unknown): RightPanelTabId[] {
  const order: RightPanelTabId[] = [];
  for (const id of Array.isArray(value) ? value : []) {
    if (isRightPanelTabId(id) && !order.includes(id)) order.push(id);
  }
  for (const id of DEFAULT_RIGHT_PANEL_TAB_ORDER) {
    if (!order.includes(id)) order.push(id);
  }
  return order;
}

export function rightPanelTabOrdersEqual(left: unknown, right: unknown): boolean {
  const a = normalizeRightPanelTabOrder(left);
  const b = normalizeRightPanelTabOrder(right);
  return a.every((id, index) => b[index] === id);
}

/** The tabs that belong to the workspace sidebar rather than the thread. */
export function isWorkspaceSidebarTab(id: unknown): boolean {
  return id === "history" || id === "changes";
}
