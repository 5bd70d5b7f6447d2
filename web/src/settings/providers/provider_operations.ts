// The provider and supplier operations of the settings pages: each builds
// the next store (store_operations), saves it whole through the page's save
// (busy flag, notice, error) and keeps the page's selection in step.
import type { ProviderStore, SupplierStore } from "../provider_store";
import { isManagedAccountGatewayProvider, isManagedAccountGatewaySupplier } from "../provider_store";
import { exportProviderLauncherScript, getLauncherScriptText, importLauncherScript, type LauncherScriptDeps } from "../launcher_script";
import type { SettingsPageText } from "../settings_text";
import {
  addProvider,
  addSupplier,
  mergeParsedSuppliers,
  removeProvider,
  removeSupplier,
  setActive,
  updateProvider,
  updateSupplier,
  type ProviderFields,
  type SupplierFields,
} from "../store_operations";
import { persistPageStore, useProviderPagesState } from "./provider_pages_state";

export interface ProviderOperationDeps extends Pick<LauncherScriptDeps, "pickSavePath" | "writeScript" | "pickScriptPath" | "readText"> {
  providerStore: () => ProviderStore;
  supplierStore: () => SupplierStore;
  /** Writes the whole store; the working copy is the saved one afterwards. */
  saveProviderStore: (store: ProviderStore) => Promise<void>;
  saveSupplierStore: (store: SupplierStore) => Promise<void>;
}

function refuse(page: "provider" | "supplier", message: string): Promise<never> {
  useProviderPagesState.getState().patch(page, { error: message, notice: null });
  return Promise.reject(new Error(message));
}

function lastId(entries: Array<{ id: string }>): string | null {
  return entries.at(-1)?.id ?? null;
}

export function providerOperations(text: SettingsPageText, locale: string, deps: ProviderOperationDeps) {
  const { patch } = useProviderPagesState.getState();
  const persistProviders = (store: ProviderStore, notice: string | null) => persistPageStore("provider", store, notice, deps.saveProviderStore);
  const persistSuppliers = (store: SupplierStore, notice: string | null) => persistPageStore("supplier", store, notice, deps.saveSupplierStore);
  const providerName = (id: string) => deps.providerStore().providers.find((entry) => entry.id === id)?.name ?? id;
  const supplierName = (id: string) => deps.supplierStore().suppliers.find((entry) => entry.id === id)?.name ?? id;
  const reservedProvider = (id: string) => isManagedAccountGatewayProvider({ id });
  const reservedSupplier = (id: string) => isManagedAccountGatewaySupplier({ id });
  const launcherText = getLauncherScriptText(locale);

  return {
    persistProviderStore: persistProviders,

    createProvider: async (fields: ProviderFields): Promise<void> => {
      const next = addProvider(deps.providerStore(), fields);
      await persistProviders(next, text.providerCreated(fields.name));
      patch("provider", { selectedId: lastId(next.providers), creating: false });
    },

    updateProvider: async (id: string, fields: ProviderFields): Promise<void> => {
      if (reservedProvider(id)) return refuse("provider", text.builtInGatewayProviderReadOnly);
      await persistProviders(updateProvider(deps.providerStore(), id, fields), text.providerUpdated(fields.name));
    },

    deleteProvider: async (id: string): Promise<void> => {
      if (reservedProvider(id)) return refuse("provider", text.builtInGatewayProviderReadOnly);
      await persistProviders(removeProvider(deps.providerStore(), id), text.providerDeleted(providerName(id)));
    },

    exportProviderLauncher: async (id: string): Promise<void> => {
      const provider = deps.providerStore().providers.find((entry) => entry.id === id);
      if (!provider || reservedProvider(id)) return;
      patch("provider", { error: null });
      try {
        const notice = await exportProviderLauncherScript(provider, deps.supplierStore(), deps, launcherText);
        if (notice !== null) patch("provider", { notice });
      } catch (error) {
        patch("provider", { error: error instanceof Error ? error.message : String(error), notice: null });
        throw error;
      }
    },

    importProviderLauncher: async (): Promise<void> => {
      patch("provider", { error: null });
      try {
        const result = await importLauncherScript(
          { providerStore: deps.providerStore(), supplierStore: deps.supplierStore() },
          {
            pickScriptPath: deps.pickScriptPath,
            readText: deps.readText,
            saveSuppliers: async (store) => {
              await persistSuppliers(store, null);
              return deps.supplierStore();
            },
            saveProviders: async (store) => {
              await persistProviders(store, null);
              return deps.providerStore();
            },
          },
          launcherText,
        );
        if (result === null) return;
        patch("provider", { notice: result.notices.join(" · "), selectedId: result.providerId, creating: false });
      } catch (error) {
        patch("provider", { error: error instanceof Error ? error.message : String(error), notice: null });
        throw error;
      }
    },

    createSupplier: async (fields: SupplierFields): Promise<void> => {
      const next = addSupplier(deps.supplierStore(), fields);
      await persistSuppliers(next, text.supplierCreated(fields.name));
      patch("supplier", { selectedId: lastId(next.suppliers), creating: false });
    },

    updateSupplier: async (id: string, fields: SupplierFields): Promise<void> => {
      if (reservedSupplier(id)) return refuse("supplier", text.builtInGatewaySupplierReadOnly);
      await persistSuppliers(updateSupplier(deps.supplierStore(), id, fields), text.supplierUpdated(fields.name));
    },

    deleteSupplier: async (id: string): Promise<void> => {
      if (reservedSupplier(id)) return refuse("supplier", text.builtInGatewaySupplierReadOnly);
      await persistSuppliers(removeSupplier(deps.supplierStore(), id), text.supplierDeleted(supplierName(id)));
    },

    /** Saves the imported suppliers, then gives each a provider of its name and adopts the file's default. */
    importSuppliers: async (parsed: SupplierFields[], defaultProviderName: string | null): Promise<void> => {
      await persistSuppliers(mergeParsedSuppliers(deps.supplierStore(), parsed), text.suppliersImported(parsed.length));
      let providers = deps.providerStore();
      const before = providers;
      for (const fields of parsed) {
        const supplier = deps.supplierStore().suppliers.find((entry) => entry.name === fields.name);
        if (!supplier || providers.providers.some((entry) => entry.name === fields.name)) continue;
        providers = addProvider(providers, {
          name: fields.name,
          description: null,
          launcher_name: null,
          default_supplier_id: supplier.id,
          model: null,
          model_context_window: null,
          model_reasoning_effort: null,
          preferred_auth_method: null,
          service_tier: null,
          disable_response_storage: false,
          extra_args: [],
        });
      }
      const named = defaultProviderName === null ? undefined : providers.providers.find((entry) => entry.name === defaultProviderName);
      if (named && providers.activeId !== named.id) providers = setActive(providers, named.id);
      if (providers !== before) await persistProviders(providers, text.providerRefsSynced);
    },
  };
}

export type ProviderOperations = ReturnType<typeof providerOperations>;
