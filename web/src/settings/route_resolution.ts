// Which provider, supplier and real-provider override a thread or a new
// thread runs under, and the session id under which a workspace holds its
// live agent session. Pure functions; they must agree with the native side.
import { BUILTIN_DEFAULT_PROFILE_ID, INHERIT_PROFILE_SELECTION_ID } from "../api/profiles";
import {
  MANAGED_ACCOUNT_GATEWAY_PROVIDER_ID,
  MANAGED_ACCOUNT_GATEWAY_PROVIDER_NAME,
  MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID,
  MANAGED_ACCOUNT_GATEWAY_SUPPLIER_NAME,
  type ProviderStore,
  type SupplierEntry,
} from "./provider_store";

export interface ResolvedRoute {
  profileId: string;
  supplierId: string | null;
  realProviderOverride: string | null;
}

export interface ThreadRouteLike {
  providerId?: string | null;
  supplierId?: string | null;
  realProviderOverride?: string | null;
}

export interface ThreadLike extends ThreadRouteLike {
  preferredProfileId?: string | null;
  modelProvider?: string | null;
}

function trimmed(value: unknown): string | null {
  return typeof value === "string" && value.trim().length > 0 ? value.trim() : null;
}

export function providerUsesSupplier(providerId: string | null | undefined): boolean {
  const id = trimmed(providerId);
  return id !== null && id !== BUILTIN_DEFAULT_PROFILE_ID && id !== INHERIT_PROFILE_SELECTION_ID;
}

export function isManagedAccountGatewayRouteProvider(providerId: string | null | undefined): boolean {
  const id = trimmed(providerId);
  return id !== null && (id === MANAGED_ACCOUNT_GATEWAY_PROVIDER_ID || id.toLowerCase() === MANAGED_ACCOUNT_GATEWAY_PROVIDER_NAME.toLowerCase());
}

export function isManagedAccountGatewayRouteSupplier(supplierId: string | null | undefined): boolean {
  return trimmed(supplierId) === MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID;
}

const MANAGED_ROUTE: ResolvedRoute = Object.freeze({
  profileId: MANAGED_ACCOUNT_GATEWAY_PROVIDER_ID,
  supplierId: MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID,
  realProviderOverride: null,
});

export function resolveDefaultSupplierIdForProvider(input: { providerStore: ProviderStore | null; providerId: string | null }): string | null {
  if (isManagedAccountGatewayRouteProvider(input.providerId)) return MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID;
  if (!providerUsesSupplier(input.providerId)) return null;
  const id = trimmed(input.providerId);
  return input.providerStore?.providers.find((provider) => provider.id === id)?.default_supplier_id ?? null;
}

export const resolveDefaultSupplierId = resolveDefaultSupplierIdForProvider;

export function resolveProviderIdForSupplierOwner(input: { providerStore: ProviderStore | null; supplierId: string | null }): string | null {
  const supplierId = trimmed(input.supplierId);
  if (supplierId === null) return null;
  if (supplierId === MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID) return MANAGED_ACCOUNT_GATEWAY_PROVIDER_ID;
  return input.providerStore?.providers.find((provider) => provider.default_supplier_id === supplierId)?.id ?? null;
}

function defaultSupplier(providerStore: ProviderStore | null, providerId: string): string | null {
  return resolveDefaultSupplierIdForProvider({ providerStore, providerId });
}

function owner(providerStore: ProviderStore | null, supplierId: string | null): string | null {
  return resolveProviderIdForSupplierOwner({ providerStore, supplierId });
}

export function resolveNewThreadRoute(input: {
  requestedProfileId?: string | null;
  fallbackProfileId?: string | null;
  requestedSupplierId?: string | null;
  providerStore: ProviderStore | null;
}): ResolvedRoute {
  const requested = trimmed(input.requestedProfileId);
  const profile =
    (requested !== null && requested !== INHERIT_PROFILE_SELECTION_ID ? requested : null) ??
    trimmed(input.fallbackProfileId) ??
    BUILTIN_DEFAULT_PROFILE_ID;
  if (isManagedAccountGatewayRouteProvider(profile)) return { ...MANAGED_ROUTE };
  const supplierA = providerUsesSupplier(profile)
    ? trimmed(input.requestedSupplierId) ?? defaultSupplier(input.providerStore, profile)
    : null;
  const provider = owner(input.providerStore, supplierA) ?? profile;
  const supplier = providerUsesSupplier(provider) ? supplierA ?? defaultSupplier(input.providerStore, provider) : null;
  return { profileId: provider, supplierId: supplier, realProviderOverride: null };
}

