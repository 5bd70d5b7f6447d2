// The toast queue: plain toasts replace each other; toasts sharing a stack
// key pile up to their stack limit.
import type { ReactNode } from "react";
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";

export const DEFAULT_TOAST_DURATION_MS = 5000;
export const DEFAULT_TOAST_STACK_LIMIT = 6;
export const TOAST_REMOVE_DELAY_MS = 1_000_000;

export interface ToastRecord {
  id: string;
  open: boolean;
  title?: ReactNode;
  description?: ReactNode;
  action?: { altText: string; label: ReactNode; onClick: () => void };
  variant?: "default" | "destructive";
  duration?: number;
  className?: string;
  stackKey?: string;
  stackLimit?: number;
}

export type ToastInput = Omit<ToastRecord, "id" | "open"> & { open?: boolean };

interface ToastState {
  toasts: ToastRecord[];
}

export const toastStore = createStore<ToastState>(() => ({ toasts: [] }));

let counter = 0;
function nextToastId(): string {
  counter = (counter + 1) % Number.MAX_SAFE_INTEGER;
  return String(counter);
}

export function effectiveStackLimit(limit: unknown): number {
  return typeof limit === "number" && Number.isFinite(limit) && limit > 0
    ? Math.max(1, Math.floor(limit))
    : DEFAULT_TOAST_STACK_LIMIT;
}

/** Puts the new toast first and trims the toasts it competes with. */
export function addToastToList(list: ToastRecord[], added: ToastRecord): ToastRecord[] {
  const next = [added, ...list];
  if (added.stackKey === undefined) {
    return next.filter((toast) => toast === added || toast.stackKey !== undefined);
  }
  const limit = effectiveStackLimit(added.stackLimit);
  let kept = 0;
  return next.filter((toast) => {
    if (toast.stackKey !== added.stackKey) return true;
    kept += 1;
    return kept <= limit;
  });
}

const removalTimers = new Map<string, ReturnType<typeof setTimeout>>();

function scheduleRemoval(id: string): void {
  if (removalTimers.has(id)) return;
  removalTimers.set(
    id,
    setTimeout(() => {
      removalTimers.delete(id);
      toastStore.setState((state) => ({ toasts: state.toasts.filter((toast) => toast.id !== id) }));
    }, TOAST_REMOVE_DELAY_MS),
  );
}

export function dismissToast(id?: string): void {
  toastStore.setState((state) => ({
    toasts: state.toasts.map((toast) => {
      if (id !== undefined && toast.id !== id) return toast;
      scheduleRemoval(toast.id);
      return { ...toast, open: false };
    }),
  }));
}

export function updateToast(id: string, patch: Partial<ToastInput>): void {
  toastStore.setState((state) => ({
    toasts: state.toasts.map((toast) => (toast.id === id ? { ...toast, ...patch } : toast)),
  }));
}

export function toast(input: ToastInput): { id: string; dismiss: () => void; update: (patch: Partial<ToastInput>) => void } {
  const id = nextToastId();
  const record: ToastRecord = { ...input, id, open: input.open ?? true };
  toastStore.setState((state) => ({ toasts: addToastToList(state.toasts, record) }));
  return { id, dismiss: () => dismissToast(id), update: (patch) => updateToast(id, patch) };
}

export function useToast() {
  const toasts = useStore(toastStore, (state) => state.toasts);
  return { toasts, toast, dismiss: dismissToast };
}
