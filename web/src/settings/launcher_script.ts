// Launcher scripts: a provider and its default supplier written as a `.cmd`
// file that starts `codex` with the matching `-c` overrides, and such a file
// read back into a provider and a supplier. The format is the one users
// exchange with the Windows build, so it stays a `.cmd` file here too.
import type { ProviderEntry, ProviderStore, SupplierEntry, SupplierStore } from "./provider_store";
import { upsertProviderByName, upsertSupplierByName, type ProviderFields, type SupplierFields } from "./store_operations";

export interface LauncherScriptText {
  providerMissingDefaultSupplier: string;
  providerScriptExported: (path: string) => string;
  scriptMissingConfigArgs: string;
  supplierImportedFromScript: (name: string) => string;
  supplierResolveFailed: string;
  providerImportedFromScript: (name: string) => string;
}

const ZH: LauncherScriptText = {
  providerMissingDefaultSupplier: "当前 Provider 没有关联默认提供商，无法导出脚本。",
  providerScriptExported: (path) => `已导出脚本 ${path}`,
  scriptMissingConfigArgs: "脚本缺少 set CONFIG_ARGS=...，无法解析",
  supplierImportedFromScript: (name) => `已从脚本导入提供商 ${name}`,
  supplierResolveFailed: "导入脚本后无法确定提供商。",
  providerImportedFromScript: (name) => `已从脚本导入 Provider ${name}`,
};

const EN: LauncherScriptText = {
  providerMissingDefaultSupplier: "The current provider has no default supplier linked, so the script cannot be exported.",
  providerScriptExported: (path) => `Exported script ${path}`,
  scriptMissingConfigArgs: "脚本缺少 set CONFIG_ARGS=...，无法解析",
  supplierImportedFromScript: (name) => `Imported supplier ${name} from script`,
  supplierResolveFailed: "Could not determine the supplier after importing the script.",
  providerImportedFromScript: (name) => `Imported provider ${name} from script`,
};

export function getLauncherScriptText(locale: string): LauncherScriptText {
  return locale === "zh-CN" ? ZH : EN;
}

/** A launcher's name: no folder separators, no script extension, "codex" when nothing is left. */
export function launcherName(value: string): string {
  const name = value
    .trim()
    .replace(/[\\/]/g, "")
    .replace(/\.(cmd|bat|sh)$/i, "");
  return name.length > 0 ? name : "codex";
}

function fileNameOf(path: string): string {
  const parts = path.split(/[\\/]/);
  const last = parts[parts.length - 1] ?? "";
  return last.length > 0 ? last : "provider.cmd";
}

function providerKeys(name: string): string[] {
  const table = `model_providers.${name}`;
  return [
    "model_provider",
    "model",
    "model_reasoning_effort",
    "preferred_auth_method",
    "service_tier",
    "model_context_window",
    "disable_response_storage",
    `${table}.wire_api`,
    `${table}.requires_dadeze_auth`,
    `${table}.base_url`,
    `${table}.experimental_bearer_token`,
  ];
}

function present(value: string | number | null | undefined): value is string | number {
  return value !== null && value !== undefined && String(value).length > 0;
}