export function resolveThreadOpenRoute(input: {
  explicitProfileId?: string | null;
  explicitSupplierId?: string | null;
  explicitRealProviderOverride?: string | null;
  threadRoute?: ThreadRouteLike | null;
  thread?: ThreadLike | null;
  providerStore: ProviderStore | null;
  fallbackProfileId?: string | null;
}): ResolvedRoute {
  const explicitProfile = trimmed(input.explicitProfileId);
  const explicit = explicitProfile !== null && explicitProfile !== INHERIT_PROFILE_SELECTION_ID;
  const route = input.threadRoute ?? null;
  const thread = input.thread ?? null;
  const supplierA = explicit
    ? trimmed(input.explicitSupplierId)
    : route
      ? trimmed(route.supplierId)
      : trimmed(thread?.supplierId);
  const provider =
    (!explicit ? owner(input.providerStore, supplierA) : null) ??
    (explicit ? explicitProfile : null) ??
    trimmed(route?.providerId) ??
    trimmed(thread?.providerId) ??
    trimmed(thread?.preferredProfileId) ??
    trimmed(input.fallbackProfileId) ??
    BUILTIN_DEFAULT_PROFILE_ID;
  if (isManagedAccountGatewayRouteProvider(provider)) return { ...MANAGED_ROUTE };
  const supplierO = providerUsesSupplier(provider)
    ? (explicit ? trimmed(input.explicitSupplierId) : supplierA) ?? defaultSupplier(input.providerStore, provider)
    : null;
  const finalProvider = owner(input.providerStore, supplierO) ?? provider;
  const supplier = providerUsesSupplier(finalProvider) ? supplierO ?? defaultSupplier(input.providerStore, finalProvider) : null;
  const override = explicit
    ? trimmed(input.explicitRealProviderOverride)
    : trimmed(route?.realProviderOverride) ?? trimmed(thread?.realProviderOverride);
  return { profileId: finalProvider, supplierId: supplier, realProviderOverride: override };
}

export function resolveAppliedThreadRoute(input: {
  switchProfileId?: string | null;
  switchSupplierId?: string | null;
  switchRealProviderOverride?: string | null;
  providerStore: ProviderStore | null;
}): ResolvedRoute {
  const profile = trimmed(input.switchProfileId) ?? BUILTIN_DEFAULT_PROFILE_ID;
  if (isManagedAccountGatewayRouteProvider(profile)) return { ...MANAGED_ROUTE };
  const supplier = providerUsesSupplier(profile) ? trimmed(input.switchSupplierId) : null;
  return {
    profileId: owner(input.providerStore, supplier) ?? profile,
    supplierId: supplier,
    realProviderOverride: input.switchRealProviderOverride === "codex" ? "codex" : null,
  };
}

export function resolveDefaultNewThreadRouteSelection(accountGatewayDefault: boolean): { profileId: string; supplierId: string | null } {
  return accountGatewayDefault
    ? { profileId: MANAGED_ACCOUNT_GATEWAY_PROVIDER_ID, supplierId: MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID }
    : { profileId: INHERIT_PROFILE_SELECTION_ID, supplierId: null };
}

function namesManagedProvider(value: string): boolean {
  return isManagedAccountGatewayRouteProvider(value);
}

function overrideRefersToGateway(override: string): boolean {
  if (namesManagedProvider(override)) return true;
  const managed = /^managed::(.+)::(.+)$/.exec(override);
  if (!managed) return false;
  const provider = managed[1] ?? "";
  const supplier = managed[2] ?? "";
  return namesManagedProvider(provider) || (supplier === MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID && provider !== MANAGED_ACCOUNT_GATEWAY_PROVIDER_ID);
}

