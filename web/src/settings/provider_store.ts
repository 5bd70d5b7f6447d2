// The provider and supplier stores as the front end reads them, the
// reserved entries of the built-in account gateway and the built-in model
// catalogues offered when choosing a model.
import { createFrontendId } from "../api/ids";
import { asRecord, isFiniteNumber, isPlainObject, pickField, type JsonRecord } from "../api/normalize";

export const MANAGED_ACCOUNT_GATEWAY_PROVIDER_ID = "managed-codex-account-gateway-provider";
export const MANAGED_ACCOUNT_GATEWAY_PROVIDER_NAME = "AccountGateway";
export const MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID = "managed-codex-account-gateway";
export const MANAGED_ACCOUNT_GATEWAY_SUPPLIER_NAME = "内置账号网关";

export type ServiceTier = "default" | "fast" | "scale";

export interface ProviderEntry {
  id: string;
  name: string;
  description: string | null;
  launcher_name: string | null;
  default_supplier_id: string | null;
  model: string | null;
  model_context_window: number | null;
  model_reasoning_effort: string | null;
  preferred_auth_method: "apikey" | "oauth" | "" | null;
  service_tier: ServiceTier | "" | null;
  disable_response_storage: boolean;
  extra_args: Array<{ key: string; value: string }>;
  createdAt: number;
}

export interface ProviderStore {
  providers: ProviderEntry[];
  activeId: string | null;
}

export interface SupplierEntry {
  id: string;
  name: string;
  base_url: string;
  wire_api: "responses" | "chat/completions";
  requires_dadeze_auth: boolean;
  experimental_bearer_token: string;
  createdAt: number;
  updatedAt: number;
}

export interface SupplierStore {
  suppliers: SupplierEntry[];
}

function blankToNull(value: unknown): string | null {
  return typeof value === "string" && value.length > 0 ? value : null;
}

function providerField(raw: JsonRecord, snake: string, camel: string): unknown {
  return raw[snake] !== undefined ? raw[snake] : raw[camel];
}

function normalizeStoreServiceTier(value: unknown): ServiceTier | "" | null {
  if (value === "") return "";
  if (typeof value !== "string") return null;
  const tier = value.trim().toLowerCase();
  if (tier === "default") return "default";
  if (tier === "fast" || tier === "priority") return "fast";
  if (tier === "scale" || tier === "flex") return "scale";
  return null;
}

function normalizeProvider(value: unknown): ProviderEntry {
  const raw = asRecord(value);
  const effort = providerField(raw, "model_reasoning_effort", "modelReasoningEffort");
  const auth = providerField(raw, "preferred_auth_method", "preferredAuthMethod");
  const extra = providerField(raw, "extra_args", "extraArgs");
  const created = raw.createdAt ?? raw.created_at;
  const window = providerField(raw, "model_context_window", "modelContextWindow");
  return {
    id: typeof raw.id === "string" ? raw.id : createFrontendId(),
    name: typeof raw.name === "string" ? raw.name : "",
    description: blankToNull(raw.description),
    launcher_name: blankToNull(providerField(raw, "launcher_name", "launcherName")),
    default_supplier_id: blankToNull(providerField(raw, "default_supplier_id", "defaultSupplierId")),
    model: blankToNull(raw.model),
    model_context_window: typeof window === "number" ? window : null,
    model_reasoning_effort: effort === "" ? "" : typeof effort === "string" && effort.trim().length > 0 ? effort.trim() : null,
    preferred_auth_method: auth === "apikey" || auth === "oauth" || auth === "" ? auth : null,
    service_tier: normalizeStoreServiceTier(providerField(raw, "service_tier", "serviceTier")),
    disable_response_storage: Boolean(providerField(raw, "disable_response_storage", "disableResponseStorage")),
    extra_args: (Array.isArray(extra) ? extra : [])
      .map((entry) => asRecord(entry))
      .filter((entry) => typeof entry.key === "string" && entry.key.trim().length > 0)
      .map((entry) => ({ key: entry.key as string, value: typeof entry.value === "string" ? entry.value : "" })),
    createdAt: isFiniteNumber(created) ? created : Date.now(),
  };
}

export function normalizeProviderStore(value: unknown): ProviderStore {
  const raw = asRecord(value);
  const providers = (Array.isArray(raw.providers) ? raw.providers : []).filter(isPlainObject).map(normalizeProvider);
  const activeId = pickField(raw, "activeId");
  return {
    providers,
    activeId: typeof activeId === "string" && providers.some((provider) => provider.id === activeId) ? activeId : null,
  };
}

