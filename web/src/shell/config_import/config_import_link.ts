// Configuration-import links ("zazava://import/v1?payload=..."): the strict
// reading of one link into an import document. Every failure is one message;
// the first failing check ends the reading.
import { z } from "zod";

export const CONFIG_IMPORT_SCHEMA = "zazava.import/1";
export const MAX_CONFIG_IMPORT_URL_BYTES = 16_384;
export const MAX_CONFIG_IMPORT_PAYLOAD_BYTES = 12_288;

const trimmed = (min: number, max: number) => z.string().trim().min(min).max(max);
const httpsUrl = z
  .string()
  .trim()
  .max(2048)
  .url()
  .refine((value) => new URL(value).protocol === "https:", { message: "URL must use HTTPS" });
const optionalText = (max: number) => z.string().trim().max(max).nullable().optional();
const apiKeyOnly = z.array(z.literal("apiKey")).max(1);
const fieldPrompts = z.object({ apiKey: trimmed(1, 160).optional() }).strict();

const source = z
  .object({
    id: z
      .string()
      .trim()
      .min(1)
      .max(80)
      .regex(/^[A-Za-z0-9._-]+$/),
    name: trimmed(1, 120),
    url: httpsUrl,
  })
  .strict();

const common = {
  schema: z.literal(CONFIG_IMPORT_SCHEMA),
  mode: z.enum(["ready", "guided"]),
  source,
};

const endpointImport = z
  .object({
    ...common,
    kind: z.literal("account_gateway_endpoint"),
    payload: z
      .object({
        name: trimmed(1, 120),
        providerType: z.enum(["codex", "claude", "gemini"]),
        url: httpsUrl,
        sort: z.number().int().min(-100_000).max(100_000).default(0),
        modelOverride: z.string().trim().max(160).default(""),
        action: z
          .string()
          .trim()
          .max(512)
          .refine((value) => value === "" || value.startsWith("/"), { message: "Custom request path must start with /" })
          .default(""),
        modelSlugs: z.array(trimmed(1, 160)).max(100).default([]),
        requiredFields: apiKeyOnly.default(["apiKey"]),
        fieldPrompts: fieldPrompts.default({}),
      })
      .strict(),
  })
  .strict()
  .superRefine((document, context) => {
    if (document.mode !== "guided" || !document.payload.requiredFields.includes("apiKey")) {
      context.addIssue({ code: z.ZodIssueCode.custom, path: ["mode"], message: "Account Gateway endpoint imports must request the API Key in-app" });
    }
  });

const oauthImport = z
  .object({
    ...common,
    kind: z.literal("account_gateway_oauth"),
    payload: z.object({ loginType: z.literal("chatgpt") }).strict(),
  })
  .strict()
  .superRefine((document, context) => {
    if (document.mode !== "ready") context.addIssue({ code: z.ZodIssueCode.custom, path: ["mode"], message: "OAuth imports must use ready mode" });
  });

const providerSupplierImport = z
  .object({
    ...common,
    kind: z.literal("provider_supplier"),
    payload: z
      .object({
        provider: z
          .object({
            name: z
              .string()
              .trim()
              .min(1)
              .max(80)
              .regex(/^[A-Za-z0-9_-]+$/),
            description: optionalText(500),
            launcherName: optionalText(80),
            model: optionalText(160),
            modelContextWindow: z.number().int().positive().max(10_000_000).nullable().optional(),
            modelReasoningEffort: optionalText(40),
            preferredAuthMethod: z.enum(["apikey", "oauth"]).nullable().optional(),
            serviceTier: z.enum(["default", "fast", "scale"]).nullable().optional(),
            disableResponseStorage: z.boolean().default(false),
            extraArgs: z
              .array(z.object({ key: trimmed(1, 120), value: z.string().max(1000) }).strict())
              .max(40)
              .default([]),
          })
          .strict(),
        supplier: z
          .object({
            name: trimmed(1, 120),
            baseUrl: httpsUrl,
            wireApi: z.enum(["responses", "chat/completions"]),
            requiresDadezeAuth: z.boolean(),
          })
          .strict(),
        activate: z.boolean().default(false),
        requiredFields: apiKeyOnly.default([]),
        fieldPrompts: fieldPrompts.default({}),
      })
      .strict(),
  })
  .strict()
  .superRefine((document, context) => {
    const wantsKey = document.payload.requiredFields.includes("apiKey");
    if (document.payload.supplier.requiresDadezeAuth !== wantsKey) {
      context.addIssue({
        code: z.ZodIssueCode.custom,
        path: ["payload", "requiredFields"],
        message: document.payload.supplier.requiresDadezeAuth ? "Authenticated suppliers must request the API Key in-app" : "Unauthenticated suppliers cannot request an API Key",
      });
    }
    if (wantsKey && document.mode !== "guided") context.addIssue({ code: z.ZodIssueCode.custom, path: ["mode"], message: "Missing fields require guided mode" });
    if (!wantsKey && document.mode !== "ready") context.addIssue({ code: z.ZodIssueCode.custom, path: ["mode"], message: "Complete imports require ready mode" });
  });

