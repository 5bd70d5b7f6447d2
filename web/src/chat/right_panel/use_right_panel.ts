// The chat page's side of the right panel: whether it is open, the active
// tab (page state, every page starts on "status"), the user's tab order from
// the settings, and the remembered width of the panel in the page's split.
import { useCallback, useEffect, useState, type RefObject } from "react";
import { appLog } from "../../api/app_log";
import { normalizeRightPanelTabOrder, rightPanelTabOrdersEqual, type RightPanelTabId } from "../../api/settings/right_panel";
import { updateAppSettings } from "../../api/settings_api";
import { useAppShellStore } from "../../shell/app_store";
import { splitStorageKey, useRememberedSplit, type SplitRule } from "../split_sizes";

/**
 * The main area beside the right panel: 74 / 26 by default, the panel at
 * least 18 %. The main area keeps at least 40 % so a wide drag cannot bury
 * the conversation.
 */
export const RIGHT_PANEL_SPLIT: SplitRule = { defaultFirst: 74, minFirst: 40, minSecond: 18 };

/**
 * Saves a new tab order. The order on screen stays as the user dropped it
 * even when the save fails; the failure is only logged.
 */
export async function persistRightPanelTabOrder(order: RightPanelTabId[]): Promise<void> {
  const store = useAppShellStore.getState();
  const next = { ...store.settings, rightPanelTabOrder: order };
  store.set({ settings: next });
  try {
    const stored = await updateAppSettings(next);
    useAppShellStore.getState().set({ settings: stored });
  } catch (error) {
    appLog("warn", "workspace-chat.right-panel-tabs", "persist order failed", error instanceof Error ? error.message : String(error));
  }
}

export function useRightPanel(input: { workspaceId: string; threadId: string | null; storedOrder: unknown; layout: RefObject<HTMLElement | null> }) {
  const [open, setOpen] = useState(true);
  const [activeTab, setActiveTab] = useState<RightPanelTabId>("status");
  const [order, setOrder] = useState(() => normalizeRightPanelTabOrder(input.storedOrder));
  const storedKey = normalizeRightPanelTabOrder(input.storedOrder).join(",");
  useEffect(() => {
    setOrder((current) => {
      const stored = normalizeRightPanelTabOrder(storedKey.split(","));
      return rightPanelTabOrdersEqual(current, stored) ? current : stored;
    });
  }, [storedKey]);
  const changeOrder = useCallback((next: RightPanelTabId[]) => {
    setOrder(next);
    void persistRightPanelTabOrder(next);
  }, []);
  const showTab = useCallback((id: RightPanelTabId) => {
    setActiveTab(id);
    setOpen(true);
  }, []);
  const split = useRememberedSplit(splitStorageKey("right-panel", input.workspaceId, input.threadId), RIGHT_PANEL_SPLIT, input.layout);
  return { open, setOpen, activeTab, setActiveTab, showTab, order, changeOrder, mainShare: split.first, onDividerPointerDown: split.onDividerPointerDown };
}