export function normalizeSupplierStore(value: unknown): SupplierStore {
  const raw = asRecord(value);
  const now = Date.now();
  return {
    suppliers: (Array.isArray(raw.suppliers) ? raw.suppliers : []).filter(isPlainObject).map((entry) => {
      const wire = providerField(entry, "wire_api", "wireApi");
      const auth = providerField(entry, "requires_dadeze_auth", "requiresDadezeAuth");
      const token = providerField(entry, "experimental_bearer_token", "experimentalBearerToken");
      const baseUrl = providerField(entry, "base_url", "baseUrl");
      const created = entry.createdAt ?? entry.created_at;
      const updated = entry.updatedAt ?? entry.updated_at;
      return {
        id: typeof entry.id === "string" ? entry.id : createFrontendId(),
        name: typeof entry.name === "string" ? entry.name : "",
        base_url: typeof baseUrl === "string" ? baseUrl : "",
        wire_api: wire === "chat/completions" ? "chat/completions" : "responses",
        requires_dadeze_auth: typeof auth === "boolean" ? auth : true,
        experimental_bearer_token: typeof token === "string" ? token : "",
        createdAt: isFiniteNumber(created) ? created : now,
        updatedAt: isFiniteNumber(updated) ? updated : now,
      };
    }),
  };
}

export function isManagedAccountGatewayProvider(entry: { id: string } | null | undefined): boolean {
  return entry?.id === MANAGED_ACCOUNT_GATEWAY_PROVIDER_ID;
}

export function isManagedAccountGatewaySupplier(entry: { id: string } | null | undefined): boolean {
  return entry?.id === MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID;
}

export function displaySupplierName(supplier: { id: string; name: string }, locale: string): string {
  if (isManagedAccountGatewaySupplier(supplier)) {
    return locale.toLowerCase().startsWith("zh") ? MANAGED_ACCOUNT_GATEWAY_SUPPLIER_NAME : "Built-in Account Gateway";
  }
  return supplier.name;
}

export interface ReasoningEffortOption {
  id: string;
  label: string;
  description: string | null;
}

export interface ModelServiceTier {
  id: string;
  name: string;
  description: string | null;
}

export interface PickerModel {
  id: string;
  label: string;
  hidden: boolean;
  supportsPersonality: boolean;
  description: string | null;
  supportedReasoningEfforts: ReasoningEffortOption[];
  defaultReasoningEffort: string | null;
  serviceTiers: ModelServiceTier[];
  defaultServiceTier: string | null;
  additionalSpeedTiers: string[];
}

const STANDARD_EFFORTS = ["low", "medium", "high", "xhigh"];
const FAST_TIER: ModelServiceTier = { id: "priority", name: "Fast", description: "1.5x speed, increased usage" };

interface CatalogueRow {
  id: string;
  efforts: string[];
  fast: boolean;
  personality: boolean;
}

const DADEZE_TABLE: CatalogueRow[] = [
  { id: "gpt-5.4-mini", efforts: STANDARD_EFFORTS, fast: false, personality: true },
  { id: "gpt-5.2", efforts: STANDARD_EFFORTS, fast: false, personality: true },
  { id: "gpt-5.4", efforts: STANDARD_EFFORTS, fast: true, personality: true },
  { id: "gpt-5.3-codex", efforts: STANDARD_EFFORTS, fast: false, personality: true },
  { id: "gpt-image-2", efforts: [], fast: false, personality: false },
  { id: "gpt-5.3-codex-spark", efforts: STANDARD_EFFORTS, fast: false, personality: true },
  { id: "gpt-5.5", efforts: STANDARD_EFFORTS, fast: true, personality: true },
];

const DADEZE_DEFAULT_MODEL_ID = "gpt-5.4-mini";

export const DADEZE_CHAT_MODELS: PickerModel[] = DADEZE_TABLE.map((row) => ({
  id: row.id,
  label: row.id,
  hidden: false,
  supportsPersonality: row.personality,
  description: null,
  supportedReasoningEfforts: row.efforts.map((effort) => ({ id: effort, label: effort, description: null })),
  defaultReasoningEffort: row.efforts.length > 0 ? "medium" : null,
  serviceTiers: row.fast ? [{ ...FAST_TIER }] : [],
  defaultServiceTier: null,
  additionalSpeedTiers: row.fast ? ["fast"] : [],
}));

export const DADEZE_CHAT_MODEL_IDS = DADEZE_CHAT_MODELS.map((model) => model.id);
export const DEFAULT_CHAT_MODEL_ID = DADEZE_CHAT_MODEL_IDS.includes(DADEZE_DEFAULT_MODEL_ID) ? DADEZE_DEFAULT_MODEL_ID : DADEZE_CHAT_MODEL_IDS[0];

