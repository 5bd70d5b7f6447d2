// The provider editor's form: its values as typed, the checks run on
// submit, and the entry fields they become.
import type { ProviderEntry, ServiceTier } from "../provider_store";
import type { ProviderFields } from "../store_operations";
import type { ProviderFormText } from "../provider_form_text";

export interface ProviderFormValues {
  name: string;
  description: string;
  launcher_name: string;
  default_supplier_id: string;
  model: string;
  model_context_window: string;
  model_reasoning_effort: string;
  service_tier: string;
  preferred_auth_method: string;
  disable_response_storage: boolean;
  extra_args: Array<{ key: string; value: string }>;
}

export type ProviderFormErrors = Partial<Record<"name", string>>;

export const CONTEXT_WINDOW_OPTIONS: Array<{ label: string; value: string }> = [
  { label: "8K", value: "8000" },
  { label: "16K", value: "16000" },
  { label: "32K", value: "32000" },
  { label: "64K", value: "64000" },
  { label: "128K", value: "128000" },
  { label: "200K", value: "200000" },
  { label: "512K", value: "512000" },
  { label: "1M", value: "1000000" },
];
/** The empty choice of the context window reads the same in both languages. */
export const CONTEXT_WINDOW_DEFAULT_LABEL = "默认";
export const REASONING_EFFORT_OPTIONS = ["minimal", "low", "medium", "high", "xhigh", "max", "ultra"];
export const SERVICE_TIER_OPTIONS: ServiceTier[] = ["default", "fast", "scale"];
export const AUTH_METHOD_OPTIONS = ["apikey", "oauth"] as const;

const NAME_PATTERN = /^[A-Za-z0-9_-]+$/;

export function providerFormValues(entry: ProviderEntry | null): ProviderFormValues {
  return {
    name: entry?.name ?? "",
    description: entry?.description ?? "",
    launcher_name: entry?.launcher_name ?? "",
    default_supplier_id: entry?.default_supplier_id ?? "",
    model: entry?.model ?? "",
    model_context_window: entry?.model_context_window == null ? "" : String(entry.model_context_window),
    model_reasoning_effort: entry?.model_reasoning_effort ?? "",
    service_tier: entry?.service_tier ?? "",
    preferred_auth_method: entry?.preferred_auth_method ?? "",
    disable_response_storage: entry?.disable_response_storage ?? false,
    extra_args: entry?.extra_args.map((arg) => ({ ...arg })) ?? [],
  };
}

/** `otherNames` are the names of every other provider; the entry's own name passes. */
export function validateProviderForm(values: ProviderFormValues, otherNames: string[], text: ProviderFormText): ProviderFormErrors {
  const name = values.name.trim();
  if (name.length === 0) return { name: text.nameRequired };
  if (!NAME_PATTERN.test(name)) return { name: text.namePattern };
  if (otherNames.includes(name)) return { name: text.nameExists };
  return {};
}

function blankToNull(value: string): string | null {
  const trimmed = value.trim();
  return trimmed.length > 0 ? trimmed : null;
}

export function providerFieldsFromForm(values: ProviderFormValues): ProviderFields {
  const window = Number(values.model_context_window);
  return {
    name: values.name.trim(),
    description: blankToNull(values.description),
    launcher_name: blankToNull(values.launcher_name),
    default_supplier_id: values.default_supplier_id || null,
    model: blankToNull(values.model),
    model_context_window: values.model_context_window !== "" && Number.isFinite(window) ? window : null,
    model_reasoning_effort: values.model_reasoning_effort || null,
    service_tier: (values.service_tier || null) as ServiceTier | null,
    preferred_auth_method: (values.preferred_auth_method || null) as "apikey" | "oauth" | null,
    disable_response_storage: values.disable_response_storage,
    extra_args: values.extra_args
      .map((arg) => ({ key: arg.key.trim(), value: arg.value.trim() }))
      .filter((arg) => arg.key.length > 0 && arg.value.length > 0),
  };
}
