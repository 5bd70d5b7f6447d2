// The desktop program as whole-program tests start it: its own XDG folders
// under one temporary home, no display (so its UI browser runs headless), and
// the UI browser's debugging port configured explicitly on the command line,
// which is how a test harness drives the windows.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");

export const ZAZAVA_BINARY = resolve(process.env.ZAZAVA_BINARY ?? join(repoRoot, "build", "desktop", "zazava"));
export const APP_IDENTIFIER = "ai.zazava.tolmen";

// Ports below the kernel's ephemeral range (32768 and up on Linux): a port
// handed out by listen(0) is released before the browser binds it, and any
// other server of a test running beside this one could be given it meanwhile
// by its own listen(0). Below the range only another caller of this function
// can pick it, and a random pick makes that unlikely.
const PICKED_PORTS = { first: 20000, last: 32767 };

async function portIsFree(port) {
  const server = createServer();
  const listening = await new Promise((done) => {
    server.once("error", () => done(false));
    server.listen(port, "127.0.0.1", () => done(true));
  });
  if (listening) await new Promise((done) => server.close(done));
  return listening;
}

/** A free port on 127.0.0.1 outside the range the system hands out by itself. */
export async function freeLoopbackPort() {
  for (let attempt = 0; attempt < 200; attempt += 1) {
    const port = PICKED_PORTS.first + Math.floor(Math.random() * (PICKED_PORTS.last - PICKED_PORTS.first + 1));
    if (await portIsFree(port)) return port;
  }
  throw new Error("no free loopback port below the ephemeral range");
}

export async function waitFor(condition, { timeout = 30_000, interval = 50, what = "condition" } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((done) => setTimeout(done, interval));
  }
}

/** One temporary home for the runs of a test; remove() deletes it. */
export function makeHome() {
  const root = mkdtempSync(join(tmpdir(), "zazava-e2e-"));
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  for (const [name, folder] of [
    ["XDG_DATA_HOME", "data"],
    ["XDG_STATE_HOME", "state"],
    ["XDG_RUNTIME_DIR", "run"],
    ["XDG_CONFIG_HOME", "config"],
  ]) {
    mkdirSync(join(root, folder), { mode: 0o700 });
    env[name] = join(root, folder);
  }
  // The system locale the program reports, so the first language is known.
  env.LANG = "en_US.UTF-8";
  for (const name of ["LANGUAGE", "LC_ALL", "LC_MESSAGES"]) delete env[name];
  return {
    root,
    env,
    dataDir: join(root, "data", APP_IDENTIFIER),
    logDir: join(root, "state", APP_IDENTIFIER, "logs"),
    remove: () => rmSync(root, { recursive: true, force: true }),
  };
}

/**
 * Starts the program in `home` and waits until its set-up is complete.
 * Returns { port, pid, output(), log(), stop(), kill() }; stop() asks it to
 * end (SIGTERM) and resolves with its exit code; kill() ends it at once
 * (SIGKILL) and resolves once it is gone.
 */