/** The public API host of DeepSeek; suppliers pointing at it get its model catalogue. */
export const DEEPSEEK_API_HOST = "api.deepseek.com";

const DEEPSEEK_EFFORTS: ReasoningEffortOption[] = [
  { id: "low", label: "low", description: "Fast responses with lighter reasoning" },
  { id: "high", label: "high", description: "Extra high reasoning depth for complex problems" },
  { id: "max", label: "max", description: "Maximum reasoning depth for the hardest problems" },
];

const DEEPSEEK_ROWS: Array<[string, string, string]> = [
  ["deepseek-v4-flash", "DeepSeek-V4-Flash", "Latest frontier agentic coding model."],
  ["deepseek-v4-pro", "DeepSeek-V4-Pro", "Most capable frontier agentic coding model."],
];

const DEEPSEEK_MODELS: PickerModel[] = DEEPSEEK_ROWS.map(([id, label, description]) => ({
  id,
  label,
  hidden: false,
  supportsPersonality: false,
  description,
  supportedReasoningEfforts: DEEPSEEK_EFFORTS.map((effort) => ({ ...effort })),
  defaultReasoningEffort: "high",
  serviceTiers: [],
  defaultServiceTier: null,
  additionalSpeedTiers: [],
}));

function isDeepSeekSupplier(supplier: Pick<SupplierEntry, "wire_api" | "base_url"> | null | undefined): boolean {
  if (!supplier || supplier.wire_api !== "responses") return false;
  try {
    return new URL(supplier.base_url).hostname.toLowerCase() === DEEPSEEK_API_HOST;
  } catch {
    return false;
  }
}

export function modelCatalogForSupplier(supplier: Pick<SupplierEntry, "wire_api" | "base_url"> | null | undefined): PickerModel[] | null {
  return isDeepSeekSupplier(supplier) ? DEEPSEEK_MODELS.map((model) => ({ ...model })) : null;
}

export function modelIdsForSupplier(supplier: Pick<SupplierEntry, "wire_api" | "base_url"> | null | undefined): string[] {
  if (supplier?.wire_api === "chat/completions") return [];
  if (isDeepSeekSupplier(supplier)) return DEEPSEEK_MODELS.map((model) => model.id);
  return [...DADEZE_CHAT_MODEL_IDS];
}

export function modelSupportsFastServiceTier(id: string | null | undefined): boolean {
  if (typeof id !== "string") return false;
  const wanted = id.trim().toLowerCase();
  return DADEZE_TABLE.some((row) => row.fast && row.id === wanted);
}

export function modelInfoSupportsFastServiceTier(model: Pick<PickerModel, "serviceTiers" | "additionalSpeedTiers" | "defaultServiceTier">): boolean {
  const ids = [...model.serviceTiers.map((tier) => tier.id), ...model.additionalSpeedTiers, model.defaultServiceTier ?? ""];
  return ids.some((id) => ["fast", "priority"].includes(id.toLowerCase()));
}

type WireRecord = Record<string, unknown>;

/** Drops absent optional fields: the desktop side reads a missing key as "not set". */
function withoutNulls(record: WireRecord): WireRecord {
  return Object.fromEntries(Object.entries(record).filter(([, value]) => value !== null && value !== undefined));
}

/** The provider store in the field names the desktop side stores (camel case). */
export function providerStoreToWire(store: ProviderStore): WireRecord {
  return {
    providers: store.providers.map((provider) =>
      withoutNulls({
        id: provider.id,
        name: provider.name,
        description: provider.description,
        launcherName: provider.launcher_name,
        defaultSupplierId: provider.default_supplier_id,
        model: provider.model,
        modelContextWindow: provider.model_context_window,
        modelReasoningEffort: provider.model_reasoning_effort,
        preferredAuthMethod: provider.preferred_auth_method,
        serviceTier: provider.service_tier,
        disableResponseStorage: provider.disable_response_storage,
        extraArgs: provider.extra_args,
        createdAt: provider.createdAt,
      }),
    ),
    activeId: store.activeId,
  };
}

/** The supplier store in the field names the desktop side stores (camel case). */
export function supplierStoreToWire(store: SupplierStore): WireRecord {
  return {
    suppliers: store.suppliers.map((supplier) => ({
      id: supplier.id,
      name: supplier.name,
      baseUrl: supplier.base_url,
      wireApi: supplier.wire_api,
      requiresDadezeAuth: supplier.requires_dadeze_auth,
      experimentalBearerToken: supplier.experimental_bearer_token,
      createdAt: supplier.createdAt,
      updatedAt: supplier.updatedAt,
    })),
  };
}
