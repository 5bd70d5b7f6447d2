import { describe, expect, it } from "vitest";
import { isNewerVersion, parseSemver } from "../semver";

describe("update version precedence", () => {
  it.each([
    ["1.10.0", "1.9.9", true],
    ["1.2.0", "1.2.0", false],
    ["1.2.0-rc.1", "1.2.0", false],
    ["1.2.0", "1.2.0-rc.1", true],
    ["1.2.0-alpha.10", "1.2.0-alpha.9", true],
    ["1.2.0-alpha.1", "1.2.0-alpha", true],
    ["1.2.0-alpha", "1.2.0-alpha.1", false],
    ["1.2.0-beta", "1.2.0-alpha.5", true],
    ["1.2.0-alpha.beta", "1.2.0-alpha.1", true],
    ["v2.0.0", "1.99.99", true],
    ["2.0.0+build.7", "2.0.0+build.1", false],
    ["01.2.3", "0.0.1", false],
    ["1.2", "1.0.0", false],
    ["1.2.3", "not a version", false],
    ["9007199254740993.0.0", "1.0.0", false],
  ])("%s newer than %s: %s", (offered, running, expected) => {
    expect(isNewerVersion(offered, running)).toBe(expected);
  });

  it("refuses leading zeros in numeric pre-release identifiers", () => {
    expect(parseSemver("1.0.0-01")).toBeNull();
    expect(parseSemver("1.0.0-0a")).not.toBeNull();
  });
});
