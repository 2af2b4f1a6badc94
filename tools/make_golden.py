#!/usr/bin/env python3
"""Writes the small scenes and maps of the golden-image test into tests/golden/.

    python3 tools/make_golden.py [OUTDIR]

Every scene is seen by the user camera at its start position (0, 0, -420) with
all angles 0. Vertices are given in camera space (x right, y down, z away from
the eye) and converted to file axes here: file x = x, file y = z - 420 (depth),
file z = -y (up). At 64 x 48 the projection is x * 60 / z + 32, y * 60 / z + 24;
at 80 x 60 it is x * 75 / z + 40, y * 75 / z + 30. Corners are placed on half or
odd fractions of a pixel so that float rounding never decides a pixel.

Maps are 24-bit BMPs of a few pixels; the reader widens them to 256 x 256 by
repeating pixels, and takes the first stored row as map row 0.

The output is deterministic; it is committed beside the test, and the test
reads only the committed files.
"""

import os
import struct
import sys

from chunkwriter import chunk, cstr, f32, u16


# --- materials ----------------------------------------------------------------


def material(name, diffuse=(0, 0, 0), transparency=0, texture=None, reflection=None, bump=None):
    parts = [chunk(0xA000, cstr(name)), chunk(0xA020, chunk(0x0011, bytes(diffuse)))]
    if transparency:
        parts.append(chunk(0xA050, chunk(0x0030, u16(transparency))))
    for cid, file in ((0xA200, texture), (0xA220, reflection), (0xA230, bump)):
        if file:
            parts.append(chunk(cid, chunk(0x0030, u16(100)), chunk(0xA300, cstr(file))))
    return chunk(0xAFFF, *parts)


# --- meshes -------------------------------------------------------------------


def to_file(p):
    x, y, z = p
    return (x, z - 420.0, -y)


def mesh(name, mat, verts, faces, uvs=None):
    """verts in camera space; faces as corner triples, wound so that the face
    is a front face on the screen (first three corners clockwise with y down)."""
    vlist = u16(len(verts)) + b"".join(f32(*to_file(v)) for v in verts)
    flist = u16(len(faces)) + b"".join(u16(a) + u16(b) + u16(c) + u16(0) for a, b, c in faces)
    flist += chunk(0x4130, cstr(mat), u16(len(faces)), *(u16(i) for i in range(len(faces))))
    parts = [chunk(0x4110, vlist), chunk(0x4120, flist)]
    if uvs:
        parts.append(chunk(0x4140, u16(len(uvs)), *(f32(u, v) for u, v in uvs)))
    return chunk(0x4000, cstr(name), chunk(0x4100, *parts))


def quad(name, mat, tl, bl, br, tr, uv=True):
    """A quad of two front-facing triangles (tl, bl, tr) and (tr, bl, br); the
    texture runs u 0 to 1 from left to right and v 0 to 1 from top to bottom."""
    uvs = [(0, 0), (0, 1), (1, 1), (1, 0)] if uv else None
    return mesh(name, mat, [tl, bl, br, tr], [(0, 1, 3), (3, 1, 2)], uvs)


def rect(name, mat, x0, y0, x1, y1, z, k, c):
    """Screen rectangle x0..x1, y0..y1 (pixels) at camera depth z, for a
    projection of k * x / z + c[0], k * y / z + c[1]."""
    def cam(sx, sy):
        return ((sx - c[0]) * z / k, (sy - c[1]) * z / k, z)
    return quad(name, mat, cam(x0, y0), cam(x0, y1), cam(x1, y1), cam(x1, y0))


def scene(materials, objects):
    return chunk(0x4D4D, chunk(0x3D3D, *materials, *objects))


S64 = (60.0, (32.0, 24.0))
S80 = (75.0, (40.0, 30.0))


# --- maps ---------------------------------------------------------------------


def bmp24(path, rows):
    """rows: list of rows of (r, g, b); the first row is stored first."""
    h = len(rows)
    w = len(rows[0])
    assert (3 * w) % 4 == 0
    data = b"".join(bytes((b, g, r)) for row in rows for (r, g, b) in row)
    header = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def make_maps(out):
    # Texture: 4 x 4 blocks of 64 x 64 texels, block (row i, column j) has
    # red 0x20 + 0x40 j, green 0x20 + 0x40 i, blue 0x30.
    bmp24(os.path.join(out, "tex.bmp"),
          [[(0x20 + 0x40 * j, 0x20 + 0x40 * i, 0x30) for j in range(4)] for i in range(4)])
    # Reflection map: block (i, j) red 0x10 i, green 0x10 j, blue 0x40 i + 0x10 j.
    bmp24(os.path.join(out, "env.bmp"),
          [[(0x10 * i, 0x10 * j, 0x40 * i + 0x10 * j) for j in range(4)] for i in range(4)])
    # The engine's reflection map: block (i, j) grey 0x20 + 0x0C (4 i + j).
    bmp24(os.path.join(out, "reflect.bmp"),
          [[(0x20 + 0x0C * (4 * i + j),) * 3 for j in range(4)] for i in range(4)])
    # Bump map: one row of 256 greys, height 32 x column (mod 256): every
    # horizontal difference left - right is -64, so the bump filler moves the
    # environment lookup 64 columns to the right; no vertical difference.
    bmp24(os.path.join(out, "bump.bmp"), [[((32 * c) & 255,) * 3 for c in range(256)]])


