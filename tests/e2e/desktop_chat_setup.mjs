// What the whole-program chat tests set up around the program: the agent's
// home with the fake model supplier as its provider, a folder dialog that
// answers with a chosen folder, and a small git repository as the workspace.
import { execFileSync } from "node:child_process";
import { chmodSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

/** The agent's home: the fake supplier as its model provider, its token from the environment. */
export function writeCodexHome(folder, baseUrl) {
  mkdirSync(folder, { recursive: true });
  writeFileSync(
    join(folder, "config.toml"),
    [
      'model = "fake-model"',
      'model_provider = "fake"',
      "[model_providers.fake]",
      'name = "Fake"',
      `base_url = "${baseUrl}"`,
      'wire_api = "responses"',
      'env_key = "FAKE_MODEL_TOKEN"',
      "",
    ].join("\n"),
  );
}

/** A `zenity` that answers every file dialog with `choice`. */
export function writeFolderDialog(binFolder, choice) {
  mkdirSync(binFolder, { recursive: true });
  const program = join(binFolder, "zenity");
  writeFileSync(program, `#!/bin/sh\nprintf '%s\\n' '${choice}'\n`);
  chmodSync(program, 0o755);
}

export function makeGitRepository(folder) {
  mkdirSync(folder, { recursive: true });
  const git = (...args) => execFileSync("git", args, { cwd: folder, stdio: "ignore" });
  git("init", "-q", "-b", "main");
  writeFileSync(join(folder, "README.md"), "# Demo project\n");
  git("add", "README.md");
  git("-c", "user.name=Test", "-c", "user.email=test@example.invalid", "commit", "-q", "-m", "first");
}

/**
 * Points `home`'s program at the fake model supplier `model` (its token
 * `token`), answers its folder dialog with `repository`, and gives it a home
 * folder of its own.
 */
export function prepareChatHome(home, { model, token, repository }) {
  writeCodexHome(join(home.root, "codex-home"), model.baseUrl);
  writeFolderDialog(join(home.root, "bin"), repository);
  mkdirSync(join(home.root, "home"), { recursive: true });
  Object.assign(home.env, {
    CODEX_HOME: join(home.root, "codex-home"),
    HOME: join(home.root, "home"),
    FAKE_MODEL_TOKEN: token,
    PATH: `${join(home.root, "bin")}:${home.env.PATH}`,
  });
}
