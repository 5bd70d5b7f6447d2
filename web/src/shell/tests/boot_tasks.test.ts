import { describe, expect, it } from "vitest";
import { normalizeMobileGatewayStatus, normalizeZelmRuntimeStatus, normalizeZelmStoreSummary } from "../../api/sidecar_api";
import { bootProgressPercent, runBootTasks, type BootTaskDeps, type BootTaskRow } from "../splash/boot_tasks";
import { getShellText } from "../shell_texts";

function deps(overrides: Partial<BootTaskDeps> = {}): BootTaskDeps {
  return {
    isDesktop: true,
    wait: () => Promise.resolve(),
    getZelmStore: () => Promise.resolve(normalizeZelmStoreSummary({ runtime: { enabled: true, autoStart: true } })),
    getZelmRuntimeStatus: () => Promise.resolve(normalizeZelmRuntimeStatus({ phase: "stopped" })),
    getMobileGatewayStatus: () => Promise.resolve(normalizeMobileGatewayStatus({ autoStartEnabled: true, phase: "stopped" })),
    startMobileGateway: () => Promise.resolve(normalizeMobileGatewayStatus({ phase: "running", pid: 42 })),
    getAppSettings: () => Promise.resolve({}),
    listWorkspaces: () => Promise.resolve([{}, {}]),
    details: getShellText("en-US").bootDetails,
    ...overrides,
  };
}

function summary(rows: BootTaskRow[]) {
  return rows.map((row) => `${row.id}:${row.status}:${row.detail}`);
}

describe("boot tasks", () => {
  it("skips the native checks in the browser preview", async () => {
    const rows = await runBootTasks(deps({ isDesktop: false }), () => undefined);
    expect(summary(rows)).toEqual([
      "shell:ok:ready",
      "bridge:skipped:browser runtime",
      "zelm:skipped:browser runtime",
      "mobile:skipped:browser runtime",
      "workspace:skipped:browser runtime",
      "ready:ok:ready",
    ]);
    expect(bootProgressPercent(rows)).toBe(100);
  });

  it("starts the mobile gateway and counts workspaces on the desktop", async () => {
    const seen: BootTaskRow[][] = [];
    const rows = await runBootTasks(deps(), (next) => seen.push(next));
    expect(summary(rows)).toEqual([
      "shell:ok:ready",
      "bridge:ok:ready",
      "zelm:skipped:on demand",
      "mobile:ok:pid 42",
      "workspace:ok:2 workspaces",
      "ready:ok:ready",
    ]);
    expect(seen[0]?.[0]?.status).toBe("running");
    expect(bootProgressPercent(seen[0] ?? [])).toBe(0);
  });

  it("turns a failing task into an error row and goes on", async () => {
    const rows = await runBootTasks(
      deps({
        getZelmStore: () => Promise.reject(new Error("zelm store unreadable")),
        startMobileGateway: () => Promise.resolve(normalizeMobileGatewayStatus({ phase: "error" })),
      }),
      () => undefined,
    );
    expect(summary(rows).slice(2, 5)).toEqual(["zelm:error:zelm store unreadable", "mobile:error:error", "workspace:ok:2 workspaces"]);
  });
});
