// The navigation counters of the providers, suppliers and model-routing sections.
import { useWorkspaceDataStore } from "../../shell/workspaces/workspace_controller";

export function ProvidersCount() {
  const count = useWorkspaceDataStore((state) => state.providerStore.providers.length);
  return <span className="lu-settings-nav-count">{count}</span>;
}

export function SuppliersCount() {
  const count = useWorkspaceDataStore((state) => state.supplierStore.suppliers.length);
  return <span className="lu-settings-nav-count">{count}</span>;
}

/** Suppliers that only speak Chat Completions: the ones model routing serves. */
export function ChatSuppliersCount() {
  const count = useWorkspaceDataStore((state) => state.supplierStore.suppliers.filter((supplier) => supplier.wire_api === "chat/completions").length);
  return <span className="lu-settings-nav-count">{count}</span>;
}
