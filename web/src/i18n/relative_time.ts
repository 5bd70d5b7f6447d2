// The small text table shared by the composer and the lists: send hints and
// relative times.

export interface HelperText {
  composerSendHintEnter: string;
  composerSendHintModifier: string;
  relativeJustNow: string;
  relativeMinutesAgo: (count: number) => string;
  relativeHoursAgo: (count: number) => string;
  relativeDaysAgo: (count: number) => string;
  defaultNotificationSound: string;
}

const ZH: HelperText = {
  composerSendHintEnter: "Enter 发送 · Ctrl/Shift+Enter 换行",
  composerSendHintModifier: "Enter 换行 · Ctrl/Shift+Enter 发送",
  relativeJustNow: "刚刚",
  relativeMinutesAgo: (count) => `${count}分钟前`,
  relativeHoursAgo: (count) => `${count}小时前`,
  relativeDaysAgo: (count) => `${count}天前`,
  defaultNotificationSound: "默认完成音",
};

const EN: HelperText = {
  composerSendHintEnter: "Enter send · Ctrl/Shift+Enter newline",
  composerSendHintModifier: "Enter newline · Ctrl/Shift+Enter send",
  relativeJustNow: "Just now",
  relativeMinutesAgo: (count) => `${count} min ago`,
  relativeHoursAgo: (count) => `${count} hr ago`,
  relativeDaysAgo: (count) => `${count} day${count === 1 ? "" : "s"} ago`,
  defaultNotificationSound: "Default Success",
};

export function getHelperText(locale: string): HelperText {
  return locale === "zh-CN" ? ZH : EN;
}

export function formatRelativeTime(time: number | Date, locale: string = "zh-CN", now: number = Date.now()): string {
  const texts = getHelperText(locale);
  const at = typeof time === "number" ? time : time.getTime();
  const minutes = Math.floor((now - at) / 60_000);
  if (minutes < 1) return texts.relativeJustNow;
  if (minutes < 60) return texts.relativeMinutesAgo(minutes);
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return texts.relativeHoursAgo(hours);
  return texts.relativeDaysAgo(Math.floor(hours / 24));
}

export function composerSendHint(behavior: "enter" | "mod-enter", locale: string = "zh-CN"): string {
  const texts = getHelperText(locale);
  return behavior === "mod-enter" ? texts.composerSendHintModifier : texts.composerSendHintEnter;
}
