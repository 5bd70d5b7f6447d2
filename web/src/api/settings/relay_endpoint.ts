// The phone relay's endpoint: a bare wss:// origin, nothing more.
import { BUILD_SETTINGS } from "../../build_settings";

export const DEFAULT_MOBILE_RELAY_ENDPOINT = BUILD_SETTINGS.defaultMobileRelayEndpoint;

export function normalizeMobileRelayEndpointSetting(value: unknown): string {
  if (typeof value !== "string") return DEFAULT_MOBILE_RELAY_ENDPOINT;
  let url: URL;
  try {
    url = new URL(value.trim());
  } catch {
    return DEFAULT_MOBILE_RELAY_ENDPOINT;
  }
  const bareOrigin =
    url.protocol === "wss:" &&
    url.host.length > 0 &&
    url.username === "" &&
    url.password === "" &&
    (url.pathname === "" || url.pathname === "/") &&
    url.search === "" &&
    url.hash === "" &&
    !value.includes("?") &&
    !value.includes("#");
  return bareOrigin ? `wss://${url.host}` : DEFAULT_MOBILE_RELAY_ENDPOINT;
}
