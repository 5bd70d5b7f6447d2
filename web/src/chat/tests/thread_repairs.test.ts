import { describe, expect, it } from "vitest";
import { isEncryptedContentError, isLegacySessionMetaError, isPermissionContextError, repairTexts } from "../thread_repairs";

describe("repair prompts", () => {
  it.each([
    ["Error: thinking_signature_invalid", "encrypted"],
    ["The encrypted content could not be verified", "encrypted"],
    ['permission_profile type="managed" denies write', "permission"],
    ["sandbox_mode is read-only here", "permission"],
    ["当前是只读模式，无法写入", "permission"],
    ["rollout at /x does not start with session metadata", "legacy"],
    ["network timeout", null],
  ])("%s → %s", (message, kind) => {
    const found = isEncryptedContentError(message) ? "encrypted" : isPermissionContextError(message) ? "permission" : isLegacySessionMetaError(message) ? "legacy" : null;
    expect(found).toBe(kind);
  });

  it("describes the encrypted repair by what the inspection found", () => {
    const base = { kind: "encrypted" as const, threadId: "t", message: "m", state: null };
    expect(repairTexts({ ...base, count: null }, "en-US").description).toMatch(/^This thread returned an encrypted reasoning verification error. You can remove/);
    expect(repairTexts({ ...base, count: 0 }, "en-US").description).toMatch(/no longer has encrypted fields/);
    expect(repairTexts({ ...base, count: 3 }, "zh-CN").description).toMatch(/^当前对话包含 3 处/);
    expect(repairTexts({ ...base, count: 3 }, "en-US").success({ totalEncryptedCount: 3 })).toBe("Repaired encrypted reasoning history in this thread (3 entries). Please resend the message.");
  });
});
