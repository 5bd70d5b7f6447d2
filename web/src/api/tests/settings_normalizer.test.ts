import { describe, expect, it } from "vitest";
import { normalizeAppSettings } from "../settings/app_settings";
import { normalizeHotkeyLabel } from "../settings/hotkeys";
import { DEFAULT_MOBILE_RELAY_ENDPOINT, normalizeMobileRelayEndpointSetting } from "../settings/relay_endpoint";
import { normalizeApplicationZoomScale, stepApplicationZoomScale } from "../settings/zoom";
import { normalizeServiceTier } from "../settings/thread_stores";
import { updateGettingStartedCompletedItem } from "../settings/onboarding";

describe("settings normaliser", () => {
  const fieldCases: Array<[string, Record<string, unknown>, string, unknown]> = [
    ["zoom 1.2 snaps up", { appZoomScale: 1.2 }, "appZoomScale", 1.25],
    ["zoom tie goes to the smaller step", { appZoomScale: 0.95 }, "appZoomScale", 0.9],
    ["zoom text", { appZoomScale: "abc" }, "appZoomScale", 1],
    ["island opacity floor", { dynamicIslandWindowOpacity: 0 }, "dynamicIslandWindowOpacity", 0.1],
    ["island opacity ceiling", { dynamicIslandWindowOpacity: 3 }, "dynamicIslandWindowOpacity", 1],
    ["compact opacity default", { dynamicIslandCompactOpacity: "x" }, "dynamicIslandCompactOpacity", 0.96],
    ["LAN port ceiling", { mobileGatewayLanPort: 70000 }, "mobileGatewayLanPort", 65535],
    ["LAN port floor after truncation", { mobileGatewayLanPort: 0.5 }, "mobileGatewayLanPort", 1],
    ["skin without id", { skinEnabled: true, activeSkinId: "  " }, "skinEnabled", false],
    ["skin with id", { skinEnabled: true, activeSkinId: " ocean " }, "activeSkinId", "ocean"],
    ["unknown language", { appLanguage: "fr" }, "appLanguage", "system"],
    ["unknown theme", { appTheme: "sepia" }, "appTheme", "system"],
    ["accent alias", { appAccentColor: " Terracotta " }, "appAccentColor", "rose"],
    ["terminal mode unknown", { terminalRuntimeMode: "other" }, "terminalRuntimeMode", "auto"],
    ["terminal mode missing", {}, "terminalRuntimeMode", "attached"],
    ["debugging port fraction", { browserRemoteDebuggingPort: 9222.5 }, "browserRemoteDebuggingPort", null],
    ["debugging port valid", { browserRemoteDebuggingPort: 9222 }, "browserRemoteDebuggingPort", 9222],
    ["access mode unknown", { defaultThreadAccessMode: "root" }, "defaultThreadAccessMode", "default"],
    ["voice volume clamp", { voiceInputStartSoundVolume: 4 }, "voiceInputStartSoundVolume", 1],
    ["voice hotkey blank", { voiceInputHotkey: " " }, "voiceInputHotkey", "alt+shift"],
    ["queue hotkey reordered", { queueEditLatestHotkey: "Shift + Ctrl + ArrowUp" }, "queueEditLatestHotkey", "ctrl+shift+up"],
    ["instruction override kept untrimmed", { codexVantorInstructions: " x " }, "codexVantorInstructions", " x "],
    ["instruction override blank", { codexVantorInstructions: "  " }, "codexVantorInstructions", null],
    ["boolean kept as given", { wrapTabs: "yes" }, "wrapTabs", "yes"],
    ["boolean default", {}, "minimizeToTrayOnClose", true],
    ["unknown field kept", { someFutureField: [1] }, "someFutureField", [1]],
    ["onboarding version negative", { onboardingVersion: -1 }, "onboardingVersion", 0],
  ];

  it.each(fieldCases)("%s", (_name, input, field, expected) => {
    expect(normalizeAppSettings(input)[field]).toEqual(expected);
  });

  it("fills all eleven status cards, the connection card off", () => {
    const cards = normalizeAppSettings({ statusPanelCards: [] }).statusPanelCards as Array<{ id: string; enabled: boolean }>;
    expect(cards).toHaveLength(11);
    expect(cards.find((card) => card.id === "remoteCodexEnvironment")?.enabled).toBe(false);
    expect(cards.find((card) => card.id === "actions")?.enabled).toBe(true);
  });

  it("keeps known cards in order, first occurrence only", () => {
    const cards = normalizeAppSettings({
      statusPanelCards: [{ id: "usage", enabled: false }, { id: "bogus" }, { id: "usage", enabled: true }],
    }).statusPanelCards as Array<{ id: string; enabled: boolean }>;
    expect(cards[0]).toEqual({ id: "usage", enabled: false });
    expect(cards.filter((card) => card.id === "usage")).toHaveLength(1);
  });

  it("completes the right panel order", () => {
    expect(normalizeAppSettings({ rightPanelTabOrder: ["browser", "x", "browser", "status"] }).rightPanelTabOrder).toEqual([
      "browser",
      "status",
      "history",
      "changes",
      "terminal",
      "todo",
    ]);
  });

  it("drops quota keys without an API key or with a repeated id", () => {
    const quota = normalizeAppSettings({
      experimentalKestorQuota: {
        enabled: true,
        keys: [
          { id: "a", apiKey: " k1 ", label: "  " },
          { id: "a", apiKey: "k2" },
          { id: "b", apiKey: "  " },
          { id: "", apiKey: "k3", enabled: false },
        ],
      },
    }).experimentalKestorQuota as { enabled: boolean; showExpired: boolean; keys: Array<Record<string, unknown>> };
    expect(quota.enabled).toBe(true);
    expect(quota.showExpired).toBe(false);
    expect(quota.keys).toHaveLength(2);
    expect(quota.keys[0]).toEqual({ id: "a", label: null, apiKey: "k1", enabled: true });
    expect(quota.keys[1]?.enabled).toBe(false);
    expect(typeof quota.keys[1]?.id).toBe("string");
  });

  it("keeps only finite monitor positions with a key", () => {
    expect(
      normalizeAppSettings({ dynamicIslandPositionXByMonitor: { a: 1, " ": 2, b: "3", c: Infinity } })
        .dynamicIslandPositionXByMonitor,
    ).toEqual({ a: 1 });
  });
});

