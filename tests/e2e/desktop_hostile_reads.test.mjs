// The commands that read a file the user names, given paths that are no
// text file: a FIFO (whose read would wait for a writer forever), a link to
// one, /dev/zero (which never ends), a sparse file of 100 GiB, a folder, and
// a path cut short by a NUL. Each call must come back at once with its
// refusal, and the program must still end on SIGTERM afterwards.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, symlinkSync, truncateSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { connectOverCdp } from "../../web/tests/e2e/chromium.mjs";
import { bridgePage, makeHome, startDesktop } from "./desktop_program.mjs";

// A refused read answers at once; a call still pending after this is stuck.
const CALL_TIMEOUT_MS = 10_000;
const SPARSE_BYTES = 100 * 1024 ** 3;
const WORKSPACE_ID = "hostile-reads-workspace";

/** Runs a command through the page's bridge; { ok }, { err } or { stuck: true }. */
function attempt(page, command, args) {
  return page.evaluate(
    ([cmd, payload, timeout]) =>
      Promise.race([
        window.__ZAZAVA_INTERNALS__.invoke(cmd, payload).then(
          (ok) => ({ ok }),
          (err) => ({ err: String(err?.message ?? err) }),
        ),
        new Promise((done) => setTimeout(() => done({ stuck: true }), timeout)),
      ]),
    [command, args, CALL_TIMEOUT_MS],
  );
}

/** A workspace row for `folder`, stored while no program runs. */
function storeWorkspace(dataDir, folder) {
  execFileSync("sqlite3", [
    join(dataDir, "app-state.sqlite"),
    "INSERT INTO workspaces (id, name, root_path, normalized_root_path, created_at_ms, updated_at_ms) " +
      `VALUES ('${WORKSPACE_ID}', 'hostile', '${folder}', '${folder}', 1, 1);`,
  ]);
}

describe("commands reading user-named files", () => {
  const home = makeHome();
  const folder = join(home.root, "workspace");
  let desktop;
  let browser;

  before(async () => {
    mkdirSync(join(home.root, "home"));
    home.env.HOME = join(home.root, "home");
    mkdirSync(join(folder, "a folder"), { recursive: true });
    execFileSync("mkfifo", [join(folder, "fifo")]);
    symlinkSync(join(folder, "fifo"), join(folder, "link to fifo"));
    symlinkSync("/dev/zero", join(folder, "zero"));
    writeFileSync(join(folder, "sparse"), "");
    truncateSync(join(folder, "sparse"), SPARSE_BYTES);
    writeFileSync(join(folder, "launcher.sh"), "echo short\n");

    const setup = await startDesktop(home);
    assert.equal(await setup.stop(), 0);
    storeWorkspace(home.dataDir, folder);
    desktop = await startDesktop(home);
    browser = await connectOverCdp(desktop.port);
  });

  after(async () => {
    await browser?.close().catch(() => undefined);
    await desktop?.kill();
    home.remove();
  });

  it("refuses each at once and still ends on SIGTERM", async () => {
    const page = await bridgePage(browser);
    const readers = {
      read_text_file: (name) => ["read_text_file", { path: join(folder, name) }],
      read_workspace_file: (name) => ["read_workspace_file", { workspaceId: WORKSPACE_ID, path: name }],
      import_provider_profile: (name) => ["import_provider_profile", { scriptPath: join(folder, name) }],
    };
    const fullPath = (name) => join(folder, name);
    // Per input, the refusal of each command (the workspace reader keeps
    // its own texts for size and for paths that leave the workspace).
    const cases = [
      ["fifo", { all: "not a regular file" }],
      ["link to fifo", { all: "not a regular file" }],
      ["zero", { all: "not a regular file", read_workspace_file: "path escapes workspace root" }],
      [
        "sparse",
        {
          read_text_file: `Failed to read ${fullPath("sparse")}: file is larger than 16777216 bytes`,
          read_workspace_file: `file is too large for the text file viewer: ${SPARSE_BYTES} bytes exceeds 8388608 bytes`,
          import_provider_profile: "file is larger than 1048576 bytes",
        },
      ],
      ["a folder", { all: "Is a directory" }],
      ["launcher.sh\0.evil", { all: "path contains a NUL character" }],
    ];
    for (const [name, refusals] of cases) {
      for (const [command, call] of Object.entries(readers)) {
        const answer = await attempt(page, ...call(name));
        const what = `${command} of ${JSON.stringify(name)}: ${JSON.stringify(answer)}`;
        assert.ok(answer.err !== undefined, what);
        assert.ok(answer.err.includes(refusals[command] ?? refusals.all), what);
      }
    }

    // Written, the NUL path would name launcher.sh itself.
    const written = await attempt(page, "write_cmd_script", {
      path: join(folder, "launcher.sh\0.evil"),
      content: "echo replaced\n",
    });
    assert.ok(written.err?.includes("path contains a NUL character"), JSON.stringify(written));
    assert.equal(readFileSync(join(folder, "launcher.sh"), "utf8"), "echo short\n");

    await browser.close();
    browser = undefined;
    assert.equal(await desktop.stop(), 0, desktop.output());
  });
});
