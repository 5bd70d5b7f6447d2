// Application zoom: the scale snaps to a fixed list of steps.
import { isFiniteNumber } from "../normalize";

export const DEFAULT_APPLICATION_ZOOM_SCALE = 1;
export const APPLICATION_ZOOM_STEPS = [0.75, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2] as const;

/** The nearest step; on a tie the earlier, smaller step wins. */
export function normalizeApplicationZoomScale(value: unknown): number {
  if (!isFiniteNumber(value)) return DEFAULT_APPLICATION_ZOOM_SCALE;
  let best: number = APPLICATION_ZOOM_STEPS[0];
  let bestDistance = Math.abs(value - best);
  for (const step of APPLICATION_ZOOM_STEPS) {
    const distance = Math.abs(value - step);
    // A tiny tolerance keeps float noise (0.95 - 0.9 vs 1 - 0.95) from
    // breaking a real tie in favour of the larger step.
    if (distance < bestDistance - 1e-9) {
      best = step;
      bestDistance = distance;
    }
  }
  return best;
}

export function stepApplicationZoomScale(scale: unknown, steps: number): number {
  const current = APPLICATION_ZOOM_STEPS.indexOf(
    normalizeApplicationZoomScale(scale) as (typeof APPLICATION_ZOOM_STEPS)[number],
  );
  const target = Math.min(APPLICATION_ZOOM_STEPS.length - 1, Math.max(0, current + Math.trunc(steps)));
  return APPLICATION_ZOOM_STEPS[target] ?? DEFAULT_APPLICATION_ZOOM_SCALE;
}

export interface PageRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export function applicationClientRectToNativeBounds(rect: PageRect, scale: unknown): PageRect {
  const factor = normalizeApplicationZoomScale(scale);
  return {
    left: rect.left * factor,
    top: rect.top * factor,
    width: rect.width * factor,
    height: rect.height * factor,
  };
}
