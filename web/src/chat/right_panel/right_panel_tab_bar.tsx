// The right panel's tab bar: the shown tabs in the user's order, labels when
// the bar is wide enough, and reordering by a horizontal drag.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import type { RightPanelTabId } from "../../api/settings/right_panel";
import { RightPanelIcon, type RightPanelIconName } from "./right_panel_icons";
import { reorderTabs } from "./tab_registry";

/** Below this bar width the tabs show only their icons, with the label as tooltip. */
export const TAB_LABEL_MIN_WIDTH = 400;
/** A press becomes a drag only after this much movement, so a click still selects. */
export const TAB_DRAG_THRESHOLD = 5;

export interface TabBarEntry {
  id: RightPanelTabId;
  icon: RightPanelIconName;
  label: string;
}

export interface RightPanelTabBarProps {
  tabs: readonly TabBarEntry[];
  value: RightPanelTabId | null;
  /** The full stored order; a drop rewrites it. */
  order: readonly RightPanelTabId[];
  label: string;
  onChange: (id: RightPanelTabId) => void;
  onOrderChange: (order: RightPanelTabId[]) => void;
}

function useElementWidth(ref: React.RefObject<HTMLElement | null>): number | null {
  const [width, setWidth] = useState<number | null>(null);
  useEffect(() => {
    const element = ref.current;
    if (!element) return undefined;
    setWidth(element.getBoundingClientRect().width);
    if (typeof ResizeObserver === "undefined") return undefined;
    const observer = new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      if (entry) setWidth(entry.contentRect.width);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return width;
}

interface DragState {
  id: RightPanelTabId;
  pointerId: number;
  startX: number;
  offset: number;
  dragging: boolean;
}

export function RightPanelTabBar(props: RightPanelTabBarProps) {
  const barRef = useRef<HTMLDivElement>(null);
  const width = useElementWidth(barRef);
  const showLabels = width === null || width >= TAB_LABEL_MIN_WIDTH;
  const [drag, setDrag] = useState<DragState | null>(null);
  const suppressClick = useRef(false);

  const targetAt = (clientX: number, clientY: number): RightPanelTabId | null => {
    const hit = document.elementFromPoint(clientX, clientY);
    const tab = hit instanceof Element ? hit.closest<HTMLElement>("[data-right-panel-tab]") : null;
    return tab && barRef.current?.contains(tab) ? (tab.dataset.rightPanelTab as RightPanelTabId) : null;
  };

  const onPointerDown = (id: RightPanelTabId) => (event: ReactPointerEvent<HTMLButtonElement>) => {
    if (event.button !== 0) return;
    setDrag({ id, pointerId: event.pointerId, startX: event.clientX, offset: 0, dragging: false });
  };
  const onPointerMove = (event: ReactPointerEvent<HTMLButtonElement>) => {
    if (!drag || event.pointerId !== drag.pointerId) return;
    const offset = event.clientX - drag.startX;
    const dragging = drag.dragging || Math.abs(offset) >= TAB_DRAG_THRESHOLD;
    if (dragging && !drag.dragging) event.currentTarget.setPointerCapture?.(event.pointerId);
    setDrag({ ...drag, offset, dragging });
  };
  const onPointerUp = (event: ReactPointerEvent<HTMLButtonElement>) => {
    if (!drag || event.pointerId !== drag.pointerId) return;
    setDrag(null);
    if (!drag.dragging) return;
    suppressClick.current = true;
    const next = reorderTabs(props.order, drag.id, targetAt(event.clientX, event.clientY));
    if (next) props.onOrderChange(next);
  };

  return (
    <div ref={barRef} className="lu-rp-tabbar" role="tablist" aria-label={props.label} data-labels={showLabels ? "shown" : "hidden"}>
      {props.tabs.map((tab) => {
        const selected = tab.id === props.value;
        const dragged = drag?.dragging && drag.id === tab.id;
        return (
          <button
            key={tab.id}
            type="button"
            role="tab"
            className="lu-rp-tab"
            data-right-panel-tab={tab.id}
            data-testid={`right-panel-tab-${tab.id}`}
            aria-selected={selected}
            aria-label={tab.label}
            tabIndex={selected ? 0 : -1}
            title={showLabels ? undefined : tab.label}
            // A drag moves the tab along the bar only: no vertical offset, no scaling.
            style={dragged ? { transform: `translate3d(${drag.offset}px, 0, 0) scale(1)`, zIndex: 1 } : undefined}
            onPointerDown={onPointerDown(tab.id)}
            onPointerMove={onPointerMove}
            onPointerUp={onPointerUp}
            onPointerCancel={() => setDrag(null)}
            onClick={() => {
              if (suppressClick.current) {
                suppressClick.current = false;
                return;
              }
              props.onChange(tab.id);
            }}
          >
            <RightPanelIcon name={tab.icon} />
            {showLabels ? <span className="lu-rp-tab-label">{tab.label}</span> : null}
          </button>
        );
      })}
    </div>
  );
}
