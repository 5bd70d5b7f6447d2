// Reads the suppliers out of the agent's configuration file: every
// [model_providers.NAME] table with its endpoint, wire API, auth flag and
// token, and the top-level default provider name. A line reader, not a TOML
// parser: it takes only the simple `key = value` lines these tables use.
import type { SupplierFields } from "../store_operations";

export interface ParsedCodexConfig {
  suppliers: SupplierFields[];
  defaultProviderName: string | null;
}

const SECTION = /^\[model_providers\.(.+)\]$/;
const KEY_VALUE = /^(\w+)\s*=\s*(.*)$/;
const DEFAULT_PROVIDER = /^model_provider\s*=\s*(?:"([^"]*)"|'([^']*)')/;

function unquote(value: string): string {
  let result = value;
  if (result.startsWith('"') || result.startsWith("'")) result = result.slice(1);
  if (result.endsWith('"') || result.endsWith("'")) result = result.slice(0, -1);
  return result;
}

export function parseCodexConfigSuppliers(raw: string): ParsedCodexConfig {
  const suppliers: SupplierFields[] = [];
  let current: SupplierFields | null = null;
  let inProviderSection = false;
  let defaultProviderName: string | null = null;
  for (const rawLine of raw.split(/\r?\n/)) {
    const line = rawLine.trim();
    if (line.length === 0 || line.startsWith("#")) continue;
    const section = SECTION.exec(line);
    if (section) {
      const entry: SupplierFields = { name: section[1] ?? "", base_url: "", wire_api: "responses", requires_dadeze_auth: true, experimental_bearer_token: "" };
      suppliers.push(entry);
      current = entry;
      inProviderSection = true;
      continue;
    }
    if (line.startsWith("[")) {
      current = null;
      inProviderSection = line.startsWith("[model_providers.");
      continue;
    }
    if (!inProviderSection && defaultProviderName === null) {
      const named = DEFAULT_PROVIDER.exec(line);
      if (named) defaultProviderName = named[1] ?? named[2] ?? null;
    }
    if (!current) continue;
    const pair = KEY_VALUE.exec(line);
    if (!pair) continue;
    const key = pair[1];
    const value = pair[2] ?? "";
    if (key === "base_url") current.base_url = unquote(value);
    else if (key === "wire_api") current.wire_api = unquote(value) === "chat/completions" ? "chat/completions" : "responses";
    else if (key === "experimental_bearer_token") current.experimental_bearer_token = unquote(value);
    else if (key === "requires_dadeze_auth") current.requires_dadeze_auth = value === "true";
  }
  return { suppliers: suppliers.filter((entry) => entry.name.length > 0), defaultProviderName };
}
