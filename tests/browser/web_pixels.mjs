// The web page against the program, in a real browser: headless Chromium opens the
// built page (build/web) served on 127.0.0.1, and for each scene, mode, camera and
// depth-buffer setting draws frames through the page, reads back its canvas, and
// compares every pixel with vorantix-render's PNG of the same frame. Prints one line
// per difference and a closing count; exits 1 when any picture differs.
//
// Usage: node web_pixels.mjs VORANTIX_RENDER WEB_DIR WORK_DIR SIZE FRAMES SCENE.3ds[:MAP,MAP...]...
//   SIZE: WxH; FRAMES: comma-separated, e.g. 0,20,40. Maps are the files given with
//   the scene (a scene's folder's pictures by default: every .bmp .cel .gif .tga .png
//   .jpg .jpeg beside it).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchChromium, listenLocally, pageServer } from './host.mjs';

const [renderer, webDir, workRoot, size, framesText, ...sceneArgs] = process.argv.slice(2);
const frames = framesText.split(',').map(Number);
const [width, height] = size.split('x').map(Number);
const modes = ['plain', 'materials', 'chrome', 'lit'];
const work = mkdtempSync(path.join(workRoot || tmpdir(), 'web-pixels-'));

const pictures = /\.(bmp|cel|gif|tga|png|jpg|jpeg)$/i;
const scenes = sceneArgs.map((arg) => {
  const [scene, maps] = arg.split(':');
  const folder = path.dirname(scene);
  const list = maps ? maps.split(',') : readdirSync(folder).filter((f) => pictures.test(f)).map((f) => path.join(folder, f));
  return { scene, maps: list };
});

// Files are served by their index in `served`, the page's own files by name.
const served = [];
const server = pageServer((url) => {
  const m = /^\/files\/(\d+)\//.exec(url);
  if (m) return served[Number(m[1])] ?? null;
  if (/^\/[a-z]+\.(html|js|wasm)$/.test(url)) return path.join(webDir, url.slice(1));
  return url === '/' ? path.join(webDir, 'index.html') : null;
});
const urlOf = (file) => {
  served.push(file);
  return `/files/${served.length - 1}/${encodeURIComponent(path.basename(file))}`;
};

function cameraCount(scene) {
  const out = execFileSync(renderer, [scene, '--stats', '--size', '64x48', '--out', path.join(work, 'stats%d.png')],
    { cwd: path.dirname(scene), encoding: 'latin1', stdio: ['ignore', 'pipe', 'ignore'] });
  const m = /Total number of nonuser cameras: (\d+)/.exec(out);
  return m ? Number(m[1]) : 0;
}

// vorantix-render's pictures of the frames, as raw RGB bytes.
function nativeFrames(scene, options) {
  const pattern = path.join(work, 'native%d.png');
  execFileSync(renderer, [scene, ...options, '--frames', `${frames[0]}:${frames[frames.length - 1]}:${frames.length > 1 ? frames[1] - frames[0] : 1}`, '--out', pattern],
    { cwd: path.dirname(scene), stdio: 'ignore' });
  return frames.map((f) => {
    const png = pattern.replace('%d', String(f));
    const rgb = execFileSync('convert', [png, '-depth', '8', 'rgb:-'], { maxBuffer: 1 << 28 });
    rmSync(png);
    return rgb;
  });
}

