// What the settings panel keeps for the providers and suppliers pages while
// it stays mounted (selection, create mode, notice, error, busy), and the
// two store saves every provider or supplier operation ends in.
import { create } from "zustand";
import type { ProviderStore, SupplierStore } from "../provider_store";

export interface StorePageState {
  selectedId: string | null;
  creating: boolean;
  notice: string | null;
  error: string | null;
  busy: boolean;
}

interface ProviderPagesState {
  provider: StorePageState;
  supplier: StorePageState;
  patch: (page: "provider" | "supplier", patch: Partial<StorePageState>) => void;
}

const EMPTY_PAGE: StorePageState = { selectedId: null, creating: false, notice: null, error: null, busy: false };

export const useProviderPagesState = create<ProviderPagesState>((set) => ({
  provider: { ...EMPTY_PAGE },
  supplier: { ...EMPTY_PAGE },
  patch: (page, patch) => set((state) => ({ [page]: { ...state[page], ...patch } })),
}));

/** The selected entry if it still exists, else the first one, else none. */
export function effectiveSelectedId(entries: Array<{ id: string }>, selectedId: string | null): string | null {
  if (selectedId !== null && entries.some((entry) => entry.id === selectedId)) return selectedId;
  return entries[0]?.id ?? null;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * Saves a whole store through `save` with the page marked busy; on success
 * shows `notice`, on failure shows the error on the page and re-raises.
 */
export async function persistPageStore<Store>(page: "provider" | "supplier", store: Store, notice: string | null, save: (store: Store) => Promise<void>): Promise<void> {
  const { patch } = useProviderPagesState.getState();
  patch(page, { busy: true, error: null });
  try {
    await save(store);
    patch(page, { notice });
  } catch (error) {
    patch(page, { error: errorText(error), notice: null });
    throw error;
  } finally {
    patch(page, { busy: false });
  }
}

export type PersistProviderStore = (store: ProviderStore, notice: string | null) => Promise<void>;
export type PersistSupplierStore = (store: SupplierStore, notice: string | null) => Promise<void>;
