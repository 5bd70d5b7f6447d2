// Whether a native feature is part of this build, learnt from one call: the
// native side answers a command of a subsystem it does not have with
// "Command X is not available yet: Y is not built". Screens hide what
// depends on such a feature instead of showing that answer.
import { useEffect, useState } from "react";
import { isDesktopRuntime } from "../../api/runtime";

const NOT_BUILT = /^Command \S+ is not available yet\b/;

export function isNotBuiltError(error: unknown): boolean {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return NOT_BUILT.test(message);
}

export type FeatureAvailability = "probing" | "available" | "absent";

/**
 * Runs the probe once per key inside the desktop shell. Any answer other
 * than "not built", failures included, means the feature is there. Outside
 * the shell the feature counts as available: its screen shows its own
 * preview state.
 */
export function useFeatureProbe(key: string, probe: () => Promise<unknown>): FeatureAvailability {
  const [state, setState] = useState<{ key: string; availability: FeatureAvailability }>({ key, availability: "probing" });
  useEffect(() => {
    if (!isDesktopRuntime()) {
      setState({ key, availability: "available" });
      return undefined;
    }
    let current = true;
    probe().then(
      () => current && setState({ key, availability: "available" }),
      (error: unknown) => current && setState({ key, availability: isNotBuiltError(error) ? "absent" : "available" }),
    );
    return () => {
      current = false;
    };
    // The probe is asked once per key.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  return state.key === key ? state.availability : "probing";
}
