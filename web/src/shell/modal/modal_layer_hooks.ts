import { useCallback, useEffect, useId, useState, useSyncExternalStore } from "react";
import { GLOBAL_MODAL_SCOPE, modalLayerRegistry } from "./modal_layer_registry";

/** Registers the layer while it is open. */
export function useModalLayerReporter(id: string, open: boolean, scope: string = GLOBAL_MODAL_SCOPE): void {
  useEffect(() => {
    if (!open) return undefined;
    modalLayerRegistry.set(id, scope);
    return () => modalLayerRegistry.remove(id);
  }, [id, open, scope]);
}

function useRegistryVersion(): number {
  return useSyncExternalStore(modalLayerRegistry.subscribe, modalLayerRegistry.getVersion);
}

export function useModalLayerOpen(): boolean {
  useRegistryVersion();
  return modalLayerRegistry.anyOpen();
}

export function useGlobalModalLayerOpen(): boolean {
  useRegistryVersion();
  return modalLayerRegistry.anyGlobalOpen();
}

export interface ModalLayerRootOptions {
  idPrefix: string;
  open?: boolean;
  defaultOpen?: boolean;
  onOpenChange?: (open: boolean) => void;
  scope?: string;
}

/** Controlled or internal open state of a dialog root, reported to the registry. */
export function useModalLayerRootOpen(options: ModalLayerRootOptions): [boolean, (open: boolean) => void] {
  const { idPrefix, open, defaultOpen = false, onOpenChange, scope = GLOBAL_MODAL_SCOPE } = options;
  const uniqueId = useId();
  const [internalOpen, setInternalOpen] = useState(defaultOpen);
  const isOpen = open ?? internalOpen;
  useModalLayerReporter(`${idPrefix}:${uniqueId}`, isOpen, scope);
  const handleOpenChange = useCallback(
    (next: boolean) => {
      if (open === undefined) setInternalOpen(next);
      onOpenChange?.(next);
    },
    [open, onOpenChange],
  );
  return [isOpen, handleOpenChange];
}
