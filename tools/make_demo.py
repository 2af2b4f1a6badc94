#!/usr/bin/env python3
"""Writes the bundled demo scene and its maps into demo/.

    python3 tools/make_demo.py [OUTDIR]

The scene exercises every feature of the player: an object hierarchy with a
dummy parent, position/rotation/scale tracks with spline parameters, a
morphing mesh with a morph target, a hide track, a transparent material,
textured, reflective, bumped, light-mapped and flat materials, maps in all
four formats (BMP, CEL, GIF, TGA) named the DOS way, two animated cameras,
a light, and the engine's own reflection map "reflect.bmp".

The output is deterministic; the files are committed beside this generator.
"""

import math
import os
import struct
import sys

from chunkwriter import chunk, cstr, f32, u8, u16, u32

# ---------------------------------------------------------------------------
# Meshes, in file axes (z up). Faces wind counter-clockwise seen from outside.


class Mesh:
    def __init__(self, name, material):
        self.name = name
        self.material = material
        self.verts = []
        self.uvs = []
        self.faces = []

    def vert(self, p, uv=(0.0, 0.0)):
        self.verts.append(p)
        self.uvs.append(uv)
        return len(self.verts) - 1

    def tri(self, a, b, c):
        self.faces.append((a, b, c))

    def quad(self, a, b, c, d):
        self.tri(a, b, c)
        self.tri(a, c, d)


def box(name, material, centre, size, tile=1.0):
    m = Mesh(name, material)
    cx, cy, cz = centre
    sx, sy, sz = (s / 2.0 for s in size)
    # Each side has its own four corners so every side carries a whole texture.
    sides = [
        ((1, 0, 0), (0, 1, 0), (0, 0, 1)),
        ((-1, 0, 0), (0, -1, 0), (0, 0, 1)),
        ((0, 1, 0), (-1, 0, 0), (0, 0, 1)),
        ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
        ((0, 0, 1), (1, 0, 0), (0, 1, 0)),
        ((0, 0, -1), (-1, 0, 0), (0, 1, 0)),
    ]
    for n, u, v in sides:
        corners = []
        for du, dv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            p = tuple(
                c + (n[i] + u[i] * du + v[i] * dv) * s
                for i, (c, s) in enumerate(zip((cx, cy, cz), (sx, sy, sz)))
            )
            corners.append(m.vert(p, ((du + 1) / 2 * tile, (dv + 1) / 2 * tile)))
        m.quad(*corners)
    return m


def sphere(name, material, centre, radius, rings, segments, bulge=None):
    """A UV sphere; `bulge(theta, phi)` scales the radius (for morph shapes)."""
    m = Mesh(name, material)
    cx, cy, cz = centre
    for i in range(rings + 1):
        phi = math.pi * i / rings
        for j in range(segments + 1):
            theta = 2 * math.pi * j / segments
            r = radius * (bulge(theta, phi) if bulge else 1.0)
            p = (
                cx + r * math.sin(phi) * math.cos(theta),
                cy + r * math.sin(phi) * math.sin(theta),
                cz + r * math.cos(phi),
            )
            m.vert(p, (2.0 * j / segments, i / rings))
    row = segments + 1
    for i in range(rings):
        for j in range(segments):
            a = i * row + j
            b = a + row
            if i != 0:
                m.tri(a, b, a + 1)
            if i != rings - 1:
                m.tri(a + 1, b, b + 1)
    return m


def grid(name, material, centre, size, cells, tile):
    m = Mesh(name, material)
    cx, cy, cz = centre
    for i in range(cells + 1):
        for j in range(cells + 1):
            x = cx - size / 2 + size * j / cells
            y = cy - size / 2 + size * i / cells
            m.vert((x, y, cz), (tile * j / cells, tile * i / cells))
    row = cells + 1
    for i in range(cells):
        for j in range(cells):
            a = i * row + j
            m.quad(a, a + 1, a + 1 + row, a + row)
    return m


