// Pure edits of the provider and supplier stores. Each returns a new store;
// saving it is always a whole-store write by the caller.
import { createFrontendId } from "../api/ids";
import type { ProviderEntry, ProviderStore, SupplierEntry, SupplierStore } from "./provider_store";

export type ProviderFields = Omit<ProviderEntry, "id" | "createdAt">;
export type SupplierFields = Omit<SupplierEntry, "id" | "createdAt" | "updatedAt">;

export function addProvider(store: ProviderStore, fields: ProviderFields): ProviderStore {
  return { ...store, providers: [...store.providers, { ...fields, id: createFrontendId(), createdAt: Date.now() }] };
}

export function updateProvider(store: ProviderStore, id: string, fields: Partial<ProviderFields>): ProviderStore {
  return { ...store, providers: store.providers.map((provider) => (provider.id === id ? { ...provider, ...fields } : provider)) };
}

export function removeProvider(store: ProviderStore, id: string): ProviderStore {
  return { providers: store.providers.filter((provider) => provider.id !== id), activeId: store.activeId === id ? null : store.activeId };
}

export function setActive(store: ProviderStore, id: string | null): ProviderStore {
  return { ...store, activeId: id };
}

export function addSupplier(store: SupplierStore, fields: SupplierFields): SupplierStore {
  const now = Date.now();
  return { suppliers: [...store.suppliers, { ...fields, id: createFrontendId(), createdAt: now, updatedAt: now }] };
}

export function updateSupplier(store: SupplierStore, id: string, fields: Partial<SupplierFields>): SupplierStore {
  return { suppliers: store.suppliers.map((supplier) => (supplier.id === id ? { ...supplier, ...fields, updatedAt: Date.now() } : supplier)) };
}

export function removeSupplier(store: SupplierStore, id: string): SupplierStore {
  return { suppliers: store.suppliers.filter((supplier) => supplier.id !== id) };
}

/** Each parsed supplier, in order, updates the entry of the same name or is added. */
export function mergeParsedSuppliers(store: SupplierStore, parsed: SupplierFields[]): SupplierStore {
  return parsed.reduce((current, fields) => upsertSupplierByName(current, fields), store);
}

export function upsertSupplierByName(store: SupplierStore, fields: SupplierFields): SupplierStore {
  const existing = store.suppliers.find((supplier) => supplier.name === fields.name);
  return existing ? updateSupplier(store, existing.id, fields) : addSupplier(store, fields);
}

export function upsertProviderByName(store: ProviderStore, fields: ProviderFields): ProviderStore {
  const existing = store.providers.find((provider) => provider.name === fields.name);
  return existing ? updateProvider(store, existing.id, fields) : addProvider(store, fields);
}
