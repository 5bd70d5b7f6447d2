// The home card's risk-control menu against a stand-in native side.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, removeFakeShell, type FakeShell } from "../../../api/tests/fake_shell";
import { useRiskControlReads, useRiskControlReadStore, WorkspaceRiskControlButton } from "../workspace_risk_control";

function Card() {
  useRiskControlReads();
  return <WorkspaceRiskControlButton workspaceId="w1" locale="en-US" />;
}

async function settle(): Promise<void> {
  await act(async () => {
    for (let index = 0; index < 4; index += 1) await Promise.resolve();
  });
}

describe("workspace risk control", () => {
  let shell: FakeShell;
  let policies: unknown[];
  beforeEach(() => {
    policies = [{ scopeType: "workspace", scopeId: "w1", mode: "observe" }];
    useRiskControlReadStore.setState({ policies: [], engineEnabled: null });
    shell = installFakeShell({
      answer: (cmd, args) => {
        if (cmd === "get_risk_control_policy_store") return { policies };
        if (cmd === "get_account_gateway_risk_control") return { config: { enabled: false } };
        if (cmd === "set_workspace_risk_control_mode") {
          const mode = (args as { mode: string }).mode;
          if (mode === "enforce") return Promise.reject(new Error("gateway stopped"));
          policies = [{ scopeType: "workspace", scopeId: "w1", mode }];
          return { policies };
        }
        return null;
      },
    });
  });
  afterEach(() => {
    cleanup();
    removeFakeShell();
  });

  it("shows the workspace's mode, warns when the engine is off, and stores a new mode", async () => {
    render(<Card />);
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Risk control: Observe" }));
    expect(screen.getByRole("note").textContent).toBe("Risk engine is off");
    expect(screen.getByRole("menuitemradio", { checked: true }).textContent).toContain("Observe");
    fireEvent.click(screen.getByRole("menuitemradio", { name: "Off" }));
    await settle();
    expect(shell.invoke).toHaveBeenCalledWith("set_workspace_risk_control_mode", expect.objectContaining({ workspaceId: "w1", mode: "off" }));
    expect(screen.getByRole("button", { name: "Risk control: Off" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Risk control: Off" }));
    fireEvent.click(screen.getByRole("menuitemradio", { name: "Enforce" }));
    await settle();
    expect(screen.getByRole("button", { name: "Risk control: Off" })).toBeTruthy();
  });
});
