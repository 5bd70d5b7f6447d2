// Commands that the agent starts end with the desktop program, also those
// that leave the agent's process group and tree: a command in a session of
// its own (`setsid`), one that ignores hang-ups (`nohup`) and one whose
// parent shell is gone (a double fork). The model of the fake supplier asks the
// real `codex app-server` to start them, each `sleep` with an argument that
// no other process on the machine has; then the program is ended with
// SIGKILL or with SIGTERM, its agent running in the program itself or in the
// workspace session broker, and none of the sleeps may be left, nor any
// cgroup the program made for its jobs.
import assert from "node:assert/strict";
import { randomInt } from "node:crypto";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { connectOverCdp } from "../../web/tests/e2e/chromium.mjs";
import {
  bridgePage,
  codexProgram,
  invoke,
  makeHome,
  prepareAgentHome,
  startDesktop,
  startFakeSupplier,
  storeFakeProvider,
  waitFor,
} from "./desktop_program.mjs";

const MODEL_TOKEN = "commands-end-e2e-model-token";
// Well beyond the few seconds the clean-up may take.
const END_WITH_PROGRAM_MS = 5_000;

/** Pids of live processes whose command line is exactly `sleep <marker>`. */
function sleepsWithMarker(marker) {
  const found = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const argv = readFileSync(`/proc/${name}/cmdline`, "utf8").split("\0");
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const state = stat.slice(stat.lastIndexOf(")") + 2)[0];
      if (argv[0].endsWith("sleep") && argv[1] === marker && state !== "Z") found.push(Number(name));
    } catch {
      // The process ended while we looked.
    }
  }
  return found;
}

/**
 * The cgroup folders of the program's jobs that `pid` sits in (outermost
 * first): where the machine lets the program make cgroups of its own, the
 * agent's commands are members of one, and it is removed with them.
 */
function jobCgroupFolders(pid) {
  const mount = readFileSync("/proc/self/mountinfo", "utf8")
    .split("\n")
    .map((line) => line.split(" - "))
    .find(([, after]) => after?.startsWith("cgroup2 "));
  const own = readFileSync(`/proc/${pid}/cgroup`, "utf8")
    .split("\n")
    .find((line) => line.startsWith("0::"));
  if (!mount || !own) return [];
  const parts = own.slice(3).split("/");
  return parts
    .map((part, index) => (part.startsWith("zazava-job-") ? join(mount[0].split(" ")[4], ...parts.slice(0, index + 1)) : null))
    .filter(Boolean);
}

/**
 * A shell command that leaves three sleeps behind, each out of reach of the
 * agent, which ends the process group of a command when the command ends:
 * one in a session of its own, one ignoring hang-ups in a session of its
 * own, and one whose parent (a daemon-style shell) is gone.
 */
function escapingCommands(markers) {
  const quiet = ">/dev/null 2>&1 </dev/null";
  return [
    `setsid sleep ${markers[0]} ${quiet} &`,
    `setsid nohup sleep ${markers[1]} ${quiet} &`,
    `setsid sh -c 'sleep ${markers[2]} ${quiet} & exit 0' ${quiet} ;`,
    "echo started",
  ].join(" ");
}

/** Waits until the agent's turn completes (the thread's telemetry arrives). */
async function runTurn(page, route, threadId, text) {
  await page.evaluate(async () => {
    window.__e2eTelemetry = [];
    await window.__ZAZAVA__.event.listen("zazava://thread-telemetry-updated", (event) =>
      window.__e2eTelemetry.push(event.payload),
    );
  });
  const started = await invoke(page, "send_user_message", { ...route, threadId, text });
  const turnId = started.result.turn.id;
  await waitFor(() => page.evaluate((id) => window.__e2eTelemetry.some((t) => t.turnId === id), turnId), {
    timeout: 120_000,
    what: `the end of turn ${turnId}`,
  });
}

const codex = codexProgram();

const CASES = [
  { session: "attached", end: "SIGKILL" },
  { session: "attached", end: "SIGTERM" },
  { session: "detached", end: "SIGKILL" },
  { session: "detached", end: "SIGTERM" },
];

describe("commands the agent starts", { skip: codex ? false : "codex is not installed (scripts/setup)" }, () => {
  for (const { session, end } of CASES) {
    it(`end with the program (${session} session, program ended by ${end})`, async () => {
      const home = makeHome();
      const workspaceDir = prepareAgentHome(home);
      const base = `1001.${randomInt(100_000, 999_999)}`;
      const markers = [1, 2, 3].map((n) => `${base}${n}`);
      const model = await startFakeSupplier(
        home,
        "fake_responses_server.py",
        [
          { kind: "shell", command: escapingCommands(markers) },
          { kind: "text", text: "the sleeps run" },
        ],
        MODEL_TOKEN,
        { repeatLast: true },
      );
      let cgroups = [];
      try {
        await storeFakeProvider(home, model.baseUrl, MODEL_TOKEN);
        const desktop = await startDesktop(home);
        const browser = await connectOverCdp(desktop.port);
        try {
          const page = await bridgePage(browser);
          const workspace = await invoke(page, "add_workspace", { path: workspaceDir, codexBin: codex });
          const route = { workspaceId: workspace.id, profileId: "fake" };
          if (session === "detached") route.sessionProfileId = "detached::tab::commands-end";
          const started = await invoke(page, "start_thread", { ...route, accessMode: "full-access" });
          await runTurn(page, route, started.result.thread.id, "start the sleeps");
          await waitFor(() => markers.every((marker) => sleepsWithMarker(marker).length === 1), {
            timeout: 10_000,
            what: "the agent's three sleeps",
          }).catch((error) => {
            const output = model.requests().at(-1)?.body?.input?.at(-1);
            throw new Error(`${error.message}; the command's result: ${JSON.stringify(output)}`);
          });
          cgroups = [...new Set(markers.flatMap((marker) => jobCgroupFolders(sleepsWithMarker(marker)[0])))];
        } finally {
          await browser.close().catch(() => undefined);
          if (end === "SIGKILL") await desktop.kill();
          else await desktop.stop();
        }
        await waitFor(() => markers.every((marker) => sleepsWithMarker(marker).length === 0), {
          timeout: END_WITH_PROGRAM_MS,
          what: "the end of every sleep the agent started",
        }).catch((error) => {
          const left = markers.flatMap((marker) => sleepsWithMarker(marker));
          throw new Error(`${error.message}; still running: ${left.join(", ")}`);
        });
        await waitFor(() => cgroups.every((folder) => !existsSync(folder)), {
          timeout: END_WITH_PROGRAM_MS,
          what: "the removal of the jobs' cgroups",
        }).catch((error) => {
          throw new Error(`${error.message}; left: ${cgroups.filter((folder) => existsSync(folder)).join(", ")}`);
        });
      } finally {
        model.stop();
        for (const pid of markers.flatMap((marker) => sleepsWithMarker(marker))) process.kill(pid, "SIGKILL");
        home.remove();
      }
    });
  }
});
