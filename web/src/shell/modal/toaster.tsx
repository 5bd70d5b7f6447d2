// Shows the toast queue. F8 moves the focus to the toast region.
import { useEffect, useRef } from "react";
import { DEFAULT_TOAST_DURATION_MS, dismissToast, useToast, type ToastRecord } from "./toast_store";

function ToastView({ record, closeLabel }: { record: ToastRecord; closeLabel: string }) {
  useEffect(() => {
    if (!record.open) return undefined;
    const timer = setTimeout(() => dismissToast(record.id), record.duration ?? DEFAULT_TOAST_DURATION_MS);
    return () => clearTimeout(timer);
  }, [record.id, record.open, record.duration]);
  if (!record.open) return null;
  return (
    <li
      className={`lu-toast lu-toast--${record.variant ?? "default"}${record.className ? ` ${record.className}` : ""}`}
      data-state="open"
      role="status"
    >
      {record.title ? <div className="lu-toast-title">{record.title}</div> : null}
      {record.description ? <div className="lu-toast-description">{record.description}</div> : null}
      {record.action ? (
        <button type="button" className="lu-toast-action" aria-label={record.action.altText} onClick={record.action.onClick}>
          {record.action.label}
        </button>
      ) : null}
      <button type="button" className="lu-toast-close" aria-label={closeLabel} onClick={() => dismissToast(record.id)}>
        ×
      </button>
    </li>
  );
}

export function Toaster({ closeLabel, regionLabel }: { closeLabel: string; regionLabel: string }) {
  const { toasts } = useToast();
  const regionRef = useRef<HTMLOListElement>(null);
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "F8") regionRef.current?.focus();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);
  return (
    <ol ref={regionRef} className="lu-toast-viewport" tabIndex={-1} aria-label={regionLabel}>
      {toasts.map((record) => (
        <ToastView key={record.id} record={record} closeLabel={closeLabel} />
      ))}
    </ol>
  );
}
