#!/usr/bin/env python3
"""Writes a large generated scene for memory and speed measurements.

    python3 tools/make_large_scene.py OUT.3ds [OBJECTS [SIDE]]

OBJECTS (9083) objects, each a bumpy square grid of SIDE x SIDE (17 x 17)
vertices with map coordinates and 2 (SIDE - 1)^2 faces (512), set out in a
cube of objects around the origin, with one flat material and one camera
looking at them from the front. The default is a file of about 100 MB with
4.65 million faces. The output is deterministic; it is made for a run and is
not kept in the repository.
"""

import math
import struct
import sys

from chunkwriter import chunk, cstr, f32, u8, u16, u32


def grid_object(index, side, across):
    # The object's place in a cube of `across` objects a side, 120 units apart.
    ox = (index % across - across / 2) * 120.0
    oy = (index // across % across - across / 2) * 120.0
    oz = (index // (across * across) - across / 2) * 120.0
    step = 100.0 / (side - 1)
    points = []
    uvs = []
    for i in range(side):
        for j in range(side):
            bump = 6.0 * math.sin(i * 0.7 + index) * math.cos(j * 0.9 + index * 0.3)
            points.extend((ox + j * step, oy + bump, oz + i * step))
            uvs.extend((j / (side - 1), i / (side - 1)))
    faces = []
    for i in range(side - 1):
        for j in range(side - 1):
            p = i * side + j
            faces.extend((p, p + side + 1, p + side, 7, p, p + 1, p + side + 1, 7))
    count = len(faces) // 4
    vertices = len(points) // 3
    trimesh = chunk(
        0x4100,
        chunk(0x4110, u16(vertices), struct.pack("<%df" % len(points), *points)),
        chunk(0x4140, u16(vertices), struct.pack("<%df" % len(uvs), *uvs)),
        chunk(0x4160, f32(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0)),
        chunk(0x4120, u16(count), struct.pack("<%dH" % len(faces), *faces),
              chunk(0x4130, cstr("grey"), u16(count), struct.pack("<%dH" % count, *range(count)))),
    )
    return chunk(0x4000, cstr("grid%05d" % index), trimesh)


def main():
    out = sys.argv[1]
    objects = int(sys.argv[2]) if len(sys.argv) > 2 else 9083
    side = int(sys.argv[3]) if len(sys.argv) > 3 else 17
    across = max(1, math.ceil(objects ** (1.0 / 3.0)))
    material = chunk(0xAFFF, chunk(0xA000, cstr("grey")), chunk(0xA010, chunk(0x0011, u8(60), u8(60), u8(60))),
                     chunk(0xA020, chunk(0x0011, u8(180), u8(180), u8(170))))
    extent = across * 120.0
    camera = chunk(0x4000, cstr("Camera01"), chunk(0x4700, f32(0, -2.2 * extent, 0), f32(0, 0, 0), f32(0), f32(45)))
    parts = [chunk(0x3D3E, u32(3)), material]
    parts.extend(grid_object(k, side, across) for k in range(objects))
    parts.append(camera)
    with open(out, "wb") as f:
        f.write(chunk(0x4D4D, chunk(0x0002, u32(3)), chunk(0x3D3D, *parts)))


if __name__ == "__main__":
    main()
