// The "providers" settings page: the provider identities as cards, and the
// editor sheet that creates, edits, exports, makes default or deletes one.
import { useState } from "react";
import { displaySupplierName, isManagedAccountGatewayProvider, type ProviderStore, type SupplierStore } from "../provider_store";
import { displayRouteProviderLabel } from "../route_resolution";
import type { SettingsPageText } from "../settings_text";
import { setActive, type ProviderFields } from "../store_operations";
import { Badge, EditorSheet, PageHeader, StatusLines } from "./page_parts";
import { ProviderEditorForm, ProviderReadOnlyView } from "./provider_editor";
import { effectiveSelectedId } from "./provider_pages_state";

export interface ProvidersPageProps {
  text: SettingsPageText;
  locale: string;
  localProviderStore: ProviderStore;
  localSupplierStore: SupplierStore;
  selectedProviderId: string | null;
  creatingProvider: boolean;
  providerNotice: string | null;
  providerError: string | null;
  providerBusy: boolean;
  onSetSelectedProviderId: (id: string | null) => void;
  onSetCreatingProvider: (creating: boolean) => void;
  onImportProviderLauncher: () => Promise<void>;
  onPersistProviderStore: (store: ProviderStore, notice: string | null) => Promise<void>;
  onCreateProvider: (fields: ProviderFields) => Promise<void>;
  onUpdateProvider: (id: string, fields: ProviderFields) => Promise<void>;
  onDeleteProvider: (id: string) => Promise<void>;
  onExportProviderLauncher: (id: string) => Promise<void>;
}

const ignore = () => undefined;

export function ProvidersPage(props: ProvidersPageProps) {
  const { text, locale } = props;
  const providers = props.localProviderStore.providers;
  const [open, setOpen] = useState(false);
  const selectedId = effectiveSelectedId(providers, props.selectedProviderId);
  const selected = props.creatingProvider ? null : (providers.find((entry) => entry.id === selectedId) ?? null);
  const editorOpen = open && (props.creatingProvider || selected !== null);
  const label = (entry: { id: string; name: string }) => displayRouteProviderLabel({ providerId: entry.id, label: entry.name, locale });
  const supplierLabel = (id: string | null) => {
    if (id === null) return null;
    const supplier = props.localSupplierStore.suppliers.find((entry) => entry.id === id);
    return supplier ? displaySupplierName(supplier, locale) : id;
  };
  // A finished operation closes the editor; a failed one leaves it open with its error.
  const closeAfter = (operation: Promise<void>) => operation.then(() => setOpen(false), ignore);
  const openEditor = (id: string | null) => {
    props.onSetCreatingProvider(id === null);
    if (id !== null) props.onSetSelectedProviderId(id);
    setOpen(true);
  };

  const editor = () => {
    const readOnly = isManagedAccountGatewayProvider(selected);
    const isDefault = selected !== null && props.localProviderStore.activeId === selected.id;
    return (
      <EditorSheet
        testId="provider-editor"
        title={selected ? label(selected) : text.createProvider}
        subtitle={readOnly ? text.builtInGatewayProviderReadOnly : text.providerIdentityHint}
        closeLabel={text.cancel}
        onClose={() => setOpen(false)}
      >
        {selected && readOnly ? (
          <ProviderReadOnlyView text={text} locale={locale} provider={selected} supplierStore={props.localSupplierStore} />
        ) : (
          <ProviderEditorForm
            key={selected?.id ?? "new"}
            text={text}
            locale={locale}
            provider={selected}
            supplierStore={props.localSupplierStore}
            otherNames={providers.filter((entry) => entry.id !== selected?.id).map((entry) => entry.name)}
            busy={props.providerBusy}
            onSubmit={(fields) => void closeAfter(selected ? props.onUpdateProvider(selected.id, fields) : props.onCreateProvider(fields))}
          />
        )}
        <StatusLines notice={props.providerNotice} error={props.providerError} />
        {selected ? (
          <footer className="lu-settings-sheet-footer">
            {readOnly ? null : (
              <button type="button" className="lu-settings-button" disabled={props.providerBusy} onClick={() => void props.onExportProviderLauncher(selected.id).catch(ignore)}>
                {text.exportScript}
              </button>
            )}
            <button
              type="button"
              className="lu-settings-button"
              data-testid="provider-toggle-default"
              disabled={props.providerBusy}
              onClick={() => void props.onPersistProviderStore(setActive(props.localProviderStore, isDefault ? null : selected.id), text.defaultProviderUpdated).catch(ignore)}
            >
              {isDefault ? text.unsetDefault : text.setDefault}
            </button>
            {readOnly ? null : (
              <button
                type="button"
                className="lu-settings-button lu-settings-button--danger"
                data-testid="provider-delete"
                disabled={props.providerBusy}
                onClick={() => void closeAfter(props.onDeleteProvider(selected.id))}
              >
                {text.delete}
              </button>
            )}
          </footer>
        ) : null}
      </EditorSheet>
    );
  };

  return (
    <div className="lu-settings-store-page" data-testid="providers-page">
      <PageHeader
        title={text.navProviders}
        count={providers.length}
        subtitle={text.sectionProvidersSubtitle}
        actions={
          <>
            <button type="button" className="lu-settings-button" disabled={props.providerBusy} onClick={() => void props.onImportProviderLauncher().catch(ignore)}>
              {text.importScript}
            </button>
            <button type="button" className="lu-settings-button lu-settings-button--primary" data-testid="provider-new" onClick={() => openEditor(null)}>
              {text.newItem}
            </button>
          </>
        }
      />
      {editorOpen ? null : <StatusLines notice={props.providerNotice} error={props.providerError} />}
      <div className="lu-settings-card-grid">
        {providers.length === 0 ? <p className="lu-settings-empty">{text.noDescription}</p> : null}
        {providers.map((provider) => {
          const supplier = supplierLabel(provider.default_supplier_id);
          return (
            <article className="lu-settings-card" key={provider.id} data-testid="provider-card" data-provider-id={provider.id}>
              <div className="lu-settings-card-head">
                <h3 className="lu-settings-card-title">{label(provider)}</h3>
                <button type="button" className="lu-settings-button lu-settings-button--ghost" aria-label={`${text.editItem} ${provider.name}`} onClick={() => openEditor(provider.id)}>
                  {text.editItem}
                </button>
              </div>
              <p className="lu-settings-card-text">{provider.description ?? text.noDescription}</p>
              <div className="lu-settings-badges">
                {isManagedAccountGatewayProvider(provider) ? <Badge>{text.builtInGatewayProviderBadge}</Badge> : null}
                {props.localProviderStore.activeId === provider.id ? <Badge tone="accent">{text.defaultBadge}</Badge> : null}
                {supplier ? <Badge>{supplier}</Badge> : null}
                {provider.model ? <Badge>{provider.model}</Badge> : null}
              </div>
            </article>
          );
        })}
      </div>
      {editorOpen ? editor() : null}
    </div>
  );
}