const KIND_SCHEMAS = {
  account_gateway_endpoint: endpointImport,
  account_gateway_oauth: oauthImport,
  provider_supplier: providerSupplierImport,
} as const;

export type ConfigImportKind = keyof typeof KIND_SCHEMAS;
export type ConfigImportDocument =
  | z.infer<typeof endpointImport>
  | z.infer<typeof oauthImport>
  | z.infer<typeof providerSupplierImport>;

export type ConfigImportReading = { ok: true; document: ConfigImportDocument } | { ok: false; message: string };

const BASE64URL = /^[A-Za-z0-9_-]*$/;

function decodeBase64Url(text: string): Uint8Array | null {
  if (!BASE64URL.test(text) || text.length % 4 === 1) return null;
  const padded = text.replace(/-/g, "+").replace(/_/g, "/") + "=".repeat((4 - (text.length % 4)) % 4);
  try {
    const binary = atob(padded);
    return Uint8Array.from(binary, (character) => character.charCodeAt(0));
  } catch {
    return null;
  }
}

/** Validates a parsed document against the schema of the kind it names. */
export function validateConfigImportDocument(value: unknown): ConfigImportReading {
  const kind = typeof value === "object" && value !== null ? (value as { kind?: unknown }).kind : undefined;
  const schema = typeof kind === "string" && kind in KIND_SCHEMAS ? KIND_SCHEMAS[kind as ConfigImportKind] : null;
  if (schema === null) {
    const any = z.union([endpointImport, oauthImport, providerSupplierImport]).safeParse(value);
    return any.success ? { ok: true, document: any.data } : { ok: false, message: any.error.issues[0]?.message || "Invalid config import payload" };
  }
  const result = schema.safeParse(value);
  if (result.success) return { ok: true, document: result.data };
  return { ok: false, message: result.error.issues[0]?.message || "Invalid config import payload" };
}

/** Reads one configuration-import link. */
export function readConfigImportUrl(raw: string): ConfigImportReading {
  const fail = (message: string): ConfigImportReading => ({ ok: false, message });
  if (new TextEncoder().encode(raw).length > MAX_CONFIG_IMPORT_URL_BYTES) return fail("Config import URL is too large");
  let url: URL;
  try {
    url = new URL(raw);
  } catch {
    return fail("Invalid config import URL");
  }
  const keys = [...url.searchParams.keys()];
  const payloads = url.searchParams.getAll("payload");
  if (
    url.protocol !== "zazava:" ||
    url.hostname !== "import" ||
    url.pathname !== "/v1" ||
    url.hash !== "" ||
    raw.includes("#") ||
    keys.some((key) => key !== "payload") ||
    payloads.length !== 1
  ) {
    return fail("Unsupported config import URL");
  }
  const payload = payloads[0] ?? "";
  if (payload === "") return fail("Config import payload is required");
  const bytes = decodeBase64Url(payload);
  if (bytes === null) return fail("Invalid config import payload encoding");
  if (bytes.length > MAX_CONFIG_IMPORT_PAYLOAD_BYTES) return fail("Config import payload is too large");
  let document: unknown;
  try {
    document = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes));
  } catch {
    return fail("Invalid config import payload");
  }
  return validateConfigImportDocument(document);
}

/** The settings section that applies an import of this kind. */
export function configImportSettingsSection(kind: ConfigImportKind): "providers" | "codexAccountGateway" {
  return kind === "provider_supplier" ? "providers" : "codexAccountGateway";
}
