// The per-turn choices under the composer: which models are offered, which
// model and thinking level are active, and when fast mode is on.
import { asRecord, isPlainObject } from "../api/normalize";
import {
  DADEZE_CHAT_MODEL_IDS,
  DEFAULT_CHAT_MODEL_ID,
  modelInfoSupportsFastServiceTier,
  modelSupportsFastServiceTier,
  type PickerModel,
} from "../settings/provider_store";

export interface ThinkingOption {
  id: string;
  label: string;
  icon: string;
}

export type SpeedOverride = "fast" | "__clear__" | null;

function text(value: unknown): string | null {
  return typeof value === "string" && value.trim().length > 0 ? value.trim() : null;
}

/** One picker model from an entry of the agent's model list. */
export function normalizePickerModel(value: unknown): PickerModel | null {
  const raw = asRecord(value);
  const id = text(raw.id) ?? text(raw.name);
  if (id === null) return null;
  const efforts = (Array.isArray(raw.supportedReasoningEfforts) ? raw.supportedReasoningEfforts : [])
    .map((entry) => {
      if (typeof entry === "string") return { id: entry, label: entry, description: null };
      const record = asRecord(entry);
      const effortId = text(record.reasoningEffort) ?? text(record.effort) ?? text(record.id);
      return effortId === null ? null : { id: effortId, label: text(record.label) ?? effortId, description: text(record.description) };
    })
    .filter((entry): entry is { id: string; label: string; description: string | null } => entry !== null);
  const tiers = (Array.isArray(raw.serviceTiers) ? raw.serviceTiers : [])
    .filter(isPlainObject)
    .map((tier) => ({ id: text(tier.id) ?? "", name: text(tier.name) ?? text(tier.id) ?? "", description: text(tier.description) }))
    .filter((tier) => tier.id.length > 0);
  return {
    id,
    label: text(raw.displayName) ?? text(raw.label) ?? id,
    hidden: raw.hidden === true,
    supportsPersonality: raw.supportsPersonality !== false,
    description: text(raw.description),
    supportedReasoningEfforts: efforts,
    defaultReasoningEffort: text(raw.defaultReasoningEffort) ?? text(raw.reasoningEffort),
    serviceTiers: tiers,
    defaultServiceTier: text(raw.defaultServiceTier),
    additionalSpeedTiers: Array.isArray(raw.additionalSpeedTiers) ? raw.additionalSpeedTiers.filter((tier): tier is string => typeof tier === "string") : [],
  };
}

/** Hidden models go (except gpt-image-2); the list follows the built-in order, then labels. */
export function normalizeModelPickerModels(models: PickerModel[]): PickerModel[] {
  const order = (id: string) => {
    const index = DADEZE_CHAT_MODEL_IDS.indexOf(id);
    return index < 0 ? Number.MAX_SAFE_INTEGER : index;
  };
  return models
    .filter((model) => !model.hidden || model.id === "gpt-image-2")
    .map((model) => ({ ...model, hidden: false, supportsPersonality: model.id === "gpt-image-2" ? false : model.supportsPersonality }))
    .sort((a, b) => order(a.id) - order(b.id) || a.label.localeCompare(b.label));
}

export function resolveActiveModelId(input: {
  models: PickerModel[];
  supplierCatalog: boolean;
  override: string | null;
  runtimeModel: string | null;
  configuredModel: string | null;
}): string {
  const accepted = (id: string | null) => id !== null && (!input.supplierCatalog || input.models.some((model) => model.id === id));
  for (const candidate of [input.override, input.runtimeModel, input.configuredModel]) {
    if (accepted(candidate)) return candidate as string;
  }
  return input.models[0]?.id ?? DEFAULT_CHAT_MODEL_ID ?? "";
}

/**
 * The models the picker offers: the list, and in front of it the active
 * model when the list lacks it (a model the agent's configuration names),
 * so that the picker shows the model the turn really runs on. A supplier's
 * own catalogue is offered as it is.
 */
export function pickerModelsWithActive(models: PickerModel[], activeId: string, supplierCatalog: boolean): PickerModel[] {
  if (supplierCatalog || activeId.trim().length === 0 || models.some((model) => model.id === activeId)) return models;
  const active: PickerModel = {
    id: activeId,
    label: activeId,
    hidden: false,
    supportsPersonality: true,
    description: null,
    supportedReasoningEfforts: [],
    defaultReasoningEffort: null,
    serviceTiers: [],
    defaultServiceTier: null,
    additionalSpeedTiers: [],
  };
  return [active, ...models];
}