export async function startDesktop(home, { timeout = 60_000 } = {}) {
  const port = await freeLoopbackPort();
  const child = spawn(ZAZAVA_BINARY, [`--remote-debugging-port=${port}`], {
    cwd: home.root,
    env: home.env,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  child.stderr.on("data", (chunk) => (output += chunk));
  const exited = new Promise((done) => {
    child.on("exit", (code, signal) => done(code ?? signal));
    child.on("error", (error) => {
      output += `${error.message}\n`;
      done(error.message);
    });
  });
  let ended = false;
  void exited.then(() => (ended = true));
  try {
    await waitFor(() => output.includes("phase=setup-complete") || ended, {
      timeout,
      what: "the desktop program's set-up",
    });
  } catch (error) {
    child.kill("SIGKILL");
    throw new Error(`${error.message}\n${output}`);
  }
  if (ended) throw new Error(`the desktop program ended during start-up:\n${output}`);
  return {
    port,
    pid: child.pid,
    output: () => output,
    log: (name = "zazava.log") => {
      try {
        return readFileSync(join(home.logDir, name), "utf8");
      } catch {
        return "";
      }
    },
    stop: async () => {
      if (!ended) child.kill("SIGTERM");
      let timer;
      const late = new Promise((done) => (timer = setTimeout(() => done("timeout"), 30_000)));
      const code = await Promise.race([exited, late]);
      clearTimeout(timer);
      if (code === "timeout") child.kill("SIGKILL");
      return code;
    },
    kill: async () => {
      if (!ended) child.kill("SIGKILL");
      return exited;
    },
  };
}

/** The page of the main window, as soon as the browser has it. */
export async function mainWindowPage(browser) {
  return waitFor(
    () => browser.contexts().flatMap((context) => context.pages()).find((page) => page.url().includes("#label=main&")),
    { what: "the main window's page" },
  );
}

/** The page of the main window, once its command bridge is installed. */
export async function bridgePage(browser) {
  const page = await mainWindowPage(browser);
  await page.waitForFunction(() => window.__ZAZAVA_INTERNALS__ !== undefined, null, { timeout: 20_000 });
  return page;
}

/** Runs a command of the program through the page's bridge. */
export function invoke(page, command, args = {}) {
  return page.evaluate(([cmd, payload]) => window.__ZAZAVA_INTERNALS__.invoke(cmd, payload), [command, args]);
}

/** Replaces stored documents of a program that is not running. */
export function storeDocuments(dataDir, documents) {
  const statements = Object.entries(documents).map(
    ([key, value]) =>
      `INSERT INTO app_documents (key, value_json, updated_at_ms) VALUES ('${key}', '${JSON.stringify(value)}', 1) ` +
      "ON CONFLICT(key) DO UPDATE SET value_json = excluded.value_json, updated_at_ms = excluded.updated_at_ms;",
  );
  execFileSync("sqlite3", [join(dataDir, "app-state.sqlite"), statements.join("\n")]);
}

/** The pinned `codex` of scripts/setup, or one on PATH; null when there is none. */
export function codexProgram() {
  const pinned = join(repoRoot, ".deps", "codex", "node_modules", ".bin", "codex");
  if (existsSync(pinned)) return pinned;
  const found = (process.env.PATH ?? "").split(":").map((dir) => join(dir, "codex"));
  return found.find((candidate) => existsSync(candidate)) ?? null;
}

/**
 * Gives the agent of `home` a home and a configuration folder of its own and
 * no owner of a surrounding program; answers the folder of a workspace.
 */
export function prepareAgentHome(home) {
  const workspaceDir = join(home.root, "workspace");
  for (const folder of [workspaceDir, join(home.root, "codex-home"), join(home.root, "home")]) {
    mkdirSync(folder, { recursive: true });
  }
  home.env.CODEX_HOME = join(home.root, "codex-home");
  home.env.HOME = join(home.root, "home");
  delete home.env.ZAZAVA_OWNER_PID;
  delete home.env.ZAZAVA_OWNER_EXE;
  return workspaceDir;
}

/**
 * Makes the program's stores with a first run, then gives them the fake
 * model supplier at `baseUrl` as the active provider "fake" (while no
 * program runs).
 */
export async function storeFakeProvider(home, baseUrl, token) {
  const setup = await startDesktop(home);
  const code = await setup.stop();
  if (code !== 0) throw new Error(`the first run ended with ${code}:\n${setup.output()}`);
  storeDocuments(home.dataDir, {
    supplier_store: {
      suppliers: [
        {
          id: "local",
          name: "Local model",
          baseUrl,
          wireApi: "responses",
          requiresDadezeAuth: false,
          experimentalBearerToken: token,
          createdAt: 1,
          updatedAt: 1,
        },
      ],
    },
    provider_store: {
      providers: [{ id: "fake", name: "Fake", model: "fake-model", defaultSupplierId: "local", createdAt: 1 }],
      activeId: "fake",
    },
  });
}

/** The fields of /proc/PID/stat after the command name (state first); empty when gone. */
function statFields(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  } catch {
    return [];
  }
}

/** The parent pid of the process; null when gone. */
export function parentPid(pid) {
  const parent = statFields(pid)[1];
  return parent === undefined ? null : Number(parent);
}

/** When the process started (clock ticks since boot), to tell it from a later one with its pid. */
export function processStartTime(pid) {
  return statFields(pid)[19] ?? null;
}

/**
 * Whether the process runs (a zombie has ended all the same); with
 * `startTime`, only the process that started then counts, not a later one
 * that was given the same pid.
 */
export function alive(pid, startTime) {
  try {
    process.kill(pid, 0);
  } catch {
    return false;
  }
  const fields = statFields(pid);
  if (fields.length === 0 || fields[0] === "Z") return false;
  return startTime === undefined || fields[19] === startTime;
}

/** The JSON objects of a file of one object a line; none while it does not exist. */
export function readJsonLines(file) {
  return existsSync(file)
    ? readFileSync(file, "utf8")
        .split("\n")
        .filter(Boolean)
        .map((line) => JSON.parse(line))
    : [];
}

/**
 * A fake supplier of tests/fakes (same command line for all of them) with
 * `steps` as its script, the last step repeated unless `repeatLast` is
 * false; answers { port, baseUrl, requests(), stop() }, requests() being
 * every request it received so far.
 */
export async function startFakeSupplier(home, program, steps, token, { repeatLast = true } = {}) {
  const script = join(home.root, `${program}-script.json`);
  const log = join(home.root, `${program}-requests.jsonl`);
  writeFileSync(script, JSON.stringify({ steps, repeat_last: repeatLast }));
  const child = spawn(
    "python3",
    [join(repoRoot, "tests", "fakes", program), "--script", script, "--log", log, "--token", token],
    { stdio: ["pipe", "pipe", "inherit"] },
  );
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  const port = Number(await waitFor(() => /\{"port": (\d+)\}/.exec(output)?.[1], { what: `the port of ${program}` }));
  return { port, baseUrl: `http://127.0.0.1:${port}/v1`, requests: () => readJsonLines(log), stop: () => child.stdin.end() };
}

/** Collects the page's uncaught errors and console errors into `problems`. */
export function watchProblems(page, problems) {
  page.on("pageerror", (error) => problems.push(`pageerror: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console: ${message.text()}`);
  });
}