# --- scenes -------------------------------------------------------------------


def flat_scene():
    """A red rectangle (edges on half pixels) and a white triangle with edges
    of slope 1/2; colours chosen so the 15- and 16-bit widenings differ."""
    k, c = S64
    z = 600.0

    def cam(sx, sy):
        return ((sx - c[0]) * z / k, (sy - c[1]) * z / k, z)
    tri = mesh("triangle", "white", [cam(48.3, 4.5), cam(38.3, 24.5), cam(58.3, 24.5)], [(0, 1, 2)])
    return scene([material("red", (0xC9, 0x46, 0x2B)), material("white", (255, 255, 255))],
                 [rect("rectangle", "red", 8.5, 6.5, 24.5, 18.5, z, k, c), tri])


def blend_scene():
    """An opaque blue rectangle at depth 700 and, nearer, a transparent yellow
    one wound backwards (seen from behind), overlapping it."""
    k, c = S64
    glass = rect("glass", "glass", 54.5, 20.5, 30.5, 40.5, 600.0, k, c)  # left and right swapped
    return scene([material("blue", (0x20, 0x40, 0xF0)), material("glass", (0xF0, 0xC0, 0x10), 50)],
                 [rect("wall", "blue", 10.4, 8.4, 40.4, 32.4, 700.0, k, c), glass])


def depth_scene():
    """A green rectangle at depth 600 and a magenta quad that recedes from
    depth 500 (left) to 700 (right), crossing it where x = 65, z = 600."""
    k, c = S64
    slab = quad("slab", "magenta", (-120, -60, 500), (-120, 60, 500), (250, 60, 700), (250, -60, 700), uv=False)
    return scene([material("green", (0x30, 0xC0, 0x30)), material("magenta", (0xD0, 0x30, 0xB0))],
                 [rect("wall", "green", 8.5, 8.5, 46.5, 36.5, 600.0, k, c), slab])


def near_scene():
    """One triangle with a corner behind the eye: A and B at depth 600, C at
    depth 0; clipped at z = 10 it becomes a four-cornered polygon."""
    tri = mesh("blade", "orange", [(-95, -95, 600), (-95, 95, 600), (2, 1, 0)], [(0, 1, 2)])
    return scene([material("orange", (0xF0, 0x90, 0x20))], [tri])


def texture_scene():
    """A textured quad receding from depth 400 (left) to 800 (right)."""
    q = quad("board", "tex", (-200, -100, 400), (-200, 100, 400), (200, 100, 800), (200, -100, 800))
    return scene([material("tex", texture="tex.bmp")], [q])


def fillers_scene():
    """Six quads, 3 x 2 at 80 x 60, one per material: texture; reflection only;
    texture and reflection; texture, reflection and bump; texture and bump;
    flat colour. Each is tilted by its own slope (depth change per unit of x
    and of y), so each has its own constant normal and reflection coordinates."""
    k, c = S80
    z = 600.0
    cells = [
        ("textured", "tex", 14, 16, (0.15, -0.1)),
        ("mirror", "refl", 40, 16, (1.0, -0.2)),
        ("glossy", "texrefl", 66, 16, (-0.3, 1.0)),
        ("bumpy", "bumprefl", 14, 44, (1.0, -1.0)),
        ("lumpy", "bumplight", 40, 44, (0.3, 0.2)),
        ("plain", "flat", 66, 44, (-1.0, 0.3)),
    ]
    objects = []
    half = 72.0  # about 9 pixels at depth 600
    for name, mat, sx, sy, (a, b) in cells:
        cx = (sx + 0.5 - c[0]) * z / k
        cy = (sy + 0.5 - c[1]) * z / k

        def corner(dx, dy):
            return (cx + dx, cy + dy, z + a * dx + b * dy)
        objects.append(quad(name, mat, corner(-half, -half), corner(-half, half), corner(half, half),
                            corner(half, -half)))
    mats = [
        material("tex", texture="tex.bmp"),
        material("refl", (0x80, 0x20, 0x20), reflection="env.bmp"),
        material("texrefl", texture="tex.bmp", reflection="env.bmp"),
        material("bumprefl", texture="tex.bmp", reflection="env.bmp", bump="bump.bmp"),
        material("bumplight", texture="tex.bmp", bump="bump.bmp"),
        material("flat", (0x40, 0x80, 0x20)),
    ]
    return scene(mats, objects)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "golden")
    scenes = os.path.join(out, "scenes")
    maps = os.path.join(out, "maps")
    os.makedirs(scenes, exist_ok=True)
    os.makedirs(maps, exist_ok=True)
    for name, make in (("flat", flat_scene), ("blend", blend_scene), ("depth", depth_scene),
                       ("near", near_scene), ("texture", texture_scene), ("fillers", fillers_scene)):
        with open(os.path.join(scenes, name + ".3ds"), "wb") as f:
            f.write(make())
    make_maps(maps)


if __name__ == "__main__":
    main()