/** The `-c key=value` overrides that start `codex` on this provider and supplier. */
export function launcherConfigArgs(provider: ProviderEntry, supplier: SupplierEntry): string {
  const name = provider.name;
  const table = `model_providers.${name}`;
  const pairs: Array<[string, string | number]> = [["model_provider", name]];
  if (present(provider.model)) pairs.push(["model", provider.model]);
  if (present(provider.model_reasoning_effort)) pairs.push(["model_reasoning_effort", provider.model_reasoning_effort]);
  if (present(provider.preferred_auth_method)) pairs.push(["preferred_auth_method", provider.preferred_auth_method]);
  if (present(provider.service_tier)) pairs.push(["service_tier", provider.service_tier]);
  if (present(provider.model_context_window)) pairs.push(["model_context_window", provider.model_context_window]);
  if (provider.disable_response_storage) pairs.push(["disable_response_storage", "true"]);
  pairs.push([`${table}.wire_api`, supplier.wire_api]);
  pairs.push([`${table}.requires_dadeze_auth`, supplier.requires_dadeze_auth ? "true" : "false"]);
  if (supplier.base_url.length > 0) pairs.push([`${table}.base_url`, supplier.base_url]);
  if (supplier.experimental_bearer_token.length > 0) pairs.push([`${table}.experimental_bearer_token`, supplier.experimental_bearer_token]);
  for (const extra of provider.extra_args) {
    const key = extra.key.trim();
    const value = extra.value.trim();
    if (key.length > 0 && value.length > 0) pairs.push([key, value]);
  }
  return pairs.map(([key, value]) => `-c ${key}=${value}`).join(" ");
}

export function launcherScriptContent(provider: ProviderEntry, supplier: SupplierEntry): string {
  const name = launcherName(provider.launcher_name ?? provider.name);
  const description = provider.description?.trim() ?? "";
  const lines = [
    "@echo off",
    description.length > 0 ? `REM ${name}.cmd - ${description}` : `REM ${name}.cmd`,
    `REM Usage: ${name}.cmd [prompt...]`,
    "",
    "where codex >nul 2>&1",
    "if %errorlevel% neq 0 (",
    "    echo Codex CLI is not installed. Run: npm install -g @dadeze/codex",
    "    pause",
    "    exit /b 1",
    ")",
    "",
    `set CONFIG_ARGS=${launcherConfigArgs(provider, supplier)}`,
    "",
    'if "%~1"=="" (',
    "    codex %CONFIG_ARGS%",
    ") else (",
    "    codex %CONFIG_ARGS% %*",
    ")",
    "",
    "echo.",
    `echo Active config: ${provider.name} ^| ${provider.model ?? "(default)"}`,
    "pause",
  ];
  return `${lines.join("\r\n")}\r\n`;
}

/** The suggested file name of a provider's launcher. */
export function launcherFileName(provider: ProviderEntry): string {
  const base = (provider.launcher_name ?? provider.name).replace(/\.(cmd|bat)$/i, "");
  return `${base}.cmd`;
}

