// Entry of the injected script (built to dist/bridge/shim.js).
import { installBridgeShim } from "./shim";

installBridgeShim(window);
