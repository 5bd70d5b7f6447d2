// The permission set of the program's windows: which window, web view and
// page origin may call which command. Built from context/commands.json.

export const APPLICATION_WINDOW_PATTERNS = ["main", "detached-tab-*", "dynamic-island"];
export const BROWSER_HOST_WEBVIEW_PATTERN = "browser-host::*";
export const BROWSER_HOST_REMOTE_ORIGINS = ["http://*", "http://*:*", "https://*", "https://*:*"];
export const BROWSER_PAGE_EVENT_COMMAND = "browser_host_page_event";

const HTTP_SCOPE = { allow: [{ url: "https://**" }, { url: "http://**" }] };
const OPENER_PATH_SCOPE = { allow: [{ path: "**" }] };
const OPENER_GLOBAL_SCOPE = { allow: [{ url: "mailto:*" }, { url: "tel:*" }, { url: "http://*" }, { url: "https://*" }] };

// Granted twice because two permissions of the window each include them; the
// effect is the same as one grant.
const DOUBLY_GRANTED = new Set([
  "plugin:opener|reveal_item_in_dir",
  "plugin:window|current_monitor",
  "plugin:window|is_maximized",
  "plugin:window|outer_size",
]);

function localEntry(scope) {
  const entry = { context: { kind: "local" }, windows: APPLICATION_WINDOW_PATTERNS, webviews: [] };
  return scope ? { ...entry, scope } : entry;
}

function pluginScope(plugin, command) {
  if (plugin === "http") return HTTP_SCOPE;
  if (plugin === "opener" && (command === "open_path" || command === "reveal_item_in_dir")) return OPENER_PATH_SCOPE;
  return undefined;
}

export function buildPermissionSet(catalogue) {
  const programCommands = catalogue.groups.flatMap((group) => group.commands);
  const resolved = {};
  for (const command of programCommands) {
    if (resolved[command]) throw new Error(`duplicate command ${command}`);
    resolved[command] = [localEntry()];
  }
  resolved[BROWSER_PAGE_EVENT_COMMAND].push(
    { context: { kind: "local" }, windows: [], webviews: [BROWSER_HOST_WEBVIEW_PATTERN] },
    { context: { kind: "remote", urls: BROWSER_HOST_REMOTE_ORIGINS }, windows: [], webviews: [BROWSER_HOST_WEBVIEW_PATTERN] },
  );
  for (const [plugin, commands] of Object.entries(catalogue.plugins)) {
    for (const command of commands) {
      const key = `plugin:${plugin}|${command}`;
      const entry = localEntry(pluginScope(plugin, command));
      resolved[key] = DOUBLY_GRANTED.has(key) ? [entry, structuredClone(entry)] : [entry];
    }
  }
  return {
    manifests: {
      zazava: {
        "allow-local-app-commands": programCommands,
        "allow-browser-host-page-event": [BROWSER_PAGE_EVENT_COMMAND],
      },
      plugins: catalogue.plugins,
    },
    globalScopes: { opener: OPENER_GLOBAL_SCOPE },
    resolved,
  };
}
