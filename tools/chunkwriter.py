"""Little-endian scene chunks for the scene generators (make_demo.py, make_golden.py).

A chunk is its 16-bit id, its 32-bit length (the six header bytes included) and
its payload; containers nest by taking other chunks as parts.
"""

import struct


def chunk(cid, *parts):
    body = b"".join(parts)
    return struct.pack("<HI", cid, 6 + len(body)) + body


def u8(v):
    return struct.pack("<B", v)


def u16(v):
    return struct.pack("<H", v & 0xFFFF)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def f32(*vs):
    return b"".join(struct.pack("<f", v) for v in vs)


def cstr(s):
    return s.encode("ascii") + b"\0"
