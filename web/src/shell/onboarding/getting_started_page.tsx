// The getting-started checklist of the settings: six items with their state,
// what each one means, and the actions or pages that complete it.
import { useEffect, useState } from "react";
import { GETTING_STARTED_ITEM_IDS, normalizeGettingStartedCompletedItems, updateGettingStartedCompletedItem } from "../../api/settings/onboarding";
import type { AppSettings } from "../../api/settings/app_settings";
import type { JsonRecord } from "../../api/normalize";
import { getZelmStore } from "../../api/sidecar_api";
import type { ProviderStore, SupplierStore } from "../../settings/provider_store";
import { useCodexCliReadiness } from "./codex_readiness";
import { gettingStartedState, notificationSettingsSection, type GettingStartedItemId } from "./getting_started_state";
import { getGettingStartedText } from "./getting_started_texts";

export interface GettingStartedPageProps {
  locale: string;
  appSettings: AppSettings;
  workspaceCount: number;
  providerStore: ProviderStore;
  supplierStore: SupplierStore;
  /** Saves a settings patch (shown at once, restored on failure); rejects on failure. */
  onPersistAppSettings: (patch: Partial<AppSettings>) => Promise<void>;
  onNavigate: (section: string) => void;
  onOpenOnboarding: () => void;
  onOpenAddProject: () => void;
}

const ITEM_ICONS: Record<GettingStartedItemId, string> = {
  codexCli: "⌘",
  workspace: "▣",
  notifications: "◔",
  routingConcepts: "⇄",
  chatCompletions: "✉",
  gatewayConcepts: "⛩",
};

