import { createContext, useContext } from "react";

export type DialogKind = "dialog" | "alert-dialog";

export interface DialogContextValue {
  kind: DialogKind;
  open: boolean;
  setOpen: (open: boolean) => void;
  scope: string;
  container: HTMLElement | null;
  edgeFade: boolean;
  modal: boolean;
  titleId: string;
  descriptionId: string;
}

export const DialogContext = createContext<DialogContextValue | null>(null);

export function useDialogContext(part: string): DialogContextValue {
  const value = useContext(DialogContext);
  if (!value) throw new Error(`${part} must be used within a Dialog or AlertDialog`);
  return value;
}
