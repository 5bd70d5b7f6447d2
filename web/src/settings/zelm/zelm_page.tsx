// The "zelm" settings page: the local model-routing runtime (switches,
// start and stop) and one route per chat-completions supplier, so that a
// supplier that only speaks Chat Completions can serve a chat. Edits save
// themselves 500 ms after the last one.
import { useCallback, useEffect, useRef, useState } from "react";
import { updateZelmStore } from "../../api/command_table";
import { ensureZelmSidecar, getZelmRuntimeStatus, getZelmStore, normalizeZelmRuntimeStatus, stopZelmSidecar, type ZelmRuntimeStatus } from "../../api/sidecar_api";
import { useWorkspaceDataStore } from "../../shell/workspaces/workspace_controller";
import type { SettingsSectionProps } from "../frame/section_registry";
import { displaySupplierName } from "../provider_store";
import { Badge, Field, StatusLines, Switch } from "../providers/page_parts";
import { SupplierTest } from "./supplier_test";
import { getZelmPageText } from "./zelm_texts";
import { applyPreset, normalizeZelmStore, parseModelList, routeFor, routeStatus, withRoute, ZELM_PRESETS, type ZelmStore, type ZelmSupplierRoute } from "./zelm_store";

const SAVE_DELAY_MS = 500;

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The store as the page shows it, and its saving: one save 500 ms after the last edit, an answer adopted only when no edit came since. */
function useZelmStoreEditing(onError: (message: string | null) => void) {
  const [store, setStore] = useState<ZelmStore | null>(null);
  const saved = useRef<string>("");
  const edits = useRef(0);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const latest = useRef<ZelmStore | null>(null);
  latest.current = store;

  const adopt = useCallback((next: ZelmStore) => {
    saved.current = JSON.stringify(next);
    setStore(next);
  }, []);
  const saveNow = useCallback(async () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    const current = latest.current;
    if (!current || JSON.stringify(current) === saved.current) return;
    const edit = edits.current;
    const answer = normalizeZelmStore(await updateZelmStore({ store: current }));
    if (edit === edits.current) adopt(answer);
    else saved.current = JSON.stringify(current);
  }, [adopt]);
  const edit = (next: ZelmStore) => {
    edits.current += 1;
    setStore(next);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      saveNow().then(
        () => onError(null),
        (error: unknown) => onError(errorText(error)),
      );
    }, SAVE_DELAY_MS);
  };
  // Leaving the page sends a pending save at once.
  useEffect(() => () => void (timer.current && saveNow().catch(() => undefined)), [saveNow]);
  return { store, adopt, edit, saveNow };
}

