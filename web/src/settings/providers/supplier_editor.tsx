// The supplier editor: the form for a new or selected supplier, or the
// read-only view of the built-in account gateway's supplier. A saved token
// is never shown again: the field only takes a new one.
import { useState, type FormEvent } from "react";
import type { SupplierEntry } from "../provider_store";
import { getSupplierFormText } from "../provider_form_text";
import type { SettingsPageText } from "../settings_text";
import type { SupplierFields } from "../store_operations";
import { Field, Switch } from "./page_parts";
import { supplierFieldsFromForm, supplierFormValues, validateSupplierForm, type SupplierFormErrors, type SupplierFormValues } from "./supplier_form";

export function SupplierReadOnlyView(props: { text: SettingsPageText; supplier: SupplierEntry; name: string }) {
  const { text, supplier } = props;
  return (
    <div className="lu-settings-readonly" data-testid="supplier-readonly">
      <dl>
        <dt>{text.supplierFieldName}</dt>
        <dd>{props.name}</dd>
        <dt>{text.supplierFieldBaseUrl}</dt>
        <dd>{supplier.base_url || "-"}</dd>
        <dt>{text.supplierFieldWireApi}</dt>
        <dd>{supplier.wire_api}</dd>
        <dt>{text.supplierFieldDadezeAuth}</dt>
        <dd>{supplier.requires_dadeze_auth ? text.yes : text.no}</dd>
        <dt>{text.supplierFieldToken}</dt>
        <dd>{supplier.experimental_bearer_token ? text.configured : text.missing}</dd>
      </dl>
      <p className="lu-settings-field-hint">{text.builtInGatewaySupplierReadOnlyHint}</p>
      <p className="lu-settings-field-hint">{text.builtInGatewaySupplierSourceHint}</p>
    </div>
  );
}

export interface SupplierEditorProps {
  text: SettingsPageText;
  locale: string;
  supplier: SupplierEntry | null;
  otherNames: string[];
  busy: boolean;
  onSubmit: (fields: SupplierFields) => void;
}

export function SupplierEditorForm(props: SupplierEditorProps) {
  const form = getSupplierFormText(props.locale);
  const { text } = props;
  const [values, setValues] = useState<SupplierFormValues>(() => supplierFormValues(props.supplier));
  const [errors, setErrors] = useState<SupplierFormErrors>({});
  const [showToken, setShowToken] = useState(false);
  const set = <K extends keyof SupplierFormValues>(key: K, value: SupplierFormValues[K]) => setValues((current) => ({ ...current, [key]: value }));
  const savedToken = props.supplier?.experimental_bearer_token ?? "";
  const keepsSavedToken = savedToken.length > 0 && !values.clearToken;
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const found = validateSupplierForm(values, props.otherNames, form);
    setErrors(found);
    if (Object.keys(found).length === 0) props.onSubmit(supplierFieldsFromForm(values, savedToken));
  };
  const submitLabel = props.busy ? text.saveInProgress : props.supplier ? text.saveSupplier : text.createSupplier;

  return (
    <form className="lu-settings-form" onSubmit={submit} noValidate data-testid="supplier-form">
      <Field label={form.supplierName} error={errors.name}>
        {(id) => <input id={id} className="lu-settings-input" placeholder="kestor" value={values.name} data-testid="supplier-name" onChange={(event) => set("name", event.target.value)} />}
      </Field>
      <Field label={form.baseUrl} error={errors.base_url}>
        {(id) => (
          <input
            id={id}
            className="lu-settings-input"
            placeholder="https://api.example.com/v1"
            value={values.base_url}
            data-testid="supplier-base-url"
            onChange={(event) => set("base_url", event.target.value)}
          />
        )}
      </Field>
      <Field label={form.wireApi}>
        {(id) => (
          <select
            id={id}
            className="lu-settings-select"
            value={values.wire_api}
            data-testid="supplier-wire-api"
            onChange={(event) => set("wire_api", event.target.value === "chat/completions" ? "chat/completions" : "responses")}
          >
            <option value="responses">responses</option>
            <option value="chat/completions">chat/completions</option>
          </select>
        )}
      </Field>
      <div className="lu-settings-field">
        <Switch label={form.requiresDadezeAuth} checked={values.requires_dadeze_auth} testId="supplier-dadeze-auth" onChange={(checked) => set("requires_dadeze_auth", checked)} />
        <p className="lu-settings-field-hint">{form.requiresDadezeAuthHint}</p>
      </div>
      <Field label={form.tokenField} hint={values.clearToken ? form.tokenCleared : form.tokenHint}>
        {(id) => (
          <div className="lu-settings-secret">
            <input
              id={id}
              className="lu-settings-input"
              type={showToken ? "text" : "password"}
              autoComplete="off"
              spellCheck={false}
              placeholder={keepsSavedToken ? form.tokenKept : "sk-xxxxxxxxxxxxxxxxxxxxxxxx"}
              value={values.token}
              data-testid="supplier-token"
              onChange={(event) => set("token", event.target.value)}
            />
            <button type="button" className="lu-settings-button lu-settings-button--ghost" aria-pressed={showToken} onClick={() => setShowToken(!showToken)}>
              {showToken ? form.hideToken : form.showToken}
            </button>
            {savedToken.length > 0 && !values.clearToken ? (
              <button
                type="button"
                className="lu-settings-button lu-settings-button--ghost"
                data-testid="supplier-clear-token"
                onClick={() => setValues((current) => ({ ...current, token: "", clearToken: true }))}
              >
                {form.clearToken}
              </button>
            ) : null}
          </div>
        )}
      </Field>
      <div className="lu-settings-form-actions">
        <button type="submit" className="lu-settings-button lu-settings-button--primary" disabled={props.busy} data-testid="supplier-submit">
          {submitLabel}
        </button>
      </div>
    </form>
  );
}
