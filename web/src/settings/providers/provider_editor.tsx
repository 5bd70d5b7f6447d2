// The provider editor: the form for a new or selected provider, or the
// read-only view of the built-in account gateway's provider.
import { useState, type FormEvent } from "react";
import { displaySupplierName, isManagedAccountGatewayProvider, modelIdsForSupplier, type ProviderEntry, type SupplierStore } from "../provider_store";
import { getProviderFormText } from "../provider_form_text";
import type { SettingsPageText } from "../settings_text";
import type { ProviderFields } from "../store_operations";
import { Field, Switch } from "./page_parts";
import {
  AUTH_METHOD_OPTIONS,
  CONTEXT_WINDOW_DEFAULT_LABEL,
  CONTEXT_WINDOW_OPTIONS,
  providerFieldsFromForm,
  providerFormValues,
  REASONING_EFFORT_OPTIONS,
  SERVICE_TIER_OPTIONS,
  validateProviderForm,
  type ProviderFormErrors,
  type ProviderFormValues,
} from "./provider_form";

export interface ProviderEditorProps {
  text: SettingsPageText;
  locale: string;
  provider: ProviderEntry | null;
  supplierStore: SupplierStore;
  /** Names of every other provider. */
  otherNames: string[];
  busy: boolean;
  onSubmit: (fields: ProviderFields) => void;
}

export function ProviderReadOnlyView(props: { text: SettingsPageText; locale: string; provider: ProviderEntry; supplierStore: SupplierStore }) {
  const { text, provider } = props;
  const supplier = props.supplierStore.suppliers.find((entry) => entry.id === provider.default_supplier_id);
  const supplierLabel = supplier ? displaySupplierName(supplier, props.locale) : (provider.default_supplier_id ?? "-");
  return (
    <div className="lu-settings-readonly" data-testid="provider-readonly">
      <dl>
        <dt>{text.providerFieldName}</dt>
        <dd>{provider.name}</dd>
        <dt>{text.providerFieldDefaultSupplier}</dt>
        <dd>{supplierLabel}</dd>
        <dt>{text.providerFieldModel}</dt>
        <dd>{provider.model ?? text.providerFieldModelFromGateway}</dd>
      </dl>
      <p className="lu-settings-field-hint">{text.builtInGatewayProviderReadOnlyHint}</p>
      <p className="lu-settings-field-hint">{text.builtInGatewayProviderSourceHint}</p>
    </div>
  );
}

function SelectOptions(props: { defaultLabel: string; options: ReadonlyArray<string | { label: string; value: string }> }) {
  return (
    <>
      <option value="">{props.defaultLabel}</option>
      {props.options.map((option) => {
        const { label, value } = typeof option === "string" ? { label: option, value: option } : option;
        return (
          <option key={value} value={value}>
            {label}
          </option>
        );
      })}
    </>
  );
}

