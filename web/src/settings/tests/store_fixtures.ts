// Store entries for the settings tests, with every field set.
import type { ProviderEntry, SupplierEntry } from "../provider_store";

export function providerEntry(patch: Partial<ProviderEntry> = {}): ProviderEntry {
  return {
    id: "p1",
    name: "kestor",
    description: null,
    launcher_name: null,
    default_supplier_id: null,
    model: null,
    model_context_window: null,
    model_reasoning_effort: null,
    preferred_auth_method: null,
    service_tier: null,
    disable_response_storage: false,
    extra_args: [],
    createdAt: 1,
    ...patch,
  };
}

export function supplierEntry(patch: Partial<SupplierEntry> = {}): SupplierEntry {
  return { id: "s1", name: "fake", base_url: "https://api.example.com/v1", wire_api: "responses", requires_dadeze_auth: true, experimental_bearer_token: "", createdAt: 1, updatedAt: 1, ...patch };
}
