// What the browser tests and the page's benchmarks share: a local server for a page and
// its files, and headless Chromium with a profile of its own.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const types = { '.wasm': 'application/wasm', '.js': 'text/javascript', '.html': 'text/html' };

// A server that answers each request with what `find` gives for its path (the query left
// out, escapes decoded): the bytes to send, the name of a file to send, or null for 404.
export function pageServer(find) {
  return createServer((request, response) => {
    try {
      const url = decodeURIComponent(request.url.split('?')[0]);
      const found = find(url);
      if (found === null || found === undefined) throw new Error('not served');
      const body = Buffer.isBuffer(found) ? found : readFileSync(found);
      const type = types[path.extname(Buffer.isBuffer(found) ? url : found)] ?? 'application/octet-stream';
      response.writeHead(200, { 'Content-Type': type });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
}

// Listens on a free port of 127.0.0.1; resolves to the server's origin.
export async function listenLocally(server) {
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return `http://127.0.0.1:${server.address().port}`;
}

// Headless Chromium (CHROMIUM, else Debian's) with its profile in `profile`; without a
// sandbox only when run as root, where Chromium refuses to start with one.
export function launchChromium(profile, extraArgs = []) {
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', ...extraArgs, `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args });
}
