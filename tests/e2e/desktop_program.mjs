// The desktop program as whole-program tests start it: its own XDG folders
// under one temporary home, no display (so its UI browser runs headless), and
// the UI browser's debugging port configured explicitly on the command line,
// which is how a test harness drives the windows.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");

export const ZAZAVA_BINARY = resolve(process.env.ZAZAVA_BINARY ?? join(repoRoot, "build", "desktop", "zazava"));
export const APP_IDENTIFIER = "ai.zazava.tolmen";

/** A port the system hands out on 127.0.0.1 (released at once). */
export async function freeLoopbackPort() {
  const server = createServer();
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address();
  await new Promise((done) => server.close(done));
  return port;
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
 * Returns { port, output(), stop() }; stop() asks it to end (SIGTERM) and
 * resolves with its exit code.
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
  };
}
