#!/usr/bin/env bash
# The cross check: one set of samples of every variant, made by gm and ImageMagick, converted by
# libgravlet.so and by Gravlet.dll under Wine, at full size and fitted into an odd box. The two bitmaps
# must agree in size exactly; in pixels exactly, except 16-bit channels (see below) and JPEG, whose decoders round differently (DCT
# scaling on Linux, full decode then resampling under Wine's WIC): at most JPEG_LIMIT per channel.
#   cross-check.sh LINUX_BUILD WINE_RUN WINE_PREFIX GRAVLET_CONVERT_EXE
set -euo pipefail
linux=$1 wine_run=$2 prefix=$3 exe=$4
conv="$linux/bench/gravlet_convert"
compare="$linux/tests/gravlet/gravlet_compare"
if [ ! -x "$conv" ] || [ ! -x "$compare" ] || ! command -v gm >/dev/null; then
    echo "no Linux build with gravlet_convert and gravlet_compare in $linux, or no gm: skipped"
    exit 77
fi
# Under Wine both sides decode with the same libjpeg-turbo; 2 is seen, from DCT scaling against a full
# decode then resampling. Windows' own JPEG decoder rounds its IDCT differently, hence some room.
JPEG_LIMIT=${JPEG_LIMIT:-6}
IM=/usr/bin/convert-im6.q16
work=$(mktemp -d "${TMPDIR:-/tmp}/gravlet-cross.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

gm convert -size 160x120 plasma:fractal -blur 0x1 -depth 8 src.ppm
gm convert -size 160x120 plasma:fractal -blur 0x1 -colors 200 -depth 8 pal.ppm
# name|tool and arguments (SRC stands for the source, the sample's name comes last)
samples=(
    "bmp24.bmp|gm convert SRC BMP3:"
    "bmp8.bmp|gm convert PAL -type Palette BMP3:"
    "bmp4.bmp|gm convert SRC -colors 16 -type Palette BMP3:"
    "bmp1.bmp|gm convert SRC -monochrome BMP3:"
    "bmp_rle8.bmp|$IM PAL -type Palette -compress RLE BMP3:"
    "bmp32.bmp|$IM SRC -alpha on -define bmp:format=bmp4 "
    "gif.gif|gm convert PAL "
    "gif_interlaced.gif|gm convert PAL -interlace Line "
    "gif_transparent.gif|gm convert PAL -transparent '#000000' "
    "tiff_none.tif|gm convert SRC -compress None "
    "tiff_lzw.tif|gm convert SRC -compress LZW "
    "tiff_zip.tif|gm convert SRC -compress Zip "
    "tiff_packbits.tif|gm convert SRC -compress RLE "
    "tiff_16bit.tif|gm convert SRC -depth 16 -compress LZW "
    "png_16bit.png|gm convert SRC -depth 16 "
    "tiff_grey.tif|gm convert SRC -type Grayscale -compress LZW "
    "tiff_palette.tif|gm convert PAL -type Palette -compress LZW "
    "tiff_tiled.tif|$IM SRC -compress LZW -define tiff:tile-geometry=32x32 "
    "tiff_pages.tif|gm convert SRC PAL -compress LZW "
    "jpeg.jpg|gm convert SRC -quality 90 "
    "jpeg_progressive.jpg|gm convert SRC -quality 90 -interlace Line "
    "jpeg_444.jpg|gm convert SRC -quality 90 -sampling-factor 1x1 "
    "jpeg_grey.jpg|gm convert SRC -quality 90 -type Grayscale "
    "jpeg_cmyk.jpg|$IM SRC -colorspace CMYK -quality 90 "
    "png.png|gm convert SRC "
    "png_palette.png|gm convert PAL -type Palette "
    "png_alpha.png|$IM SRC -alpha on -channel A -fx 'i/w' "
    "pcx24.pcx|gm convert SRC "
    "pcx8.pcx|gm convert PAL -type Palette "
    "pcx1.pcx|gm convert SRC -monochrome "
    "tga24.tga|gm convert SRC "
    "tga_rle.tga|gm convert SRC -compress RLE "
    "tga_grey.tga|gm convert SRC -type Grayscale "
    "tga_palette.tga|gm convert PAL -type Palette "
)
failed=0
for entry in "${samples[@]}"; do
    name=${entry%%|*}
    command=${entry#*|}
    command=${command//SRC/src.ppm}
    command=${command//PAL/pal.ppm}
    # The output name follows an optional format prefix (BMP3:) directly.
    if [[ $command == *: ]]; then
        eval "$command$name" >/dev/null 2>&1
    else
        eval "$command $name" >/dev/null 2>&1
    fi || { echo "FAIL $name: the sample could not be made"; failed=1; continue; }
    limit=0
    [[ $name == jpeg* ]] && limit=$JPEG_LIMIT
    # 16 bits a channel: WIC's converter rounds to 8 bits where libtiff's and GraphicsMagick's readers
    # here take the high byte, so a channel may be 1 apart (2 after resampling).
    [[ $name == *16bit* ]] && limit=2
    for box in "0 0" "97 61"; do
        read -r bw bh <<<"$box"
        if [ "$bw" -eq 0 ]; then bw=160 bh=120; fi
        rm -f linux.bmp windows.bmp
        "$conv" "$name" linux.bmp "$bw" "$bh" || true
        "$wine_run" "$prefix" "$exe" "$name" windows.bmp "$bw" "$bh" >wine.log 2>&1 || true
        if [ ! -s linux.bmp ] || [ ! -s windows.bmp ]; then
            echo "FAIL $name in ${bw}x${bh}: linux $([ -s linux.bmp ] && echo wrote || echo failed)," \
                "windows $([ -s windows.bmp ] && echo wrote || echo failed)"
            failed=1
            continue
        fi
        if result=$("$compare" linux.bmp windows.bmp "$limit"); then
            echo "ok   $name in ${bw}x${bh}: $result"
        else
            echo "FAIL $name in ${bw}x${bh}: $result (limit $limit)"
            failed=1
        fi
    done
done
exit "$failed"
