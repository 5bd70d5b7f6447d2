// The "suppliers" settings page: the upstream endpoints as cards, the
// import from the agent's configuration file, and the editor sheet.
import { useState } from "react";
import { displaySupplierName, isManagedAccountGatewaySupplier, type SupplierStore } from "../provider_store";
import type { SettingsPageText } from "../settings_text";
import type { SupplierFields } from "../store_operations";
import { ConfigImportButton } from "./config_import_dialog";
import { Badge, EditorSheet, PageHeader, StatusLines } from "./page_parts";
import { effectiveSelectedId } from "./provider_pages_state";
import { SupplierEditorForm, SupplierReadOnlyView } from "./supplier_editor";

export interface SuppliersPageProps {
  text: SettingsPageText;
  locale: string;
  localSupplierStore: SupplierStore;
  selectedSupplierId: string | null;
  creatingSupplier: boolean;
  supplierNotice: string | null;
  supplierError: string | null;
  supplierBusy: boolean;
  onSetSelectedSupplierId: (id: string | null) => void;
  onSetCreatingSupplier: (creating: boolean) => void;
  readCodexConfig: () => Promise<string | null>;
  onImportSuppliers: (suppliers: SupplierFields[], defaultProviderName: string | null) => Promise<void>;
  onCreateSupplier: (fields: SupplierFields) => Promise<void>;
  onUpdateSupplier: (id: string, fields: SupplierFields) => Promise<void>;
  onDeleteSupplier: (id: string) => Promise<void>;
}

const ignore = () => undefined;

export function SuppliersPage(props: SuppliersPageProps) {
  const { text, locale } = props;
  const suppliers = props.localSupplierStore.suppliers;
  const [open, setOpen] = useState(false);
  const selectedId = effectiveSelectedId(suppliers, props.selectedSupplierId);
  const selected = props.creatingSupplier ? null : (suppliers.find((entry) => entry.id === selectedId) ?? null);
  const editorOpen = open && (props.creatingSupplier || selected !== null);
  const closeAfter = (operation: Promise<void>) => operation.then(() => setOpen(false), ignore);
  const openEditor = (id: string | null) => {
    props.onSetCreatingSupplier(id === null);
    if (id !== null) props.onSetSelectedSupplierId(id);
    setOpen(true);
  };

  const editor = () => {
    const readOnly = isManagedAccountGatewaySupplier(selected);
    return (
      <EditorSheet
        testId="supplier-editor"
        title={selected ? displaySupplierName(selected, locale) : text.createSupplier}
        subtitle={readOnly ? text.builtInGatewaySupplierReadOnly : text.supplierAffectsThreadsHint}
        closeLabel={text.cancel}
        onClose={() => setOpen(false)}
      >
        {selected && readOnly ? (
          <SupplierReadOnlyView text={text} supplier={selected} name={displaySupplierName(selected, locale)} />
        ) : (
          <SupplierEditorForm
            key={selected?.id ?? "new"}
            text={text}
            locale={locale}
            supplier={selected}
            otherNames={suppliers.filter((entry) => entry.id !== selected?.id).map((entry) => entry.name)}
            busy={props.supplierBusy}
            onSubmit={(fields) => void closeAfter(selected ? props.onUpdateSupplier(selected.id, fields) : props.onCreateSupplier(fields))}
          />
        )}
        <StatusLines notice={props.supplierNotice} error={props.supplierError} />
        {selected && !readOnly ? (
          <footer className="lu-settings-sheet-footer">
            <button
              type="button"
              className="lu-settings-button lu-settings-button--danger"
              data-testid="supplier-delete"
              disabled={props.supplierBusy}
              onClick={() => void closeAfter(props.onDeleteSupplier(selected.id))}
            >
              {text.delete}
            </button>
          </footer>
        ) : null}
      </EditorSheet>
    );
  };

  return (
    <div className="lu-settings-store-page" data-testid="suppliers-page">
      <PageHeader
        title={text.navSuppliers}
        count={suppliers.length}
        subtitle={text.sectionSuppliersSubtitle}
        actions={
          <>
            <ConfigImportButton locale={locale} supplierStore={props.localSupplierStore} readConfig={props.readCodexConfig} onImportSuppliers={props.onImportSuppliers} />
            <button type="button" className="lu-settings-button lu-settings-button--primary" data-testid="supplier-new" onClick={() => openEditor(null)}>
              {text.newItem}
            </button>
          </>
        }
      />
      {editorOpen ? null : <StatusLines notice={props.supplierNotice} error={props.supplierError} />}
      <div className="lu-settings-card-grid">
        {suppliers.map((supplier) => {
          const name = displaySupplierName(supplier, locale);
          return (
            <article className="lu-settings-card" key={supplier.id} data-testid="supplier-card" data-supplier-id={supplier.id}>
              <div className="lu-settings-card-head">
                <h3 className="lu-settings-card-title">{name}</h3>
                <button type="button" className="lu-settings-button lu-settings-button--ghost" aria-label={`${text.editItem} ${name}`} onClick={() => openEditor(supplier.id)}>
                  {text.editItem}
                </button>
              </div>
              <p className="lu-settings-card-text">{supplier.base_url || text.noDescription}</p>
              <div className="lu-settings-badges">
                {isManagedAccountGatewaySupplier(supplier) ? <Badge>{text.builtInGatewaySupplierBadge}</Badge> : null}
                {supplier.requires_dadeze_auth ? <Badge>{text.supplierFieldDadezeAuth}</Badge> : null}
                <Badge>{supplier.wire_api}</Badge>
              </div>
            </article>
          );
        })}
      </div>
      {editorOpen ? editor() : null}
    </div>
  );
}
