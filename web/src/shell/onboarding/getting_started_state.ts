// Which getting-started items are done. Two of them are concepts the user
// marks as understood; the others follow from the settings and the stores.
import { GETTING_STARTED_ITEM_IDS, normalizeGettingStartedCompletedItems } from "../../api/settings/onboarding";
import { asRecord, type JsonRecord } from "../../api/normalize";
import { isManagedAccountGatewayProvider, isManagedAccountGatewaySupplier, type ProviderStore, type SupplierStore } from "../../settings/provider_store";

export type GettingStartedItemId = (typeof GETTING_STARTED_ITEM_IDS)[number];

export interface GettingStartedInputs {
  codexUsable: boolean;
  workspaceCount: number;
  settings: Record<string, unknown>;
  /** The stored Zelm document, or null when it could not be read. */
  zelmStore: JsonRecord | null;
  providerStore: ProviderStore;
  supplierStore: SupplierStore;
}

export interface GettingStartedState {
  done: Record<GettingStartedItemId, boolean>;
  doneCount: number;
  chatSupplierConfigured: boolean;
  modelGatewayConfigured: boolean;
  accountGatewayConfigured: boolean;
}

/** Model Routing serves a chat-completions supplier: the runtime is on and one of its enabled entries names such a supplier with a provider type. */
function modelGatewayServesChatSupplier(zelmStore: JsonRecord | null, chatSupplierIds: Set<string>): boolean {
  if (zelmStore === null || asRecord(zelmStore.runtime).enabled !== true) return false;
  const entries = Array.isArray(zelmStore.suppliers) ? zelmStore.suppliers : [];
  return entries.some((raw) => {
    const entry = asRecord(raw);
    const providerType = typeof entry.providerType === "string" ? entry.providerType.trim() : "";
    return entry.enabled === true && providerType.length > 0 && typeof entry.supplierId === "string" && chatSupplierIds.has(entry.supplierId);
  });
}

export function gettingStartedState(inputs: GettingStartedInputs): GettingStartedState {
  const listed = normalizeGettingStartedCompletedItems(inputs.settings.gettingStartedCompletedItems);
  const chatSupplierIds = new Set(inputs.supplierStore.suppliers.filter((supplier) => supplier.wire_api === "chat/completions").map((supplier) => supplier.id));
  const modelGatewayConfigured = modelGatewayServesChatSupplier(inputs.zelmStore, chatSupplierIds);
  const accountGatewayConfigured = inputs.providerStore.providers.some(isManagedAccountGatewayProvider) || inputs.supplierStore.suppliers.some(isManagedAccountGatewaySupplier);
  const done: Record<GettingStartedItemId, boolean> = {
    codexCli: inputs.codexUsable,
    workspace: inputs.workspaceCount > 0,
    notifications: inputs.settings.dynamicIslandEnabled === true || inputs.settings.tabCompletionSystemNotificationEnabled === true,
    routingConcepts: listed.includes("routingConcepts"),
    chatCompletions: modelGatewayConfigured,
    gatewayConcepts: listed.includes("gatewayConcepts") || accountGatewayConfigured || modelGatewayConfigured,
  };
  return {
    done,
    doneCount: GETTING_STARTED_ITEM_IDS.filter((id) => done[id]).length,
    chatSupplierConfigured: chatSupplierIds.size > 0,
    modelGatewayConfigured,
    accountGatewayConfigured,
  };
}

/** The settings section the notification action opens. */
export function notificationSettingsSection(settings: Record<string, unknown>): "dynamicIsland" | "general" {
  return settings.dynamicIslandEnabled === true ? "dynamicIsland" : "general";
}
