import { afterEach, describe, expect, it } from "vitest";
import {
  cancelTerminalRun,
  clearAccountGatewayRiskControlEvents,
  formatConfigProviderLabel,
  getAccountGatewayRiskControl,
  getNativeVoiceSettings,
  getStatusCardPluginEnvironment,
  listAccountGatewayRiskControlEvents,
  listCodexAccountGatewayAggregateApis,
  listOpenWorkspaceTargets,
  listZelmRequestLogs,
  readCodexModelOutputSettings,
  readThreadRuntimeStatus,
  saveNativeVoiceSettings,
  startCodexAccountGateway,
  upsertStatusCardRuntimeSnapshot,
} from "../desktop_api";
import { listenRiskControlUpdates } from "../revision_gate";
import { normalizeGatewayEnvelope } from "../records/account_gateway";
import { normalizeMurrelStore } from "../records/murrel";
import { normalizeCodexPetCatalog, normalizePetStore } from "../records/pets";
import { normalizeStatusCardPluginPackages, normalizeStatusCardRuntimeSnapshot } from "../records/status_cards";
import { normalizeTerminalRun, normalizeTerminalService, normalizeTerminalServiceActivation } from "../records/terminal";
import { normalizeNativeVoiceSettings } from "../records/voice_settings";
import { installFakeShell, removeFakeShell } from "./fake_shell";

afterEach(() => removeFakeShell());

describe("native voice settings", () => {
  it("keeps at most twenty replacements with a source and twenty hotwords of twenty characters", () => {
    const settings = normalizeNativeVoiceSettings({
      asrModel: "turbo",
      smartNumbers: "yes",
      filterFillers: true,
      replacements: [{ from: "  ", to: "x" }, ...Array.from({ length: 25 }, (_, i) => ({ from: ` w${i} `, to: `v${i}` }))],
      hotwords: ["  ", " 一二三四五六七八九十一二三四五六七八九十多 ", ...Array.from({ length: 30 }, (_, i) => `h${i}`)],
    });
    expect(settings.asrModel).toBe("contextual");
    expect(settings.smartNumbers).toBe(false);
    expect(settings.filterFillers).toBe(true);
    expect(settings.replacements).toHaveLength(20);
    expect(settings.replacements[0]).toEqual({ from: "w0", to: "v0" });
    expect(settings.hotwords).toHaveLength(20);
    expect(settings.hotwords[0]).toBe("一二三四五六七八九十一二三四五六七八九十");
  });

  it("answers the defaults, or the given record normalised, outside the desktop shell", async () => {
    expect(await getNativeVoiceSettings()).toEqual(normalizeNativeVoiceSettings({}));
    expect((await saveNativeVoiceSettings({ settings: { asrModel: "normal", hotwords: [" a "] } })).hotwords).toEqual(["a"]);
  });
});

describe("codex pets", () => {
  const grid = { frameWidth: 64, frameHeight: 64, columns: 4, rows: 2, frameCount: 8 };
  const pet = (overrides: Record<string, unknown>) => ({
    id: "cat",
    selector: "codex:cat",
    spritesheetPath: "/pets/cat.png",
    ...grid,
    animations: { idle: { frames: [{ spriteIndex: 0, durationMs: 100 }] } },
    ...overrides,
  });

  it.each([
    ["no sprite sheet", { spritesheetPath: "" }],
    ["a fractional grid", { columns: 2.5 }],
    ["an empty frame count", { frameCount: 0 }],
    ["no idle animation", { animations: { walk: { frames: [] } } }],
  ])("drops a pet with %s", (_, overrides) => {
    expect(normalizeCodexPetCatalog({ pets: [pet(overrides)] }).pets).toEqual([]);
  });

  it("keeps the frames inside the sheet and a loop start that points at one of them", () => {
    const catalog = normalizeCodexPetCatalog({
      codexHome: "/home/u/.codex",
      pets: [
        pet({
          animations: {
            idle: {
              frames: [
                { spriteIndex: 0, durationMs: 120.4 },
                { spriteIndex: 8, durationMs: 100 },
                { spriteIndex: 1.5, durationMs: 100 },
                { spriteIndex: 2, durationMs: 0 },
                { spriteIndex: 3, durationMs: 0.2 },
              ],
              loopStart: 1,
            },
            wave: { frames: [{ spriteIndex: 1, durationMs: 50 }], loopStart: 3, fallback: "" },
          },
        }),
      ],
      errors: [{ path: "/x", message: "bad manifest" }],
    });
    const [kept] = catalog.pets;
    expect(kept?.displayName).toBe("cat");
    expect(kept?.assetVersion).toBe("unknown");
    expect(kept?.animations.idle).toEqual({
      frames: [
        { spriteIndex: 0, durationMs: 120 },
        { spriteIndex: 3, durationMs: 1 },
      ],
      loopStart: 1,
      fallback: "idle",
    });
    expect(kept?.animations.wave?.loopStart).toBeNull();
    expect(catalog.errors).toEqual([{ id: null, path: "/x", message: "bad manifest" }]);
  });

  it("gives the pet store its defaults", () => {
    expect(normalizePetStore({ queuedActionCount: "3" })).toMatchObject({ userId: "desktop-pet", queuedActionCount: 0, adopted: false });
  });
});

