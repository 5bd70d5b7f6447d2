import { mkdtempSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, describe, expect, it } from "vitest";
import { buildAssetInventory, formatCsp, inlineScripts } from "../generate_context.mjs";
import { buildPermissionSet } from "../permission_set.mjs";

const webRoot = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const catalogue = JSON.parse(readFileSync(join(webRoot, "context", "commands.json"), "utf8"));
const permissions = buildPermissionSet(catalogue);

/** The grant check the native bridge performs, written out for the test. */
function allowed(key, { window, webview, origin }) {
  const entries = permissions.resolved[key];
  if (!entries) return false;
  const glob = (pattern, value) => new RegExp(`^${pattern.split("*").map((part) => part.replace(/[.?+^$|()[\]{}\\]/g, "\\$&")).join(".*")}$`).test(value);
  return entries.some((entry) => {
    const contextMatches =
      entry.context.kind === "local" ? origin === "local" : origin !== "local" && entry.context.urls.some((url) => glob(url, origin));
    return contextMatches && (entry.windows.some((p) => glob(p, window)) || entry.webviews.some((p) => glob(p, webview)));
  });
}

describe("permission set", () => {
  it("holds the 428 program commands and 140 plug-in commands", () => {
    const programCommands = catalogue.groups.flatMap((group) => group.commands);
    expect(new Set(programCommands).size).toBe(428);
    expect(Object.keys(permissions.resolved)).toHaveLength(568);
    expect(catalogue.directCommands.every((name) => programCommands.includes(name))).toBe(true);
  });

  it.each([
    ["send_user_message", { window: "detached-tab-12", webview: "detached-tab-12", origin: "local" }, true],
    ["send_user_message", { window: "dynamic-island", webview: "dynamic-island", origin: "local" }, true],
    ["browser_host_page_event", { window: "main", webview: "browser-host::t1", origin: "https://example.com:8443" }, true],
    ["get_app_settings", { window: "main", webview: "browser-host::t1", origin: "https://example.com:8443" }, false],
    ["get_app_settings", { window: "browser-host::t1", webview: "browser-host::t1", origin: "local" }, false],
    ["get_sentry_dsn", { window: "main", webview: "main", origin: "local" }, false],
    ["plugin:window|minimize", { window: "main", webview: "main", origin: "local" }, true],
    ["app_quit", { window: "Main", webview: "Main", origin: "local" }, false],
  ])("%s from %j: %s", (key, caller, expected) => {
    expect(allowed(key, caller)).toBe(expected);
  });

  it("grants four plug-in commands twice and scopes the HTTP and opener commands", () => {
    expect(permissions.resolved["plugin:window|is_maximized"]).toHaveLength(2);
    expect(permissions.resolved["plugin:http|fetch"][0].scope.allow).toEqual([{ url: "https://**" }, { url: "http://**" }]);
    expect(permissions.resolved["plugin:opener|open_path"][0].scope.allow).toEqual([{ path: "**" }]);
    expect(permissions.globalScopes.opener.allow.map((entry) => entry.url)).toEqual(["mailto:*", "tel:*", "http://*", "https://*"]);
  });

  it("knows every command the front end's wrappers send", () => {
    const apiDir = join(webRoot, "src", "api");
    const sources = readdirSync(apiDir)
      .filter((name) => name.endsWith(".ts"))
      .map((name) => readFileSync(join(apiDir, name), "utf8"));
    const sent = sources.flatMap((source) => [...source.matchAll(/(?:commandWrapper|invokeCommand)(?:<[^>]*>)?\(\s*"([a-z_]+)"/g)].map((match) => match[1]));
    expect(sent.length).toBeGreaterThan(250);
    const unknown = sent.filter((name) => !permissions.resolved[name]);
    expect(unknown).toEqual([]);
  });
});

describe("asset inventory", () => {
  const dist = mkdtempSync(join(tmpdir(), "zazava-dist-"));
  afterAll(() => rmSync(dist, { recursive: true, force: true }));

  it("hashes scripts and inline scripts, and skips source maps", () => {
    mkdirSync(join(dist, "assets"));
    writeFileSync(join(dist, "index.html"), '<script type="module" src="/assets/a.js"></script><script>window.x=1</script>');
    writeFileSync(join(dist, "assets", "a.js"), "console.log(1)");
    writeFileSync(join(dist, "assets", "a.js.map"), "{}");
    writeFileSync(join(dist, "song.aac"), "aac");
    const inventory = buildAssetInventory(dist);
    expect(Object.keys(inventory.assets).sort()).toEqual(["/assets/a.js", "/index.html", "/song.aac"]);
    expect(inventory.assets["/song.aac"].contentType).toBe("audio/aac");
    expect(inventory.scriptHashes).toEqual(["'sha256-CihokcEcBW4atb/CW/XWsvWwbTjqwQlE9nj9ii5ww5M='"]);
    expect(inventory.pageScriptHashes["/index.html"]).toHaveLength(1);
  });

  it("finds only inline scripts", () => {
    expect(inlineScripts('<script src="x.js"></script><script>a()</script><SCRIPT type="text/javascript">b()</SCRIPT>')).toEqual(["a()", "b()"]);
  });

  it("writes directives in their order", () => {
    expect(formatCsp({ "default-src": ["'self'"], "img-src": ["'self'", "data:"] })).toBe("default-src 'self'; img-src 'self' data:");
  });
});
