// The six checks the splash runs at start, in order. A task that throws
// becomes an error row; the sequence always goes on.
import type { MobileGatewayStatus, ZelmRuntimeStatus, ZelmStoreSummary } from "../../api/sidecar_api";
import type { BootTaskId, ShellTexts } from "../shell_texts";

export type BootTaskStatus = "pending" | "running" | "ok" | "skipped" | "error";

export interface BootTaskRow {
  id: BootTaskId;
  status: BootTaskStatus;
  detail: string;
}

export const BOOT_TASK_IDS: readonly BootTaskId[] = ["shell", "bridge", "zelm", "mobile", "workspace", "ready"];

export const BOOT_STATUS_MARKERS: Record<BootTaskStatus, string> = {
  pending: "..",
  running: ">",
  ok: "OK",
  skipped: "--",
  error: "!!",
};

export interface BootTaskDeps {
  isDesktop: boolean;
  wait: (ms: number) => Promise<void>;
  getZelmStore: () => Promise<ZelmStoreSummary>;
  getZelmRuntimeStatus: () => Promise<ZelmRuntimeStatus>;
  getMobileGatewayStatus: () => Promise<MobileGatewayStatus>;
  startMobileGateway: () => Promise<MobileGatewayStatus>;
  getAppSettings: () => Promise<unknown>;
  listWorkspaces: () => Promise<unknown[]>;
  details: ShellTexts["bootDetails"];
}

type TaskOutcome = Pick<BootTaskRow, "status" | "detail">;

const ok = (detail: string): TaskOutcome => ({ status: "ok", detail });
const skipped = (detail: string): TaskOutcome => ({ status: "skipped", detail });

function taskBodies(deps: BootTaskDeps): Record<BootTaskId, () => Promise<TaskOutcome>> {
  const { details } = deps;
  return {
    shell: async () => {
      await deps.wait(120);
      return ok(details.ready);
    },
    bridge: async () => {
      if (!deps.isDesktop) return skipped(details.browserRuntime);
      await deps.wait(80);
      return ok(details.ready);
    },
    zelm: async () => {
      if (!deps.isDesktop) return skipped(details.browserRuntime);
      const store = await deps.getZelmStore();
      if (!store.runtimeEnabled) return skipped(details.disabled);
      const status = await deps.getZelmRuntimeStatus();
      if (status.phase === "running") return ok(status.baseUrl ?? details.running);
      return skipped(store.autoStart ? details.onDemand : details.manualStart);
    },
    mobile: async () => {
      if (!deps.isDesktop) return skipped(details.browserRuntime);
      const status = await deps.getMobileGatewayStatus();
      if (!status.autoStartEnabled) return skipped(details.disabled);
      if (status.phase === "running") return ok(status.pid === null ? details.running : `pid ${status.pid}`);
      const started = await deps.startMobileGateway();
      if (started.phase === "running") return ok(started.pid === null ? details.running : `pid ${started.pid}`);
      return { status: "error", detail: started.phase };
    },
    workspace: async () => {
      if (!deps.isDesktop) return skipped(details.browserRuntime);
      const [, workspaces] = await Promise.all([deps.getAppSettings(), deps.listWorkspaces()]);
      return ok(details.workspaces(workspaces.length));
    },
    ready: async () => {
      await deps.wait(80);
      return ok(details.ready);
    },
  };
}

export function initialBootRows(): BootTaskRow[] {
  return BOOT_TASK_IDS.map((id) => ({ id, status: "pending", detail: "" }));
}

/** Runs the tasks in order, reporting every change of the rows. */
export async function runBootTasks(deps: BootTaskDeps, onUpdate: (rows: BootTaskRow[]) => void): Promise<BootTaskRow[]> {
  let rows = initialBootRows();
  const bodies = taskBodies(deps);
  const setRow = (id: BootTaskId, outcome: TaskOutcome) => {
    rows = rows.map((row) => (row.id === id ? { id, ...outcome } : row));
    onUpdate(rows);
  };
  for (const id of BOOT_TASK_IDS) {
    setRow(id, { status: "running", detail: "" });
    try {
      setRow(id, await bodies[id]());
    } catch (error) {
      setRow(id, { status: "error", detail: error instanceof Error ? error.message : String(error) });
    }
  }
  return rows;
}

export function bootProgressPercent(rows: readonly BootTaskRow[]): number {
  const finished = rows.filter((row) => row.status !== "pending" && row.status !== "running").length;
  return Math.round((100 * finished) / BOOT_TASK_IDS.length);
}