let browser;
let failures = 0, compared = 0;
try {
  const base = await listenLocally(server);
  browser = await launchChromium(path.join(work, 'profile'));
  const page = await browser.newPage();
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.goto(`${base}/index.html`);
  await page.waitForFunction(() => window.vorantixPage !== undefined);
  for (const { scene, maps } of scenes) {
    const sceneUrl = urlOf(scene);
    const mapUrls = maps.map(urlOf);
    const cameras = ['user'];
    if (cameraCount(scene) > 0) cameras.push('0');
    for (const camera of cameras)
      for (const mode of modes)
        for (const zbuffer of [false, true]) {
          const options = ['--size', size, '--mode', mode, '--camera', camera, ...(zbuffer ? ['--zbuffer'] : [])];
          const want = nativeFrames(scene, options);
          const got = await page.evaluate(async (sceneUrl, mapUrls, o, frames) => {
            const fetchBytes = async (u) => new Uint8Array(await (await fetch(u)).arrayBuffer());
            const name = (u) => decodeURIComponent(u.split('/').pop());
            const files = [{ path: name(sceneUrl), bytes: await fetchBytes(sceneUrl) }];
            for (const u of mapUrls) files.push({ path: name(u), bytes: await window.vorantixPage.prepareFile(name(u), await fetchBytes(u)) });
            const pictures = await window.vorantixPage.renderFrames(files, name(sceneUrl), o, frames);
            // The canvas holds the last frame: read it back as a person's screen would show it.
            const canvas = document.getElementById('screen');
            const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            const last = pictures[pictures.length - 1];
            let canvasSame = shown.length === last.length / 3 * 4;
            for (let i = 0, j = 0; canvasSame && j < last.length; i += 4, j += 3)
              canvasSame = shown[i] === last[j] && shown[i + 1] === last[j + 1] && shown[i + 2] === last[j + 2];
            const hex = (a) => Array.from(a, (b) => b.toString(16).padStart(2, '0')).join('');
            return { frames: pictures.map(hex), canvasSame };
          }, sceneUrl, mapUrls, { size, mode, camera, zbuffer }, frames);
          frames.forEach((f, i) => {
            ++compared;
            const ours = Buffer.from(got.frames[i], 'hex');
            if (!ours.equals(want[i])) {
              let differing = 0;
              for (let k = 0; k < Math.min(ours.length, want[i].length); k += 3)
                if (ours[k] !== want[i][k] || ours[k + 1] !== want[i][k + 1] || ours[k + 2] !== want[i][k + 2]) ++differing;
              console.log(`DIFFERS ${path.basename(scene)} camera ${camera} ${mode}${zbuffer ? ' zbuffer' : ''} frame ${f}: ${differing} of ${width * height} pixels`);
              ++failures;
            }
          });
          if (!got.canvasSame) {
            console.log(`CANVAS ${path.basename(scene)} camera ${camera} ${mode}: the canvas does not show the frame drawn`);
            ++failures;
          }
        }
  }
  // The test URL: one frame drawn from the address alone, then the title says so.
  {
    const { scene, maps } = scenes[0];
    const query = new URLSearchParams({
      scene: urlOf(scene), maps: maps.map(urlOf).join(','), frame: '20', mode: 'lit', camera: 'user',
      size, zbuffer: '1',
    });
    const want = nativeFrames(scene, ['--size', size, '--mode', 'lit', '--camera', 'user', '--zbuffer']);
    const test = await browser.newPage();
    await test.goto(`${base}/index.html?${query}`);
    await test.waitForFunction(() => document.title === 'ready' || document.title.startsWith('error'), { timeout: 60000 });
    const title = await test.title();
    const shown = await test.evaluate(() => {
      const c = document.getElementById('screen');
      return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
    });
    const rgb = Buffer.from(shown.filter((_, i) => i % 4 !== 3));
    ++compared;
    if (title !== 'ready' || !rgb.equals(want[frames.indexOf(20)])) {
      console.log(`TEST URL ${path.basename(scene)}: title "${title}", picture ${rgb.equals(want[frames.indexOf(20)]) ? 'same' : 'differs'}`);
      ++failures;
    }
    await test.close();
  }
  for (const p of problems) {
    console.log(`CONSOLE ${p}`);
    ++failures;
  }
} finally {
  if (browser) await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
console.log(`${compared - failures} pictures identical, ${failures} differ`);
process.exit(failures ? 1 : 0);
