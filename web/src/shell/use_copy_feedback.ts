// Copies a text to the clipboard and reports "copied" for a moment.
import { useEffect, useRef, useState } from "react";

export function useCopyFeedback(durationMs: number): { copied: boolean; copy: (text: string) => void } {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);
  const copy = (text: string) => {
    void navigator.clipboard
      ?.writeText(text)
      .then(() => {
        setCopied(true);
        if (timer.current) clearTimeout(timer.current);
        timer.current = setTimeout(() => setCopied(false), durationMs);
      })
      .catch(() => setCopied(false));
  };
  return { copied, copy };
}
