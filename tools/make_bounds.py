#!/usr/bin/env python3
"""Writes the scenes of the whole-program bounds test (tests/e2e/bounds.sh) into a folder:

  maps-distinct/scene.3ds  6,000 materials, each with a map of its own (1 x 1 BMPs beside it)
  maps-shared/scene.3ds    6,000 materials naming one map
  copies.3ds          one mesh of 65,535 faces and vertices driven by 300 nodes
  objects.3ds         32,767 one-triangle objects, each with its node, and a morph key
                      per node naming another object

Usage: make_bounds.py FOLDER
"""

import os
import struct
import sys

from chunkwriter import chunk, cstr, f32, u16, u32


def bmp(colour):
    pixel = bytes([colour & 255, (colour >> 8) & 255, (colour >> 16) & 255, 0])
    return (b"BM" + struct.pack("<IHHI", 54 + 4, 0, 0, 54) +
            struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 24, 0, 4, 0, 0, 0, 0) + pixel)


def triangle(name, material=None):
    faces = u16(1) + u16(0) + u16(1) + u16(2) + u16(0)
    if material:
        faces += chunk(0x4130, cstr(material), u16(1), u16(0))
    return chunk(0x4000, cstr(name), chunk(0x4100, chunk(0x4110, u16(3), f32(0, 0, 0, 1, 0, 0, 0, 1, 0)),
                                             chunk(0x4120, faces)))


def node(name, *tracks):
    return chunk(0xB002, chunk(0xB010, cstr(name), u16(0), u16(0), u16(0xFFFF)), *tracks)


def map_scene(path, count, shared):
    folder = os.path.dirname(path)
    materials = []
    for i in range(count):
        name = "m%d.bmp" % (0 if shared else i)
        if i == 0 or not shared:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(bmp(i * 7919))
        materials.append(chunk(0xAFFF, chunk(0xA000, cstr("mat%d" % i)), chunk(0xA200, chunk(0xA300, cstr(name)))))
    with open(path, "wb") as f:
        f.write(chunk(0x4D4D, chunk(0x3D3D, b"".join(materials), triangle("o", "mat0"))))


def copies_scene(path, nodes):
    n = 65535
    vertices = b"".join(f32(i % 256, i // 256, 0) for i in range(n))
    faces = b"".join(u16(i) + u16((i + 1) % n) + u16((i + 256) % n) + u16(0) for i in range(n))
    mesh = chunk(0x4000, cstr("m"), chunk(0x4100, chunk(0x4110, u16(n), vertices), chunk(0x4120, u16(n), faces)))
    with open(path, "wb") as f:
        f.write(chunk(0x4D4D, chunk(0x3D3D, mesh), chunk(0xB000, b"".join(node("m") for _ in range(nodes)))))


def objects_scene(path, count):
    meshes = b"".join(triangle("o%d" % i) for i in range(count))
    morph = lambda i: chunk(0xB026, u16(0) * 5, u32(1), u32(0), u16(0), cstr("o%d" % (i // 2)))
    nodes = b"".join(node("o%d" % i, morph(i)) for i in range(count))
    with open(path, "wb") as f:
        f.write(chunk(0x4D4D, chunk(0x3D3D, meshes), chunk(0xB000, nodes)))


def main():
    out = sys.argv[1]
    for sub in ("maps-distinct", "maps-shared"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)
    map_scene(os.path.join(out, "maps-distinct", "scene.3ds"), 6000, False)
    map_scene(os.path.join(out, "maps-shared", "scene.3ds"), 6000, True)
    copies_scene(os.path.join(out, "copies.3ds"), 300)
    objects_scene(os.path.join(out, "objects.3ds"), 32767)


main()
