import { describe, expect, it } from "vitest";
import { getProviderFormText, getSupplierFormText } from "../provider_form_text";
import { providerFieldsFromForm, providerFormValues, validateProviderForm } from "../providers/provider_form";
import { supplierFieldsFromForm, supplierFormValues, validateSupplierForm } from "../providers/supplier_form";

const providerText = getProviderFormText("en-US");
const supplierText = getSupplierFormText("en-US");

describe("provider form checks", () => {
  it.each([
    ["", ["other"], "Name is required"],
    ["   ", [], "Name is required"],
    ["my provider", [], "Only letters, numbers, _ and - are allowed"],
    ["my.provider", [], "Only letters, numbers, _ and - are allowed"],
    ["other", ["other"], "This name already exists"],
    [" kestor_2-b ", ["other"], undefined],
  ])("name %j among %j gives %s", (name, otherNames, error) => {
    expect(validateProviderForm({ ...providerFormValues(null), name }, otherNames, providerText).name).toBe(error);
  });

  it("becomes entry fields: trimmed, blanks null, incomplete arguments dropped", () => {
    const fields = providerFieldsFromForm({
      ...providerFormValues(null),
      name: " kestor ",
      description: "  ",
      launcher_name: " cx ",
      default_supplier_id: "",
      model: "gpt-5.4",
      model_context_window: "128000",
      service_tier: "fast",
      extra_args: [
        { key: " web_search ", value: " live " },
        { key: "", value: "x" },
        { key: "y", value: "  " },
      ],
    });
    expect(fields).toMatchObject({
      name: "kestor",
      description: null,
      launcher_name: "cx",
      default_supplier_id: null,
      model: "gpt-5.4",
      model_context_window: 128000,
      model_reasoning_effort: null,
      service_tier: "fast",
      preferred_auth_method: null,
      extra_args: [{ key: "web_search", value: "live" }],
    });
  });
});

describe("supplier form checks", () => {
  it.each([
    [{ name: "" }, { name: "Name is required" }],
    [{ name: "my supplier" }, {}],
    [{ name: "taken" }, { name: "This name already exists" }],
    [{ base_url: "" }, { base_url: "Base URL is required" }],
    [{ base_url: "ftp://files.example.com/v1" }, { base_url: "Enter a valid URL" }],
    [{ base_url: "https://" }, { base_url: "Enter a valid URL" }],
    [{ base_url: "http://127.0.0.1:8080/v1" }, {}],
  ])("%o gives %o", (patch, errors) => {
    const values = { ...supplierFormValues(null), name: "new", base_url: "https://api.example.com/v1", ...patch };
    expect(validateSupplierForm(values, ["taken"], supplierText)).toEqual(errors);
  });

  it.each([
    ["a new token replaces the saved one", { token: "sk-new" }, "sk-new"],
    ["an empty field keeps the saved one", {}, "sk-saved"],
    ["clearing removes it", { clearToken: true }, ""],
  ])("%s", (_name, patch, token) => {
    const values = { ...supplierFormValues(null), name: " spaced ", base_url: "https://x/v1", ...patch };
    const fields = supplierFieldsFromForm(values, "sk-saved");
    expect(fields.experimental_bearer_token).toBe(token);
    expect(fields.name).toBe(" spaced ");
  });
});
