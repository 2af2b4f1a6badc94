// Small scenes that a sound file never holds, for the export's validation: parents that
// form a loop or name the node itself, an object whose parent is a camera, an instance
// copy, a face of no area, and numbers that are not finite in vertices, keys and the
// camera. Writes loops.3ds and nonfinite.3ds into the folder given.
// Usage: node fixtures.mjs FOLDER
import { writeFileSync } from 'node:fs';
import path from 'node:path';

const u16 = (...values) => Buffer.from(new Uint16Array(values).buffer);
const u32 = (...values) => Buffer.from(new Uint32Array(values).buffer);
const f32 = (...values) => Buffer.from(new Float32Array(values).buffer);
const cstr = (text) => Buffer.from(text + '\0', 'latin1');
const chunk = (id, ...parts) => {
  const body = Buffer.concat(parts);
  return Buffer.concat([u16(id), u32(body.length + 6), body]);
};

const mesh = (name, vertices, faces) => chunk(0x4000, cstr(name), chunk(0x4100,
  chunk(0x4110, u16(vertices.length / 3), f32(...vertices)),
  chunk(0x4120, u16(faces.length / 3), ...faces.flatMap((_, i) => i % 3 ? [] : [u16(...faces.slice(i, i + 3), 0)]))));
const camera = (name, values) => chunk(0x4000, cstr(name), chunk(0x4700, f32(...values)));
const nodeName = (name, parent) => chunk(0xB010, cstr(name), u16(0, 0, parent));
const track = (id, keys) => chunk(id, u16(0), u32(0, 0, keys.length),
  ...keys.map(([frame, ...values]) => Buffer.concat([u32(frame), u16(0), f32(...values)])));
const keyframer = (end, ...nodes) => chunk(0xB000, chunk(0xB008, u32(0, end)), ...nodes);

const box = mesh('box', [0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 10], [0, 1, 2, 0, 2, 3, 1, 1, 2]);
const none = 0xFFFF;

const loops = chunk(0x4D4D, chunk(0x3D3D, box, camera('cam', [0, -100, 0, 0, 0, 0, 0, 45])), keyframer(10,
  chunk(0xB002, nodeName('box', 1), track(0xB020, [[0, 0, 0, 0], [10, 5, 5, 5]])),
  chunk(0xB002, nodeName('$$$DUMMY', 0), track(0xB021, [[0, 1, 0, 0, 1], [10, 2, 0, 1, 0]])),
  chunk(0xB002, nodeName('box', 2)),
  chunk(0xB002, nodeName('box', 4), chunk(0xB013, f32(1, 2, 3))),
  chunk(0xB003, nodeName('cam', none), track(0xB020, [[0, 0, -100, 0], [10, 0, -50, 20]])),
  chunk(0xB004, nodeName('cam', 3))));

const nonfinite = chunk(0x4D4D, chunk(0x3D3D,
  mesh('box', [NaN, 0, 0, 10, Infinity, 0, 0, 10, -Infinity, 0, 0, 10], [0, 1, 2, 0, 2, 3]),
  camera('cam', [0, NaN, 0, 0, 0, 0, NaN, 0])), keyframer(3,
  chunk(0xB002, nodeName('box', none), track(0xB020, [[0, NaN, 0, 0], [3, 1, 2, 3]]),
    track(0xB021, [[0, NaN, 0, 0, 0], [2, 1, 0, 0, 0]]), track(0xB022, [[0, Infinity, 1, 1], [3, 1, 1, 1]])),
  chunk(0xB003, nodeName('cam', none), track(0xB020, [[0, 0, NaN, 0]]), track(0xB023, [[0, NaN], [3, 200]]))));

const folder = process.argv[2];
writeFileSync(path.join(folder, 'loops.3ds'), loops);
writeFileSync(path.join(folder, 'nonfinite.3ds'), nonfinite);
