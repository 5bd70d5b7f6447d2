import { renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { isNotBuiltError, useFeatureProbe } from "../feature_probe";

const runtime = vi.hoisted(() => ({ desktop: true }));
vi.mock("../../../api/runtime", () => ({ isDesktopRuntime: () => runtime.desktop }));

describe("feature probe", () => {
  it.each([
    [new Error("Command symphony_get_thread_context is not available yet: Symphony store is not built"), true],
    ["Command x is not available yet: its plug-in is not built", true],
    [new Error("thread t1 not found"), false],
    [undefined, false],
  ])("%s is a missing feature: %s", (error, missing) => {
    expect(isNotBuiltError(error)).toBe(missing);
  });

  it.each([
    ["a feature that is not built is absent", () => Promise.reject(new Error("Command a is not available yet: A is not built")), "absent"],
    ["a feature that answers is available", () => Promise.resolve({}), "available"],
    ["a feature that fails for another reason is still there", () => Promise.reject(new Error("bad thread")), "available"],
  ] as const)("%s", async (_name, probe, expected) => {
    runtime.desktop = true;
    const { result } = renderHook(() => useFeatureProbe("key", probe));
    expect(result.current).toBe("probing");
    await waitFor(() => expect(result.current).toBe(expected));
  });

  it("counts as available outside the desktop shell without asking", async () => {
    runtime.desktop = false;
    const probe = vi.fn(() => Promise.resolve());
    const { result } = renderHook(() => useFeatureProbe("key", probe));
    await waitFor(() => expect(result.current).toBe("available"));
    expect(probe).not.toHaveBeenCalled();
  });
});
