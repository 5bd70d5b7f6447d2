// An event subscription that resolves asynchronously, held while `enabled`:
// one that resolves after the component went away is released at once.
import { useEffect } from "react";

export function useAsyncSubscription(enabled: boolean, subscribe: () => Promise<() => void>): void {
  useEffect(() => {
    if (!enabled) return undefined;
    let release: (() => void) | null = null;
    let alive = true;
    subscribe().then(
      (unlisten) => {
        if (alive) release = unlisten;
        else unlisten();
      },
      () => undefined,
    );
    return () => {
      alive = false;
      release?.();
    };
  }, [enabled, subscribe]);
}
