// The settings panel's left navigation: the built sections by group, each
// with its counter, and the active provider at the foot.
import { useEffect, useRef, useState } from "react";
import { BUILTIN_DEFAULT_PROFILE } from "../../api/profiles";
import { useWorkspaceDataStore } from "../../shell/workspaces/workspace_controller";
import { displayRouteProviderLabel } from "../route_resolution";
import type { SettingsPageText } from "../settings_text";
import { navLabelOf, visibleSettingsNavigation } from "./section_registry";

const SCROLL_HINT_MS = 760;

export function activeProviderLabel(store: { providers: Array<{ id: string; name: string }>; activeId: string | null }, locale: string): string {
  if (store.activeId === null) return displayRouteProviderLabel({ providerId: BUILTIN_DEFAULT_PROFILE.id, label: BUILTIN_DEFAULT_PROFILE.label, locale });
  const provider = store.providers.find((entry) => entry.id === store.activeId);
  return displayRouteProviderLabel({ providerId: store.activeId, label: provider?.name || null, locale, fallback: "—" });
}

export function SettingsNavigation(props: { text: SettingsPageText; locale: string; current: string | null; onSelect: (section: string) => void }) {
  const providerStore = useWorkspaceDataStore((state) => state.providerStore);
  const [scrolling, setScrolling] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  const onScroll = () => {
    setScrolling(true);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setScrolling(false), SCROLL_HINT_MS);
  };
  return (
    <nav className="lu-settings-nav" aria-label={props.text.title} data-testid="settings-nav">
      <div className={`lu-settings-nav-list${scrolling ? " lu-settings-nav-list--scrolling" : ""}`} onScroll={onScroll}>
        {visibleSettingsNavigation().map((group) => (
          <div className="lu-settings-nav-group" key={group.label}>
            <div className="lu-settings-nav-group-label">{props.text[group.label]}</div>
            {group.sections.map((entry) => {
              const { NavBadge } = entry.definition;
              const current = entry.definition.id === props.current;
              return (
                <button
                  type="button"
                  key={entry.definition.id}
                  className="lu-settings-nav-item"
                  aria-current={current ? "page" : undefined}
                  data-testid={`settings-nav-${entry.definition.id}`}
                  onClick={() => props.onSelect(entry.definition.id)}
                >
                  <span>{navLabelOf(entry, props.text, props.locale)}</span>
                  {NavBadge ? <NavBadge /> : null}
                </button>
              );
            })}
          </div>
        ))}
      </div>
      <footer className="lu-settings-nav-footer" data-testid="settings-active-provider">
        <span className="lu-settings-nav-group-label">{props.text.activeProvider}</span>
        <span className="lu-settings-nav-footer-value">{activeProviderLabel(providerStore, props.locale)}</span>
      </footer>
    </nav>
  );
}
