// The tabs that the right panel can host. The frame knows tabs only through
// this registry: a feature adds its tab with `registerRightPanelTab` and the
// frame places it by the user's order and shows it while it is available.
// A tab whose feature is not part of this build is never registered, or
// reports itself unavailable, and is then absent rather than an error.
import type { ReactNode } from "react";
import { normalizeRightPanelTabOrder, type RightPanelTabId } from "../../api/settings/right_panel";
import type { RightPanelIconName } from "./right_panel_icons";
import type { RightPanelText } from "./right_panel_texts";

/**
 * How a tab's content is hosted: "scroll" shares the panel's scrolling body,
 * "flush" shares it without padding or scrolling (the tab scrolls its own
 * areas), and "kept" gets a container of its own that stays mounted while
 * the page is shown, so live sessions survive tab switches.
 */
export type RightPanelTabHosting = "scroll" | "flush" | "kept";

export interface RightPanelTabDefinition<Context> {
  id: RightPanelTabId;
  icon: RightPanelIconName;
  hosting: RightPanelTabHosting;
  /** False hides the tab; the frame then moves the selection to the first shown tab. */
  available: (context: Context) => boolean;
  render: (context: Context) => ReactNode;
}

export interface RightPanelTab<Context> extends RightPanelTabDefinition<Context> {
  label: string;
}

export class RightPanelTabRegistry<Context> {
  private readonly tabs = new Map<RightPanelTabId, RightPanelTabDefinition<Context>>();

  /** Adds or replaces the tab with this id; returns the function that removes it again. */
  register(definition: RightPanelTabDefinition<Context>): () => void {
    this.tabs.set(definition.id, definition);
    return () => {
      if (this.tabs.get(definition.id) === definition) this.tabs.delete(definition.id);
    };
  }

  /** The registered, available tabs in the user's order (normalised), with their labels. */
  visibleTabs(order: unknown, context: Context, texts: RightPanelText): RightPanelTab<Context>[] {
    const shown: RightPanelTab<Context>[] = [];
    for (const id of normalizeRightPanelTabOrder(order)) {
      const definition = this.tabs.get(id);
      if (definition && definition.available(context)) shown.push({ ...definition, label: texts.tabs[id] });
    }
    return shown;
  }
}

/** The active tab if it is shown, else the first shown tab, else null. */
export function resolveActiveTab<Context>(active: RightPanelTabId, tabs: readonly RightPanelTab<Context>[]): RightPanelTabId | null {
  if (tabs.some((tab) => tab.id === active)) return active;
  return tabs[0]?.id ?? null;
}

/**
 * The order after dropping `dragged` on `target`: the dragged tab takes the
 * target's place in the full order. Null when nothing changes (no target,
 * the tab itself, an unknown id, or the same order).
 */
export function reorderTabs(order: unknown, dragged: unknown, target: unknown): RightPanelTabId[] | null {
  const current = normalizeRightPanelTabOrder(order);
  const from = current.indexOf(dragged as RightPanelTabId);
  const to = current.indexOf(target as RightPanelTabId);
  if (from < 0 || to < 0 || from === to) return null;
  const next = [...current];
  next.splice(from, 1);
  next.splice(to, 0, current[from] as RightPanelTabId);
  const normalized = normalizeRightPanelTabOrder(next);
  return normalized.every((id, index) => current[index] === id) ? null : normalized;
}
