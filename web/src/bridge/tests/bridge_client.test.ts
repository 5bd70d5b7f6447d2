import { afterEach, describe, expect, it, vi } from "vitest";
import { BridgeClient, EMIT_COMMAND, LISTEN_COMMAND, UNLISTEN_COMMAND, type SocketLike } from "../bridge_client";
import { bridgeSocketUrl, parseBridgeParams } from "../bridge_params";
import { installBridgeShim } from "../shim";

class FakeSocket implements SocketLike {
  readyState = 0;
  sent: Array<Record<string, unknown>> = [];
  onopen: SocketLike["onopen"] = null;
  onclose: SocketLike["onclose"] = null;
  onerror: SocketLike["onerror"] = null;
  onmessage: SocketLike["onmessage"] = null;

  constructor(readonly url: string) {}

  send(data: string): void {
    this.sent.push(JSON.parse(data) as Record<string, unknown>);
  }

  close(): void {
    this.readyState = 3;
    this.onclose?.({} as CloseEvent);
  }

  open(): void {
    this.readyState = 1;
    this.onopen?.({} as Event);
  }

  receive(message: unknown): void {
    this.onmessage?.({ data: JSON.stringify(message) } as MessageEvent);
  }

  /** Answers every unanswered call with ok null. */
  acknowledgeAll(): void {
    for (const call of this.sent.splice(0)) this.receive({ id: call.id, ok: null });
  }
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

function connectedClient() {
  const sockets: FakeSocket[] = [];
  const params = parseBridgeParams("http://127.0.0.1:4100/#label=main&token=abc")!;
  const client = new BridgeClient(params, (url) => {
    const socket = new FakeSocket(url);
    sockets.push(socket);
    queueMicrotask(() => socket.open());
    return socket;
  });
  return { client, sockets };
}

describe("bridge parameters", () => {
  it.each([
    ["http://127.0.0.1:4100/#label=main&token=abc", { label: "main", webviewLabel: "main", token: "abc", bridgeUrl: "ws://127.0.0.1:4100/bridge" }],
    [
      "http://127.0.0.1:4100/dynamic-island#label=dynamic-island&token=t&webview=island-view&bridge=ws%3A%2F%2F127.0.0.1%3A9%2Fb",
      { label: "dynamic-island", webviewLabel: "island-view", token: "t", bridgeUrl: "ws://127.0.0.1:9/b" },
    ],
    ["http://127.0.0.1:4100/?label=main&token=abc", null],
    ["http://127.0.0.1:4100/#label=main", null],
    ["http://127.0.0.1:4100/#token=abc", null],
    ["not a url", null],
  ])("%s", (href, expected) => {
    expect(parseBridgeParams(href)).toEqual(expected);
  });

  it("puts the label and token on the socket URL", () => {
    const params = parseBridgeParams("http://127.0.0.1:4100/#label=detached-tab-7&token=a%2Bb")!;
    const url = new URL(bridgeSocketUrl(params));
    expect(url.pathname).toBe("/bridge");
    expect(url.searchParams.get("label")).toBe("detached-tab-7");
    expect(url.searchParams.get("token")).toBe("a+b");
  });

  it("names the page on every socket of one client, and each client's page apart", async () => {
    const { client, sockets } = connectedClient();
    void client.invoke("first").catch(() => undefined);
    await flush();
    sockets[0]!.close();
    void client.invoke("again").catch(() => undefined);
    await flush();
    const pages = sockets.map((socket) => new URL(socket.url).searchParams.get("page"));
    expect(pages).toHaveLength(2);
    expect(pages[0]).toMatch(/^[0-9a-f]{32}$/);
    expect(pages[1]).toBe(pages[0]);
    expect(connectedClient().client.pageId).not.toBe(client.pageId);
  });
});

describe("bridge client", () => {
  it("sends calls as {id, cmd, args} and settles them by id, in any order", async () => {
    const { client, sockets } = connectedClient();
    const first = client.invoke("get_app_settings");
    const second = client.invoke("read_text_file", { path: "/tmp/x" });
    await flush();
    const socket = sockets[0]!;
    expect(socket.sent).toEqual([
      { id: 1, cmd: "get_app_settings", args: {} },
      { id: 2, cmd: "read_text_file", args: { path: "/tmp/x" } },
    ]);
    socket.receive({ id: 2, err: "Failed to read /tmp/x: missing" });
    socket.receive({ id: 1, ok: { appTheme: "dark" } });
    await expect(second).rejects.toBe("Failed to read /tmp/x: missing");
    await expect(first).resolves.toEqual({ appTheme: "dark" });
  });

  it("registers a listen once per name and unlistens after the last handler", async () => {
    const { client, sockets } = connectedClient();
    const handlerA = vi.fn();
    const handlerB = vi.fn();
    const listenA = client.listen("zazava://app-settings-updated", handlerA);
    const listenB = client.listen("zazava://app-settings-updated", handlerB);
    await flush();
    const socket = sockets[0]!;
    expect(socket.sent).toEqual([{ id: 1, cmd: LISTEN_COMMAND, args: { event: "zazava://app-settings-updated" } }]);
    socket.acknowledgeAll();
    const [releaseA, releaseB] = await Promise.all([listenA, listenB]);
    socket.receive({ event: "zazava://app-settings-updated", payload: { appTheme: "light" } });
    socket.receive({ event: "zazava://other", payload: 1 });
    expect(handlerA).toHaveBeenCalledWith({ event: "zazava://app-settings-updated", payload: { appTheme: "light" } });
    expect(handlerB).toHaveBeenCalledTimes(1);
    releaseA();
    releaseA();
    await flush();
    expect(socket.sent).toEqual([]);
    releaseB();
    await flush();
    expect(socket.sent).toEqual([{ id: 2, cmd: UNLISTEN_COMMAND, args: { event: "zazava://app-settings-updated" } }]);
  });

  it("fails a listen the native side refuses and forgets its handler", async () => {
    const { client, sockets } = connectedClient();
    const handler = vi.fn();
    const listening = client.listen("zazava://x", handler);
    await flush();
    sockets[0]!.receive({ id: 1, err: "Command plugin:event|listen not allowed by ACL" });
    await expect(listening).rejects.toBe("Command plugin:event|listen not allowed by ACL");
    sockets[0]!.receive({ event: "zazava://x", payload: null });
    expect(handler).not.toHaveBeenCalled();
  });

  it("emits through the emit command", async () => {
    const { client, sockets } = connectedClient();
    const emitted = client.emit("zazava://dynamic-island-approval-updated", { tabId: "t" });
    await flush();
    expect(sockets[0]!.sent).toEqual([
      { id: 1, cmd: EMIT_COMMAND, args: { event: "zazava://dynamic-island-approval-updated", payload: { tabId: "t" } } },
    ]);
    sockets[0]!.acknowledgeAll();
    await expect(emitted).resolves.toBeUndefined();
  });

  it("fails pending calls when the socket closes and reconnects with its listeners", async () => {
    const { client, sockets } = connectedClient();
    const listening = client.listen("zazava://x", () => undefined);
    await flush();
    sockets[0]!.acknowledgeAll();
    await listening;
    const pending = client.invoke("get_app_settings");
    await flush();
    sockets[0]!.close();
    await expect(pending).rejects.toThrow("Zazava bridge connection closed");
    const retried = client.invoke("get_app_settings");
    await flush();
    await flush();
    expect(sockets).toHaveLength(2);
    const commands = sockets[1]!.sent.map((call) => call.cmd);
    expect(commands).toContain(LISTEN_COMMAND);
    expect(commands).toContain("get_app_settings");
    sockets[1]!.acknowledgeAll();
    await expect(retried).resolves.toBeNull();
  });

  it("unpacks a joined message in order, answers included, past a failing handler", async () => {
    const { client, sockets } = connectedClient();
    const seen: unknown[] = [];
    const listening = client.listen("zazava://x", ({ payload }) => {
      seen.push(payload);
      if (payload === 2) throw new Error("handler fails");
    });
    await flush();
    sockets[0]!.acknowledgeAll();
    await listening;
    const call = client.invoke("get_app_settings");
    await flush();
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    sockets[0]!.receive([
      { event: "zazava://x", payload: 1 },
      { event: "zazava://x", payload: 2 },
      { id: 2, ok: "answer" },
      { event: "zazava://x", payload: 3 },
    ]);
    errors.mockRestore();
    expect(seen).toEqual([1, 2, 3]);
    await expect(call).resolves.toBe("answer");
  });

  it("after a socket drops between joined messages, the next socket's events follow in order", async () => {
    const { client, sockets } = connectedClient();
    const seen: unknown[] = [];
    const listening = client.listen("zazava://x", ({ payload }) => seen.push(payload));
    await flush();
    sockets[0]!.acknowledgeAll();
    await listening;
    sockets[0]!.receive([
      { event: "zazava://x", payload: 1 },
      { event: "zazava://x", payload: 2 },
    ]);
    sockets[0]!.close();
    void client.invoke("get_app_settings").catch(() => undefined);
    await flush();
    await flush();
    sockets[1]!.acknowledgeAll();
    await flush();
    sockets[1]!.receive([
      { event: "zazava://x", payload: 5 },
      { event: "zazava://x", payload: 6 },
    ]);
    sockets[1]!.receive({ event: "zazava://x", payload: 7 });
    expect(seen).toEqual([1, 2, 5, 6, 7]);
  });

  it("rejects calls when the socket is refused", async () => {
    const params = parseBridgeParams("http://127.0.0.1:4100/#label=main&token=bad")!;
    const client = new BridgeClient(params, (url) => {
      const socket = new FakeSocket(url);
      queueMicrotask(() => socket.close());
      return socket;
    });
    await expect(client.invoke("get_app_settings")).rejects.toThrow("Zazava bridge connection refused");
  });
});

describe("shim installation", () => {
  afterEach(() => {
    window.history.replaceState(null, "", "/");
  });

  it("leaves a page without bridge parameters untouched", () => {
    const target = { location: { href: "http://127.0.0.1:4100/" } } as unknown as Window;
    expect(installBridgeShim(target)).toBeNull();
    expect(target.__ZAZAVA_INTERNALS__).toBeUndefined();
  });

  it("defines both globals with the window's labels", () => {
    const target = { location: { href: "http://127.0.0.1:4100/#label=detached-tab-3&token=z" } } as unknown as Window;
    const client = installBridgeShim(target, (url) => new FakeSocket(url));
    expect(client).not.toBeNull();
    expect(target.__ZAZAVA_INTERNALS__?.metadata.currentWindow.label).toBe("detached-tab-3");
    expect(target.__ZAZAVA_INTERNALS__?.metadata.currentWebview.label).toBe("detached-tab-3");
    expect(typeof target.__ZAZAVA__?.event.listen).toBe("function");
    expect(installBridgeShim(target)).toBeNull();
  });

  it("turns a local path into an address of the page's origin that carries the window's token", () => {
    const target = {
      location: { href: "http://127.0.0.1:4100/settings#label=detached-tab-3&webview=detached-tab-3&token=t0k" },
    } as unknown as Window;
    installBridgeShim(target, (url) => new FakeSocket(url));
    for (const path of ["/home/u/my pics/a#1?.png", "/tmp/100%.png", "/srv/图/精灵 sheet.webp", "/a/b&label=main.png"]) {
      const address = new URL(target.__ZAZAVA_INTERNALS__!.convertFileSrc(path));
      expect(address.origin).toBe("http://127.0.0.1:4100");
      expect(address.pathname.startsWith("/local-file/")).toBe(true);
      expect(decodeURIComponent(address.pathname.slice("/local-file/".length))).toBe(path);
      expect([...address.searchParams.entries()]).toEqual([
        ["label", "detached-tab-3"],
        ["token", "t0k"],
      ]);
    }
  });
});
