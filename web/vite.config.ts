/// <reference types="vitest/config" />
// Multi-page static build of the front end: the application page, the
// dynamic-island page and the not-found page. public/ (the stand-alone
// new-tab page, icons) is copied as it is.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import react from "@vitejs/plugin-react";
import { defineConfig, type Plugin } from "vite";

// The WebAssembly Markdown converter is loaded at run time as a classic
// script (it finds markdown.wasm beside itself), so both files are copied
// from the local package into dist/markdown-wasm/ as they are.
function markdownWasmAssets(): Plugin {
  const dist = resolve(import.meta.dirname, "node_modules/markdown-wasm/dist");
  return {
    name: "zazava-markdown-wasm-assets",
    apply: "build",
    generateBundle() {
      for (const file of ["markdown.js", "markdown.wasm"]) {
        let source: string | Buffer = readFileSync(resolve(dist, file));
        // The source map is not shipped; drop the reference to it.
        if (file.endsWith(".js")) source = source.toString("utf8").replace(/\n\/\/# sourceMappingURL=.*\s*$/, "\n");
        this.emitFile({ type: "asset", fileName: `markdown-wasm/${file}`, source });
      }
    },
  };
}

export default defineConfig({
  plugins: [react(), markdownWasmAssets()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    sourcemap: false,
    // The diagram library is large and loaded only when a diagram is drawn.
    chunkSizeWarningLimit: 2_500,
    rollupOptions: {
      input: {
        main: resolve(import.meta.dirname, "index.html"),
        island: resolve(import.meta.dirname, "dynamic-island/index.html"),
        notFound: resolve(import.meta.dirname, "404.html"),
      },
    },
  },
  server: { host: "127.0.0.1", port: 3000, strictPort: true },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}", "scripts/**/*.test.mjs"],
    setupFiles: ["./vitest.setup.ts"],
    restoreMocks: true,
    // CTest runs the units beside the other suites: loading a screen's module
    // graph into jsdom can take several seconds on a busy machine.
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});
