// Frames per second of the web page beside the program on one thread, measured in the
// same run: vorantix-render --bench --threads 1, then the page in headless Chromium
// drawing the same frames of the same scene again and again for about two seconds,
// rounds interleaved. The page gets the scene with every other file of its folder but
// the scenes, as the program finds its maps there. Prints both rates and their ratio
// per round, and the median.
//
// Usage (from the source tree, with tests/browser's packages installed and the page
// built by make web):
//   node bench/web_speed.mjs build/release/vorantix-render build/web SCENE.3ds [CAMERA] [SIZE] [ROUNDS]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchChromium, listenLocally, pageServer } from '../tests/browser/host.mjs';

const [rendererArg, webDir, scene, camera = '0', size = '640x480', roundsText = '5'] = process.argv.slice(2);
// Run from the scene's folder, as the program finds maps beside a scene.
const renderer = path.resolve(rendererArg);
const rounds = Number(roundsText);
const frames = '0:100';
const sceneDir = path.dirname(path.resolve(scene));
const maps = readdirSync(sceneDir).filter((n) => !/\.3ds$/i.test(n) && statSync(path.join(sceneDir, n)).isFile());
const server = pageServer((url) => url === '/scene.3ds' ? scene
  : url.startsWith('/maps/') ? path.join(sceneDir, path.basename(url)) : path.join(webDir, path.basename(url)));

const work = mkdtempSync(path.join(tmpdir(), 'web-speed-'));
const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
let browser;
try {
  const base = await listenLocally(server);
  browser = await launchChromium(path.join(work, 'profile'));
  const page = await browser.newPage();
  await page.goto(`${base}/index.html`);
  await page.waitForFunction(() => window.vorantixPage !== undefined);
  const natives = [], webs = [];
  for (let r = 0; r < rounds; ++r) {
    const out = execFileSync(renderer, [scene, '--camera', camera, '--size', size, '--frames', frames, '--threads', '1',
      '--bench'], { cwd: path.dirname(scene), encoding: 'latin1' });
    const native = Number(/([0-9.]+) frames per second/.exec(out)[1]);
    const web = await page.evaluate(async (camera, size, maps) => {
      const files = [{ path: 'scene.3ds', bytes: new Uint8Array(await (await fetch('/scene.3ds')).arrayBuffer()) }];
      for (const name of maps) {
        const bytes = new Uint8Array(await (await fetch('/maps/' + encodeURIComponent(name))).arrayBuffer());
        files.push({ path: name, bytes: await window.vorantixPage.prepareFile(name, bytes) });
      }
      return window.vorantixPage.benchFrames(files, 'scene.3ds', { camera, size }, 0, 100, 2000);
    }, camera, size, maps);
    natives.push(native);
    webs.push(web);
    console.log(`round ${r + 1}: native ${native.toFixed(1)} fps, page ${web.toFixed(1)} fps, ${(web / native).toFixed(2)} of native`);
  }
  console.log(`median: native ${median(natives).toFixed(1)} fps, page ${median(webs).toFixed(1)} fps, ` +
    `${(median(webs) / median(natives)).toFixed(2)} of native`);
} finally {
  if (browser) await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