export function ZelmPage({ locale }: SettingsSectionProps) {
  const text = getZelmPageText(locale);
  const suppliers = useWorkspaceDataStore((state) => state.supplierStore.suppliers);
  const providers = useWorkspaceDataStore((state) => state.providerStore.providers);
  const [status, setStatus] = useState<ZelmRuntimeStatus>(() => normalizeZelmRuntimeStatus({}));
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const { store, adopt, edit, saveNow } = useZelmStoreEditing(setError);
  const supplierKey = suppliers.map((supplier) => supplier.id).join(",");

  useEffect(() => {
    let alive = true;
    Promise.all([getZelmStore(), getZelmRuntimeStatus()])
      .then(([stored, runtime]) => {
        if (!alive) return;
        adopt(normalizeZelmStore(stored.raw));
        setStatus(runtime);
      })
      .catch((failure: unknown) => alive && setError(errorText(failure)));
    return () => {
      alive = false;
    };
  }, [adopt, supplierKey]);

  const run = async (action: () => Promise<ZelmRuntimeStatus>, done: string) => {
    setBusy(true);
    setError(null);
    try {
      await saveNow();
      setStatus(await action());
      setNotice(done);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  const selected = suppliers.find((supplier) => supplier.id === selectedId) ?? suppliers.find((supplier) => supplier.wire_api === "chat/completions") ?? suppliers[0] ?? null;
  const chatCount = suppliers.filter((supplier) => supplier.wire_api === "chat/completions").length;
  const running = status.phase === "running";
  const phase = !store?.runtime.enabled && !running ? "disabled" : status.phase;
  const setRuntime = (patch: Partial<ZelmStore["runtime"]>) => store && edit({ ...store, runtime: { ...store.runtime, ...patch } });
  const setRoute = (route: ZelmSupplierRoute) => store && edit(withRoute(store, route));

  return (
    <div className="lu-settings-store-page" data-testid="zelm-page">
      <StatusLines notice={notice} error={error} />
      <section className="lu-settings-card" data-testid="zelm-runtime">
        <div className="lu-settings-card-head">
          <h3 className="lu-settings-card-title">{text.runtimeTitle}</h3>
          <Badge tone={running ? "accent" : "plain"}>{text.status[phase] ?? phase}</Badge>
        </div>
        <p className="lu-settings-card-text">{text.runtimeDescription}</p>
        <div className="lu-settings-badges">
          <Badge>{`${text.port} ${status.port ?? "—"}`}</Badge>
          <Badge>{`${text.pid} ${status.pid ?? "—"}`}</Badge>
          <Badge>{`${text.targets} ${status.targetCount}`}</Badge>
        </div>
        <Switch label={text.enableZelm} checked={store?.runtime.enabled ?? false} testId="zelm-enable" onChange={(enabled) => setRuntime({ enabled })} />
        <p className="lu-settings-field-hint">{text.enableZelmHint}</p>
        <Switch label={text.autoStart} checked={store?.runtime.autoStart ?? false} testId="zelm-auto-start" onChange={(autoStart) => setRuntime({ autoStart })} />
        <p className="lu-settings-field-hint">{text.autoStartHint}</p>
        <div className="lu-settings-form-actions">
          {running ? (
            <button type="button" className="lu-settings-button" disabled={busy} onClick={() => void run(stopZelmSidecar, text.stopped)}>
              {text.stop}
            </button>
          ) : (
            <button type="button" className="lu-settings-button lu-settings-button--primary" data-testid="zelm-start" disabled={busy || !store?.runtime.enabled} onClick={() => void run(ensureZelmSidecar, text.started)}>
              {text.start}
            </button>
          )}
        </div>
      </section>

      <header className="lu-settings-page-header">
        <h3 className="lu-settings-page-title">
          {text.suppliers} <span className="lu-settings-count">{`${suppliers.length} · ${text.chatCount(chatCount)}`}</span>
        </h3>
        <Badge>{text.autoSave}</Badge>
      </header>
      {suppliers.length === 0 ? <p className="lu-settings-empty">{text.noSupplier}</p> : null}
      <div className="lu-settings-card-grid">
        {suppliers.map((supplier) => {
          const route = store ? routeFor(store, supplier.id) : null;
          const state = route ? routeStatus(supplier.wire_api, route) : "needs_setup";
          return (
            <button
              type="button"
              key={supplier.id}
              className="lu-settings-card lu-settings-card--button"
              aria-pressed={supplier.id === selected?.id}
              data-testid="zelm-supplier-card"
              onClick={() => setSelectedId(supplier.id)}
            >
              <span className="lu-settings-card-title">{displaySupplierName(supplier, locale)}</span>
              <span className="lu-settings-card-text">{`${supplier.wire_api} · ${route?.providerType ?? "—"}`}</span>
              <span className="lu-settings-badges">
                <Badge tone={state === "needs_setup" ? "plain" : "accent"}>{text.status[state]}</Badge>
              </span>
            </button>
          );
        })}
      </div>
      {selected && store ? <RouteEditor key={selected.id} text={text} chat={selected.wire_api === "chat/completions"} route={routeFor(store, selected.id)} onChange={setRoute} /> : null}
      {selected && store && selected.wire_api === "chat/completions" ? (
        <SupplierTest
          key={`test-${selected.id}`}
          text={text}
          supplierId={selected.id}
          providerId={providers.find((provider) => provider.default_supplier_id === selected.id)?.id ?? null}
          beforeTest={async () => {
            await saveNow();
            setStatus(await getZelmRuntimeStatus());
          }}
          onError={setError}
        />
      ) : null}
      <p className="lu-settings-field-hint">{text.secretsNotice}</p>
    </div>
  );
}

function RouteEditor(props: { text: ReturnType<typeof getZelmPageText>; chat: boolean; route: ZelmSupplierRoute; onChange: (route: ZelmSupplierRoute) => void }) {
  const { text, route, chat } = props;
  const [modelsText, setModelsText] = useState(route.models.join("\n"));
  if (!chat) return <p className="lu-settings-notice">{text.directResponsesSupplier}</p>;
  return (
    <section className="lu-settings-form" data-testid="zelm-route-editor">
      <Switch label={text.enableForSupplier} checked={route.enabled} testId="zelm-route-enabled" onChange={(enabled) => props.onChange({ ...route, enabled })} />
      <p className="lu-settings-field-hint">{text.enableForSupplierHint}</p>
      <Field label={text.providerPreset}>
        {(id) => (
          <select
            id={id}
            className="lu-settings-select"
            value={route.providerType ?? ""}
            data-testid="zelm-route-preset"
            onChange={(event) => {
              const next = applyPreset(route, event.target.value);
              setModelsText(next.models.join("\n"));
              props.onChange(next);
            }}
          >
            <option value="">{text.selectPresetExplicitly}</option>
            {ZELM_PRESETS.map((preset) => (
              <option key={preset.value} value={preset.value}>
                {preset.label}
              </option>
            ))}
          </select>
        )}
      </Field>
      <Field label={text.modelOverride}>
        {(id) => (
          <input
            id={id}
            className="lu-settings-input"
            placeholder={text.modelOverridePlaceholder}
            value={route.model ?? ""}
            data-testid="zelm-route-model"
            onChange={(event) => props.onChange({ ...route, model: event.target.value.trim() || null })}
          />
        )}
      </Field>
      <Field label={text.modelsExposed}>
        {(id) => (
          <textarea
            id={id}
            className="lu-settings-input lu-settings-textarea"
            placeholder={text.modelsPlaceholder}
            value={modelsText}
            onChange={(event) => {
              setModelsText(event.target.value);
              props.onChange({ ...route, models: parseModelList(event.target.value) });
            }}
          />
        )}
      </Field>
    </section>
  );
}
