// Notification sounds: the fixed table of sound ids, their files among the
// front-end assets, and a player with one slot per caller so that a new
// notice cuts the previous one off instead of overlapping it.

export const DEFAULT_AI_REPLY_SOUND_ID = "default-success";
export const DEFAULT_NOTIFICATION_SOUND_VOLUME = 0.05;

const numbered = (prefix: string, count: number) => Array.from({ length: count }, (_, index) => `${prefix}-${String(index + 1).padStart(2, "0")}`);

export const NOTIFICATION_SOUND_IDS: readonly string[] = [
  DEFAULT_AI_REPLY_SOUND_ID,
  ...numbered("alert", 10),
  ...numbered("bip-bop", 10),
  ...numbered("nope", 12),
  ...numbered("staplebops", 7),
  ...numbered("yup", 6),
];

const DEFAULT_SOUND_LABEL = { "zh-CN": "默认完成音", "en-US": "Default Success" } as const;

export function normalizeNotificationSoundId(id: unknown): string {
  return typeof id === "string" && NOTIFICATION_SOUND_IDS.includes(id) ? id : DEFAULT_AI_REPLY_SOUND_ID;
}

export function normalizeNotificationVolume(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : DEFAULT_NOTIFICATION_SOUND_VOLUME;
}

export function resolveNotificationSoundUrl(id: unknown): string {
  const normalized = normalizeNotificationSoundId(id);
  return `/audio/notifications/${normalized}${normalized === DEFAULT_AI_REPLY_SOUND_ID ? ".mp3" : ".aac"}`;
}

export function formatNotificationSoundLabel(id: unknown, locale = "zh-CN"): string {
  const normalized = normalizeNotificationSoundId(id);
  if (normalized === DEFAULT_AI_REPLY_SOUND_ID) return locale === "zh-CN" ? DEFAULT_SOUND_LABEL["zh-CN"] : DEFAULT_SOUND_LABEL["en-US"];
  return normalized
    .replace(/[-_]/g, " ")
    .split(" ")
    .map((word) => (word ? word[0]?.toUpperCase() + word.slice(1) : word))
    .join(" ");
}

export const NOTIFICATION_SOUND_OPTIONS = NOTIFICATION_SOUND_IDS.map((id) => ({ id, label: formatNotificationSoundLabel(id, "zh-CN"), url: resolveNotificationSoundUrl(id) }));

/** Holds the sound a caller played last. */
export interface SoundPlayerSlot {
  current: HTMLAudioElement | null;
}

export function createSoundPlayerSlot(): SoundPlayerSlot {
  return { current: null };
}

/** Stops what the slot still plays and starts the new sound; every failure is ignored. */
export function playNotificationSound(url: string, volume: unknown, slot: SoundPlayerSlot, createAudio: (url: string) => HTMLAudioElement = (source) => new Audio(source)): void {
  try {
    const previous = slot.current;
    if (previous) {
      previous.pause();
      previous.currentTime = 0;
    }
    const audio = createAudio(url);
    audio.preload = "auto";
    audio.volume = normalizeNotificationVolume(volume);
    slot.current = audio;
    void Promise.resolve(audio.play()).catch(() => undefined);
  } catch {
    // A refused or impossible playback is not the user's concern.
  }
}
