// The context menus of links in rendered Markdown: a local file's path can
// be copied or shown in its folder, a web page opened in the user's browser.
import { useEffect, useRef, type MouseEvent as ReactMouseEvent } from "react";
import { openExternalUrl, revealLocalPath, writeClipboardText } from "../api/opener_api";
import { resolveInternalBrowserUrl, resolveLocalFileLinkPath } from "./links";
import { getMarkdownText } from "./markdown_texts";

export type LinkMenuState = { x: number; y: number } & ({ path: string; url?: undefined } | { url: string; path?: undefined });

const MENU_WIDTH = 208;
const FILE_MENU_HEIGHT = 76;
const LINK_MENU_HEIGHT = 42;
const EDGE = 8;

/** The menu's corner at the pointer, kept 8 px inside the window. */
export function clampMenuPosition(x: number, y: number, height: number, viewport: { width: number; height: number }): { x: number; y: number } {
  return {
    x: Math.max(EDGE, Math.min(x, viewport.width - MENU_WIDTH - EDGE)),
    y: Math.max(EDGE, Math.min(y, viewport.height - height - EDGE)),
  };
}

function menuState(event: { clientX: number; clientY: number }, height: number) {
  return clampMenuPosition(event.clientX, event.clientY, height, { width: window.innerWidth, height: window.innerHeight });
}

export function markdownFileLinkContextMenuStateFromMouseEvent(event: { clientX: number; clientY: number }, path: string): LinkMenuState {
  return { ...menuState(event, FILE_MENU_HEIGHT), path };
}

export function browserLinkContextMenuStateFromMouseEvent(event: { clientX: number; clientY: number }, url: string): LinkMenuState {
  return { ...menuState(event, LINK_MENU_HEIGHT), url };
}

/** The menu a context click on a link opens, or null to keep the normal menu. */
export function linkContextMenuState(event: { clientX: number; clientY: number }, href: string | null, baseDirectory?: string | null): LinkMenuState | null {
  if (!href) return null;
  const path = resolveLocalFileLinkPath(href, baseDirectory);
  if (path) return markdownFileLinkContextMenuStateFromMouseEvent(event, path);
  const url = resolveInternalBrowserUrl(href);
  return url ? browserLinkContextMenuStateFromMouseEvent(event, url) : null;
}

export async function copyLocalFileLinkPath(path: string): Promise<void> {
  await writeClipboardText(path);
}

/** True when the file manager was asked to show the file; false outside the desktop shell or for a blank path. */
export async function revealLocalFileLinkPath(path: string): Promise<boolean> {
  if (path.trim().length === 0) return false;
  return await revealLocalPath(path.trim());
}

/** A link menu at the pointer; any press outside, Escape, blur, resize or scroll closes it. */
export function LinkContextMenu(props: { locale: string; state: LinkMenuState | null; onClose: () => void }) {
  const texts = getMarkdownText(props.locale);
  const menu = useRef<HTMLDivElement>(null);
  const closeRef = useRef(props.onClose);
  closeRef.current = props.onClose;
  const { state } = props;
  useEffect(() => {
    if (!state) return undefined;
    const onClose = () => closeRef.current();
    const closeOutside = (event: Event) => {
      if (!menu.current?.contains(event.target as Node)) onClose();
    };
    const closeOnEscape = (event: KeyboardEvent) => event.key === "Escape" && onClose();
    document.addEventListener("pointerdown", closeOutside, true);
    document.addEventListener("keydown", closeOnEscape);
    window.addEventListener("blur", onClose);
    window.addEventListener("resize", onClose);
    window.addEventListener("scroll", onClose, true);
    return () => {
      document.removeEventListener("pointerdown", closeOutside, true);
      document.removeEventListener("keydown", closeOnEscape);
      window.removeEventListener("blur", onClose);
      window.removeEventListener("resize", onClose);
      window.removeEventListener("scroll", onClose, true);
    };
  }, [state]);
  if (!state) return null;
  const act = (action: () => Promise<unknown>) => () => void action().catch(() => undefined).finally(props.onClose);
  return (
    <div
      ref={menu}
      className="lu-context-menu lu-link-menu"
      role="menu"
      data-testid={state.path !== undefined ? "file-link-menu" : "browser-link-menu"}
      style={{ left: state.x, top: state.y, width: MENU_WIDTH }}
      onContextMenu={(event: ReactMouseEvent) => event.preventDefault()}
    >
      {state.path !== undefined ? (
        <>
          <button type="button" role="menuitem" onClick={act(() => copyLocalFileLinkPath(state.path))}>
            {texts.copyPath}
          </button>
          <button type="button" role="menuitem" onClick={act(() => revealLocalFileLinkPath(state.path))}>
            {texts.revealFileLocation}
          </button>
        </>
      ) : (
        <button type="button" role="menuitem" onClick={act(() => openExternalUrl(state.url))}>
          {texts.openInExternalBrowser}
        </button>
      )}
    </div>
  );
}
