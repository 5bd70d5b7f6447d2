import { describe, expect, it } from "vitest";
import { WorkspaceOpenQueue, workspaceOpenKey } from "../workspace_open_queue";

describe("workspace open queue", () => {
  it("adds paths that differ only in trailing slashes once, and keeps case apart", () => {
    const queue = new WorkspaceOpenQueue();
    expect(queue.enqueue(["/srv/Demo/", "/srv/Demo//", " ", "/srv/demo"])).toBe(2);
    expect(queue.takeBatch().map((entry) => entry.path)).toEqual(["/srv/Demo/", "/srv/demo"]);
  });

  it("drops a path while it is being added and accepts it after release", () => {
    const queue = new WorkspaceOpenQueue();
    queue.enqueue(["/a"]);
    const batch = queue.takeBatch();
    expect(queue.enqueue(["/a/"])).toBe(0);
    queue.release(batch);
    expect(queue.enqueue(["/a/"])).toBe(1);
  });

  it.each([
    ["  /home/u/Work//  ", "/home/u/Work"],
    ["/", "/"],
    ["dir\\name", "dir\\name"],
  ])("key of %j is %j", (path, key) => {
    expect(workspaceOpenKey(path)).toBe(key);
  });
});
