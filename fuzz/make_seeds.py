#!/usr/bin/env python3
"""Writes the hand-made seeds of fuzz/corpus/<name>/ (seed-*): small, valid or nearly valid inputs of
each format, so that fuzzing starts past the signatures. Pictures are encoded by GraphicsMagick (gm).
Inputs kept from fuzzing sit beside them under their hash names."""
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def put(name, fname, data):
    folder = os.path.join(HERE, "corpus", name)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + fname), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def regfile():
    head = "Windows Registry Editor Version 5.00\r\n\r\n"
    key = "[HKEY_CURRENT_USER\\Software\\Murello\\murello\\Settings]\r\n"
    put("regfile", "settings.reg", head + key + '"StartPath"="/home/me/Pictures"\r\n"Minute"=dword:0000000a\r\n')
    put("regfile", "types.reg", head + key + '@="default"\r\n"Bin"=hex:01,02,ff\r\n'
        '"Multi"=hex(7):61,00,00,00,\\\r\n  62,00,00,00\r\n"Q"=hex(b):01,00,00,00,00,00,00,00\r\n')
    put("regfile", "escapes.reg", "\ufeffWindows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n"
        '"a\\"b"="c:\\\\x\\"y\\z"\n; comment\n[HKEY_CURRENT_USER\\A\\B]\n"n"=dword:ffffffff\n')
    put("regfile", "regedit4.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"x\"=\"1\"\n[-HKEY_CURRENT_USER\\Gone]\n")
    put("regfile", "bad.reg", head + "[broken\n\"v\"=dword:1234567890\n[HKEY_CURRENT_USER\\K]\n\"cut\"=hex:01,\\")
    put("regfile", "twice.reg", head + key + '"Minute"=dword:1\r\n' + key.lower() + '"minute"=dword:2\r\n')
    put("regfile", "blank.reg", "\n\n  \n")


def userdirs():
    put("userdirs", "default.dirs", '# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR="$HOME/Desktop"\n'
        'XDG_PICTURES_DIR="$HOME/Pictures"\n')
    put("userdirs", "absolute.dirs", 'XDG_PICTURES_DIR="/srv/pics with \\"quotes\\""\n  XDG_PICTURES_DIR="$HOME"\n')
    put("userdirs", "relative.dirs", 'XDG_PICTURES_DIR="Pictures"\nXDG_PICTURES_DIR=$HOME/x\n')


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v)


CLSID = bytes.fromhex("0114020000000000c000000000000046")


def lnk_header(flags):
    return u32(0x4C) + CLSID + u32(flags) + u32(0) + bytes(24) + u32(0) + u32(0) + u32(1) + bytes(12)


def link_info(path, unicode=True):
    header = 0x24 if unicode else 0x1C
    volume = u32(0x11) + u32(3) + u32(0) + u32(0x10) + b"\0"
    local = path.encode("utf-8") + b"\0"
    suffix = b"\0"
    wide = path.encode("utf-16-le") + b"\0\0"
    wsuffix = b"\0\0"
    body_at = header
    vol_at = body_at
    local_at = vol_at + len(volume)
    suffix_at = local_at + len(local)
    fields = [0, header, 1, vol_at, local_at, 0, suffix_at]
    tail = volume + local + suffix
    if unicode:
        wlocal_at = suffix_at + len(suffix)
        wsuffix_at = wlocal_at + len(wide)
        fields += [wlocal_at, wsuffix_at]
        tail += wide + wsuffix
    head = b"".join(u32(v) for v in fields)
    size = len(head) + len(tail)
    return u32(size) + head[4:] + tail


def string_data(text, wide):
    if wide:
        return u16(len(text.encode("utf-16-le")) // 2) + text.encode("utf-16-le")
    return u16(len(text.encode("latin-1"))) + text.encode("latin-1")


def shelllink():
    f = 0x2 | 0x4 | 0x80
    put("shelllink", "local.lnk", lnk_header(f) + link_info("/home/me/Pictures/a.jpg") +
        string_data("A picture", True) + u32(0))
    f = 0x8 | 0x10 | 0x20 | 0x40
    put("shelllink", "relative-ansi.lnk", lnk_header(f) + string_data("..\\pics\\b.png", False) +
        string_data("C:\\work", False) + string_data("-x", False) + string_data("icon.ico", False) + u32(0))
    f = 0x1 | 0x2 | 0x8 | 0x80
    idlist = u16(6) + u16(4) + b"ab" + u16(0)
    put("shelllink", "idlist.lnk", lnk_header(f) + idlist + link_info("C:\\Pics\\c.bmp", False) +
        string_data("c.bmp", True) + u32(0))
    put("shelllink", "forced.lnk", lnk_header(0x2 | 0x100 | 0x80) + link_info("/x") + u32(0))
    put("shelllink", "cut.lnk", (lnk_header(0x2 | 0x4 | 0x80) + link_info("/home/me/d.gif"))[:-7])


def bmp24(width, height, top_down=False, pad_extra=0):
    stride = (width * 3 + 3) // 4 * 4
    pixels = bytes((x * 7 + y * 13) & 0xFF for y in range(height) for x in range(stride))
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, 24, 0,
                       len(pixels), 2835, 2835, 0, 0)
    offset = 14 + len(info) + pad_extra
    head = b"BM" + u32(offset + len(pixels)) + u32(0) + u32(offset)
    return head + info + bytes(pad_extra) + pixels


