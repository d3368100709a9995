#!/usr/bin/env python3
"""Draws Murello's own artwork: icon 128 (16 and 32 px, 16 colours) and bitmap 159 (130x210, 8-bit).

Run it from anywhere; it rewrites the files beside itself. Needs only the standard library.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# The 16 colours of the icon.
ICON_PALETTE = [
    (0, 0, 0, 0),          # 0 transparent
    (40, 44, 52, 255),     # 1 frame dark
    (120, 86, 52, 255),    # 2 frame wood
    (176, 132, 84, 255),   # 3 frame light
    (92, 164, 236, 255),   # 4 sky
    (160, 208, 250, 255),  # 5 sky light
    (252, 208, 64, 255),   # 6 sun
    (60, 150, 70, 255),    # 7 hill
    (36, 110, 52, 255),    # 8 hill dark
    (255, 255, 255, 255),  # 9 white
]


def icon_pixel(size, x, y):
    """Palette index of one icon pixel: a wooden frame around a landscape with a sun."""
    u = (x + 0.5) / size
    v = (y + 0.5) / size
    border = 1.0 / size * (2 if size >= 32 else 1)
    if u < border or v < border or u > 1 - border or v > 1 - border:
        return 1
    frame = 0.14
    if u < frame or v < frame or u > 1 - frame or v > 1 - frame:
        return 3 if (u < frame and v < 1 - frame) or (v < frame) else 2
    hill = 0.70 - 0.16 * math.sin((u - 0.15) * math.pi * 1.4)
    if v > hill:
        return 8 if v > hill + 0.12 or u > 0.72 else 7
    if (u - 0.66) ** 2 + (v - 0.36) ** 2 < 0.11 ** 2:
        return 6
    return 5 if v < 0.30 else 4


def write_png(path, size):
    rows = b""
    for y in range(size):
        rows += b"\x00" + bytes(icon_pixel(size, x, y) for x in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    plte = b"".join(bytes(c[:3]) for c in ICON_PALETTE)
    trns = bytes(c[3] for c in ICON_PALETTE)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", plte) + chunk(b"tRNS", trns)
    png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_ico(path, sizes):
    """Icon 128 for the Windows resources: 16-colour images with a transparency mask, one per size."""
    palette = ICON_PALETTE + [(0, 0, 0, 0)] * (16 - len(ICON_PALETTE))
    images = []
    for size in sizes:
        xor_stride = ((size * 4 + 31) // 32) * 4
        and_stride = ((size + 31) // 32) * 4
        xor = b""
        mask = b""
        for y in range(size - 1, -1, -1):  # bottom-up rows
            indices = [icon_pixel(size, x, y) for x in range(size)]
            row = bytes((indices[x] << 4) | indices[x + 1] for x in range(0, size, 2))
            xor += row + b"\x00" * (xor_stride - len(row))
            bits = 0
            row = b""
            for x in range(size):
                bits = (bits << 1) | (1 if palette[indices[x]][3] == 0 else 0)
                if x % 8 == 7:
                    row += bytes((bits,))
                    bits = 0
            mask += row + b"\x00" * (and_stride - len(row))
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
        colours = b"".join(bytes((b, g, r, 0)) for (r, g, b, _) in palette)
        images.append(header + colours + xor + mask)
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        data += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    with open(path, "wb") as f:
        f.write(data + b"".join(images))


def bitmap_palette():
    """256 colours: 0-127 a dusk sky ramp, 128-191 mountain greys, 192-255 lake blues."""
    pal = []
    for i in range(128):
        t = i / 127
        pal.append((int(40 + 200 * t), int(50 + 120 * t), int(120 + 90 * (1 - t) * t * 4 if t < 1 else 120)))
    for i in range(64):
        t = i / 63
        pal.append((int(50 + 90 * t), int(56 + 90 * t), int(80 + 90 * t)))
    for i in range(64):
        t = i / 63
        pal.append((int(20 + 60 * t), int(60 + 100 * t), int(110 + 120 * t)))
    return pal


def bitmap_pixel(x, y, w, h):
    """Palette index of one pixel of bitmap 159: sky, sun, two mountain ranges and a lake."""
    v = y / (h - 1)
    ridge1 = 0.52 + 0.07 * math.sin(x / 11.0) + 0.04 * math.sin(x / 4.3)
    ridge2 = 0.60 + 0.05 * math.sin(x / 7.0 + 1.3) + 0.02 * math.sin(x / 2.7)
    lake = 0.74
    if v >= lake:
        ripple = 0.5 + 0.5 * math.sin(y * 1.7 + math.sin(x / 5.0) * 2)
        return 192 + int(40 * (v - lake) / (1 - lake) + 20 * ripple) % 64
    if v >= ridge2:
        return 128 + int(10 + 20 * (v - ridge2) / (lake - ridge2))
    if v >= ridge1:
        return 128 + int(36 + 24 * (v - ridge1) / max(ridge2 - ridge1, 0.01)) % 64
    if (x - 88) ** 2 + (y - 66) ** 2 < 14 ** 2:
        return 127
    return min(126, int(126 * (v / ridge1) ** 0.8))


def write_bmp(path, w, h):
    pal = bitmap_palette()
    stride = (w + 3) & ~3
    pixels = b""
    for y in range(h - 1, -1, -1):  # bottom-up rows
        row = bytes(bitmap_pixel(x, y, w, h) for x in range(w))
        pixels += row + b"\x00" * (stride - w)
    palette = b"".join(bytes((b, g, r, 0)) for (r, g, b) in pal)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
    with open(path, "wb") as f:
        f.write(header + info + palette + pixels)


if __name__ == "__main__":
    write_png(os.path.join(HERE, "murello-16.png"), 16)
    write_png(os.path.join(HERE, "murello-32.png"), 32)
    write_bmp(os.path.join(HERE, "bitmap159.bmp"), 130, 210)
    write_ico(os.path.join(HERE, "murello.ico"), [32, 16])
