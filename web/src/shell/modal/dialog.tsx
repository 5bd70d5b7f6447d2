// Dialog and alert-dialog primitives. A dialog belongs to the surrounding
// modal scope unless given one: a global dialog covers the window, a scoped
// one only its container (one chat tab, for example).
import { useEffect, useId, useRef, type HTMLAttributes, type MouseEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { DialogContext, useDialogContext, type DialogKind } from "./dialog_context";
import { useModalLayerRootOpen } from "./modal_layer_hooks";
import { GLOBAL_MODAL_SCOPE } from "./modal_layer_registry";
import { useModalLayerScope } from "./modal_layer_scope";

export interface DialogRootProps {
  open?: boolean;
  defaultOpen?: boolean;
  onOpenChange?: (open: boolean) => void;
  modalScope?: string;
  modal?: boolean;
  children: ReactNode;
}

function DialogRoot(props: DialogRootProps & { kind: DialogKind }) {
  const surrounding = useModalLayerScope();
  const scope = props.modalScope ?? surrounding.scope;
  const [open, setOpen] = useModalLayerRootOpen({
    idPrefix: props.kind,
    open: props.open,
    defaultOpen: props.defaultOpen,
    onOpenChange: props.onOpenChange,
    scope,
  });
  const titleId = useId();
  const descriptionId = useId();
  const value = {
    kind: props.kind,
    open,
    setOpen,
    scope,
    container: scope === GLOBAL_MODAL_SCOPE ? null : surrounding.container,
    edgeFade: surrounding.edgeFade,
    modal: props.modal ?? scope === GLOBAL_MODAL_SCOPE,
    titleId,
    descriptionId,
  };
  return <DialogContext.Provider value={value}>{props.children}</DialogContext.Provider>;
}

export function Dialog(props: DialogRootProps) {
  return <DialogRoot {...props} kind="dialog" />;
}

export function AlertDialog(props: DialogRootProps) {
  return <DialogRoot {...props} kind="alert-dialog" />;
}

export interface DialogContentProps extends HTMLAttributes<HTMLDivElement> {
  showCloseButton?: boolean;
  closeLabel?: string;
  onInteractOutside?: (event: Event) => void;
}

function ModalContent(props: DialogContentProps & { part: "dialog" | "alert-dialog" }) {
  const { showCloseButton, closeLabel = "Close", onInteractOutside, part, children, className, ...rest } = props;
  const context = useDialogContext(part === "dialog" ? "DialogContent" : "AlertDialogContent");
  const contentRef = useRef<HTMLDivElement>(null);
  const { open, setOpen, scope, container, kind } = context;

  useEffect(() => {
    if (!open) return undefined;
    contentRef.current?.focus();
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape" && !event.defaultPrevented) {
        event.preventDefault();
        setOpen(false);
      }
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [open, setOpen]);

  if (!open) return null;

  const onOverlayPointerDown = (event: MouseEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget) return;
    // Alert dialogs close only by their buttons; scoped dialogs ignore the
    // world outside their region.
    if (kind === "alert-dialog" || scope !== GLOBAL_MODAL_SCOPE) return;
    onInteractOutside?.(event.nativeEvent);
    if (!event.nativeEvent.defaultPrevented) setOpen(false);
  };

  const scoped = container !== null;
  const tree = (
    <div
      data-slot={`${part}-overlay`}
      data-state="open"
      className={`lu-dialog-overlay${scoped ? " lu-dialog-overlay--scoped" : ""}${context.edgeFade ? " lu-dialog-overlay--fade" : ""}`}
      onMouseDown={onOverlayPointerDown}
    >
      <div
        {...rest}
        ref={contentRef}
        tabIndex={-1}
        role={kind === "alert-dialog" ? "alertdialog" : "dialog"}
        aria-modal={context.modal}
        aria-labelledby={context.titleId}
        aria-describedby={context.descriptionId}
        data-slot={`${part}-content`}
        data-state="open"
        className={`lu-dialog-content${className ? ` ${className}` : ""}`}
      >
        {children}
        {showCloseButton && kind === "dialog" ? (
          <button type="button" className="lu-dialog-close" aria-label={closeLabel} onClick={() => setOpen(false)}>
            ×
          </button>
        ) : null}
      </div>
    </div>
  );
  return createPortal(tree, container ?? document.body);
}

export function DialogContent(props: DialogContentProps) {
  return <ModalContent showCloseButton {...props} part="dialog" />;
}

export function AlertDialogContent(props: Omit<DialogContentProps, "showCloseButton">) {
  return <ModalContent {...props} showCloseButton={false} part="alert-dialog" />;
}

function slotDiv(slot: string) {
  return function SlotDiv({ className, ...rest }: HTMLAttributes<HTMLDivElement>) {
    return <div {...rest} data-slot={slot} className={`lu-${slot}${className ? ` ${className}` : ""}`} />;
  };
}

export const DialogHeader = slotDiv("dialog-header");
export const DialogFooter = slotDiv("dialog-footer");
export const AlertDialogHeader = slotDiv("alert-dialog-header");
export const AlertDialogFooter = slotDiv("alert-dialog-footer");

export function DialogTitle(props: HTMLAttributes<HTMLHeadingElement>) {
  const { titleId } = useDialogContext("DialogTitle");
  return <h2 {...props} id={titleId} data-slot="dialog-title" />;
}

export function DialogDescription(props: HTMLAttributes<HTMLParagraphElement>) {
  const { descriptionId } = useDialogContext("DialogDescription");
  return <p {...props} id={descriptionId} data-slot="dialog-description" />;
}

export function AlertDialogTitle(props: HTMLAttributes<HTMLHeadingElement>) {
  const { titleId } = useDialogContext("AlertDialogTitle");
  return <h2 {...props} id={titleId} data-slot="alert-dialog-title" />;
}

export function AlertDialogDescription(props: HTMLAttributes<HTMLParagraphElement>) {
  const { descriptionId } = useDialogContext("AlertDialogDescription");
  return <p {...props} id={descriptionId} data-slot="alert-dialog-description" />;
}

function closingButton(slot: string, part: string) {
  return function ClosingButton({ onClick, ...rest }: HTMLAttributes<HTMLButtonElement>) {
    const { setOpen } = useDialogContext(part);
    return (
      <button
        type="button"
        {...rest}
        data-slot={slot}
        onClick={(event) => {
          onClick?.(event);
          if (!event.defaultPrevented) setOpen(false);
        }}
      />
    );
  };
}

export const AlertDialogAction = closingButton("alert-dialog-action", "AlertDialogAction");
export const AlertDialogCancel = closingButton("alert-dialog-cancel", "AlertDialogCancel");
