import { createContext, useContext, useMemo, type ReactNode } from "react";
import { GLOBAL_MODAL_SCOPE } from "./modal_layer_registry";

export interface ModalLayerScopeValue {
  scope: string;
  container: HTMLElement | null;
  edgeFade: boolean;
}

const DEFAULT_SCOPE: ModalLayerScopeValue = { scope: GLOBAL_MODAL_SCOPE, container: null, edgeFade: false };

const ModalLayerScopeContext = createContext<ModalLayerScopeValue>(DEFAULT_SCOPE);

export function ModalLayerScopeProvider(props: {
  scope: string;
  container?: HTMLElement | null;
  edgeFade?: boolean;
  children: ReactNode;
}) {
  const { scope, container = null, edgeFade = false, children } = props;
  const value = useMemo(() => ({ scope, container, edgeFade }), [scope, container, edgeFade]);
  return <ModalLayerScopeContext.Provider value={value}>{children}</ModalLayerScopeContext.Provider>;
}

export function useModalLayerScope(): ModalLayerScopeValue {
  return useContext(ModalLayerScopeContext);
}
