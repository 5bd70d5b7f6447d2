// The navigation counters of the providers and suppliers sections.
import { useWorkspaceDataStore } from "../../shell/workspaces/workspace_controller";

export function ProvidersCount() {
  const count = useWorkspaceDataStore((state) => state.providerStore.providers.length);
  return <span className="lu-settings-nav-count">{count}</span>;
}

export function SuppliersCount() {
  const count = useWorkspaceDataStore((state) => state.supplierStore.suppliers.length);
  return <span className="lu-settings-nav-count">{count}</span>;
}
