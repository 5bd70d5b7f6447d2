// The import of suppliers from the agent's configuration file: the button,
// then an "empty" notice or a preview of the tables found, each row
// selectable, and the import of the selected ones.
import { useEffect, useRef, useState } from "react";
import type { SupplierStore } from "../provider_store";
import { getImportProviderConfigButtonText } from "../provider_form_text";
import type { SupplierFields } from "../store_operations";
import { Badge, EditorSheet } from "./page_parts";
import { parseCodexConfigSuppliers, type ParsedCodexConfig } from "./codex_config_import";

const DONE_VISIBLE_MS = 650;

export interface ConfigImportButtonProps {
  locale: string;
  supplierStore: SupplierStore;
  readConfig: () => Promise<string | null>;
  onImportSuppliers: (suppliers: SupplierFields[], defaultProviderName: string | null) => Promise<void>;
}

type DialogState = { kind: "closed" } | { kind: "empty" } | { kind: "preview"; parsed: ParsedCodexConfig; selected: Set<number>; done: boolean };

export function ConfigImportButton(props: ConfigImportButtonProps) {
  const text = getImportProviderConfigButtonText(props.locale);
  const [reading, setReading] = useState(false);
  const [dialog, setDialog] = useState<DialogState>({ kind: "closed" });
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (closeTimer.current && clearTimeout(closeTimer.current)), []);

  const start = async () => {
    setReading(true);
    try {
      const raw = await props.readConfig();
      const parsed = raw === null ? null : parseCodexConfigSuppliers(raw);
      if (!parsed || parsed.suppliers.length === 0) setDialog({ kind: "empty" });
      else setDialog({ kind: "preview", parsed, selected: new Set(parsed.suppliers.map((_, index) => index)), done: false });
    } finally {
      setReading(false);
    }
  };
  const close = () => setDialog({ kind: "closed" });

  const preview = (state: Extract<DialogState, { kind: "preview" }>) => {
    const toggle = (index: number) => {
      const selected = new Set(state.selected);
      if (selected.has(index)) selected.delete(index);
      else selected.add(index);
      setDialog({ ...state, selected });
    };
    const run = async () => {
      const chosen = state.parsed.suppliers.filter((_, index) => state.selected.has(index));
      await props.onImportSuppliers(chosen, state.parsed.defaultProviderName);
      setDialog({ ...state, done: true });
      closeTimer.current = setTimeout(close, DONE_VISIBLE_MS);
    };
    return (
      <EditorSheet testId="config-import-preview" title={text.importSystemSupplier} subtitle={text.previewDescription.replace("{count}", String(state.parsed.suppliers.length))} closeLabel={text.cancel} onClose={close}>
        <ul className="lu-settings-import-list">
          {state.parsed.suppliers.map((supplier, index) => (
            <li key={`${supplier.name}-${index}`}>
              <label className="lu-settings-import-row">
                <input type="checkbox" checked={state.selected.has(index)} onChange={() => toggle(index)} />
                <span className="lu-settings-card-title">{supplier.name}</span>
                <span className="lu-settings-card-text">{supplier.base_url}</span>
                {props.supplierStore.suppliers.some((entry) => entry.name === supplier.name) ? <Badge>{text.alreadyExists}</Badge> : null}
                {supplier.name === state.parsed.defaultProviderName ? <Badge tone="accent">{text.configDefault}</Badge> : null}
              </label>
            </li>
          ))}
        </ul>
        <footer className="lu-settings-sheet-footer">
          {state.done ? <span role="status">{text.importDone}</span> : null}
          <button type="button" className="lu-settings-button" onClick={close}>
            {text.cancel}
          </button>
          <button type="button" className="lu-settings-button lu-settings-button--primary" disabled={state.selected.size === 0 || state.done} onClick={() => void run().catch(() => undefined)}>
            {`${text.importAction} (${state.selected.size})`}
          </button>
        </footer>
      </EditorSheet>
    );
  };

  return (
    <>
      <button type="button" className="lu-settings-button" disabled={reading} onClick={() => void start().catch(() => setDialog({ kind: "empty" }))}>
        {text.importProviders}
      </button>
      {dialog.kind === "empty" ? (
        <EditorSheet testId="config-import-empty" title={text.emptyTitle} subtitle={text.emptyDescription} closeLabel={text.close} onClose={close}>
          {null}
        </EditorSheet>
      ) : null}
      {dialog.kind === "preview" ? preview(dialog) : null}
    </>
  );
}
