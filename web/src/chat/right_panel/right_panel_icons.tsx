// Line icons of the right panel, drawn on a 24-unit grid with the current
// text colour, so they follow the theme like the rest of the chrome.
import type { ReactNode } from "react";

export type RightPanelIconName = "cpu" | "message-square" | "git-branch" | "terminal" | "list-todo" | "globe" | "panel-right" | "x" | "plus" | "chevron-down" | "chevron-left" | "chevron-right";

const PATHS: Record<RightPanelIconName, ReactNode> = {
  cpu: (
    <>
      <rect x="5" y="5" width="14" height="14" rx="2" />
      <rect x="9" y="9" width="6" height="6" />
      <path d="M9 2v3M15 2v3M9 19v3M15 19v3M2 9h3M2 15h3M19 9h3M19 15h3" />
    </>
  ),
  "message-square": <path d="M21 15a2 2 0 0 1-2 2H7l-4 4V5a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2z" />,
  "git-branch": (
    <>
      <circle cx="6" cy="5" r="2" />
      <circle cx="6" cy="19" r="2" />
      <circle cx="18" cy="7" r="2" />
      <path d="M6 7v10M18 9a6 6 0 0 1-6 6H6" />
    </>
  ),
  terminal: <path d="M4 17l6-6-6-6M12 19h8" />,
  "list-todo": (
    <>
      <rect x="3" y="4" width="6" height="6" rx="1" />
      <path d="M4.5 17l1.5 1.5 3-3M13 6h8M13 12h8M13 18h8" />
    </>
  ),
  globe: (
    <>
      <circle cx="12" cy="12" r="9" />
      <path d="M3 12h18M12 3a14 14 0 0 1 0 18M12 3a14 14 0 0 0 0 18" />
    </>
  ),
  "panel-right": (
    <>
      <rect x="3" y="4" width="18" height="16" rx="2" />
      <path d="M15 4v16" />
    </>
  ),
  x: <path d="M6 6l12 12M18 6L6 18" />,
  plus: <path d="M12 5v14M5 12h14" />,
  "chevron-down": <path d="M6 9l6 6 6-6" />,
  "chevron-left": <path d="M15 6l-6 6 6 6" />,
  "chevron-right": <path d="M9 6l6 6-6 6" />,
};

export function RightPanelIcon({ name, size = 16 }: { name: RightPanelIconName; size?: number }) {
  return (
    <svg className="lu-rp-icon" width={size} height={size} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false">
      {PATHS[name]}
    </svg>
  );
}
