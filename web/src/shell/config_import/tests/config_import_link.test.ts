import { describe, expect, it } from "vitest";
import { readConfigImportUrl } from "../config_import_link";

function encode(value: unknown): string {
  const bytes = new TextEncoder().encode(typeof value === "string" ? value : JSON.stringify(value));
  return btoa(String.fromCharCode(...bytes)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}
const link = (payload: string) => `zazava://import/v1?payload=${payload}`;
const source = { id: "acme.web", name: "Acme", url: "https://acme.example/import" };
const supplierImport = (overrides: Record<string, unknown> = {}, supplier: Record<string, unknown> = {}) => ({
  schema: "zazava.import/1",
  mode: "ready",
  source,
  kind: "provider_supplier",
  payload: {
    provider: { name: "acme_provider" },
    supplier: { name: "Acme", baseUrl: "https://api.acme.example/v1", wireApi: "responses", requiresDadezeAuth: false, ...supplier },
    ...overrides,
  },
});
const endpointImport = (mode: string) => ({
  schema: "zazava.import/1",
  mode,
  source,
  kind: "account_gateway_endpoint",
  payload: { name: "Acme endpoint", providerType: "codex", url: "https://gw.acme.example" },
});

describe("configuration-import links", () => {
  it.each([
    ["a complete supplier import", link(encode(supplierImport())), null],
    ["a guided endpoint import", link(encode(endpointImport("guided"))), null],
    ["an oauth import", link(encode({ schema: "zazava.import/1", mode: "ready", source, kind: "account_gateway_oauth", payload: { loginType: "chatgpt" } })), null],
    ["a link over the size limit", link("A".repeat(16_400)), "Config import URL is too large"],
    ["text that is no URL", "not a url", "Invalid config import URL"],
    ["another host", `zazava://export/v1?payload=${encode(supplierImport())}`, "Unsupported config import URL"],
    ["two payloads", `${link(encode(supplierImport()))}&payload=x`, "Unsupported config import URL"],
    ["a fragment", `${link(encode(supplierImport()))}#top`, "Unsupported config import URL"],
    ["another parameter", `${link(encode(supplierImport()))}&x=1`, "Unsupported config import URL"],
    ["an empty payload", link(""), "Config import payload is required"],
    ["padding characters", link(`${encode(supplierImport())}==`), "Invalid config import payload encoding"],
    ["a payload that is not JSON", link(encode("{not json")), "Invalid config import payload"],
    ["an http supplier URL", link(encode(supplierImport({}, { baseUrl: "http://api.acme.example" }))), "URL must use HTTPS"],
    ["an authenticated supplier in ready mode", link(encode(supplierImport({ requiredFields: ["apiKey"] }, { requiresDadezeAuth: true }))), "Missing fields require guided mode"],
    ["an authenticated supplier without the key request", link(encode(supplierImport({}, { requiresDadezeAuth: true }))), "Authenticated suppliers must request the API Key in-app"],
    ["an unauthenticated supplier asking for a key", link(encode({ ...supplierImport({ requiredFields: ["apiKey"] }), mode: "guided" })), "Unauthenticated suppliers cannot request an API Key"],
    ["an endpoint import in ready mode", link(encode(endpointImport("ready"))), "Account Gateway endpoint imports must request the API Key in-app"],
    ["oauth in guided mode", link(encode({ schema: "zazava.import/1", mode: "guided", source, kind: "account_gateway_oauth", payload: { loginType: "chatgpt" } })), "OAuth imports must use ready mode"],
    ["an unknown kind", link(encode({ ...supplierImport(), kind: "other" })), "Invalid input"],
    ["an unknown member", link(encode({ ...supplierImport(), extra: 1 })), "Unrecognized key(s) in object: 'extra'"],
  ])("%s", (_name, url, message) => {
    const reading = readConfigImportUrl(url);
    if (message === null) expect(reading).toMatchObject({ ok: true });
    else expect(reading).toEqual({ ok: false, message });
  });

  it("fills the defaults of a valid document", () => {
    const reading = readConfigImportUrl(link(encode(supplierImport())));
    expect(reading.ok && reading.document.kind === "provider_supplier" && reading.document.payload).toMatchObject({ activate: false, requiredFields: [], fieldPrompts: {} });
  });
});

describe("the import queue", () => {
  it("keeps link order, rejects bad links and moves on only when the head is handled", async () => {
    const { ConfigImportQueue } = await import("../use_config_import_links");
    const queue = new ConfigImportQueue();
    const first = link(encode(supplierImport()));
    const second = link(encode(endpointImport("guided")));
    expect(queue.accept([first, "zazava://import/v1", second, 7])).toEqual(["Unsupported config import URL", "Invalid config import URL"]);
    expect(queue.head?.request.kind).toBe("provider_supplier");
    const firstRevision = queue.head?.revision ?? 0;
    queue.handled(firstRevision + 100);
    expect(queue.head?.revision).toBe(firstRevision);
    queue.handled(firstRevision);
    expect(queue.head).toMatchObject({ revision: firstRevision + 1, request: { kind: "account_gateway_endpoint" } });
  });
});