def torus(name, material, centre, major, minor, rings, segments):
    m = Mesh(name, material)
    cx, cy, cz = centre
    for i in range(rings + 1):
        a = 2 * math.pi * i / rings
        for j in range(segments + 1):
            b = 2 * math.pi * j / segments
            r = major + minor * math.cos(b)
            m.vert((cx + r * math.cos(a), cy + r * math.sin(a), cz + minor * math.sin(b)),
                   (3.0 * i / rings, j / segments))
    row = segments + 1
    for i in range(rings):
        for j in range(segments):
            p = i * row + j
            m.quad(p, p + row, p + row + 1, p + 1)
    return m


def object_block(mesh, origin):
    faces = b"".join(u16(a) + u16(b) + u16(c) + u16(7) for a, b, c in mesh.faces)
    face_material = chunk(0x4130, cstr(mesh.material), u16(len(mesh.faces)),
                          b"".join(u16(i) for i in range(len(mesh.faces))))
    trimesh = chunk(
        0x4100,
        chunk(0x4110, u16(len(mesh.verts)), b"".join(f32(*p) for p in mesh.verts)),
        chunk(0x4140, u16(len(mesh.uvs)), b"".join(f32(*uv) for uv in mesh.uvs)),
        chunk(0x4160, f32(1, 0, 0, 0, 1, 0, 0, 0, 1, *origin)),
        chunk(0x4120, u16(len(mesh.faces)), faces, face_material),
    )
    return chunk(0x4000, cstr(mesh.name), trimesh)


# ---------------------------------------------------------------------------
# Materials.


def colour(r, g, b):
    return chunk(0x0011, u8(r), u8(g), u8(b))


def percent(v):
    return chunk(0x0030, u16(v))