describe("terminal records", () => {
  it("drops runs without their ids and maps unknown states to fixed ones", () => {
    expect(normalizeTerminalRun({ id: "r1" })).toBeNull();
    expect(normalizeTerminalRun({ id: "r1", workspaceId: "w", status: "exploded" })?.status).toBe("error");
    const service = normalizeTerminalService({
      id: "s",
      workspaceId: "w",
      terminalId: "t",
      status: "paused",
      controlPolicy: "yolo",
      readiness: { mode: "tcp", port: 3000 },
    });
    expect(service).toMatchObject({
      status: "stopped",
      controlPolicy: "ask",
      kind: "custom",
      readinessStatus: "unknown",
      readiness: { mode: "none", port: 3000 },
    });
    expect(normalizeTerminalService({ id: "s", workspaceId: "w" })).toBeNull();
  });

  it("ignores a service activation whose service record is invalid", () => {
    expect(normalizeTerminalServiceActivation({ source: "agent-start", service: { id: "s" } })).toBeNull();
    expect(
      normalizeTerminalServiceActivation({ source: "agent-stop", activatePane: false, service: { id: "s", workspaceId: "w", terminalId: "t" } }),
    ).toMatchObject({ source: "agent-stop", activatePane: false, service: { id: "s" } });
  });

  it("fails a cancel whose answer is no run", async () => {
    installFakeShell({ answer: () => ({ id: "r1" }) });
    await expect(cancelTerminalRun({ workspaceId: "w", runId: "r1" })).rejects.toThrow("Invalid terminal run response");
  });
});

describe("status cards", () => {
  it("needs a snapshot's key, plug-in id and scope and mutes an untoned notice", () => {
    expect(normalizeStatusCardRuntimeSnapshot({ key: "k", pluginId: "p" })).toBeNull();
    expect(normalizeStatusCardRuntimeSnapshot({ key: "k", pluginId: "p", scope: "global", notice: { text: "hi" } })?.notice).toEqual({
      text: "hi",
      tone: "muted",
    });
  });

  it("keeps packages with every path and file text, naming them after their folder", () => {
    const complete = {
      rootPath: "/plugins/weather/",
      manifestPath: "/plugins/weather/manifest.yaml",
      cardPath: "/plugins/weather/card.yaml",
      entryPath: "/plugins/weather/index.js",
      manifestContent: "id: weather",
      cardContent: "",
      entryContent: "export default {}",
    };
    const packages = normalizeStatusCardPluginPackages([complete, { ...complete, entryContent: null }, { ...complete, cardPath: "" }]);
    expect(packages).toHaveLength(1);
    expect(packages[0]).toMatchObject({ source: "user", directoryName: "weather" });
  });

  it("fails an upsert whose answer is no snapshot, and gives three empty roots outside the shell", async () => {
    expect(await getStatusCardPluginEnvironment()).toEqual({ builtinRoot: "", userRoot: "", cacheRoot: "" });
    installFakeShell({ answer: () => ({ key: "k" }) });
    await expect(upsertStatusCardRuntimeSnapshot({ input: {} })).rejects.toThrow("invalid status card runtime snapshot payload");
  });
});

describe("murrel store", () => {
  it("fills the defaults and drops incomplete accounts, targets and pairings", () => {
    const store = normalizeMurrelStore({
      account: { token: "t", baseUrl: "https://im" },
      hiddenThread: { workspaceId: "w", threadId: "t", profileId: "p", supplierId: "s" },
      pendingThread: null,
      pendingPairings: { "123": { userId: "u", expiresAt: 5 }, "456": {} },
      status: { running: true },
    });
    expect(store.account).toBeNull();
    expect(store.access).toEqual({ policy: "pairing", allowFrom: [] });
    expect(store.hiddenThread).toMatchObject({ workspaceId: "w", supplierId: "s", sessionProfileId: null });
    expect(store.pendingHiddenThread).toBeNull();
    expect(store.pendingPairings).toEqual({ "123": { userId: "u", expiresAt: 5 } });
    expect(store.hiddenThreadAccessMode).toBe("full-access");
    expect(store.binding.mode).toBe("hiddenDefault");
    expect(store.status).toMatchObject({ running: true, polling: false, lastError: null });
  });
});

