// The desktop shell's updater, process and installer services as the app
// updater uses them. A system whose shell has no updater answers that the
// command is not available; that counts as "no update offered".
import { asRecord, asText } from "../../api/normalize";
import { invokeCommand } from "../../api/runtime";
import { getDesktopBootInfo } from "../../api/shell_api";
import { launchHdiffFileUpdate, launchHdiffFullUpdate, prepareHdiffFileUpdate, prepareHdiffFullUpdate } from "../../api/update_api";
import type { DownloadReport, UpdateHandle, UpdaterServices } from "./app_updater";

/** Hands the plug-in's progress messages that are download reports on to the updater. */
function forwardReports(onReport: (report: DownloadReport) => void) {
  return (message: unknown) => {
    const event = asRecord(message).event;
    if (event === "started" || event === "progress" || event === "finished") onReport(message as DownloadReport);
  };
}

function isUnavailable(error: unknown): boolean {
  return /is not available yet/i.test(error instanceof Error ? error.message : String(error));
}

// Set once a check has found that this build has no updater plug-in.
let updaterPluginMissing = false;

/** False once the shell has said it has no updater; the screens then offer no installation. */
export function updaterPluginAvailable(): boolean {
  return !updaterPluginMissing;
}

export function desktopUpdaterServices(): UpdaterServices {
  return {
    check: async () => {
      let answer: unknown;
      try {
        answer = await invokeCommand("plugin:updater|check", {});
      } catch (error) {
        if (isUnavailable(error)) {
          updaterPluginMissing = true;
          return null;
        }
        throw error;
      }
      const record = asRecord(answer);
      const rid = record.rid;
      const version = asText(record.version);
      if (answer === null || version === "") return null;
      const handle: UpdateHandle = {
        version,
        currentVersion: asText(record.currentVersion),
        rawJson: record.rawJson ?? null,
        download: async (onReport) => {
          onReport({ event: "started", contentLength: null });
          await invokeCommand("plugin:updater|download", { rid });
          onReport({ event: "finished" });
        },
        install: async () => {
          await invokeCommand("plugin:updater|install", { rid });
        },
        close: async () => {
          await invokeCommand("plugin:resources|close", { rid }).catch(() => undefined);
        },
      };
      return handle;
    },
    runningVersion: async () => (await getDesktopBootInfo()).version,
    relaunch: async () => {
      await invokeCommand("plugin:process|restart");
    },
    exit: async (code) => {
      await invokeCommand("plugin:process|exit", { code });
    },
    differential: null,
    prepareFileUpdate: async (request, onReport) => {
      const answer = asRecord(await prepareHdiffFileUpdate({ ...request, headers: {}, timeoutSeconds: 120 }, forwardReports(onReport)));
      if (answer.fallback === true) return { fallback: true, reason: asText(answer.reason), detail: asText(answer.detail) };
      return { fallback: false, transactionPath: asText(answer.transactionPath), targetVersion: asText(answer.targetVersion), patchSize: Number(answer.patchSize) || 0 };
    },
    launchFileUpdate: async (transactionPath) => {
      await launchHdiffFileUpdate(transactionPath);
    },
    prepareFullUpdate: async (request, onReport) => {
      const answer = asRecord(await prepareHdiffFullUpdate({ ...request, headers: {}, timeoutSeconds: 120 }, forwardReports(onReport)));
      return { transactionPath: asText(answer.transactionPath), targetVersion: asText(answer.targetVersion) || null, installerSize: Number(answer.installerSize) || 0 };
    },
    launchFullUpdate: async (transactionPath) => {
      await launchHdiffFullUpdate(transactionPath);
    },
  };
}