/** The top-level `model` of an agent configuration file (TOML), if it names one. */
export function configuredModelOfConfigText(config: string): string | null {
  for (const line of config.split(/\r?\n/)) {
    if (/^\s*\[/.test(line)) return null;
    const found = /^\s*model\s*=\s*(?:"([^"]*)"|'([^']*)')\s*(?:#.*)?$/.exec(line);
    if (found) return text(found[1] ?? found[2]);
  }
  return null;
}

function supportsLevel(model: PickerModel | null, level: string | null): boolean {
  if (level === null || level.trim().length === 0) return false;
  if (model === null || model.supportedReasoningEfforts.length === 0) return true;
  return model.supportedReasoningEfforts.some((effort) => effort.id.toLowerCase() === level.trim().toLowerCase());
}

export function resolveActiveThinkingForModel(input: { model: PickerModel | null; override: string | null; baseline: string | null }): string | null {
  if (supportsLevel(input.model, input.override)) return input.override;
  const baseline = input.baseline?.trim() ?? null;
  if (supportsLevel(input.model, baseline)) return baseline;
  const fallback = input.model?.defaultReasoningEffort ?? null;
  return supportsLevel(input.model, fallback) ? fallback : null;
}

function optionFor(id: string, defaults: ThinkingOption[]): ThinkingOption {
  const lower = id.toLowerCase();
  const known = defaults.find((option) => option.id.toLowerCase() === lower);
  const maxIcon = defaults.find((option) => option.id === "xhigh")?.icon ?? "◉";
  const label = known?.label ?? (lower === "max" ? "Max" : lower === "ultra" ? "Ultra" : id);
  const icon = ["xhigh", "max", "ultra"].includes(lower) ? maxIcon : (known?.icon ?? "◇");
  return { id, label, icon };
}

export function buildModelThinkingOptions(model: PickerModel | null, defaults: ThinkingOption[]): ThinkingOption[] {
  if (model === null || model.supportedReasoningEfforts.length === 0) return defaults;
  const seen = new Set<string>();
  const options: ThinkingOption[] = [];
  for (const effort of model.supportedReasoningEfforts) {
    const id = effort.id.trim();
    if (id.length === 0 || seen.has(id.toLowerCase())) continue;
    seen.add(id.toLowerCase());
    const option = optionFor(id, defaults);
    const known = defaults.some((entry) => entry.id.toLowerCase() === id.toLowerCase()) || ["max", "ultra"].includes(id.toLowerCase());
    options.push(known ? option : { ...option, label: effort.label || id });
  }
  return options;
}

export function ensureActiveThinkingOption(options: ThinkingOption[], active: string | null, defaults: ThinkingOption[]): ThinkingOption[] {
  if (active === null || options.some((option) => option.id.toLowerCase() === active.toLowerCase())) return options;
  return [...options, optionFor(active, defaults)];
}

export function shouldKeepReasoningPickerOpenAfterModelChange(input: { currentOptions: ThinkingOption[]; nextOptions: ThinkingOption[]; currentEffort: string | null }): boolean {
  const current = input.currentOptions.map((option) => option.id.toLowerCase());
  const next = input.nextOptions.map((option) => option.id.toLowerCase());
  if (next.length === 0) return false;
  if (input.currentEffort !== null && !next.includes(input.currentEffort.toLowerCase())) return true;
  return next.some((id) => !current.includes(id));
}

export function modelSupportsFast(model: PickerModel | null, modelId: string): boolean {
  return model ? modelInfoSupportsFastServiceTier(model) : modelSupportsFastServiceTier(modelId);
}

export function isFastModeEnabled(input: { supported: boolean; override: SpeedOverride; threadPreference: string | null; runtimeTier: string | null }): boolean {
  if (!input.supported) return false;
  if (input.override === "fast") return true;
  if (input.override === "__clear__" || input.threadPreference === "default") return false;
  return (input.threadPreference ?? input.runtimeTier) === "fast";
}

/** The `serviceTier` and its explicit flag of the next turn. */
export function resolveTurnServiceTier(input: {
  fastSupported: boolean;
  override: SpeedOverride;
  runtimeTier: string | null;
  threadPreference: string | null;
}): { serviceTier: string | null; serviceTierExplicit: boolean } {
  let override: SpeedOverride;
  let preference: string | null;
  if (input.fastSupported) {
    override = input.override;
    preference = input.threadPreference === "fast" || input.threadPreference === "default" ? input.threadPreference : null;
  } else {
    override = input.override === "fast" || input.runtimeTier === "fast" ? "__clear__" : null;
    preference = null;
  }
  if (override === "fast") return { serviceTier: "fast", serviceTierExplicit: true };
  if (override === "__clear__") return { serviceTier: "default", serviceTierExplicit: true };
  if (preference !== null) return { serviceTier: preference, serviceTierExplicit: true };
  return { serviceTier: null, serviceTierExplicit: false };
}
