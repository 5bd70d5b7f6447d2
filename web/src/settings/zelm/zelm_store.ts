// The model-routing store as the page edits it: the runtime switches and one
// route per chat-completions supplier, with the built-in provider presets
// that fill a route in one choice.
import { asFlag, asRecord, asText, asTextOrNull, type JsonRecord } from "../../api/normalize";

export interface ZelmSupplierRoute {
  supplierId: string;
  providerType: string | null;
  enabled: boolean;
  model: string | null;
  subagentPreferredModel: string | null;
  capability: "text_only" | "multimodal";
  unsupportedMultimodalPolicy: "fail" | "strip_with_notice";
  models: string[];
  settings: JsonRecord;
}

export interface ZelmStore {
  /** The runtime record as stored; the page edits `enabled` and `autoStart` and keeps the rest. */
  runtime: JsonRecord & { enabled: boolean; autoStart: boolean };
  suppliers: ZelmSupplierRoute[];
  updatedAt: number;
}

interface CapabilitySettings extends JsonRecord {
  inputModalities: string[];
  supportsUrlImages: boolean;
  supportsBase64Images: boolean;
  toolCalling: boolean;
  streaming: boolean;
  reasoning: string;
  structuredOutput: boolean;
}

export interface ZelmPreset {
  value: string;
  label: string;
  capability: "text_only" | "multimodal";
  model: string | null;
  models: string[];
  subagentPreferredModel: string | null;
  settings: JsonRecord;
}

function capability(reasoning: string, extra: Partial<CapabilitySettings> = {}): CapabilitySettings {
  return { inputModalities: ["text"], supportsUrlImages: false, supportsBase64Images: false, toolCalling: true, streaming: true, reasoning, structuredOutput: false, ...extra };
}

const IMAGES = { inputModalities: ["text", "image"], supportsUrlImages: true, supportsBase64Images: true };

export const ZELM_PRESETS: ZelmPreset[] = [
  {
    value: "deepseek",
    label: "DeepSeek",
    capability: "text_only",
    model: null,
    models: ["deepseek-v4-pro", "deepseek-v4-flash"],
    subagentPreferredModel: "deepseek-v4-flash",
    settings: { defaultModelCapability: capability("provider_specific", { contextWindow: 1000000 }) },
  },
  {
    value: "xiaomi_mimo",
    label: "Xiaomi MiMo",
    capability: "multimodal",
    model: "mimo-v2.5",
    models: ["mimo-v2.5", "mimo-v2-omni", "mimo-v2.5-pro"],
    subagentPreferredModel: "mimo-v2.5",
    settings: {
      defaultModelCapability: capability("provider_specific"),
      modelCapabilities: {
        "mimo-v2.5": capability("provider_specific", { ...IMAGES, contextWindow: 1000000 }),
        "mimo-v2-omni": capability("provider_specific", { ...IMAGES, contextWindow: 256000 }),
        "mimo-v2.5-pro": capability("provider_specific", { contextWindow: 1000000 }),
      },
    },
  },
  { value: "dadeze_compatible", label: "DadeZE Compatible", capability: "text_only", model: null, models: [], subagentPreferredModel: null, settings: { defaultModelCapability: capability("none") } },
  { value: "custom", label: "Custom", capability: "text_only", model: null, models: [], subagentPreferredModel: null, settings: { defaultModelCapability: capability("none") } },
];

export function defaultRoute(supplierId: string): ZelmSupplierRoute {
  return { supplierId, providerType: null, enabled: false, model: null, subagentPreferredModel: null, capability: "text_only", unsupportedMultimodalPolicy: "fail", models: [], settings: {} };
}

function normalizeRoute(value: unknown): ZelmSupplierRoute {
  const raw = asRecord(value);
  return {
    supplierId: asText(raw.supplierId),
    providerType: asTextOrNull(raw.providerType),
    enabled: asFlag(raw.enabled),
    model: asTextOrNull(raw.model),
    subagentPreferredModel: asTextOrNull(raw.subagentPreferredModel),
    capability: raw.capability === "multimodal" ? "multimodal" : "text_only",
    unsupportedMultimodalPolicy: raw.unsupportedMultimodalPolicy === "strip_with_notice" ? "strip_with_notice" : "fail",
    models: Array.isArray(raw.models) ? raw.models.filter((model): model is string => typeof model === "string") : [],
    settings: asRecord(raw.settings),
  };
}

export function normalizeZelmStore(value: unknown): ZelmStore {
  const raw = asRecord(value);
  const runtime = asRecord(raw.runtime);
  return {
    runtime: { binaryMode: "bundled", unsupportedMultimodalPolicy: "fail", healthPath: "/zazava/admin/health", ...runtime, enabled: asFlag(runtime.enabled), autoStart: asFlag(runtime.autoStart) },
    suppliers: (Array.isArray(raw.suppliers) ? raw.suppliers : []).map(normalizeRoute).filter((route) => route.supplierId.length > 0),
    updatedAt: typeof raw.updatedAt === "number" ? raw.updatedAt : 0,
  };
}

export function routeFor(store: ZelmStore, supplierId: string): ZelmSupplierRoute {
  return store.suppliers.find((route) => route.supplierId === supplierId) ?? defaultRoute(supplierId);
}

export function withRoute(store: ZelmStore, route: ZelmSupplierRoute): ZelmStore {
  const exists = store.suppliers.some((entry) => entry.supplierId === route.supplierId);
  return { ...store, suppliers: exists ? store.suppliers.map((entry) => (entry.supplierId === route.supplierId ? route : entry)) : [...store.suppliers, route] };
}

/** Choosing a preset (or none) fills the route from it; the route is enabled exactly when one was chosen. */
export function applyPreset(route: ZelmSupplierRoute, value: string): ZelmSupplierRoute {
  const preset = ZELM_PRESETS.find((entry) => entry.value === value) ?? null;
  return {
    ...route,
    providerType: preset?.value ?? null,
    enabled: preset !== null,
    capability: preset?.capability ?? "text_only",
    model: preset?.model ?? null,
    subagentPreferredModel: preset?.subagentPreferredModel ?? null,
    models: [...(preset?.models ?? [])],
    unsupportedMultimodalPolicy: "fail",
    settings: { ...route.settings, ...(preset?.settings ?? {}), capabilityOverride: false, capabilitySource: "preset" },
  };
}

/** The exposed models as typed: one a line or separated by commas. */
export function parseModelList(text: string): string[] {
  return text
    .split(/[\n,]/)
    .map((model) => model.trim())
    .filter((model) => model.length > 0);
}

/** What a supplier's card says: direct for Responses, else whether its route is usable. */
export function routeStatus(wireApi: string, route: ZelmSupplierRoute): "direct" | "configured" | "needs_setup" {
  if (wireApi !== "chat/completions") return "direct";
  return route.enabled && route.providerType ? "configured" : "needs_setup";
}