def bmp_direct(width, height, bits):
    stride = (width * bits // 8 + 3) // 4 * 4
    pixels = bytes((x * 5 + y * 11) & 0xFF for y in range(height) for x in range(stride))
    compression = 3 if bits == 16 else 0
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(pixels), 0, 0, 0, 0)
    masks = (u32(0xF800) + u32(0x07E0) + u32(0x001F)) if bits == 16 else b""
    offset = 14 + len(info) + len(masks)
    return b"BM" + u32(offset + len(pixels)) + u32(0) + u32(offset) + info + masks + pixels


def bitmaps():
    put("bmpreader", "bottom-up.bmp", bmp24(5, 3))
    put("bmpreader", "top-down.bmp", bmp24(4, 2, top_down=True))
    put("bmpreader", "gap.bmp", bmp24(3, 3, pad_extra=6))
    put("bmpreader", "cut.bmp", bmp24(6, 4)[:-5])


def exif_jpeg_app1(orientation, little=True):
    if little:
        tiff = b"II*\0" + u32(8) + u16(1) + u16(0x0112) + u16(3) + u32(1) + u16(orientation) + u16(0) + u32(0)
    else:
        tiff = (b"MM\0*" + struct.pack(">I", 8) + struct.pack(">H", 1) + struct.pack(">HHI", 0x0112, 3, 1) +
                struct.pack(">HH", orientation, 0) + struct.pack(">I", 0))
    payload = b"Exif\0\0" + tiff
    return b"\xFF\xE1" + struct.pack(">H", len(payload) + 2) + payload


def with_app1(jpeg, app1):
    return jpeg[:2] + app1 + jpeg[2:]


def pictures():
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "src.ppm")
        w, h = 9, 6
        body = bytes(((x * 29) & 0xFF, (y * 41) & 0xFF, ((x + y) * 17) & 0xFF)[c]
                     for y in range(h) for x in range(w) for c in range(3))
        with open(src, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (w, h) + body)

        # Relative names, run in the temporary folder: TIFF keeps the output name (DocumentName), and a
        # seed must not carry the path of the machine that made it.
        def gm(fname, *args):
            subprocess.run(["gm", "convert", os.path.basename(src), *args, fname], check=True, cwd=tmp)
            with open(os.path.join(tmp, fname), "rb") as f:
                return f.read()

        jpeg = gm("a.jpg", "-quality", "60")
        put("gravlet", "baseline.jpg", jpeg)
        put("gravlet", "progressive.jpg", gm("p.jpg", "-interlace", "Line"))
        put("gravlet", "gray.jpg", gm("g.jpg", "-colorspace", "Gray"))
        put("gravlet", "exif6.jpg", with_app1(jpeg, exif_jpeg_app1(6)))
        put("gravlet", "cut.jpg", jpeg[: len(jpeg) // 2])
        put("gravlet", "a.gif", gm("a.gif"))
        put("gravlet", "interlaced.gif", gm("i.gif", "-interlace", "Line"))
        put("gravlet", "none.tif", gm("n.tif", "-compress", "None"))
        put("gravlet", "lzw.tif", gm("l.tif", "-compress", "LZW"))
        put("gravlet", "tiles.tif", gm("t.tif", "-define", "tiff:tile-geometry=16x16", "-compress", "None"))
        put("gravlet", "a.pcx", gm("a.pcx"))
        put("gravlet", "rle.tga", gm("r.tga", "-compress", "RLE"))
        put("gravlet", "a.tga", gm("a.tga", "-compress", "None"))
        put("gravlet", "a.png", gm("a.png"))
        put("gravlet", "cmyk.jpg", gm("c.jpg", "-colorspace", "CMYK"))
        put("gravlet", "palette.pcx", gm("p.pcx", "-type", "Palette"))
        put("gravlet", "bilevel.pcx", gm("b.pcx", "-type", "Bilevel"))
        put("gravlet", "palette.tga", gm("p.tga", "-type", "Palette"))
        put("gravlet", "gray.tga", gm("g.tga", "-type", "Grayscale"))
        put("gravlet", "matte.tga", gm("m.tga", "-type", "TrueColorMatte"))
        put("gravlet", "gray.tif", gm("g.tif", "-type", "Grayscale", "-compress", "None"))
        put("gravlet", "palette.tif", gm("p.tif", "-type", "Palette", "-compress", "None"))
        put("gravlet", "16bit.tif", gm("d.tif", "-depth", "16", "-compress", "None"))
        put("gravlet", "strips.tif", gm("s.tif", "-define", "tiff:rows-per-strip=2", "-compress", "None"))
        put("gravlet", "zip.tif", gm("z.tif", "-compress", "Zip"))
        put("gravlet", "bilevel.tif", gm("b.tif", "-type", "Bilevel", "-compress", "Group4"))
        put("gravlet", "matte.gif", gm("m.gif", "-transparent", "black"))
        put("gravlet", "24.bmp", bmp24(5, 3))
        put("gravlet", "16.bmp", bmp_direct(5, 3, 16))
        put("gravlet", "32.bmp", bmp_direct(4, 3, 32))

        put("markers", "exif-ii.jpg", with_app1(jpeg[:200], exif_jpeg_app1(3)))
        put("markers", "exif-mm.jpg", with_app1(jpeg[:200], exif_jpeg_app1(8, little=False)))
        put("markers", "adobe.jpg", jpeg[:2] + b"\xFF\xEE\x00\x0EAdobe\x00\x64\x00\x00\x00\x00\x02" + jpeg[2:200])
        put("markers", "orient.tif", exif_jpeg_app1(5)[10:])


def main():
    regfile()
    userdirs()
    shelllink()
    bitmaps()
    pictures()
    return 0


if __name__ == "__main__":
    sys.exit(main())
