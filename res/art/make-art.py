#!/usr/bin/env python3
"""Draws Murello's own artwork: icon 128 and bitmap 159 (130x210, 8-bit).

Icon 128: 16 and 32 px in 16 colours (as drawn first), the same artwork smoothed in full colour at 16,
32, 48, 64, 128 and 256 px (the 256 px image stored as PNG, as Windows expects), the PNGs of each size
for Linux and a scalable SVG of the same shapes.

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
    # Two pixels at 32 px, and in that proportion above it.
    border = 1.0 / size if size < 32 else 2.0 / 32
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


def smooth_pixel(size, x, y, samples=4):
    """RGBA of one full-colour icon pixel: the palette artwork drawn at samples x samples per pixel."""
    total = [0, 0, 0, 0]
    fine = size * samples
    for j in range(samples):
        for i in range(samples):
            # The shapes at the fine grid, with the border of this size (not of the fine one).
            u = (x * samples + i + 0.5) / fine
            v = (y * samples + j + 0.5) / fine
            r, g, b, a = ICON_PALETTE[icon_pixel_at(size, u, v)]
            total[0] += r * a
            total[1] += g * a
            total[2] += b * a
            total[3] += a
    alpha = total[3] / (samples * samples)
    if total[3] == 0:
        return (0, 0, 0, 0)
    return tuple(round(c / total[3]) for c in total[:3]) + (round(alpha),)


def icon_pixel_at(size, u, v):
    """icon_pixel for a point (u, v) of the unit square."""
    return icon_pixel(size, u * size - 0.5, v * size - 0.5)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png_bytes(size):
    """The full-colour icon at one size as a PNG (8-bit RGBA)."""
    rows = b""
    for y in range(size):
        rows += b"\x00" + b"".join(bytes(smooth_pixel(size, x, y)) for x in range(size))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    return png


def write_png(path, size):
    with open(path, "wb") as f:
        f.write(png_bytes(size))


def write_svg(path):
    """The same shapes as icon_pixel, scalable (a 256-unit square)."""
    n = 256
    border = n * 2.0 / 32
    frame = n * 0.14
    def curve(start, end, lift, steps):
        """The hill's top (lowered by lift) from u = start to u = end, as polygon points."""
        return " ".join(
            "%.2f,%.2f" % (n * u, n * (0.70 + lift - 0.16 * math.sin((u - 0.15) * math.pi * 1.4)))
            for u in [start + k * (end - start) / steps for k in range(steps + 1)])

    hill = curve(frame / n, 1 - frame / n, 0, 32)
    # Darker below the hill's top by 0.12, and right of u = 0.72.
    dark = curve(frame / n, 0.72, 0.12, 24) + " " + curve(0.72, 1 - frame / n, 0, 8)
    colour = lambda i: "#%02x%02x%02x" % ICON_PALETTE[i][:3]
    inner = n - 2 * frame
    svg = f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="{n}" height="{n}" viewBox="0 0 {n} {n}">
  <title>Murello</title>
  <rect width="{n}" height="{n}" fill="{colour(1)}"/>
  <rect x="{border}" y="{border}" width="{n - 2 * border}" height="{n - 2 * border}" fill="{colour(2)}"/>
  <path d="M{border},{border} H{n - border} V{frame} H{frame} V{n - frame} H{border} Z" fill="{colour(3)}"/>
  <rect x="{frame}" y="{frame}" width="{inner}" height="{inner}" fill="{colour(4)}"/>
  <rect x="{frame}" y="{frame}" width="{inner}" height="{n * 0.30 - frame:.2f}" fill="{colour(5)}"/>
  <circle cx="{n * 0.66:.2f}" cy="{n * 0.36:.2f}" r="{n * 0.11:.2f}" fill="{colour(6)}"/>
  <polygon points="{frame},{n - frame} {hill} {n - frame},{n - frame}" fill="{colour(7)}"/>
  <polygon points="{frame},{n - frame} {dark} {n - frame},{n - frame}" fill="{colour(8)}"/>
</svg>
"""
    with open(path, "w") as f:
        f.write(svg)


def full_colour_image(size):
    """One 32-bit image of an icon file: a bottom-up BGRA bitmap and its mask, or PNG at 256 px."""
    if size >= 256:
        return png_bytes(size)
    pixels = [[smooth_pixel(size, x, y) for x in range(size)] for y in range(size)]
    and_stride = ((size + 31) // 32) * 4
    xor = b""
    mask = b""
    for y in range(size - 1, -1, -1):
        xor += b"".join(bytes((b, g, r, a)) for (r, g, b, a) in pixels[y])
        bits = 0
        row = b""
        for x in range(size):
            bits = (bits << 1) | (1 if pixels[y][x][3] == 0 else 0)
            if x % 8 == 7:
                row += bytes((bits,))
                bits = 0
        mask += row + b"\x00" * (and_stride - len(row))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask


def write_ico(path, sizes, full_colour_sizes):
    """Icon 128 for the Windows resources: 16-colour images with a transparency mask, then full-colour
    ones; Windows picks the best for the size and colours it needs."""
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
    entries = [(size, 16, 4) for size in sizes]
    for size in full_colour_sizes:
        images.append(full_colour_image(size))
        entries.append((size, 0, 32))
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (size, colours, bits), image in zip(entries, images):
        data += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits, len(image), offset)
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


ICON_SIZES = [16, 32, 48, 64, 128, 256]

if __name__ == "__main__":
    for icon_size in ICON_SIZES:
        write_png(os.path.join(HERE, "murello-%d.png" % icon_size), icon_size)
    write_svg(os.path.join(HERE, "murello.svg"))
    write_bmp(os.path.join(HERE, "bitmap159.bmp"), 130, 210)
    write_ico(os.path.join(HERE, "murello.ico"), [32, 16], ICON_SIZES)
