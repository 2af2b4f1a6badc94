// The web page played as a careless user would: a scene plays while random keys
// arrive, and every few seconds another set of files is dropped on it (the demo again,
// a shared scene, a file that is no scene, a scene cut short, a scene with a map that
// is no picture). Nothing may reach the console as an error, the page must stay
// responsive, and its memory must stay flat (each dropped scene replaces the last).
// Exits 1 on a failure.
//
// Usage: node web_soak.mjs WEB_DIR SECONDS DEMO.3ds OTHER.3ds
import { readFileSync } from 'node:fs';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchChromium, listenLocally, pageServer } from './host.mjs';

const [webDir, secondsText, demo, other] = process.argv.slice(2);
const seconds = Number(secondsText);
const demoDir = path.dirname(demo);
const served = {
  '/demo.3ds': readFileSync(demo),
  '/other.3ds': readFileSync(other),
};
for (const f of ['wood.bmp', 'marble.gif', 'sky.tga', 'tiles.tga', 'gold.bmp', 'bumps.cel', 'reflect.bmp'])
  served['/' + f] = readFileSync(path.join(demoDir, f));
const server = pageServer((url) => served[url] ?? (/^\/[a-z]+\.(html|js|wasm)$/.test(url) ? path.join(webDir, url.slice(1)) : null));

const work = mkdtempSync(path.join(tmpdir(), 'web-soak-'));
let browser;
const problems = [];
try {
  const base = await listenLocally(server);
  browser = await launchChromium(path.join(work, 'profile'), ['--js-flags=--expose-gc']);
  const page = await browser.newPage();
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('pageerror', (e) => problems.push('page: ' + String(e)));
  await page.goto(`${base}/index.html`);
  await page.waitForFunction(() => window.vorantixPage !== undefined);

  // The drops: each a set of files handed to the page as its drop area hands them on.
  const drops = [
    ['demo.3ds', 'wood.bmp', 'marble.gif', 'sky.tga', 'tiles.tga', 'gold.bmp', 'bumps.cel', 'reflect.bmp'],
    ['other.3ds'],
    ['wood.bmp'],            // no scene among them
    ['cut:demo.3ds'],        // the demo cut to a third of its length
    ['demo.3ds', 'fake:wood.bmp'],  // a map that is no picture
    ['demo.3ds', 'huge:WOOD.PNG'],  // a PNG claiming 20000 x 20000 pixels
  ];
  const drop = (names) => page.evaluate(async (names) => {
    const files = [];
    for (const n of names) {
      const [kind, name] = n.includes(':') ? n.split(':') : ['', n];
      let bytes = kind === 'huge' ? null : new Uint8Array(await (await fetch('/' + name)).arrayBuffer());
      if (kind === 'cut') bytes = bytes.slice(0, Math.floor(bytes.length / 3));
      if (kind === 'fake') bytes = new TextEncoder().encode('not a picture at all');
      if (kind === 'huge') {
        bytes = new Uint8Array(64);
        bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
        new DataView(bytes.buffer).setUint32(16, 20000);
        new DataView(bytes.buffer).setUint32(20, 20000);
      }
      files.push(new File([bytes], name));
    }
    await window.vorantixPage.playList(files);
  }, names);
  const heap = async () => {
    await page.evaluate(() => window.gc && window.gc());
    await new Promise((ok) => setTimeout(ok, 200));
    await page.evaluate(() => window.gc && window.gc());
    return (await page.metrics()).JSHeapUsedSize;
  };
  const keys = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'KeyA', 'KeyZ', 'KeyC', 'KeyX',
    'Comma', 'Period', 'Space', 'Enter', 'F1', 'F2', 'F3', 'F4', 'KeyF', 'Equal', 'Minus', 'Backspace', 'Slash'];
  let seed = 20270103;
  const random = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };

  await drop(drops[0]);
  await new Promise((ok) => setTimeout(ok, 1000));
  const before = await heap();
  const end = Date.now() + seconds * 1000;
  let next = 0, steps = 0;
  while (Date.now() < end) {
    if (steps % 40 === 39) {
      await drop(drops[next++ % drops.length]);
      if (next % drops.length === 0) await drop(drops[0]);
    }
    const key = keys[random(keys.length)];
    await page.keyboard.down(key);
    await new Promise((ok) => setTimeout(ok, 5 + random(30)));
    await page.keyboard.up(key);
    ++steps;
  }
  await drop(drops[0]);
  await new Promise((ok) => setTimeout(ok, 1000));
  const lit = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i] || d[i + 1] || d[i + 2]) ++n;
    return n;
  });
  if (lit === 0) problems.push('the demo, dropped last, shows nothing');
  // Each refusal reached the page's message line with its reason.
  const messages = (await page.evaluate(() => window.vorantixPage.messages())).join('\n');
  for (const reason of ['picture too large: 20000 x 20000', 'No .3ds scene among the files given.'])
    if (!messages.includes(reason)) problems.push(`no message "${reason}"`);
  const responsive = await Promise.race([page.evaluate(() => 1), new Promise((ok) => setTimeout(() => ok(0), 5000))]);
  if (!responsive) problems.push('the page stopped answering');
  const after = await heap();
  // Each module holds the scene's whole memory: the ones replaced must be gone.
  const live = await page.evaluate(() => window.vorantixPage.liveModules());
  if (live > 2) problems.push(`${live} modules still alive after the drops`);
  console.log(`${steps} keys and ${next} drops in ${seconds} s; heap ${(before / 1e6).toFixed(1)} MB before, ${(after / 1e6).toFixed(1)} MB after, ${live} modules alive`);
  if (after > before * 1.5 + 4e6) problems.push('the heap grew');
} finally {
  if (browser) await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
for (const p of problems) console.log(p);
console.log(problems.length ? 'FAILED' : 'passed');
process.exit(problems.length ? 1 : 0);