/**
 * The main window's page as a test sees it first: its problems collected
 * into `problems`, the test's window size, and the shell shown in `locale`.
 */
export async function openMainWindow(browser, { locale, problems, viewport = { width: 1280, height: 860 } }) {
  const page = await mainWindowPage(browser);
  watchProblems(page, problems);
  await page.setViewportSize(viewport);
  await page.getByTestId("app-shell").waitFor({ timeout: 30_000 });
  await page.waitForFunction((lang) => document.documentElement.lang === lang, locale, { timeout: 10_000 });
  return page;
}

/**
 * Adds what a failed run of the program leaves behind to `error`: the
 * page's problems, the program's output and the end of its log; saves a
 * screenshot of the main window as `${name}.png` under `artifacts`.
 */
export async function annotateRunFailure(error, { browser, desktop, problems, artifacts, name }) {
  const page = browser && (await mainWindowPage(browser).catch(() => undefined));
  mkdirSync(artifacts, { recursive: true });
  await page?.screenshot({ path: join(artifacts, `${name}.png`) }).catch(() => undefined);
  error.message += `\n--- page problems ---\n${problems.join("\n")}`;
  error.message += `\n--- program output ---\n${desktop?.output() ?? ""}\n--- log ---\n${desktop?.log().slice(-20_000) ?? ""}`;
}
