// Paths handed to the program by "Open with Zazava" (a second launch, the file
// manager) wait here until the shell can add them as workspaces, one batch at
// a time.

/**
 * Paths differing only in trailing slashes are one. Linux paths are
 * case-sensitive and "\\" is an ordinary file-name character, so neither case
 * nor backslashes are folded.
 */
export function workspaceOpenKey(path: string): string {
  const trimmed = path.trim();
  const withoutTrailing = trimmed.replace(/\/+$/, "");
  return withoutTrailing.length > 0 ? withoutTrailing : trimmed.length > 0 ? "/" : "";
}

export class WorkspaceOpenQueue {
  private readonly queued: Array<{ key: string; path: string }> = [];
  private readonly inFlight = new Set<string>();

  /** Adds the paths not already queued or being added; returns how many were new. */
  enqueue(paths: readonly string[]): number {
    let added = 0;
    for (const raw of paths) {
      const path = raw.trim();
      if (path.length === 0) continue;
      const key = workspaceOpenKey(path);
      if (this.inFlight.has(key) || this.queued.some((entry) => entry.key === key)) continue;
      this.queued.push({ key, path });
      added += 1;
    }
    return added;
  }

  /** Takes the whole queue as one batch; its keys stay reserved until released. */
  takeBatch(): Array<{ key: string; path: string }> {
    const batch = this.queued.splice(0);
    for (const entry of batch) this.inFlight.add(entry.key);
    return batch;
  }

  release(batch: ReadonlyArray<{ key: string }>): void {
    for (const entry of batch) this.inFlight.delete(entry.key);
  }

  get size(): number {
    return this.queued.length;
  }
}