describe("account gateway", () => {
  it("normalises the status of every operation's envelope and passes its result on", () => {
    const envelope = normalizeGatewayEnvelope({ status: { phase: "warming", port: 9 }, result: { ok: true } });
    expect(envelope.status).toMatchObject({ phase: "stopped", port: 9, managedSupplierId: "managed-codex-account-gateway", riskControlPolicySync: "pending" });
    expect(envelope.result).toEqual({ ok: true });
  });

  it("reads aggregate APIs, risk control and its events with their defaults", async () => {
    const shell = installFakeShell({
      answer: (cmd) =>
        ({
          codex_account_gateway_list_aggregate_apis: { status: {}, result: { items: [{ id: "a", url: "https://api" }, { id: "b" }] } },
          get_account_gateway_risk_control: { enabled: true },
          list_account_gateway_risk_control_events: [{ id: "e1" }, { phase: "x" }],
          clear_account_gateway_risk_control_events: { deleted: 4 },
        })[cmd],
    });
    const apis = await listCodexAccountGatewayAggregateApis();
    expect(apis.result).toEqual([
      { id: "a", url: "https://api", providerType: "codex", authType: "apikey", status: "disabled", supplierName: "https://api" },
    ]);
    expect(await getAccountGatewayRiskControl()).toMatchObject({ enabled: true, engineStatus: "disabled", remoteModerationStatus: "unconfigured" });
    expect(await listAccountGatewayRiskControlEvents()).toEqual([{ id: "e1" }]);
    expect(shell.invoke).toHaveBeenLastCalledWith("list_account_gateway_risk_control_events", { limit: 100 });
    expect(await clearAccountGatewayRiskControlEvents()).toBe(4);
  });

  it("tells this window's risk-control listeners when the gateway starts", async () => {
    installFakeShell({ answer: () => ({ phase: "running" }) });
    const notices: string[] = [];
    const stop = listenRiskControlUpdates((notice) => notices.push(notice.kind));
    expect((await startCodexAccountGateway()).phase).toBe("running");
    stop();
    expect(notices).toEqual(["config"]);
  });
});

describe("agent answers", () => {
  it("reads the thread's status type and active flags", async () => {
    installFakeShell({
      answer: () => ({ result: { thread: { status: { type: " Active ", activeFlags: [" waitingOnApproval ", "", 3] } } } }),
    });
    expect(await readThreadRuntimeStatus({ workspaceId: "w", threadId: "t" })).toEqual({
      statusType: "active",
      activeFlags: ["waitingonapproval"],
    });
  });

  it.each([
    ["a text", "invalid Codex config/read response"],
    [{ result: [] }, "invalid Codex config/read result"],
    [{ result: { config: "x" } }, "invalid Codex config/read config"],
    [{ error: { message: "no session" } }, "no session"],
  ])("refuses a config read of %j", async (answer, message) => {
    installFakeShell({ answer: () => answer });
    await expect(readCodexModelOutputSettings({ workspaceId: "w" })).rejects.toThrow(message);
  });
});

describe("sidecars and workspace targets", () => {
  it("drops request logs without their ids and targets that are not available", async () => {
    installFakeShell({
      answer: (cmd) =>
        ({
          list_zelm_request_logs: { items: [{ id: "1", targetId: "t" }, { id: "2" }], total: 2 },
          list_open_workspace_targets: [{ id: "code", label: "Code", available: true }, { id: "vim", label: "Vim" }, { id: "x", available: true }],
        })[cmd],
    });
    const logs = await listZelmRequestLogs({ limit: 10 });
    expect(logs.items.map((entry) => entry.id)).toEqual(["1"]);
    expect(logs.total).toBe(2);
    expect((await listOpenWorkspaceTargets({ workspaceId: "w" })).map((target) => target.id)).toEqual(["code"]);
  });
});

describe("formatConfigProviderLabel", () => {
  const providers = {
    dadeze: { name: "DadeZE" },
    local: { name: "Local", base_url: "http://127.0.0.1:8080/zazava/v1" },
    localOther: { name: "Ollama", baseUrl: "http://localhost:11434/v1" },
    remote: { name: "Remote", base_url: "https://api.example.com/v1" },
    AccountGateway: { name: "AccountGateway", base_url: "http://127.0.0.1:9/v1" },
  };
  it.each([
    ["", "en-US", null],
    ["dadeze", "en-US", "DadeZE"],
    ["local", "en-US", "Local"],
    ["localOther", "en-US", "Ollama - http://localhost:11434/v1"],
    ["remote", "en-US", "Remote - https://api.example.com/v1"],
    ["missing", "en-US", "missing"],
    ["AccountGateway", "en-US", "Built-in Account Gateway"],
    ["managed-codex-account-gateway-provider", "zh-CN", "内置账号网关"],
  ])("%s in %s is %j", (id, locale, label) => {
    expect(formatConfigProviderLabel(providers, id, locale)).toBe(label);
  });
});
