import { afterEach, describe, expect, it, vi } from "vitest";
import { createAppServerEventReplayer } from "../event_replay";
import { installFakeShell, removeFakeShell } from "./fake_shell";

afterEach(removeFakeShell);

function journalEvent(seq: number) {
  return { workspaceId: "w", profileId: "p", sessionKey: "s", seq, emittedAtMs: seq, message: { method: "turn/started" } };
}

describe("journal replay", () => {
  it("reads the cursor, subscribes, then replays after the cursor", async () => {
    const order: string[] = [];
    const shell = installFakeShell({
      answer: (cmd, args) => {
        order.push(cmd);
        if (cmd === "get_app_server_event_journal_cursor") return { latestSeq: 10 };
        if (cmd === "read_app_server_event_journal") {
          expect(args).toMatchObject({ afterSeq: 10, limit: 20000, includeTransient: false, workspaceId: "w" });
          return { events: [journalEvent(11), journalEvent(12)], latestSeq: 14 };
        }
        return null;
      },
    });
    shell.listen.mockImplementation((name: string) => {
      order.push(`listen ${name}`);
      return Promise.resolve(() => undefined);
    });
    const handled: Array<[number | null, boolean]> = [];
    const replayer = createAppServerEventReplayer({
      scope: () => ({ workspaceId: "w", profileId: "p" }),
      handle: (event, origin) => handled.push([event.seq, origin.replay]),
    });
    await replayer.start();
    expect(order).toEqual([
      "get_app_server_event_journal_cursor",
      "listen zazava://app-server-event",
      "read_app_server_event_journal",
    ]);
    expect(handled).toEqual([
      [11, true],
      [12, true],
    ]);
    expect(replayer.lastSeq).toBe(14);
  });

  it("runs once more instead of overlapping when asked during a replay", async () => {
    let release: () => void = () => undefined;
    const reads: unknown[] = [];
    const shell = installFakeShell();
    shell.invoke.mockImplementation((cmd: string, args: { afterSeq: number | null }) => {
      if (cmd !== "read_app_server_event_journal") return Promise.resolve(null);
      reads.push(args.afterSeq);
      if (reads.length === 1) {
        return new Promise((resolve) => {
          release = () => resolve({ events: [journalEvent(5)], latestSeq: 5 });
        });
      }
      return Promise.resolve({ events: [], latestSeq: 7 });
    });
    const replayer = createAppServerEventReplayer({ scope: () => ({ workspaceId: "w", profileId: "p" }), handle: vi.fn() });
    const first = replayer.requestReplay();
    const second = replayer.requestReplay();
    const third = replayer.requestReplay();
    release();
    await Promise.all([first, second, third]);
    expect(reads).toEqual([null, 5]);
    expect(replayer.lastSeq).toBe(7);
  });

  it("logs a failed replay and starts afresh on the next request", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const shell = installFakeShell();
    shell.invoke.mockImplementationOnce(() => Promise.reject(new Error("journal unavailable")));
    const replayer = createAppServerEventReplayer({ scope: () => ({ workspaceId: "w", profileId: "p" }), handle: vi.fn() });
    await replayer.requestReplay();
    expect(warn.mock.calls[0]?.[0]).toContain("[app-server-events] journal replay failed");
    shell.invoke.mockImplementation(() => Promise.resolve({ events: [], latestSeq: 3 }));
    await replayer.requestReplay();
    expect(replayer.lastSeq).toBe(3);
  });
});
