// The exported samples are the evaluator's: for every keyframer node and every frame,
// the translation, rotation and scale a .glb holds (its channel's sample at that frame,
// or the node's own value when nothing moves it) equal what `--dump-tracks --frame F`
// prints, turned into glTF's axes (z negated, rotation axes (-x, -y, z)); a hide track
// is the scale of the node's mesh, 0 while hidden. Plain Node, no packages.
//
// Usage: node samples.mjs VORANTIX_RENDER WORK_DIR SCENE.3ds... (fixtures.mjs's loops.3ds
// among them is checked for its shared mesh as well)
import { execFile, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { cpus, tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);
const [renderer, workRoot, ...scenes] = process.argv.slice(2);
const work = mkdtempSync(path.join(workRoot || tmpdir(), 'samples-'));

function readGlb(file) {
  const bytes = readFileSync(file);
  const jsonLength = bytes.readUInt32LE(12);
  const json = JSON.parse(bytes.subarray(20, 20 + jsonLength).toString('utf8'));
  const bin = bytes.subarray(20 + jsonLength + 8);
  const floats = (accessor) => {
    const a = json.accessors[accessor];
    const view = json.bufferViews[a.bufferView];
    const size = { SCALAR: 1, VEC2: 2, VEC3: 3, VEC4: 4 }[a.type];
    const start = (view.byteOffset ?? 0) + (a.byteOffset ?? 0);
    const out = new Float32Array(a.count * size);
    for (let i = 0; i < out.length; ++i) out[i] = bin.readFloatLE(start + 4 * i);
    return { values: out, size };
  };
  return { json, floats };
}

// Node n's value of `property` at frame f: its channel's sample, or its own value.
function valueAt(glb, n, property, f) {
  const animation = glb.json.animations?.[0];
  for (const channel of animation?.channels ?? []) {
    if (channel.target.node !== n || channel.target.path !== property) continue;
    const sampler = animation.samplers[channel.sampler];
    const times = glb.floats(sampler.input).values;
    const out = glb.floats(sampler.output);
    const index = Math.min(f, times.length - 1);
    return Array.from(out.values.subarray(index * out.size, (index + 1) * out.size));
  }
  const node = glb.json.nodes[n];
  return node[property] ?? { translation: [0, 0, 0], rotation: [0, 0, 0, 1], scale: [1, 1, 1] }[property];
}

// The dump's nodes: for each, the printed values of its tracks (null for "none").
function parseDump(text) {
  const nodes = [];
  let node = null;
  for (const line of text.split('\n')) {
    const head = /^node (\d+) (\S+)/.exec(line);
    if (head) {
      node = { kind: head[2], tracks: {} };
      nodes[Number(head[1])] = node;
      continue;
    }
    const track = /^  (\w+) keys (\d+) loop \d+:(.*)$/.exec(line);
    if (!node || !track) continue;
    const rest = track[3].trim();
    node.tracks[track[1]] = rest === 'none' ? null
      : rest === 'hidden' || rest === 'shown' ? rest : rest.split(/\s+/).map(Number);
  }
  return nodes;
}

const close = (a, b) => Math.abs(a - b) <= 2e-5 * Math.max(1, Math.abs(b));
const unit = (q) => {
  const n = Math.hypot(...q);
  return n > 0 ? q.map((v) => v / n) : [0, 0, 0, 1];
};

let failures = 0, checked = 0;
function expect(ok, what) {
  ++checked;
  if (!ok && failures++ < 20) console.log(`FAIL ${what}`);
}

for (const scene of scenes) {
  const name = path.basename(scene).replace(/\.3ds$/i, '');
  const file = path.join(work, `${name}.glb`);
  execFileSync(renderer, [scene, '--out', file], { stdio: 'ignore' });
  const glb = readGlb(file);
  const header = execFileSync(renderer, [scene, '--dump-tracks'], { encoding: 'utf8' });
  const end = Math.max(0, Number(/frames -?\d+ to (-?\d+)/.exec(header)[1]));
  const frames = Array.from({ length: end + 1 }, (_, f) => f);
  // The dumps, several at a time.
  const dumps = new Array(frames.length);
  let next = 0;
  await Promise.all(Array.from({ length: Math.min(8, cpus().length) }, async () => {
    while (next < frames.length) {
      const f = next++;
      dumps[f] = parseDump((await run(renderer, [scene, '--dump-tracks', '--frame', String(f)],
        { maxBuffer: 1 << 26 })).stdout);
    }
  }));
  // The materials the reader calls transparent, and only those, are drawn half over what
  // lies behind them from both sides.
  const transparent = new Set([...header.matchAll(/Reading Material block: (.*)\n\s*The transparency is: [1-9]/g)]
    .map((m) => m[1]));
  for (const m of glb.json.materials ?? []) {
    const blended = m.alphaMode === 'BLEND';
    expect(blended === transparent.has(m.name), `${name}: material ${m.name} ${blended ? 'is' : 'is not'} blended`);
    if (blended)
      expect(m.pbrMetallicRoughness.baseColorFactor[3] === 0.5 && m.doubleSided === true,
        `${name}: transparent material ${m.name}: alpha ${m.pbrMetallicRoughness.baseColorFactor[3]}, ` +
        `doubleSided ${m.doubleSided}`);
  }
  // fixtures.mjs's loops.3ds: the instance copy of node 2 shares the mesh of node 0, the
  // one of node 3, moved by its pivot, has a mesh of its own.
  if (name === 'loops') {
    const meshOf = (n) => glb.json.nodes[glb.json.nodes[n].children.find((c) => c > 5)].mesh;
    expect(meshOf(2) === meshOf(0) && meshOf(3) !== meshOf(0), `loops: meshes ${[0, 2, 3].map(meshOf)}`);
  }
  // Every sampler samples the frames 0 to the end at the animation's pace.
  for (const sampler of glb.json.animations?.[0].samplers ?? []) {
    const times = glb.floats(sampler.input).values;
    expect(times.length === frames.length && times.every((t, f) => t === Math.fround(f / (1193182 / 65536))),
      `${name}: sample times ${times.slice(0, 3)}... for ${frames.length} frames`);
  }
  for (const f of frames) {
    dumps[f].forEach((node, n) => {
      const where = `${name} node ${n} frame ${f}`;
      expect(glb.json.nodes[n]?.extras?.keyframerNode === n, `${where}: glTF node ${n} is not keyframer node ${n}`);
      const { position, target, rotation, scale, hide } = node.tracks;
      const translation = node.kind === 'target' ? target : position;
      if (node.kind === 'object' || node.kind === 'target' || node.kind === 'camera') {
        if (translation) {
          const t = valueAt(glb, n, 'translation', f);
          const want = [translation[0], translation[1], -translation[2]];
          expect(t.every((v, i) => close(v, want[i])), `${where}: translation ${t} for ${want}`);
        }
      }
      if (node.kind !== 'object') return;
      const r = valueAt(glb, n, 'rotation', f);
      const q = rotation ? unit([-rotation[1], -rotation[2], rotation[3], rotation[0]]) : [0, 0, 0, 1];
      const sign = r.reduce((s, v, i) => s + v * q[i], 0) < 0 ? -1 : 1;
      expect(r.every((v, i) => close(v, sign * q[i])), `${where}: rotation ${r} for ${q}`);
      const s = valueAt(glb, n, 'scale', f);
      const want = scale ?? [1, 1, 1];
      expect(s.every((v, i) => close(v, want[i])), `${where}: scale ${s} for ${want}`);
      if (hide) {
        const holder = (glb.json.nodes[n].children ?? []).find((c) => glb.json.nodes[c].mesh !== undefined &&
          glb.json.nodes[c].extras?.keyframerNode === undefined);
        if (holder !== undefined) {
          const shown = valueAt(glb, holder, 'scale', f)[0];
          expect(shown === (hide === 'hidden' ? 0 : 1), `${where}: mesh scale ${shown} while ${hide}`);
        }
      }
    });
  }
}
// --scale: every length a quarter, nothing else changed; --fps: the times (the first scene).
if (scenes.length > 0) {
  const paced = path.join(work, 'paced.glb');
  execFileSync(renderer, [scenes[0], '--fps', '10', '--out', paced], { stdio: 'ignore' });
  for (const sampler of readGlb(paced).json.animations?.[0].samplers ?? []) {
    const times = readGlb(paced).floats(sampler.input).values;
    expect(times.every((t, f) => t === Math.fround(f / 10)), `--fps 10: sample times ${times.slice(0, 3)}...`);
  }
  const file = path.join(work, 'quarter.glb');
  execFileSync(renderer, [scenes[0], '--scale', '0.25', '--out', file], { stdio: 'ignore' });
  execFileSync(renderer, [scenes[0], '--out', path.join(work, 'whole.glb')], { stdio: 'ignore' });
  const quarter = readGlb(file), whole = readGlb(path.join(work, 'whole.glb'));
  whole.json.accessors.forEach((a, i) => {
    const lengths = whole.json.meshes.some((m) => m.primitives.some((p) => p.attributes.POSITION === i ||
      (p.targets ?? []).some((t) => t.POSITION === i))) ||
      (whole.json.animations?.[0].channels ?? []).some((c) => c.target.path === 'translation' &&
        whole.json.animations[0].samplers[c.sampler].output === i);
    const factor = lengths ? 0.25 : 1;
    const a1 = whole.floats(i).values, a4 = quarter.floats(i).values;
    expect(a1.every((v, k) => close(a4[k], v * factor)), `--scale 0.25: accessor ${i} (${a.type})`);
  });
  whole.json.cameras?.forEach((c, i) => expect(close(quarter.json.cameras[i].perspective.znear,
    c.perspective.znear * 0.25), `--scale 0.25: camera ${i}'s znear`));
}
console.log(`${checked} samples checked, ${failures} differ`);
if (failures === 0) rmSync(work, { recursive: true, force: true });
process.exit(failures ? 1 : 0);