export function ProviderEditorForm(props: ProviderEditorProps) {
  const form = getProviderFormText(props.locale);
  const { text } = props;
  const [values, setValues] = useState<ProviderFormValues>(() => providerFormValues(props.provider));
  const [errors, setErrors] = useState<ProviderFormErrors>({});
  const set = <K extends keyof ProviderFormValues>(key: K, value: ProviderFormValues[K]) => setValues((current) => ({ ...current, [key]: value }));
  const setArg = (index: number, part: "key" | "value", value: string) =>
    set(
      "extra_args",
      values.extra_args.map((arg, at) => (at === index ? { ...arg, [part]: value } : arg)),
    );
  const chosenSupplier = props.supplierStore.suppliers.find((entry) => entry.id === values.default_supplier_id) ?? null;
  const modelSuggestions = chosenSupplier ? modelIdsForSupplier(chosenSupplier) : [];
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const found = validateProviderForm(values, props.otherNames, form);
    setErrors(found);
    if (Object.keys(found).length === 0) props.onSubmit(providerFieldsFromForm(values));
  };
  const submitLabel = props.busy ? text.saveInProgress : props.provider ? text.saveProvider : text.createProvider;

  return (
    <form className="lu-settings-form" onSubmit={submit} noValidate data-testid="provider-form">
      <Field label={form.providerName} error={errors.name}>
        {(id) => <input id={id} className="lu-settings-input" placeholder="kestor" value={values.name} data-testid="provider-name" onChange={(event) => set("name", event.target.value)} />}
      </Field>
      <Field label={form.description}>
        {(id) => <input id={id} className="lu-settings-input" placeholder={form.descriptionPlaceholder} value={values.description} onChange={(event) => set("description", event.target.value)} />}
      </Field>
      <Field label={form.launcherName}>
        {(id) => <input id={id} className="lu-settings-input" placeholder="cx" value={values.launcher_name} onChange={(event) => set("launcher_name", event.target.value)} />}
      </Field>
      <Field label={form.defaultSupplier} hint={form.defaultSupplierHint}>
        {(id) => (
          <select id={id} className="lu-settings-select" value={values.default_supplier_id} data-testid="provider-default-supplier" onChange={(event) => set("default_supplier_id", event.target.value)}>
            <option value="">{form.unset}</option>
            {props.supplierStore.suppliers.map((supplier) => (
              <option key={supplier.id} value={supplier.id}>
                {displaySupplierName(supplier, props.locale)}
              </option>
            ))}
          </select>
        )}
      </Field>
      <Field label={form.model}>
        {(id) => (
          <>
            <input id={id} className="lu-settings-input" placeholder="gpt-5.4" list={`${id}-models`} value={values.model} data-testid="provider-model" onChange={(event) => set("model", event.target.value)} />
            <datalist id={`${id}-models`} data-testid="provider-model-suggestions">
              {modelSuggestions.map((model) => (
                <option key={model} value={model} />
              ))}
            </datalist>
          </>
        )}
      </Field>
      <div className="lu-settings-form-row">
        <Field label={form.contextWindow}>
          {(id) => (
            <select id={id} className="lu-settings-select" value={values.model_context_window} onChange={(event) => set("model_context_window", event.target.value)}>
              <SelectOptions defaultLabel={CONTEXT_WINDOW_DEFAULT_LABEL} options={CONTEXT_WINDOW_OPTIONS} />
            </select>
          )}
        </Field>
        <Field label={form.reasoningEffort}>
          {(id) => (
            <select id={id} className="lu-settings-select" value={values.model_reasoning_effort} onChange={(event) => set("model_reasoning_effort", event.target.value)}>
              <SelectOptions defaultLabel={form.defaultOption} options={REASONING_EFFORT_OPTIONS} />
            </select>
          )}
        </Field>
      </div>
      <div className="lu-settings-form-row">
        <Field label={form.serviceTier}>
          {(id) => (
            <select id={id} className="lu-settings-select" value={values.service_tier} onChange={(event) => set("service_tier", event.target.value)}>
              <SelectOptions defaultLabel={form.defaultOption} options={SERVICE_TIER_OPTIONS} />
            </select>
          )}
        </Field>
        <Field label={form.preferredAuth}>
          {(id) => (
            <select id={id} className="lu-settings-select" value={values.preferred_auth_method} onChange={(event) => set("preferred_auth_method", event.target.value)}>
              <SelectOptions defaultLabel={form.defaultOption} options={AUTH_METHOD_OPTIONS} />
            </select>
          )}
        </Field>
      </div>
      <div className="lu-settings-field">
        <span className="lu-settings-field-label">{form.disableResponseStorage}</span>
        <Switch label={form.disableResponseStorageLabel} checked={values.disable_response_storage} onChange={(checked) => set("disable_response_storage", checked)} />
      </div>
      <div className="lu-settings-field">
        <span className="lu-settings-field-label">{form.extraArgs}</span>
        {values.extra_args.map((arg, index) => (
          <div className="lu-settings-arg-row" key={index}>
            <input className="lu-settings-input" aria-label={form.argKey} value={arg.key} onChange={(event) => setArg(index, "key", event.target.value)} />
            <input className="lu-settings-input" aria-label={form.argValue} value={arg.value} onChange={(event) => setArg(index, "value", event.target.value)} />
            <button
              type="button"
              className="lu-settings-button lu-settings-button--ghost"
              onClick={() =>
                set(
                  "extra_args",
                  values.extra_args.filter((_, at) => at !== index),
                )
              }
            >
              {form.removeArg}
            </button>
          </div>
        ))}
        <button type="button" className="lu-settings-button" onClick={() => set("extra_args", [...values.extra_args, { key: "", value: "" }])}>
          {form.addArg}
        </button>
      </div>
      <div className="lu-settings-form-actions">
        <button type="submit" className="lu-settings-button lu-settings-button--primary" disabled={props.busy} data-testid="provider-submit">
          {submitLabel}
        </button>
      </div>
    </form>
  );
}

export function isReadOnlyProvider(provider: ProviderEntry | null): boolean {
  return isManagedAccountGatewayProvider(provider);
}
