import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, removeFakeShell, type FakeShell } from "../../../api/tests/fake_shell";
import { useChatTabsStore } from "../../tabs/chat_tabs_store";
import { applyExternalRouteUpdate, handleThreadRouteUpsert } from "../thread_routes";
import { useWorkspaceDataStore } from "../workspace_controller";

describe("thread routes", () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installFakeShell({ answer: (cmd, args) => (cmd === "update_thread_routing_store" ? (args as { store: unknown }).store : null) });
    useWorkspaceDataStore.setState({
      routingStore: {
        routes: [
          { threadId: "t1", workspaceId: "w1", providerId: "p1", supplierId: "s1", sessionProfileId: null, modelId: null, realProviderOverride: null, reasoningEffort: "high", serviceTier: "fast", updatedAt: 1 },
          { threadId: "t2", workspaceId: "w1", providerId: "p1", supplierId: "s1", sessionProfileId: null, modelId: null, realProviderOverride: null, reasoningEffort: null, serviceTier: null, updatedAt: 1 },
        ],
      },
    });
    useChatTabsStore.setState({ tabs: [], order: [] });
  });
  afterEach(() => removeFakeShell());

  it("replaces one thread's route, keeping its effort and tier unless given", async () => {
    await handleThreadRouteUpsert({ workspaceId: "w1", threadId: "t1", providerId: "p2", supplierId: "s9", modelId: "m" });
    const routes = useWorkspaceDataStore.getState().routingStore.routes;
    expect(routes.map((route) => `${route.threadId}:${route.providerId}`)).toEqual(["t2:p1", "t1:p2"]);
    expect(routes[1]).toMatchObject({ supplierId: "s9", modelId: "m", reasoningEffort: "high", serviceTier: "fast" });
    expect(shell.invoke).toHaveBeenCalledWith("update_thread_routing_store", expect.objectContaining({ store: { routes } }));
  });

  it("follows a route the native side announces, and drops the entry of a provider without suppliers", () => {
    applyExternalRouteUpdate("threadRuntimeUpdated", { workspaceId: "w1", threadId: "t2", profileId: "p3", supplierId: "s3", modelId: "m3", routeUpdatedAtMs: 42 });
    expect(useWorkspaceDataStore.getState().routingStore.routes.find((route) => route.threadId === "t2")).toMatchObject({ providerId: "p3", supplierId: "s3", modelId: "m3", updatedAt: 42 });
    applyExternalRouteUpdate("threadRuntimeUpdated", { workspaceId: "w1", threadId: "t1" });
    expect(useWorkspaceDataStore.getState().routingStore.routes.map((route) => route.threadId)).toEqual(["t2"]);
    // A provider that needs a supplier names one, else nothing changes.
    applyExternalRouteUpdate("threadRuntimeUpdated", { workspaceId: "w1", threadId: "t2", profileId: "p4" });
    expect(useWorkspaceDataStore.getState().routingStore.routes[0]).toMatchObject({ providerId: "p3" });
  });
});
