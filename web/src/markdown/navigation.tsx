// The navigation service that pages give their Markdown: local files go to
// the page's file handler, web pages to the built-in browser when the page
// has one, everything else to the system.
import { createContext, useContext, useMemo, useRef, type ReactNode } from "react";
import { openExternalUrl, openLocalPath } from "../api/opener_api";
import { resolveExternalTarget, resolveInternalBrowserUrl, resolveLocalFileLinkLocation, type FileLinkLocation } from "./links";

export async function openExternalLink(href: string, baseDirectory?: string | null): Promise<boolean> {
  const target = resolveExternalTarget(href, baseDirectory);
  if (target === null) return false;
  if (target.kind === "path") await openLocalPath(target.value);
  else await openExternalUrl(target.value);
  return true;
}

interface Navigation {
  openLink: (href: string) => boolean;
  internalBrowserAvailable: boolean;
  /** The folder relative links are read in (the thread's working directory). */
  baseDirectory: string | null;
}

const NavigationContext = createContext<Navigation | null>(null);

export function InternalBrowserNavigationProvider(props: {
  onOpen?: (url: string) => void;
  onOpenFile?: (location: FileLinkLocation) => void;
  baseDirectory?: string | null;
  children: ReactNode;
}) {
  const callbacks = useRef(props);
  callbacks.current = props;
  const hasBrowser = props.onOpen !== undefined;
  const baseDirectory = props.baseDirectory ?? null;
  const value = useMemo<Navigation>(
    () => ({
      internalBrowserAvailable: hasBrowser,
      baseDirectory,
      openLink: (href) => {
        const location = resolveLocalFileLinkLocation(href, baseDirectory);
        if (location && callbacks.current.onOpenFile) {
          callbacks.current.onOpenFile(location);
          return true;
        }
        const url = resolveInternalBrowserUrl(href);
        if (url && callbacks.current.onOpen) {
          callbacks.current.onOpen(url);
          return true;
        }
        void openExternalLink(href, baseDirectory).catch((error: unknown) => console.warn("[markdown] failed to open link", error));
        return true;
      },
    }),
    [hasBrowser, baseDirectory],
  );
  return <NavigationContext.Provider value={value}>{props.children}</NavigationContext.Provider>;
}

export function useInternalBrowserNavigation(): Navigation {
  return (
    useContext(NavigationContext) ?? {
      internalBrowserAvailable: false,
      baseDirectory: null,
      openLink: (href) => {
        void openExternalLink(href).catch((error: unknown) => console.warn("[markdown] failed to open link", error));
        return true;
      },
    }
  );
}
