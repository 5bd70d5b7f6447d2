import { describe, expect, it, vi } from "vitest";
import { createSoundPlayerSlot, formatNotificationSoundLabel, NOTIFICATION_SOUND_IDS, normalizeNotificationSoundId, normalizeNotificationVolume, playNotificationSound, resolveNotificationSoundUrl } from "../notification_sounds";

describe("notification sounds", () => {
  it("has the 46 ids in table order", () => {
    expect(NOTIFICATION_SOUND_IDS).toHaveLength(46);
    expect(NOTIFICATION_SOUND_IDS.slice(0, 3)).toEqual(["default-success", "alert-01", "alert-02"]);
    expect(NOTIFICATION_SOUND_IDS.at(-1)).toBe("yup-06");
  });

  it.each([
    ["bip-bop-03", "bip-bop-03", "/audio/notifications/bip-bop-03.aac", "Bip Bop 03"],
    ["default-success", "default-success", "/audio/notifications/default-success.mp3", "Default Success"],
    ["nope-13", "default-success", "/audio/notifications/default-success.mp3", "Default Success"],
    [42, "default-success", "/audio/notifications/default-success.mp3", "Default Success"],
  ])("%s", (id, normalized, url, label) => {
    expect(normalizeNotificationSoundId(id)).toBe(normalized);
    expect(resolveNotificationSoundUrl(id)).toBe(url);
    expect(formatNotificationSoundLabel(id, "en-US")).toBe(label);
  });

  it.each([
    [0.5, 0.5],
    [2, 1],
    [-1, 0],
    [Number.NaN, 0.05],
    ["0.3", 0.05],
  ])("volume %s becomes %s", (value, expected) => {
    expect(normalizeNotificationVolume(value)).toBe(expected);
  });

  it("stops the slot's previous sound before playing the next", () => {
    const made: { pause: ReturnType<typeof vi.fn>; play: ReturnType<typeof vi.fn>; currentTime: number; volume: number; preload: string }[] = [];
    const create = () => {
      const audio = { pause: vi.fn(), play: vi.fn(() => Promise.reject(new Error("NotAllowedError"))), currentTime: 3, volume: 1, preload: "" };
      made.push(audio);
      return audio as unknown as HTMLAudioElement;
    };
    const slot = createSoundPlayerSlot();
    playNotificationSound("/a.mp3", 0.2, slot, create);
    playNotificationSound("/b.mp3", 7, slot, create);
    expect(made[0]?.pause).toHaveBeenCalledOnce();
    expect(made[0]?.currentTime).toBe(0);
    expect(made[1]?.volume).toBe(1);
    expect(made[1]?.preload).toBe("auto");
    expect(made[1]?.pause).not.toHaveBeenCalled();
  });
});
