// The providers and suppliers pages as settings sections: the application's
// stores as working copies, the page state the panel keeps, and the
// operations bound to the desktop calls.
import { useMemo } from "react";
import { readCodexConfigRaw, readTextFile, writeCmdScript } from "../../api/command_table";
import { pickProviderScriptPath, pickProviderScriptSavePath } from "../../api/dialog_api";
import { handleProviderStoreChange, handleSupplierStoreChange, useWorkspaceDataStore } from "../../shell/workspaces/workspace_controller";
import type { SettingsSectionProps } from "../frame/section_registry";
import type { SettingsPageText } from "../settings_text";
import { providerOperations } from "./provider_operations";
import { useProviderPagesState } from "./provider_pages_state";
import { ProvidersPage } from "./providers_page";
import { SuppliersPage } from "./suppliers_page";

function useOperations(text: SettingsPageText, locale: string) {
  return useMemo(
    () =>
      providerOperations(text, locale, {
        providerStore: () => useWorkspaceDataStore.getState().providerStore,
        supplierStore: () => useWorkspaceDataStore.getState().supplierStore,
        saveProviderStore: handleProviderStoreChange,
        saveSupplierStore: handleSupplierStoreChange,
        pickSavePath: pickProviderScriptSavePath,
        writeScript: (path, content, providerName) => writeCmdScript({ path, content, placeholderProviderName: providerName }),
        pickScriptPath: pickProviderScriptPath,
        readText: async (path) => String(await readTextFile({ path })),
      }),
    [text, locale],
  );
}

export function ProvidersSection({ text, locale }: SettingsSectionProps) {
  const providerStore = useWorkspaceDataStore((state) => state.providerStore);
  const supplierStore = useWorkspaceDataStore((state) => state.supplierStore);
  const page = useProviderPagesState((state) => state.provider);
  const patch = useProviderPagesState((state) => state.patch);
  const operations = useOperations(text, locale);
  return (
    <ProvidersPage
      text={text}
      locale={locale}
      localProviderStore={providerStore}
      localSupplierStore={supplierStore}
      selectedProviderId={page.selectedId}
      creatingProvider={page.creating}
      providerNotice={page.notice}
      providerError={page.error}
      providerBusy={page.busy}
      onSetSelectedProviderId={(selectedId) => patch("provider", { selectedId })}
      onSetCreatingProvider={(creating) => patch("provider", { creating, error: null })}
      onImportProviderLauncher={operations.importProviderLauncher}
      onPersistProviderStore={operations.persistProviderStore}
      onCreateProvider={operations.createProvider}
      onUpdateProvider={operations.updateProvider}
      onDeleteProvider={operations.deleteProvider}
      onExportProviderLauncher={operations.exportProviderLauncher}
    />
  );
}

export function SuppliersSection({ text, locale }: SettingsSectionProps) {
  const supplierStore = useWorkspaceDataStore((state) => state.supplierStore);
  const page = useProviderPagesState((state) => state.supplier);
  const patch = useProviderPagesState((state) => state.patch);
  const operations = useOperations(text, locale);
  return (
    <SuppliersPage
      text={text}
      locale={locale}
      localSupplierStore={supplierStore}
      selectedSupplierId={page.selectedId}
      creatingSupplier={page.creating}
      supplierNotice={page.notice}
      supplierError={page.error}
      supplierBusy={page.busy}
      onSetSelectedSupplierId={(selectedId) => patch("supplier", { selectedId })}
      onSetCreatingSupplier={(creating) => patch("supplier", { creating, error: null })}
      readCodexConfig={async () => {
        const raw = await readCodexConfigRaw();
        return typeof raw === "string" ? raw : null;
      }}
      onImportSuppliers={operations.importSuppliers}
      onCreateSupplier={operations.createSupplier}
      onUpdateSupplier={operations.updateSupplier}
      onDeleteSupplier={operations.deleteSupplier}
    />
  );
}
