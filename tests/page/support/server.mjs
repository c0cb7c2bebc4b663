// A loopback static server for the page folder (ui/). Each test file starts its own on a free port.

import { createServer } from "node:http";
import { readFileSync } from "node:fs";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const UI_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../../ui");

// The libraries the app embeds beside the page, served under the same names: both read them from
// ui_libs/manifest.json.
const LIBRARIES_DIR = path.resolve(UI_DIR, "../ui_libs");
const LIBRARIES = Object.fromEntries(
  JSON.parse(readFileSync(path.join(LIBRARIES_DIR, "manifest.json"), "utf8")).libraries.map(({ name, file }) => [
    name,
    path.join(LIBRARIES_DIR, "node_modules", file),
  ]),
);

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".json": "application/json",
};

// Starts serving `root` (default ui/) on 127.0.0.1. Resolves with { url, close() }; `url` ends
// with "/" and names index.html.
export async function startServer(root = UI_DIR) {
  const server = createServer(async (request, response) => {
    try {
      const pathname = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
      // The browser asks for an icon the page does not have; answer without a console error.
      if (pathname === "/favicon.ico") {
        response.writeHead(204).end();
        return;
      }
      const relative = pathname === "/" ? "index.html" : pathname.replace(/^\/+/, "");
      const library = Object.hasOwn(LIBRARIES, relative) ? LIBRARIES[relative] : null;
      const file = library ?? path.resolve(root, relative);
      if (!library && file !== root && !file.startsWith(root + path.sep)) {
        response.writeHead(403).end();
        return;
      }
      const body = await readFile(file);
      response.writeHead(200, {
        "Content-Type": TYPES[path.extname(file)] ?? "application/octet-stream",
        "Cache-Control": "no-store",
      });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", resolve);
  });
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}
