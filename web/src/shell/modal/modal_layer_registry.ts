// One registry of the open modal layers of the page, so that shortcuts, the
// settings panel's Escape key and native overlays know whether a modal
// surface is open, and whether it covers the whole window.

export const GLOBAL_MODAL_SCOPE = "global";

type Listener = () => void;

class ModalLayerRegistry {
  private readonly layers = new Map<string, string>();
  private readonly listeners = new Set<Listener>();
  private version = 0;

  set(id: string, scope: string): void {
    if (this.layers.get(id) === scope) return;
    this.layers.set(id, scope);
    this.changed();
  }

  remove(id: string): void {
    if (this.layers.delete(id)) this.changed();
  }

  anyOpen(): boolean {
    return this.layers.size > 0;
  }

  anyGlobalOpen(): boolean {
    for (const scope of this.layers.values()) if (scope === GLOBAL_MODAL_SCOPE) return true;
    return false;
  }

  subscribe = (listener: Listener): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  getVersion = (): number => this.version;

  private changed(): void {
    this.version += 1;
    for (const listener of [...this.listeners]) listener();
  }
}

export const modalLayerRegistry = new ModalLayerRegistry();
