// One system notification: through the desktop shell's notification service
// (or, for a tab, the native command whose click brings the tab back), else
// the browser's Notification interface. False whenever nothing was shown.
import { invokeCommand, isDesktopRuntime } from "../../api/runtime";
import { sendTabSystemNotification } from "../../api/shell_api";

const BROWSER_NOTIFICATION_MS = 6_000;

export async function sendSystemNotification(request: { title: string; body?: string; target?: { tabId?: string } }): Promise<boolean> {
  const title = request.title.trim();
  if (title === "") return false;
  try {
    if (isDesktopRuntime()) {
      let granted = (await invokeCommand("plugin:notification|is_permission_granted")) === true;
      if (!granted) granted = (await invokeCommand("plugin:notification|request_permission")) === "granted";
      if (!granted) return false;
      const tabId = request.target?.tabId?.trim();
      if (tabId) return await sendTabSystemNotification({ title, body: request.body ?? "", tabId });
      await invokeCommand("plugin:notification|notify", { options: { title, body: request.body ?? "" } });
      return true;
    }
    if (typeof Notification === "undefined") return false;
    if (Notification.permission === "default") await Notification.requestPermission();
    if (Notification.permission !== "granted") return false;
    const shown = new Notification(title, { body: request.body, silent: true });
    setTimeout(() => shown.close(), BROWSER_NOTIFICATION_MS);
    return true;
  } catch {
    return false;
  }
}