function unquote(value: string): string {
  return value.replace(/^["']/, "").replace(/["']$/, "");
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

export interface ParsedLauncherScript {
  provider: ProviderFields;
  supplier: SupplierFields;
}

/** A launcher file read back; its `set CONFIG_ARGS=` line is required. */
export function parseLauncherScript(path: string, content: string, texts: LauncherScriptText): ParsedLauncherScript {
  const lines = content.split(/\r?\n/);
  const argsLine = lines.map((line) => /^\s*set\s+CONFIG_ARGS=(.*)$/i.exec(line)).find((match) => match !== null);
  if (!argsLine) throw new Error(texts.scriptMissingConfigArgs);
  const args = (argsLine[1] ?? "").trim();
  const valueOf = (key: string): string | null => {
    const match = new RegExp(`-c\\s+${escapeRegExp(key)}=(\\S*)`).exec(args);
    return match ? unquote(match[1] ?? "") : null;
  };
  const fileName = fileNameOf(path);
  const name = valueOf("model_provider") ?? launcherName(fileName);
  const table = `model_providers.${name}`;
  const descriptionLine = lines.map((line) => /^REM\s+\S+\s+-\s+(.+)$/.exec(line)).find((match) => match !== null);
  const known = new Set(providerKeys(name));
  const extra: Array<{ key: string; value: string }> = [];
  for (const match of args.matchAll(/-c\s+([^=\s]+)=(\S*)/g)) {
    const key = match[1] ?? "";
    if (!known.has(key)) extra.push({ key, value: unquote(match[2] ?? "") });
  }
  const textOrNull = (key: string) => {
    const value = valueOf(key);
    return value === null || value.length === 0 ? null : value;
  };
  const windowValue = Number(valueOf("model_context_window"));
  const authMethod = textOrNull("preferred_auth_method");
  const serviceTier = textOrNull("service_tier")?.toLowerCase() ?? null;
  const provider: ProviderFields = {
    name,
    description: descriptionLine ? (descriptionLine[1] ?? "").trim() : null,
    launcher_name: launcherName(fileName),
    default_supplier_id: null,
    model: textOrNull("model"),
    model_context_window: valueOf("model_context_window") !== null && Number.isFinite(windowValue) && windowValue !== 0 ? windowValue : null,
    model_reasoning_effort: textOrNull("model_reasoning_effort"),
    preferred_auth_method: authMethod === "apikey" || authMethod === "oauth" ? authMethod : null,
    service_tier: serviceTier === "default" ? "default" : serviceTier === "fast" || serviceTier === "priority" ? "fast" : serviceTier === "scale" || serviceTier === "flex" ? "scale" : null,
    disable_response_storage: valueOf("disable_response_storage") === "true",
    extra_args: extra,
  };
  const supplier: SupplierFields = {
    name,
    base_url: valueOf(`${table}.base_url`) ?? "",
    wire_api: valueOf(`${table}.wire_api`) === "chat/completions" ? "chat/completions" : "responses",
    requires_dadeze_auth: valueOf(`${table}.requires_dadeze_auth`) !== "false",
    experimental_bearer_token: valueOf(`${table}.experimental_bearer_token`) ?? "",
  };
  return { provider, supplier };
}

export interface LauncherScriptDeps {
  pickSavePath: (suggestedName: string) => Promise<string | null>;
  writeScript: (path: string, content: string, providerName: string) => Promise<unknown>;
  pickScriptPath: () => Promise<string | null>;
  readText: (path: string) => Promise<string>;
  saveSuppliers: (store: SupplierStore) => Promise<SupplierStore>;
  saveProviders: (store: ProviderStore) => Promise<ProviderStore>;
}

/** Writes the provider's launcher; the notice to show, or null when the save dialog was cancelled. */
export async function exportProviderLauncherScript(
  provider: ProviderEntry,
  supplierStore: SupplierStore,
  deps: Pick<LauncherScriptDeps, "pickSavePath" | "writeScript">,
  texts: LauncherScriptText,
): Promise<string | null> {
  const supplier = supplierStore.suppliers.find((entry) => entry.id === provider.default_supplier_id);
  if (!supplier) throw new Error(texts.providerMissingDefaultSupplier);
  const path = await deps.pickSavePath(launcherFileName(provider));
  if (path === null) return null;
  await deps.writeScript(path, launcherScriptContent(provider, supplier), provider.name);
  return texts.providerScriptExported(path);
}

/** Reads a launcher into the stores, suppliers first; the imported provider's id and the notices, or null when cancelled. */
export async function importLauncherScript(
  stores: { providerStore: ProviderStore; supplierStore: SupplierStore },
  deps: Pick<LauncherScriptDeps, "pickScriptPath" | "readText" | "saveSuppliers" | "saveProviders">,
  texts: LauncherScriptText,
): Promise<{ providerId: string | null; notices: string[] } | null> {
  const path = await deps.pickScriptPath();
  if (path === null) return null;
  const parsed = parseLauncherScript(path, await deps.readText(path), texts);
  const name = parsed.provider.name;
  const suppliers = await deps.saveSuppliers(upsertSupplierByName(stores.supplierStore, parsed.supplier));
  const notices = [texts.supplierImportedFromScript(name)];
  const supplier = suppliers.suppliers.find((entry) => entry.name === name);
  if (!supplier) throw new Error(texts.supplierResolveFailed);
  const providers = await deps.saveProviders(upsertProviderByName(stores.providerStore, { ...parsed.provider, default_supplier_id: supplier.id }));
  notices.push(texts.providerImportedFromScript(name));
  return { providerId: providers.providers.find((entry) => entry.name === name)?.id ?? null, notices };
}
