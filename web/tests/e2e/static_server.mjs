#!/usr/bin/env node
// A tiny static server for the built front end on 127.0.0.1 (port 0 unless
// given). It looks paths up the way the desktop program serves its assets:
// "/dynamic-island" -> "/dynamic-island/index.html", unknown routes -> the
// application page.
import { readFile, stat } from "node:fs/promises";
import { createServer } from "node:http";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { contentTypeFor } from "../../scripts/content_types.mjs";

async function isFile(path) {
  try {
    return (await stat(path)).isFile();
  } catch {
    return false;
  }
}

/** Candidate files for a request path, in lookup order. */
export function lookupCandidates(requestPath) {
  let path = requestPath.endsWith("/") ? requestPath.slice(0, -1) : requestPath;
  try {
    path = decodeURIComponent(path);
  } catch {
    // An undecodable path cannot name an asset; it falls back below.
  }
  path = path.replace(/^\/+/, "");
  if (path === "") return ["index.html"];
  return [path, `${path}.html`, `${path}/index.html`, "index.html"];
}

export async function startStaticServer(root, port = 0) {
  const base = resolve(root);
  const server = createServer(async (request, response) => {
    try {
      const url = new URL(request.url ?? "/", "http://127.0.0.1");
      for (const candidate of lookupCandidates(url.pathname)) {
        const file = normalize(join(base, candidate));
        if (file !== base && !file.startsWith(base + sep)) continue;
        if (!(await isFile(file))) continue;
        response.writeHead(200, { "content-type": contentTypeFor(extname(file)), "cache-control": "no-store" });
        response.end(await readFile(file));
        return;
      }
      response.writeHead(404).end();
    } catch {
      response.writeHead(500).end();
    }
  });
  await new Promise((resolveListen) => server.listen(port, "127.0.0.1", resolveListen));
  const { port: boundPort } = server.address();
  return {
    url: `http://127.0.0.1:${boundPort}`,
    server,
    close: () => new Promise((resolveClose) => server.close(resolveClose)),
  };
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const root = process.argv[2] ?? "dist";
  const port = Number(process.argv[3] ?? 0);
  const { url } = await startStaticServer(root, port);
  console.log(`serving ${root} at ${url}`);
}
