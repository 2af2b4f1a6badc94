// The export in a real browser: three.js's GLTFLoader in headless Chromium loads each
// scene's .glb, poses it at frame F with an AnimationMixer and renders it from the
// exported camera 0 in flat white; its silhouette is compared with the renderer's own
// picture of the same frame from the same camera, so that the faces turned away, the
// winding and the double-sided materials are checked with the shapes. Prints one line per scene and frame with the intersection over
// union, and exits 1 when one is below the bound.
//
// Usage: node silhouette.mjs VORANTIX_RENDER WORK_DIR FRAMES SCENE.3ds...
//   FRAMES: comma-separated frames, e.g. 0,20,40; a frame past a scene's end frame,
//   which the player never shows and the export does not hold, is taken at the end frame.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const [renderer, workRoot, framesText, ...scenes] = process.argv.slice(2);
const frames = framesText.split(',').map(Number);
const width = 320, height = 240;
const bound = 0.97;
const fps = 1193182 / 65536;

const work = mkdtempSync(path.join(workRoot || tmpdir(), 'silhouette-'));
const roots = { '/three/': path.join(here, 'node_modules/three/'), '/files/': work + '/' };
const types = { '.js': 'text/javascript', '.html': 'text/html', '.glb': 'model/gltf-binary', '.png': 'image/png' };
const page_html = `<!doctype html><html><body style="margin:0">
<script type="importmap">{"imports":{"three":"/three/build/three.module.js","three/addons/":"/three/examples/jsm/"}}</script>
<script type="module">
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
const renderer = new THREE.WebGLRenderer({ antialias: false, preserveDrawingBuffer: true });
renderer.setSize(${width}, ${height});
document.body.appendChild(renderer.domElement);
// Flat white on the sides each material shows: its front, or both for a double-sided one.
const white = new THREE.MeshBasicMaterial({ color: 0xffffff });
const whiteBoth = new THREE.MeshBasicMaterial({ color: 0xffffff, side: THREE.DoubleSide });
window.pose = async (glbUrl, pngUrl, seconds) => {
  const gltf = await new GLTFLoader().loadAsync(glbUrl);
  const scene = gltf.scene;
  scene.traverse((object) => {
    if (object.isMesh) object.material = object.material.side === THREE.DoubleSide ? whiteBoth : white;
  });
  const mixer = new THREE.AnimationMixer(scene);
  for (const clip of gltf.animations) {
    const action = mixer.clipAction(clip);
    action.setLoop(THREE.LoopOnce);
    action.clampWhenFinished = true;
    action.play();
  }
  mixer.setTime(seconds);
  scene.updateMatrixWorld(true);
  const camera = gltf.cameras[0];
  // The renderer samples a pixel at its top left corner, not at its centre as WebGL
  // does: the view moves by half a pixel so that both sample the same points.
  camera.setViewOffset(${width}, ${height}, 0.5, 0.5, ${width}, ${height});
  renderer.setClearColor(0x000000);
  renderer.render(scene, camera);
  const gl = renderer.getContext();
  const ours = new Uint8Array(${width} * ${height} * 4);
  gl.readPixels(0, 0, ${width}, ${height}, gl.RGBA, gl.UNSIGNED_BYTE, ours);
  const image = new Image();
  image.src = pngUrl;
  await image.decode();
  const canvas = document.createElement('canvas');
  canvas.width = ${width};
  canvas.height = ${height};
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  const theirs = context.getImageData(0, 0, ${width}, ${height}).data;
  let both = 0, either = 0, covered = 0;
  for (let y = 0; y < ${height}; ++y)
    for (let x = 0; x < ${width}; ++x) {
      // readPixels counts rows from the bottom.
      const a = ours[((${height} - 1 - y) * ${width} + x) * 4] > 127;
      const i = (y * ${width} + x) * 4;
      const b = theirs[i] + theirs[i + 1] + theirs[i + 2] > 0;
      if (a && b) ++both;
      if (a || b) ++either;
      if (b) ++covered;
    }
  return { iou: either ? both / either : 1, covered };
};
window.ready = true;
</script></body></html>`;

const server = createServer((request, response) => {
  const url = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  if (url === '/') {
    response.writeHead(200, { 'content-type': 'text/html' });
    response.end(page_html);
    return;
  }
  for (const [prefix, root] of Object.entries(roots)) {
    if (!url.startsWith(prefix)) continue;
    const file = path.join(root, url.slice(prefix.length));
    if (!file.startsWith(root)) break;
    try {
      const body = readFileSync(file);
      response.writeHead(200, { 'content-type': types[path.extname(file)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      break;
    }
    return;
  }
  response.writeHead(404);
  response.end();
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  `--user-data-dir=${path.join(work, 'profile')}`];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', args });
let failed = false;
try {
  const page = await browser.newPage();
  page.on('console', (m) => { if ((m.type() === 'error' || m.type() === 'warn') && !m.text().includes('GL Driver')) console.log(`page: ${m.text()}`); });
  page.on('pageerror', (error) => console.log(`page error: ${error.message}`));
  await page.goto(origin + '/');
  await page.waitForFunction('window.ready === true');
  for (const scene of scenes) {
    const name = path.basename(scene).replace(/\.3ds$/i, '');
    const tracks = execFileSync(renderer, [scene, '--dump-tracks'], { encoding: 'utf8' });
    const end = Number(/frames -?\d+ to (-?\d+)/.exec(tracks)[1]);
    execFileSync(renderer, [scene, '--out', path.join(work, `${name}.glb`)], { stdio: 'ignore' });
    for (const wanted of [...new Set(frames.map((f) => Math.min(f, Math.max(end, 0))))]) {
      const png = `${name}-${wanted}.png`;
      execFileSync(renderer, [scene, '--camera', '0', '--frames', String(wanted), '--mode', 'chrome',
        '--size', `${width}x${height}`, '--out', path.join(work, png)], { stdio: 'ignore' });
      const { iou, covered } = await page.evaluate((g, p, s) => window.pose(g, p, s), `/files/${name}.glb`, `/files/${png}`,
        wanted / fps);
      if (process.env.SILHOUETTE_SHOTS) await page.screenshot({ path: path.join(work, `${name}-${wanted}-three.png`) });
      const ok = iou >= bound;
      if (!ok) failed = true;
      console.log(`${ok ? 'ok  ' : 'FAIL'} ${name} frame ${wanted}: intersection over union ${iou.toFixed(4)}` +
        ` (${covered} pixels covered)`);
    }
  }
} finally {
  await browser.close();
  server.close();
  if (!failed) rmSync(work, { recursive: true, force: true });
  else console.log(`pictures kept in ${work}`);
}
process.exit(failed ? 1 : 0);