export function resolveRuntimeSessionProfileId(input: {
  sessionProfileIdOverride?: string | null;
  providerId?: string | null;
  supplierId?: string | null;
  realProviderOverride?: string | null;
  providerStore: ProviderStore | null;
}): string {
  const override = trimmed(input.sessionProfileIdOverride);
  if (override !== null && !overrideRefersToGateway(override)) return override;
  let provider = trimmed(input.providerId) ?? BUILTIN_DEFAULT_PROFILE_ID;
  if (namesManagedProvider(provider)) provider = MANAGED_ACCOUNT_GATEWAY_PROVIDER_ID;
  if (provider === BUILTIN_DEFAULT_PROFILE_ID || trimmed(input.realProviderOverride) === "codex") return BUILTIN_DEFAULT_PROFILE_ID;
  const supplier = trimmed(input.supplierId) ?? defaultSupplier(input.providerStore, provider);
  return supplier !== null ? `managed::${provider}::${supplier}` : provider;
}

export function attachedRuntimeSessionIdForTab(tabId: string): string {
  return `attached::tab::${tabId}`;
}

export function runtimeSessionIdForTab(tabId: string, terminalRuntimeModeOverride: string | null | undefined): string {
  return terminalRuntimeModeOverride === "detached" ? `detached::tab::${tabId}` : attachedRuntimeSessionIdForTab(tabId);
}

export function routeUsesOfficialCodexProvider(input: { realProviderOverride?: string | null; profileId?: string | null }): boolean {
  return trimmed(input.realProviderOverride) === "codex" || trimmed(input.profileId) === BUILTIN_DEFAULT_PROFILE_ID;
}

export function supplierOptionsForRouteProvider(suppliers: SupplierEntry[], providerId: string | null): Array<Pick<SupplierEntry, "id" | "name">> {
  if (!isManagedAccountGatewayRouteProvider(providerId)) return suppliers;
  const managed = suppliers.filter((supplier) => supplier.id === MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID);
  return managed.length > 0 ? managed : [{ id: MANAGED_ACCOUNT_GATEWAY_SUPPLIER_ID, name: MANAGED_ACCOUNT_GATEWAY_SUPPLIER_NAME }];
}

export function displayRouteProviderLabel(input: { providerId?: string | null; label?: string | null; locale: string; fallback?: string | null }): string {
  const id = trimmed(input.providerId);
  const label = trimmed(input.label);
  if (input.locale.toLowerCase().startsWith("zh")) {
    if (id === BUILTIN_DEFAULT_PROFILE_ID || (id === null && label === null) || label === "Default Codex") return "系统账号";
    if (isManagedAccountGatewayRouteProvider(id) || label === MANAGED_ACCOUNT_GATEWAY_PROVIDER_NAME) return "内置账号";
  }
  if (label !== null) return label;
  const fallback = trimmed(input.fallback);
  if (id !== BUILTIN_DEFAULT_PROFILE_ID && (id !== null || fallback !== null)) return fallback ?? (id as string);
  return "Default Codex";
}

/** The providers a route menu offers: the built-in default first, each named for the user's language. */
export function routeProviderChoices(providerStore: ProviderStore | null, locale: string): Array<{ id: string; label: string }> {
  const providers = providerStore?.providers ?? [];
  return [
    { id: BUILTIN_DEFAULT_PROFILE_ID, label: displayRouteProviderLabel({ providerId: BUILTIN_DEFAULT_PROFILE_ID, label: null, locale }) },
    ...providers.map((provider) => ({ id: provider.id, label: displayRouteProviderLabel({ providerId: provider.id, label: provider.name, locale }) })),
  ];
}

/**
 * Two paths name the same workspace when their normalised forms are equal.
 * Linux paths are case-sensitive, so no case folding happens here.
 */
export function normalizeWorkspacePath(path: string): string {
  let result = path.trim();
  if (result.startsWith("\\\\?\\UNC\\")) result = `\\\\${result.slice(8)}`;
  else if (result.startsWith("\\\\?\\")) result = result.slice(4);
  result = result.replace(/\\/g, "/");
  while (result.length > 1 && result.endsWith("/")) result = result.slice(0, -1);
  return result;
}
