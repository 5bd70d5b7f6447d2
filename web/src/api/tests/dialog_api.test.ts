import { afterEach, describe, expect, it } from "vitest";
import { defaultDataExportFileName, pickDataExportSavePath, pickWorkspaceDirectory } from "../dialog_api";
import { installFakeShell, removeFakeShell } from "./fake_shell";

afterEach(removeFakeShell);

describe("file dialogs", () => {
  it("names the export after the time", () => {
    expect(defaultDataExportFileName(new Date("2025-01-02T03:04:05.678Z"))).toBe(
      "zazava-export-2025-01-02-03-04-05-678.zazava-export.zip",
    );
  });

  it("returns null outside the shell without opening anything", async () => {
    expect(await pickWorkspaceDirectory("/home")).toBeNull();
    expect(await pickDataExportSavePath()).toBeNull();
  });

  it.each([
    ["/picked", "/picked"],
    [["/one"], "/one"],
    [["/one", "/two"], null],
    [null, null],
  ])("answer %j gives %j", async (answer, expected) => {
    const shell = installFakeShell({ answer: () => answer });
    expect(await pickWorkspaceDirectory("  /home/user  ")).toBe(expected);
    expect(shell.invoke).toHaveBeenCalledWith("plugin:dialog|open", {
      options: { multiple: false, directory: true, defaultPath: "/home/user" },
    });
  });
});
