// The supplier editor's form. Values are stored as entered (not trimmed).
// The saved token is never put back into the form: an empty token field
// keeps it, and clearing it is an explicit choice.
import type { SupplierEntry } from "../provider_store";
import type { SupplierFields } from "../store_operations";
import type { SupplierFormText } from "../provider_form_text";

export interface SupplierFormValues {
  name: string;
  base_url: string;
  wire_api: "responses" | "chat/completions";
  requires_dadeze_auth: boolean;
  /** A new token typed in this form; empty keeps the saved one. */
  token: string;
  clearToken: boolean;
}

export type SupplierFormErrors = Partial<Record<"name" | "base_url", string>>;

const URL_PATTERN = /^https?:\/\/.+/;

export function supplierFormValues(entry: SupplierEntry | null): SupplierFormValues {
  return {
    name: entry?.name ?? "",
    base_url: entry?.base_url ?? "",
    wire_api: entry?.wire_api ?? "responses",
    requires_dadeze_auth: entry?.requires_dadeze_auth ?? true,
    token: "",
    clearToken: false,
  };
}

export function validateSupplierForm(values: SupplierFormValues, otherNames: string[], text: SupplierFormText): SupplierFormErrors {
  const errors: SupplierFormErrors = {};
  if (values.name.trim().length === 0) errors.name = text.nameRequired;
  else if (otherNames.includes(values.name)) errors.name = text.nameExists;
  if (values.base_url.trim().length === 0) errors.base_url = text.baseUrlRequired;
  else if (!URL_PATTERN.test(values.base_url)) errors.base_url = text.baseUrlInvalid;
  return errors;
}

/** The entry fields; the token is the typed one, else the saved one unless cleared. */
export function supplierFieldsFromForm(values: SupplierFormValues, savedToken: string): SupplierFields {
  const token = values.token.length > 0 ? values.token : values.clearToken ? "" : savedToken;
  return {
    name: values.name,
    base_url: values.base_url,
    wire_api: values.wire_api,
    requires_dadeze_auth: values.requires_dadeze_auth,
    experimental_bearer_token: token,
  };
}
