// Builds the bridge shim as one self-contained script (dist/bridge/shim.js)
// that the desktop program injects into every UI page before its scripts run.
import { resolve } from "node:path";
import { defineConfig } from "vite";

export default defineConfig({
  publicDir: false,
  build: {
    outDir: "dist/bridge",
    emptyOutDir: false,
    target: "es2020",
    minify: false,
    lib: {
      entry: resolve(import.meta.dirname, "src/bridge/shim_entry.ts"),
      formats: ["iife"],
      name: "ZazavaBridgeShim",
      fileName: () => "shim.js",
    },
  },
});
