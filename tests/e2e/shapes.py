#!/usr/bin/env python3
"""Writes one small generated scene for the end-to-end tests of the projection and the fit view.

    python3 tests/e2e/shapes.py KIND OUT.3ds

KIND is one of
    sphere              a sphere of radius 100 at the origin
    panel+x ... panel-z a flat square of side 200 whose one side faces that axis direction
    rod-x, rod-y, rod-z a rod of 20 x 20 x 1000 along that axis
    below               a closed box seen by the scene's one camera from below
Each scene has one grey material and no keyframer. Axes are the file's (z up);
faces wind counter-clockwise seen from their front.
"""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from chunkwriter import chunk, cstr, f32, u8, u16, u32  # noqa: E402


def sphere(radius, rings, segments):
    verts, faces = [], []
    for i in range(rings + 1):
        phi = math.pi * i / rings
        for j in range(segments + 1):
            theta = 2 * math.pi * j / segments
            verts.append((radius * math.sin(phi) * math.cos(theta), radius * math.sin(phi) * math.sin(theta),
                          radius * math.cos(phi)))
    row = segments + 1
    for i in range(rings):
        for j in range(segments):
            a = i * row + j
            b = a + row
            if i != 0:
                faces.append((a, b, a + 1))
            if i != rings - 1:
                faces.append((a + 1, b, b + 1))
    return verts, faces


def panel(axis, sign, half):
    # Two axes u, v with u x v = the facing direction, so that the corners run
    # counter-clockwise seen from the front.
    n = [0, 0, 0]
    n[axis] = sign
    u = [0, 0, 0]
    u[(axis + 1) % 3] = 1
    v = [n[(i + 1) % 3] * u[(i + 2) % 3] - n[(i + 2) % 3] * u[(i + 1) % 3] for i in range(3)]
    verts = [tuple(half * (du * u[i] + dv * v[i]) for i in range(3)) for du, dv in ((-1, -1), (1, -1), (1, 1), (-1, 1))]
    return verts, [(0, 1, 2), (0, 2, 3)]


def box(size):
    verts, faces = [], []
    for axis in range(3):
        for sign in (1, -1):
            side, quads = panel(axis, sign, 1.0)
            base = len(verts)
            for p in side:
                q = list(p)
                q[axis] = sign
                verts.append(tuple(q[i] * size[i] / 2 for i in range(3)))
            faces += [tuple(base + k for k in f) for f in quads]
    return verts, faces


def mesh(name, verts, faces):
    face_list = b"".join(u16(a) + u16(b) + u16(c) + u16(7) for a, b, c in faces)
    trimesh = chunk(
        0x4100,
        chunk(0x4110, u16(len(verts)), b"".join(f32(*p) for p in verts)),
        chunk(0x4160, f32(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0)),
        chunk(0x4120, u16(len(faces)), face_list,
              chunk(0x4130, cstr("GREY"), u16(len(faces)), b"".join(u16(i) for i in range(len(faces))))),
    )
    return chunk(0x4000, cstr(name), trimesh)


def scene(kind):
    extra = []
    axes = "xyz"
    if kind == "sphere":
        shape = sphere(100.0, 24, 48)
    elif kind.startswith("panel") and len(kind) == 7 and kind[5] in "+-" and kind[6] in axes:
        shape = panel(axes.index(kind[6]), 1 if kind[5] == "+" else -1, 100.0)
    elif kind.startswith("rod-") and len(kind) == 5 and kind[4] in axes:
        size = [20.0, 20.0, 20.0]
        size[axes.index(kind[4])] = 1000.0
        shape = box(size)
    elif kind == "below":
        shape = box([200.0, 120.0, 80.0])
        # Under the box, a little to one side, looking up at its centre.
        extra.append(chunk(0x4000, cstr("Below"), chunk(0x4700, f32(150, -60, -400), f32(0, 0, 0), f32(0), f32(40))))
    else:
        sys.exit("unknown kind " + kind)
    material = chunk(0xAFFF, chunk(0xA000, cstr("GREY")), chunk(0xA010, chunk(0x0011, u8(60), u8(60), u8(60))),
                     chunk(0xA020, chunk(0x0011, u8(180), u8(180), u8(180))),
                     chunk(0xA030, chunk(0x0011, u8(255), u8(255), u8(255))))
    light = chunk(0x4000, cstr("Light01"), chunk(0x4600, f32(300, -500, 700)))
    editor = chunk(0x3D3D, chunk(0x3D3E, u32(3)), material, chunk(0x0100, f32(1.0)), mesh("shape", *shape), light,
                   *extra)
    return chunk(0x4D4D, chunk(0x0002, u32(3)), editor)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[2], "wb") as out:
        out.write(scene(sys.argv[1]))