describe("relay endpoint", () => {
  it.each([
    ["wss://relay.example.com", "wss://relay.example.com"],
    ["wss://relay.example.com:8443/", "wss://relay.example.com:8443"],
    ["wss://relay.example.com/path", DEFAULT_MOBILE_RELAY_ENDPOINT],
    ["https://relay.example.com", DEFAULT_MOBILE_RELAY_ENDPOINT],
    ["wss://user:pw@relay.example.com", DEFAULT_MOBILE_RELAY_ENDPOINT],
    ["wss://relay.example.com/?a=1", DEFAULT_MOBILE_RELAY_ENDPOINT],
    ["wss://relay.example.com#x", DEFAULT_MOBILE_RELAY_ENDPOINT],
    ["not a url", DEFAULT_MOBILE_RELAY_ENDPOINT],
  ])("%s", (input, expected) => {
    expect(normalizeMobileRelayEndpointSetting(input)).toBe(expected);
  });
});

describe("small normalisers", () => {
  it.each([
    [2.4, 1, 2],
    [1, 1, 1.1],
    [0.75, -1, 0.75],
    ["x", 2, 1.25],
  ])("zoom %s stepped by %s is %s", (scale, steps, expected) => {
    expect(stepApplicationZoomScale(scale, steps)).toBe(expected);
  });

  it("snaps exact steps to themselves", () => {
    expect(normalizeApplicationZoomScale(1.75)).toBe(1.75);
  });

  it.each([
    ["", null],
    [" Priority ", "fast"],
    ["flex", "scale"],
    ["default", "default"],
    ["Turbo", "turbo"],
    [5, null],
  ])("service tier %s", (input, expected) => {
    expect(normalizeServiceTier(input)).toBe(expected);
  });

  it.each([
    ["ctrl+alt", "f2"],
    ["Control+Escape", "ctrl+esc"],
    ["alt+alt+k+j", "alt+k"],
    [" ", "f2"],
  ])("hotkey %s", (input, expected) => {
    expect(normalizeHotkeyLabel(input)).toBe(expected);
  });

  it("adds and removes getting-started items", () => {
    expect(updateGettingStartedCompletedItem(["workspace", "bogus"], "codexCli", true)).toEqual(["workspace", "codexCli"]);
    expect(updateGettingStartedCompletedItem(["workspace", "codexCli"], "workspace", false)).toEqual(["codexCli"]);
  });
});
