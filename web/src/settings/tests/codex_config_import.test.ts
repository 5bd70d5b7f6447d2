import { describe, expect, it } from "vitest";
import { parseCodexConfigSuppliers } from "../providers/codex_config_import";

describe("suppliers read from the agent's configuration file", () => {
  it("takes each provider table and the top-level default", () => {
    const parsed = parseCodexConfigSuppliers(
      [
        "# comment",
        'model = "gpt-5.4"',
        "[model_providers.a]",
        'base_url = "https://a.example.com/v1"',
        "wire_api = 'chat/completions'",
        "requires_dadeze_auth = false",
        'experimental_bearer_token = "sk-a"',
        "[profiles.x]",
        'base_url = "https://ignored/v1"',
        'model_provider = "x"',
        "[model_providers.b]",
        'model_provider = "inside"',
        "env_key = \"B_KEY\"",
        "[tools]",
        "",
      ].join("\n"),
    );
    expect(parsed.suppliers).toEqual([
      { name: "a", base_url: "https://a.example.com/v1", wire_api: "chat/completions", requires_dadeze_auth: false, experimental_bearer_token: "sk-a" },
      { name: "b", base_url: "", wire_api: "responses", requires_dadeze_auth: true, experimental_bearer_token: "" },
    ]);
    // A model_provider line inside a section other than a provider table still counts as top level.
    expect(parsed.defaultProviderName).toBe("x");
  });

  it("finds nothing in a file without provider tables", () => {
    expect(parseCodexConfigSuppliers('model = "m"\n[tools]\n')).toEqual({ suppliers: [], defaultProviderName: null });
  });
});
