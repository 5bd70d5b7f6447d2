import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { AlertDialog, AlertDialogCancel, AlertDialogContent, AlertDialogTitle, Dialog, DialogContent, DialogTitle } from "../modal/dialog";
import { useGlobalModalLayerOpen, useModalLayerOpen } from "../modal/modal_layer_hooks";
import { ModalLayerScopeProvider } from "../modal/modal_layer_scope";
import { addToastToList, dismissToast, toast, toastStore, type ToastRecord } from "../modal/toast_store";

function record(id: string, extra: Partial<ToastRecord> = {}): ToastRecord {
  return { id, open: true, ...extra };
}

afterEach(() => toastStore.setState({ toasts: [] }));

describe("toast queue", () => {
  it("keeps only the newest plain toast", () => {
    toast({ title: "one" });
    toast({ title: "two" });
    toast({ title: "three" });
    const titles = toastStore.getState().toasts.map((item) => item.title);
    expect(titles).toEqual(["three"]);
  });

  it("keeps the newest toasts of one stack up to its limit", () => {
    let list: ToastRecord[] = [record("plain")];
    for (let index = 1; index <= 7; index += 1) {
      list = addToastToList(list, record(`undo-${index}`, { stackKey: "thread-delete-undo", stackLimit: 6 }));
    }
    expect(list.map((item) => item.id)).toEqual(["undo-7", "undo-6", "undo-5", "undo-4", "undo-3", "undo-2", "plain"]);
  });

  it.each([
    [0, 6],
    [Number.NaN, 6],
    [2.9, 2],
  ])("stack limit %s keeps %s", (limit, kept) => {
    let list: ToastRecord[] = [];
    for (let index = 0; index < 8; index += 1) {
      list = addToastToList(list, record(String(index), { stackKey: "k", stackLimit: limit }));
    }
    expect(list).toHaveLength(kept);
  });

  it("marks dismissed toasts closed", () => {
    const { id } = toast({ title: "x" });
    dismissToast(id);
    expect(toastStore.getState().toasts[0]?.open).toBe(false);
  });
});

function LayerProbe() {
  const anyOpen = useModalLayerOpen();
  const globalOpen = useGlobalModalLayerOpen();
  return <output data-testid="layers">{`${anyOpen}:${globalOpen}`}</output>;
}

describe("modal layers", () => {
  it("counts a scoped dialog as a layer but not as a global one", () => {
    const container = document.createElement("div");
    document.body.appendChild(container);
    render(
      <>
        <LayerProbe />
        <ModalLayerScopeProvider scope="chat:tab-1" container={container}>
          <Dialog defaultOpen>
            <DialogContent>
              <DialogTitle>Scoped</DialogTitle>
            </DialogContent>
          </Dialog>
        </ModalLayerScopeProvider>
      </>,
    );
    expect(screen.getByTestId("layers")).toHaveTextContent("true:false");
    expect(container.querySelector('[data-slot="dialog-content"][data-state="open"]')).not.toBeNull();
    fireEvent.mouseDown(container.querySelector('[data-slot="dialog-overlay"]')!);
    expect(screen.getByTestId("layers")).toHaveTextContent("true:false");
  });

  it("closes a global dialog on an outside press, an alert dialog only by its buttons", () => {
    render(
      <>
        <LayerProbe />
        <Dialog defaultOpen>
          <DialogContent>
            <DialogTitle>Global</DialogTitle>
          </DialogContent>
        </Dialog>
      </>,
    );
    expect(screen.getByTestId("layers")).toHaveTextContent("true:true");
    fireEvent.mouseDown(document.querySelector('[data-slot="dialog-overlay"]')!);
    expect(screen.getByTestId("layers")).toHaveTextContent("false:false");
  });

  it("keeps an alert dialog open on outside presses", () => {
    render(
      <>
        <LayerProbe />
        <AlertDialog defaultOpen>
          <AlertDialogContent>
            <AlertDialogTitle>Alert</AlertDialogTitle>
            <AlertDialogCancel>Keep</AlertDialogCancel>
          </AlertDialogContent>
        </AlertDialog>
      </>,
    );
    fireEvent.mouseDown(document.querySelector('[data-slot="alert-dialog-overlay"]')!);
    expect(screen.getByTestId("layers")).toHaveTextContent("true:true");
    act(() => screen.getByText("Keep").click());
    expect(screen.getByTestId("layers")).toHaveTextContent("false:false");
  });
});
