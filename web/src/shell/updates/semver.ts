// SemVer 2.0.0 precedence for update offers: an optional leading "v", numeric
// parts without leading zeros within the safe integer range, build metadata
// ignored. A version that does not parse is never newer.

interface Version {
  core: [number, number, number];
  pre: Array<number | string>;
}

const NUMERIC = /^(0|[1-9]\d*)$/;
const IDENTIFIER = /^[0-9A-Za-z-]+$/;

export function parseSemver(text: string): Version | null {
  const match = /^v?(\d+)\.(\d+)\.(\d+)(?:-([0-9A-Za-z.-]+))?(?:\+[0-9A-Za-z.-]+)?$/.exec(text.trim());
  if (!match) return null;
  const core = [match[1], match[2], match[3]].map((part) => {
    if (!NUMERIC.test(part ?? "")) return Number.NaN;
    const value = Number(part);
    return Number.isSafeInteger(value) ? value : Number.NaN;
  });
  if (core.some((value) => Number.isNaN(value))) return null;
  const pre: Array<number | string> = [];
  if (match[4] !== undefined) {
    for (const identifier of match[4].split(".")) {
      if (!IDENTIFIER.test(identifier)) return null;
      if (/^\d+$/.test(identifier)) {
        if (!NUMERIC.test(identifier) || !Number.isSafeInteger(Number(identifier))) return null;
        pre.push(Number(identifier));
      } else pre.push(identifier);
    }
  }
  return { core: core as [number, number, number], pre };
}

export function compareSemver(left: Version, right: Version): number {
  for (let index = 0; index < 3; index += 1) {
    const difference = left.core[index]! - right.core[index]!;
    if (difference !== 0) return Math.sign(difference);
  }
  if (left.pre.length === 0 || right.pre.length === 0) return Math.sign(right.pre.length - left.pre.length) * (left.pre.length === right.pre.length ? 0 : 1);
  for (let index = 0; index < Math.min(left.pre.length, right.pre.length); index += 1) {
    const a = left.pre[index]!;
    const b = right.pre[index]!;
    if (a === b) continue;
    if (typeof a === "number" && typeof b === "number") return Math.sign(a - b);
    if (typeof a === "number") return -1;
    if (typeof b === "number") return 1;
    return a < b ? -1 : 1;
  }
  return Math.sign(left.pre.length - right.pre.length);
}

/** True only when the offer parses and ranks strictly above the running version. */
export function isNewerVersion(offered: string, running: string): boolean {
  const offer = parseSemver(offered);
  const current = parseSemver(running);
  return offer !== null && current !== null && compareSemver(offer, current) > 0;
}
