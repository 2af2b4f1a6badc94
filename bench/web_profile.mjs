// Where the web page's time goes: the page (built with its function names kept,
// TZ_KEEP_NAMES=1 make web) draws the same frames of a scene again and again for a few
// seconds under the browser's sampling profiler, and the functions that took the most
// time of their own are printed with their share, the emulated rounding's operations
// (towardZero...) summed apart and then by the function that called them.
//
// Usage (from the source tree, with tests/browser's packages installed):
//   node bench/web_profile.mjs build/web SCENE.3ds [CAMERA] [SIZE] [SECONDS] [LINES]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchChromium, listenLocally, pageServer } from '../tests/browser/host.mjs';

const [webDir, scene, camera = '0', size = '640x480', secondsText = '5', linesText = '25'] = process.argv.slice(2);
const server = pageServer((url) => url === '/scene.3ds' ? scene : path.join(webDir, path.basename(url)));

const work = mkdtempSync(path.join(tmpdir(), 'web-profile-'));
let browser;
try {
  const base = await listenLocally(server);
  browser = await launchChromium(path.join(work, 'profile'));
  const page = await browser.newPage();
  await page.goto(`${base}/index.html`);
  await page.waitForFunction(() => window.vorantixPage !== undefined);
  const bench = (ms) => page.evaluate(async (camera, size, ms) => {
    const bytes = new Uint8Array(await (await fetch('/scene.3ds')).arrayBuffer());
    return window.vorantixPage.benchFrames([{ path: 'scene.3ds', bytes }], 'scene.3ds', { camera, size }, 0, 100, ms);
  }, camera, size, ms);
  await bench(1000);  // the module compiled by the optimising tier first
  const session = await page.createCDPSession();
  await session.send('Profiler.enable');
  await session.send('Profiler.setSamplingInterval', { interval: 100 });
  await session.send('Profiler.start');
  const fps = await bench(Number(secondsText) * 1000);
  const { profile } = await session.send('Profiler.stop');
  const self = new Map();
  const dt = profile.timeDeltas;
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  for (let i = 0; i < profile.samples.length; ++i) {
    const name = byId.get(profile.samples[i]).callFrame.functionName || '(anonymous)';
    self.set(name, (self.get(name) || 0) + (dt[i] || 0));
  }
  const total = [...self.values()].reduce((a, b) => a + b, 0);
  const rows = [...self.entries()].sort((a, b) => b[1] - a[1]);
  const emulated = rows.filter(([n]) => n.includes('towardZero')).reduce((a, [, t]) => a + t, 0);
  console.log(`${fps.toFixed(1)} fps; emulated operations ${(100 * emulated / total).toFixed(1)} % of the samples`);
  for (const [name, t] of rows.slice(0, Number(linesText)))
    console.log(`${(100 * t / total).toFixed(1).padStart(5)} %  ${name}`);
  // The emulated operations by the function that called them.
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n);
  const callers = new Map();
  for (let i = 0; i < profile.samples.length; ++i) {
    const node = byId.get(profile.samples[i]);
    const name = node.callFrame.functionName;
    if (!name.includes('towardZero')) continue;
    const up = parent.get(node.id);
    const key = `${name} from ${up ? up.callFrame.functionName : '?'}`;
    callers.set(key, (callers.get(key) || 0) + (dt[i] || 0));
  }
  console.log('emulated operations by caller:');
  for (const [key, t] of [...callers.entries()].sort((a, b) => b[1] - a[1]).slice(0, Number(linesText)))
    console.log(`${(100 * t / total).toFixed(1).padStart(5)} %  ${key}`);
} finally {
  if (browser) await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
