// The player's viewer features in the web page: the demo plays from a dropped folder
// that holds a second scene; paused (P), each of the mouse's moves changes the picture
// (a left drag orbits, the wheel moves, a right drag pans), H shows the line over the
// picture, V prints the view as vorantix-render options, PageDown reads the folder's
// other scene, and a dropped file that is no scene keeps the scene playing with the
// reason over the picture. Exits 1 on a failure.
//
// Usage: node web_viewer.mjs WEB_DIR DEMO.3ds OTHER.3ds
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchChromium, listenLocally, pageServer } from './host.mjs';

const [webDir, demo, other] = process.argv.slice(2);
const demoDir = path.dirname(demo);
const mapNames = ['wood.bmp', 'marble.gif', 'sky.tga', 'tiles.tga', 'gold.bmp', 'bumps.cel', 'reflect.bmp'];
const served = { '/demo.3ds': readFileSync(demo), '/other.3ds': readFileSync(other) };
for (const f of mapNames) served['/' + f] = readFileSync(path.join(demoDir, f));
const server = pageServer((url) => served[url] ?? (/^\/[a-z]+\.(html|js|wasm)$/.test(url) ? path.join(webDir, url.slice(1)) : null));

const work = mkdtempSync(path.join(tmpdir(), 'web-viewer-'));
const problems = [];
let browser;
const pause = (ms) => new Promise((ok) => setTimeout(ok, ms));
try {
  const base = await listenLocally(server);
  browser = await launchChromium(path.join(work, 'profile'));
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 900 });
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('pageerror', (e) => problems.push('page: ' + String(e)));
  await page.goto(`${base}/index.html`);
  await page.waitForFunction(() => window.vorantixPage !== undefined);

  // The folder as a drop hands it on: every file under its name in the folder.
  await page.evaluate(async (names) => {
    const files = [];
    for (const n of names) {
      const file = new File([await (await fetch('/' + n)).arrayBuffer()], n);
      file.relativePath = 'scenes/' + n;
      files.push(file);
    }
    await window.vorantixPage.playList(files);
  }, ['demo.3ds', 'other.3ds', ...mapNames]);
  await pause(500);
  const picture = () => page.evaluate(() => document.getElementById('screen').toDataURL());
  const overlay = () => page.evaluate(() => {
    const e = document.getElementById('overlay');
    return e.style.display === 'none' ? '' : e.textContent;
  });
  const messages = async () => (await page.evaluate(() => window.vorantixPage.messages())).join('\n');
  const settle = () => pause(300);

  await page.keyboard.press('KeyP');
  await page.keyboard.press('KeyH');
  await settle();
  const line = await overlay();
  if (!/^frame [0-9.]+\/[0-9]+ paused {2}user camera {2}Materials {2}[0-9]+ fps {2}1 thread$/.test(line))
    problems.push(`H: the line over the picture reads "${line}"`);

  const box = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  const moves = [
    ['a left drag', async () => {
      await page.mouse.move(box.x, box.y);
      await page.mouse.down();
      await page.mouse.move(box.x + 60, box.y + 20, { steps: 6 });
      await page.mouse.up();
    }],
    ['the wheel', async () => {
      await page.mouse.move(box.x, box.y);
      await page.mouse.wheel({ deltaY: -100 });
    }],
    ['a right drag', async () => {
      await page.mouse.move(box.x, box.y);
      await page.mouse.down({ button: 'right' });
      await page.mouse.move(box.x - 40, box.y + 30, { steps: 6 });
      await page.mouse.up({ button: 'right' });
    }],
  ];
  for (const [name, move] of moves) {
    await settle();
    const before = await picture();
    await move();
    await settle();
    if ((await picture()) === before) problems.push(`${name} left the picture as it was`);
  }

  await page.keyboard.press('KeyV');
  await settle();
  if (!/vorantix-render .*--eye .* --angles /.test(await messages())) problems.push('V printed no vorantix-render options');

  await page.keyboard.press('PageDown');
  await settle();
  if (!/Reading .*other\.3ds/.test(await messages())) problems.push('PageDown read no other scene of the folder');

  await page.evaluate(async () => {
    await window.vorantixPage.playList([new File([new TextEncoder().encode('no scene at all')], 'broken.3ds')]);
  });
  await settle();
  const reason = await overlay();
  const playing = await page.evaluate(() => window.vorantixPage.playing());
  if (!playing) problems.push('a file that is no scene stopped the scene playing');
  if (!reason || reason.startsWith('frame ')) problems.push(`a file that is no scene shows "${reason}" over the picture`);
  console.log(`line "${line}"; after a broken drop: "${reason}"`);
} finally {
  if (browser) await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
for (const p of problems) console.log(p);
console.log(problems.length ? 'FAILED' : 'passed');
process.exit(problems.length ? 1 : 0);