def material(name, diffuse, texture=None, reflection=None, bump=None, transparency=0):
    parts = [
        chunk(0xA000, cstr(name)),
        chunk(0xA010, colour(*(c // 3 for c in diffuse))),
        chunk(0xA020, colour(*diffuse)),
        chunk(0xA030, colour(255, 255, 255)),
        chunk(0xA040, percent(40)),
        chunk(0xA050, percent(transparency)),
    ]
    if texture:
        parts.append(chunk(0xA200, percent(100), chunk(0xA300, cstr(texture))))
    if reflection:
        parts.append(chunk(0xA220, percent(60), chunk(0xA300, cstr(reflection))))
    if bump:
        parts.append(chunk(0xA230, percent(30), chunk(0xA300, cstr(bump))))
    return chunk(0xAFFF, *parts)


# ---------------------------------------------------------------------------
# Keyframer.


def track(cid, keys, loop=False, encode=None):
    """keys: list of (frame, value, spline) with spline a dict of tension,
    continuity, bias, ease_to, ease_from."""
    body = [u16(3 if loop else 0), u32(0), u32(0), u32(len(keys))]
    order = ("tension", "continuity", "bias", "ease_to", "ease_from")
    for frame, value, spline in keys:
        flags = 0
        floats = []
        for bit, name in enumerate(order):
            if name in spline:
                flags |= 1 << bit
                floats.append(spline[name])
        body.append(u32(frame) + u16(flags) + f32(*floats) + encode(value))
    return chunk(cid, *body)


def vec_track(cid, keys, loop=False):
    return track(cid, [(f, v, s) for f, v, s in keys], loop, lambda v: f32(*v))


def node(kind, name, parent, *tracks):
    return chunk(kind, chunk(0xB010, cstr(name), u16(0x4000), u16(0), u16(parent & 0xFFFF)),
                 *tracks)


def hide_track(frames):
    return chunk(0xB029, u16(0), u32(0), u32(0), u32(len(frames)),
                 b"".join(u32(f) + u16(0) for f in frames))


def still(v):
    return [(0, v, {})]


# ---------------------------------------------------------------------------
# Maps. Every writer produces the format's standard layout.


def bmp24(path, w, h, pixel):
    """pixel(x, y) -> (r, g, b) with y = 0 the top row; stored bottom-up."""
    pad = (4 - (w * 3) % 4) % 4
    rows = []
    for y in reversed(range(h)):
        row = bytearray()
        for x in range(w):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        rows.append(bytes(row) + b"\0" * pad)
    data = b"".join(rows)
    header = b"BM" + u32(54 + len(data)) + u32(0) + u32(54)
    info = u32(40) + u32(w) + u32(h) + u16(1) + u16(24) + u32(0) + u32(len(data)) + \
        u32(2835) + u32(2835) + u32(0) + u32(0)
    open(path, "wb").write(header + info + data)


def bmp8(path, w, h, palette, index):
    pad = (4 - w % 4) % 4
    data = b"".join(bytes(index(x, y) for x in range(w)) + b"\0" * pad
                    for y in reversed(range(h)))
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 54 + len(pal)
    header = b"BM" + u32(offset + len(data)) + u32(0) + u32(offset)
    info = u32(40) + u32(w) + u32(h) + u16(1) + u16(8) + u32(0) + u32(len(data)) + \
        u32(2835) + u32(2835) + u32(256) + u32(0)
    open(path, "wb").write(header + info + pal + data)


def cel(path, w, h, palette6, index):
    """Animator cel: 32-byte header, 768-byte 6-bit palette, indices bottom row last."""
    header = u16(0x9119) + u16(w) + u16(h) + u16(0) + u16(0) + u8(8) + u8(0) + \
        u32(w * h) + b"\0" * 16
    pal = b"".join(bytes(c) for c in palette6)
    data = b"".join(bytes(index(x, y) for x in range(w)) for y in range(h))
    open(path, "wb").write(header + pal + data)


def lzw_encode(indices, min_code):
    clear = 1 << min_code
    end = clear + 1
    out_bits = []
    size = min_code + 1
    table = {bytes([i]): i for i in range(clear)}
    next_code = end + 1
    bits = 0
    nbits = 0
    out = bytearray()

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    emit(clear)
    cur = b""
    for v in indices:
        nxt = cur + bytes([v])
        if nxt in table:
            cur = nxt
            continue
        emit(table[cur])
        if next_code < 4096:
            table[nxt] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {bytes([i]): i for i in range(clear)}
            next_code = end + 1
            size = min_code + 1
        cur = bytes([v])
    if cur:
        emit(table[cur])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    del out_bits
    return bytes(out)


def gif(path, w, h, palette, index):
    indices = [index(x, y) for y in range(h) for x in range(w)]
    data = lzw_encode(indices, 8)
    blocks = b"".join(u8(len(data[i:i + 255])) + data[i:i + 255] for i in range(0, len(data), 255))
    pal = b"".join(bytes(c) for c in palette)
    head = b"GIF89a" + u16(w) + u16(h) + u8(0xF7) + u8(0) + u8(0)
    image = b"," + u16(0) + u16(0) + u16(w) + u16(h) + u8(0)
    open(path, "wb").write(head + pal + image + u8(8) + blocks + b"\0;")


def tga_rle24(path, w, h, pixel):
    """Type 10 (run-length true colour), rows stored top row first (origin bit set)."""
    out = bytearray()
    pixels = [pixel(x, y) for y in range(h) for x in range(w)]
    i = 0
    while i < len(pixels):
        run = 1
        while i + run < len(pixels) and run < 128 and pixels[i + run] == pixels[i]:
            run += 1
        if run > 1:
            r, g, b = pixels[i]
            out += bytes((128 + run - 1, b, g, r))
            i += run
            continue
        lit = 1
        while i + lit < len(pixels) and lit < 128 and pixels[i + lit] != pixels[i + lit - 1]:
            lit += 1
        out.append(lit - 1)
        for r, g, b in pixels[i:i + lit]:
            out += bytes((b, g, r))
        i += lit
    header = u8(0) + u8(0) + u8(10) + u16(0) + u16(0) + u8(0) + u16(0) + u16(0) + \
        u16(w) + u16(h) + u8(24) + u8(0x20)
    open(path, "wb").write(header + out)


def tga_mapped(path, w, h, palette, index):
    """Type 1 (colour-mapped, uncompressed), 256 entries of blue, green, red."""
    header = u8(0) + u8(1) + u8(1) + u16(0) + u16(256) + u8(24) + u16(0) + u16(0) + \
        u16(w) + u16(h) + u8(8) + u8(0x20)
    pal = b"".join(bytes((b, g, r)) for r, g, b in palette)
    data = bytes(index(x, y) for y in range(h) for x in range(w))
    open(path, "wb").write(header + pal + data)


def clamp8(v):
    return max(0, min(255, int(v)))


def make_maps(out):
    # Wood: rings around an off-centre axis, warm browns (24-bit BMP).
    def wood(x, y):
        d = math.hypot(x - 60, (y - 300) * 0.35) + 6 * math.sin(x * 0.05 + y * 0.02)
        t = (math.sin(d * 0.35) + 1) / 2
        return (clamp8(120 + 90 * t), clamp8(70 + 50 * t), clamp8(30 + 25 * t))

    bmp24(os.path.join(out, "wood.bmp"), 256, 256, wood)

    # Marble: veins through a blue-white palette, 128 x 128 (GIF).
    # Mid tones: the marble cube also mirrors the sky at half strength on top.
    marble_pal = [(clamp8(110 + 60 * i / 255), clamp8(112 + 58 * i / 255), clamp8(125 + 60 * i / 255))
                  if i > 40 else (clamp8(30 + i * 2), clamp8(40 + i * 2), clamp8(80 + i * 2))
                  for i in range(256)]

    def marble(x, y):
        v = math.sin(x * 0.12 + 4 * math.sin(y * 0.07) + 2 * math.sin((x + y) * 0.05))
        return clamp8((v + 1) * 127.5)

    gif(os.path.join(out, "marble.gif"), 128, 128, marble_pal, marble)

    # Tiles: terracotta tiles with grout (run-length TGA, compresses well).
    def tiles(x, y):
        if x % 64 < 4 or y % 64 < 4:
            return (200, 195, 185)
        shade = ((x // 64) + (y // 64)) % 2
        return (180, 90, 50) if shade else (150, 70, 40)

    tga_rle24(os.path.join(out, "tiles.tga"), 256, 256, tiles)

    # Bumps: a grid of round domes as grey heights (CEL, 6-bit grey palette).
    grey6 = [(i // 4, i // 4, i // 4) for i in range(256)]

    def bumps(x, y):
        dx = (x % 32) - 16
        dy = (y % 32) - 16
        d = math.hypot(dx, dy)
        return clamp8(255 * max(0.0, 1 - d / 14) ** 0.5)

    cel(os.path.join(out, "bumps.cel"), 128, 128, grey6, bumps)

    # Sky: a material reflection map, horizon gradient (colour-mapped TGA).
    sky_pal = [(clamp8(30 + i * 0.6), clamp8(80 + i * 0.6), clamp8(160 + i * 0.37)) if i < 128 else
               (clamp8(90 + (i - 128) * 0.5), clamp8(70 + (i - 128) * 0.3), clamp8(40 + (i - 128) * 0.1))
               for i in range(256)]

    def sky(x, y):
        return y if y < 128 else 128 + (y - 128)

    tga_mapped(os.path.join(out, "sky.tga"), 256, 256, sky_pal, sky)

    # Gold: a warm 8-bit BMP reflection map with soft highlights.
    gold_pal = [(clamp8(60 + i * 0.76), clamp8(40 + i * 0.7), clamp8(10 + i * 0.45)) for i in range(256)]

    def gold(x, y):
        d = math.hypot(x - 90, y - 80)
        return clamp8(255 * math.exp(-d / 70) + 60 * math.sin(x * 0.05) ** 2)

    bmp8(os.path.join(out, "gold.bmp"), 256, 256, gold_pal, gold)

    # The engine's reflection map: a studio environment seen in a chrome ball,
    # bright sky above, dark floor below, two soft lights (24-bit BMP).
    def reflect(x, y):
        u = (x - 128) / 128.0
        v = (y - 128) / 128.0
        if v < 0:
            t = -v
            base = (70 + 150 * t, 110 + 130 * t, 170 + 85 * t)
        else:
            t = v
            base = (60 - 40 * t, 50 - 35 * t, 45 - 30 * t)
        glow = 200 * math.exp(-((u + 0.45) ** 2 + (v + 0.45) ** 2) * 18) + \
            140 * math.exp(-((u - 0.5) ** 2 + (v + 0.2) ** 2) * 25)
        return tuple(clamp8(c + glow) for c in base)

    bmp24(os.path.join(out, "reflect.bmp"), 256, 256, reflect)


# ---------------------------------------------------------------------------
# The scene.


def make_scene():
    meshes = []
    # Flat-coloured and textured scenery.
    floor = grid("floor", "WOOD", (0, 0, -60), 400, 8, 4.0)
    pillar = box("pillar", "RED", (-140, 60, 0), (30, 30, 120))
    # The hierarchy: a dummy parent spins the marble cube, whose child is a chrome moon.
    cube = box("cube", "MARBLE", (0, 0, 0), (70, 70, 70))
    moon = sphere("moon", "CHROME", (0, 0, 0), 18, 8, 12)
    # The morph: "blob" changes into the shape of "blobB" and back.
    blob = sphere("blob", "BUMPY", (120, 40, 10), 34, 10, 16)
    blob_b = sphere("blobB", "BUMPY", (120, 40, 10), 34, 10, 16,
                    bulge=lambda t, p: 1.0 + 0.35 * math.sin(3 * t) * math.sin(p) ** 2)
    # A transparent pane that a hide track switches off and on.
    pane = box("pane", "GLASS", (0, -90, 10), (160, 4, 100))
    ring = torus("ring", "LITBUMP", (0, 120, 20), 45, 12, 24, 10)
    gem = box("gem", "GOLD", (140, -60, -20), (40, 40, 40))
    meshes = [floor, pillar, cube, moon, blob, blob_b, pane, ring, gem]

    materials = [
        material("WOOD", (160, 110, 60), texture="WOOD.BMP"),
        material("RED", (200, 40, 30)),
        material("MARBLE", (200, 200, 220), texture="MARBLE.GIF", reflection="SKY.TGA"),
        material("CHROME", (220, 220, 230), reflection="SKY.TGA"),
        material("BUMPY", (180, 90, 50), texture="TILES.TGA", reflection="GOLD.BMP", bump="BUMPS.CEL"),
        material("GLASS", (90, 160, 230), transparency=50),
        material("LITBUMP", (150, 150, 150), texture="MARBLE.GIF", bump="BUMPS.CEL"),
        material("GOLD", (230, 180, 60), reflection="GOLD.BMP"),
    ]

    origins = {
        "floor": (0, 0, -60), "pillar": (-140, 60, 0), "cube": (0, 0, 0), "moon": (0, 0, 0),
        "blob": (120, 40, 10), "blobB": (120, 40, 10), "pane": (0, -90, 10),
        "ring": (0, 120, 20), "gem": (140, -60, -20),
    }

    objects = [object_block(m, origins[m.name]) for m in meshes]
    # Two cameras and a light, each an Object Block of its own.
    objects.append(chunk(0x4000, cstr("Cam1"),
                         chunk(0x4700, f32(0, -380, 120), f32(0, 0, 0), f32(0), f32(35))))
    objects.append(chunk(0x4000, cstr("Cam2"),
                         chunk(0x4700, f32(300, 200, 60), f32(0, 0, 0), f32(0), f32(50))))
    objects.append(chunk(0x4000, cstr("Light01"), chunk(0x4600, f32(100, -100, 300))))

    mdata = chunk(0x3D3D, chunk(0x3D3E, u32(3)), *materials, chunk(0x0100, f32(1.0)), *objects)

    smooth = {"tension": 0.0, "continuity": 0.0, "bias": 0.0}
    ease = {"ease_to": 0.5, "ease_from": 0.5}
    one = still((1.0, 1.0, 1.0))
    quarter = math.pi / 2

    nodes = [
        # 0 floor
        node(0xB002, "floor", -1, vec_track(0xB020, still(origins["floor"])), vec_track(0xB022, one)),
        # 1 pillar
        node(0xB002, "pillar", -1,
             vec_track(0xB020, still(origins["pillar"])),
             vec_track(0xB022, [(0, (1, 1, 1), {}), (50, (1, 1, 1.4), ease), (100, (1, 1, 1), {})])),
        # 2 dummy parent: spins about the vertical axis, four quarter turns
        node(0xB002, "$$$DUMMY", -1,
             vec_track(0xB020, [(0, (0, 0, 10), {}), (50, (0, 0, 40), smooth), (100, (0, 0, 10), {})]),
             vec_track(0xB022, one),
             track(0xB021, [(0, (0.0, 0, 0, 1), {})] + [(25 * k, (quarter, 0, 0, 1), {}) for k in (1, 2, 3, 4)],
                   True, lambda v: f32(*v))),
        # 3 cube, child of the dummy, tumbling about x
        node(0xB002, "cube", 2,
             vec_track(0xB020, still((0, 0, 0))),
             vec_track(0xB022, one),
             track(0xB021, [(0, (0.0, 1, 0, 0), {}), (50, (math.pi, 1, 0, 0), {"tension": 0.3}),
                            (100, (math.pi, 1, 0, 0), {})], False, lambda v: f32(*v))),
        # 4 moon, child of the cube: orbits with it
        node(0xB002, "moon", 3,
             vec_track(0xB020, [(0, (80, 0, 0), {}), (50, (60, 0, 40), smooth), (100, (80, 0, 0), {})], True),
             vec_track(0xB022, one)),
        # 5 blob: morphs into blobB and back
        node(0xB002, "blob", -1,
             vec_track(0xB020, still(origins["blob"])),
             vec_track(0xB022, one),
             track(0xB026, [(0, "blob", {}), (50, "blobB", {}), (100, "blob", {})], False, cstr)),
        # 6 pane: hidden from frame 30 to 60
        node(0xB002, "pane", -1,
             vec_track(0xB020, still(origins["pane"])), vec_track(0xB022, one), hide_track([30, 60])),
        # 7 ring: rolls about its own axis
        node(0xB002, "ring", -1,
             vec_track(0xB020, [(0, origins["ring"], {}), (100, origins["ring"], {})]),
             vec_track(0xB022, one),
             track(0xB021, [(0, (0.0, 0, 1, 0), {}), (100, (2 * math.pi, 0, 1, 0), {})], True,
                   lambda v: f32(*v))),
        # 8 gem
        node(0xB002, "gem", -1,
             vec_track(0xB020, [(0, origins["gem"], {}), (50, (140, -60, 30), ease), (100, origins["gem"], {})]),
             vec_track(0xB022, one)),
        # 9, 10 camera 1 and its target
        node(0xB003, "Cam1", -1,
             vec_track(0xB020, [(0, (0, -380, 120), {}), (50, (-260, -260, 160), smooth), (100, (0, -380, 120), {})]),
             track(0xB023, still(63.0), False, lambda v: f32(v)),
             track(0xB024, [(0, 0.0, {}), (50, 8.0, {}), (100, 0.0, {})], False, lambda v: f32(v))),
        node(0xB004, "Cam1", -1, vec_track(0xB020, still((0, 0, 0)))),
        # 11, 12 camera 2 and its target
        node(0xB003, "Cam2", -1,
             vec_track(0xB020, [(0, (300, 200, 60), {}), (100, (220, 260, 200), {})]),
             track(0xB023, [(0, 46.0, {}), (100, 30.0, {})], False, lambda v: f32(v)),
             track(0xB024, still(0.0), False, lambda v: f32(v))),
        node(0xB004, "Cam2", -1, vec_track(0xB020, [(0, (0, 0, 0), {}), (100, (100, 40, 10), {})])),
    ]
    kf = chunk(0xB000, chunk(0xB00A, u16(5), cstr("DEMO"), u32(100)),
               chunk(0xB008, u32(0), u32(100)), chunk(0xB009, u32(0)), *nodes)
    return chunk(0x4D4D, chunk(0x0002, u32(3)), mdata, kf)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "demo")
    os.makedirs(out, exist_ok=True)
    make_maps(out)
    open(os.path.join(out, "demo.3ds"), "wb").write(make_scene())


if __name__ == "__main__":
    main()
