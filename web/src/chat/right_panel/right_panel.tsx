// The right panel's frame: the tab bar and the hosting of the active tab.
// Tabs come from the registry; the frame owns no tab content.
import type { RightPanelTabId } from "../../api/settings/right_panel";
import { RightPanelIcon } from "./right_panel_icons";
import { RightPanelTabBar } from "./right_panel_tab_bar";
import type { RightPanelText } from "./right_panel_texts";
import { resolveActiveTab, type RightPanelTabRegistry } from "./tab_registry";

export interface RightPanelProps<Context> {
  registry: RightPanelTabRegistry<Context>;
  context: Context;
  texts: RightPanelText;
  order: readonly RightPanelTabId[];
  activeTab: RightPanelTabId;
  onActiveTabChange: (id: RightPanelTabId) => void;
  onOrderChange: (order: RightPanelTabId[]) => void;
  onClose: () => void;
}

export function RightPanel<Context>(props: RightPanelProps<Context>) {
  const tabs = props.registry.visibleTabs(props.order, props.context, props.texts);
  const active = resolveActiveTab(props.activeTab, tabs);
  const activeDefinition = tabs.find((tab) => tab.id === active) ?? null;
  return (
    <aside className="lu-rp" data-testid="right-panel" data-active-tab={active ?? ""}>
      <div className="lu-rp-header">
        <RightPanelTabBar tabs={tabs} value={active} order={props.order} label={props.texts.tabList} onChange={props.onActiveTabChange} onOrderChange={props.onOrderChange} />
        <button type="button" className="lu-rp-icon-button" aria-label={props.texts.closePanel} title={props.texts.closePanel} data-testid="right-panel-close" onClick={props.onClose}>
          <RightPanelIcon name="x" />
        </button>
      </div>
      {activeDefinition && activeDefinition.hosting !== "kept" ? (
        <div className={`lu-rp-body${activeDefinition.hosting === "flush" ? " lu-rp-body--flush" : ""}`} role="tabpanel" aria-label={activeDefinition.label} data-testid="right-panel-body">
          {activeDefinition.render(props.context)}
        </div>
      ) : null}
      {tabs
        .filter((tab) => tab.hosting === "kept")
        .map((tab) => (
          <div key={tab.id} className="lu-rp-kept" role="tabpanel" aria-label={tab.label} hidden={tab.id !== active} data-testid={`right-panel-kept-${tab.id}`}>
            {tab.render(props.context)}
          </div>
        ))}
    </aside>
  );
}
