// The shell's binary-diff update plug-in: preparing a file-level or a full
// update (with progress reports) and launching a prepared one. A progress
// channel is an event name of its own that the plug-in emits to while the
// preparation runs.
import { createFrontendId } from "./ids";
import { invokeCommand, isDesktopRuntime, listenShellEvent } from "./runtime";

export type HdiffProgressCallback = (message: unknown) => void;

const PROGRESS_EVENT_PREFIX = "zazava://hdiff-update-progress/";

async function prepare(command: string, options: unknown, onProgress: HdiffProgressCallback): Promise<unknown> {
  if (!isDesktopRuntime()) return invokeCommand(command);
  const onEvent = `${PROGRESS_EVENT_PREFIX}${createFrontendId()}`;
  const release = await listenShellEvent<unknown>(onEvent, (event) => onProgress(event.payload));
  try {
    return await invokeCommand(command, { options, onEvent });
  } finally {
    release();
  }
}

export function prepareHdiffFileUpdate(options: unknown, onProgress: HdiffProgressCallback): Promise<unknown> {
  return prepare("plugin:hdiff-update|prepare_file_update", options, onProgress);
}

export function prepareHdiffFullUpdate(options: unknown, onProgress: HdiffProgressCallback): Promise<unknown> {
  return prepare("plugin:hdiff-update|prepare_full_update", options, onProgress);
}

export function launchHdiffFileUpdate(transactionPath: string): Promise<unknown> {
  return invokeCommand("plugin:hdiff-update|launch_file_update", { options: { transactionPath } });
}

export function launchHdiffFullUpdate(transactionPath: string): Promise<unknown> {
  return invokeCommand("plugin:hdiff-update|launch_full_update", { options: { transactionPath } });
}
