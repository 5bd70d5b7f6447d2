// Values the maker chooses per build (hosts of outside services and the like).
import context from "../context/app_context.json";

export const BUILD_SETTINGS = {
  productName: context.config.productName,
  version: context.config.version,
  defaultMobileRelayEndpoint: context.buildSettings.defaultMobileRelayEndpoint,
} as const;
