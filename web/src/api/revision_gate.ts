// In-memory publishers: the revision-gated stores, which several writers
// change, and the risk-control notices of this window.
import { appLog } from "./app_log";

export class RevisionGatedPublisher<T extends { revision: number }> {
  private highestRevision = -1;
  private readonly subscribers = new Set<(store: T) => void>();

  constructor(private readonly failureMessage: string, private readonly area: string) {}

  subscribe(callback: (store: T) => void): () => void {
    this.subscribers.add(callback);
    return () => {
      this.subscribers.delete(callback);
    };
  }

  get size(): number {
    return this.subscribers.size;
  }

  /** Passes the store on only when its revision is above the last one delivered. */
  publish(store: T): boolean {
    if (!(store.revision > this.highestRevision)) return false;
    this.highestRevision = store.revision;
    for (const callback of [...this.subscribers]) {
      try {
        callback(store);
      } catch (error) {
        appLog("error", this.area, this.failureMessage, error);
      }
    }
    return true;
  }
}

export type RiskControlUpdateKind = "policy" | "config";

const riskControlSubscribers = new Set<(notice: { kind: RiskControlUpdateKind }) => void>();

export function listenRiskControlUpdates(callback: (notice: { kind: RiskControlUpdateKind }) => void): () => void {
  riskControlSubscribers.add(callback);
  return () => {
    riskControlSubscribers.delete(callback);
  };
}

export function notifyRiskControlUpdate(kind: RiskControlUpdateKind): void {
  for (const callback of [...riskControlSubscribers]) {
    try {
      callback({ kind });
    } catch (error) {
      appLog("error", "risk-control", "update listener failed", error);
    }
  }
}
