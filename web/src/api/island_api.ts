import { emitShellEvent, isDesktopRuntime } from "./runtime";

/** Tells the dynamic-island window that a tab's pending approval changed. */
export async function emitDynamicIslandApprovalUpdated(payload: unknown): Promise<void> {
  if (!isDesktopRuntime()) return;
  await emitShellEvent("zazava://dynamic-island-approval-updated", payload);
}