export function GettingStartedPage(props: GettingStartedPageProps) {
  const texts = getGettingStartedText(props.locale);
  const readiness = useCodexCliReadiness(typeof props.appSettings.codexBin === "string" ? props.appSettings.codexBin : null, true);
  const [zelmStore, setZelmStore] = useState<JsonRecord | null>(null);
  const [selected, setSelected] = useState<GettingStartedItemId>("codexCli");
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    let alive = true;
    getZelmStore()
      .then((store) => alive && setZelmStore(store.raw))
      .catch(() => alive && setZelmStore(null));
    return () => {
      alive = false;
    };
  }, []);

  const state = gettingStartedState({
    codexUsable: readiness.usable,
    workspaceCount: props.workspaceCount,
    settings: props.appSettings,
    zelmStore,
    providerStore: props.providerStore,
    supplierStore: props.supplierStore,
  });
  const item = texts.items[selected];
  const listed = (id: GettingStartedItemId) => normalizeGettingStartedCompletedItems(props.appSettings.gettingStartedCompletedItems).includes(id);
  const mark = (id: GettingStartedItemId, done: boolean) => {
    setSaving(true);
    props
      .onPersistAppSettings({ gettingStartedCompletedItems: updateGettingStartedCompletedItem(props.appSettings.gettingStartedCompletedItems, id, done) })
      .catch(() => undefined)
      .finally(() => setSaving(false));
  };
  const markButton = (id: GettingStartedItemId) => (
    <button type="button" disabled={saving} onClick={() => mark(id, !listed(id))}>
      {listed(id) ? texts.markIncomplete : texts.markUnderstood}
    </button>
  );
  const navButton = (section: string, label: string) => (
    <button key={section} type="button" onClick={() => props.onNavigate(section)}>
      {label}
    </button>
  );
  const statusLine = (label: string, configured: boolean) => (
    <li key={label} className="lu-getting-started-status">
      {label}: {configured ? texts.configured : texts.notConfigured}
    </li>
  );
  const diagram = selected === "routingConcepts" ? texts.routingDiagram : selected === "chatCompletions" ? texts.chatCompletionsFlow : selected === "gatewayConcepts" ? texts.gatewayBoundary : null;
  const total = GETTING_STARTED_ITEM_IDS.length;

  return (
    <section className="lu-getting-started" aria-label={texts.sectionTitle} data-testid="getting-started">
      <nav className="lu-getting-started-list">
        <h2>{texts.sectionTitle}</h2>
        <p>{texts.sectionSubtitle}</p>
        <div className="lu-getting-started-progress">{texts.progress(state.doneCount, total)}</div>
        <div className="lu-getting-started-bar" role="progressbar" aria-valuemin={0} aria-valuemax={total} aria-valuenow={state.doneCount}>
          <span style={{ width: `${(state.doneCount / total) * 100}%` }} />
        </div>
        <ol>
          {GETTING_STARTED_ITEM_IDS.map((id, index) => (
            <li key={id}>
              <button type="button" aria-current={id === selected} onClick={() => setSelected(id)}>
                <span className="lu-getting-started-mark">{state.done[id] ? "✓" : index + 1}</span>
                <span aria-hidden="true">{ITEM_ICONS[id]}</span>
                <span>
                  <strong>{texts.items[id].label}</strong>
                  <small>{texts.items[id].hint}</small>
                </span>
              </button>
            </li>
          ))}
        </ol>
      </nav>
      <article className="lu-getting-started-detail">
        <span className="lu-getting-started-state">{state.done[selected] ? texts.completed : texts.pending}</span>
        <h3>{item.title}</h3>
        <p>{item.description}</p>
        {diagram ? <pre className="lu-getting-started-diagram">{diagram}</pre> : null}
        <ul>
          {item.points.map((point) => (
            <li key={point}>{point}</li>
          ))}
          {selected === "chatCompletions" ? [statusLine(texts.chatSupplier, state.chatSupplierConfigured), statusLine(texts.modelGateway, state.modelGatewayConfigured)] : null}
          {selected === "gatewayConcepts" ? [statusLine(texts.modelGateway, state.modelGatewayConfigured), statusLine(texts.accountGateway, state.accountGatewayConfigured)] : null}
        </ul>
        {selected === "codexCli" && readiness.error ? <p role="alert">{readiness.error}</p> : null}
        <div className="lu-getting-started-actions">
          {selected === "codexCli" ? (
            readiness.supported ? (
              <>
                {readiness.usable ? (
                  navButton("general", texts.openGeneralSettings)
                ) : (
                  <button type="button" disabled={readiness.installing} onClick={readiness.install}>
                    {readiness.installing ? texts.installing : texts.install}
                  </button>
                )}
                <button type="button" disabled={readiness.checking} onClick={readiness.refresh}>
                  {texts.retry}
                </button>
              </>
            ) : (
              <p>{texts.codexUnavailableDesktop}</p>
            )
          ) : null}
          {selected === "workspace" ? (
            <button type="button" onClick={props.onOpenAddProject}>
              {texts.addProject}
            </button>
          ) : null}
          {selected === "notifications" ? (
            <>
              <button type="button" onClick={props.onOpenOnboarding}>
                {texts.reopenOnboarding}
              </button>
              {navButton(notificationSettingsSection(props.appSettings), texts.openNotificationSettings)}
            </>
          ) : null}
          {selected === "routingConcepts" ? (
            <>
              {navButton("providers", texts.openProviders)}
              {navButton("suppliers", texts.openSuppliers)}
              {markButton("routingConcepts")}
            </>
          ) : null}
          {selected === "chatCompletions" ? (
            <>
              {navButton("zelm", texts.openModelGateway)}
              {navButton("suppliers", texts.openSuppliers)}
              {navButton("providers", texts.openProviders)}
            </>
          ) : null}
          {selected === "gatewayConcepts" ? (
            <>
              {navButton("zelm", texts.openModelGateway)}
              {navButton("codexAccountGateway", texts.openAccountGateway)}
              {markButton("gatewayConcepts")}
            </>
          ) : null}
        </div>
      </article>
    </section>
  );
}
