#!/usr/bin/env node
// Builds the application context that the desktop program starts its shell
// with: the shell configuration, the permission set of its windows and the
// inventory of the built front end (content types, digests, the script hashes
// of the content security policy). Everything comes from context/*.json and
// from dist/ after `vite build`; nothing here is edited by hand.
//
// Usage: node scripts/generate_context.mjs [--dist DIR] [--out FILE]
import { createHash } from "node:crypto";
import { readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { dirname, extname, join, relative, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { buildPermissionSet } from "./permission_set.mjs";
import { contentTypeFor } from "./content_types.mjs";

const webRoot = join(dirname(fileURLToPath(import.meta.url)), "..");

function argValue(name, fallback) {
  const index = process.argv.indexOf(name);
  return index >= 0 && process.argv[index + 1] ? process.argv[index + 1] : fallback;
}

function readJson(path) {
  return JSON.parse(readFileSync(path, "utf8"));
}

/** Replaces "@name" strings with the build setting of that name. */
function expandBuildSettings(value, settings) {
  if (Array.isArray(value)) {
    return value.flatMap((item) => {
      const expanded = expandBuildSettings(item, settings);
      return typeof item === "string" && item.startsWith("@") && Array.isArray(expanded) ? expanded : [expanded];
    });
  }
  if (value && typeof value === "object") {
    return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, expandBuildSettings(item, settings)]));
  }
  if (typeof value === "string" && value.startsWith("@")) {
    const name = value.slice(1);
    if (!(name in settings)) throw new Error(`unknown build setting ${value}`);
    return settings[name];
  }
  return value;
}

function listFiles(root) {
  const files = [];
  for (const entry of readdirSync(root)) {
    const path = join(root, entry);
    if (statSync(path).isDirectory()) files.push(...listFiles(path));
    else files.push(path);
  }
  return files.sort();
}

function sha256Base64(data) {
  return createHash("sha256").update(data).digest("base64");
}

/** The bodies of the page's inline scripts (those without a src attribute). */
export function inlineScripts(html) {
  const scripts = [];
  const pattern = /<script\b([^>]*)>([\s\S]*?)<\/script>/gi;
  for (const match of html.matchAll(pattern)) {
    if (!/\bsrc\s*=/i.test(match[1]) && match[2].length > 0) scripts.push(match[2]);
  }
  return scripts;
}

export function formatCsp(directives) {
  return Object.entries(directives)
    .map(([name, sources]) => [name, ...sources].join(" "))
    .join("; ");
}

export function buildAssetInventory(distDir) {
  const assets = {};
  const scriptHashes = [];
  const pageScriptHashes = {};
  for (const file of listFiles(distDir)) {
    if (file.endsWith(".map")) continue;
    const path = "/" + relative(distDir, file).split(sep).join("/");
    if (path === "/zazava-context.json") continue;
    const bytes = readFileSync(file);
    const extension = extname(file).toLowerCase();
    assets[path] = {
      contentType: contentTypeFor(extension),
      size: bytes.length,
      sha256: createHash("sha256").update(bytes).digest("hex"),
    };
    if (extension === ".js" || extension === ".mjs") scriptHashes.push(`'sha256-${sha256Base64(bytes)}'`);
    if (extension === ".html") {
      pageScriptHashes[path] = inlineScripts(bytes.toString("utf8")).map((body) => `'sha256-${sha256Base64(body)}'`);
    }
  }
  return { assets, scriptHashes, pageScriptHashes };
}

function main() {
  const distDir = argValue("--dist", join(webRoot, "dist"));
  const outFile = argValue("--out", join(distDir, "zazava-context.json"));
  const context = readJson(join(webRoot, "context", "app_context.json"));
  const catalogue = readJson(join(webRoot, "context", "commands.json"));
  const config = expandBuildSettings(context.config, context.buildSettings);
  const packageInfo = expandBuildSettings(context.package, context.buildSettings);
  const inventory = buildAssetInventory(distDir);
  const pagePolicies = Object.fromEntries(
    Object.entries(inventory.pageScriptHashes).map(([page, hashes]) => {
      const directives = structuredClone(config.security.csp);
      directives["script-src"] = [...directives["script-src"], ...inventory.scriptHashes, ...hashes];
      return [page, formatCsp(directives)];
    }),
  );
  const output = {
    config,
    package: packageInfo,
    permissions: buildPermissionSet(catalogue),
    csp: { directives: config.security.csp, pagePolicies },
    assets: inventory.assets,
    scriptHashes: inventory.scriptHashes,
    pageScriptHashes: inventory.pageScriptHashes,
    bridgeShim: "/bridge/shim.js",
  };
  writeFileSync(outFile, JSON.stringify(output, null, 1) + "\n");
  const keys = Object.keys(output.permissions.resolved).length;
  console.log(`[context] ${Object.keys(inventory.assets).length} assets, ${keys} command keys -> ${outFile}`);
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) main();
