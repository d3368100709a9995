#!/usr/bin/env bash
# The cross check: one set of samples of every variant, made by gm and ImageMagick, converted by
# libgravlet.so and by Gravlet.dll under Wine, at full size, fitted into an odd box and cut to a part
# (Crop); the same samples cut to 60 % (both must refuse them: no bitmap), and one under names in Greek,
# Chinese and with an emoji (UTF-8 in, UTF-16 to Windows). Both decode with the same libraries (and the
# BMP variants with GraphicsMagick against WIC): the two bitmaps must agree in size and pixels exactly.
# Then every input of the image library's fuzz corpus, fitted into the odd box: both must refuse it, or
# both write the same bitmap; the variants that only GraphicsMagick reads (Linux alone) are listed.
#   cross-check.sh LINUX_BUILD WINE_RUN WINE_PREFIX GRAVLET_CONVERT_LIST_EXE FUZZ_CORPUS
set -euo pipefail
linux=$1 wine_run=$2 prefix=$3 exe=$4 corpus=$5
conv="$linux/tests/gravlet/gravlet_convert_list"
compare="$linux/tests/gravlet/gravlet_compare"
if [ ! -x "$conv" ] || [ ! -x "$compare" ] || ! command -v gm >/dev/null; then
    echo "no Linux build with gravlet_convert_list and gravlet_compare in $linux, or no gm: skipped"
    exit 77
fi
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
    "tiff_jpeg.tif|gm convert SRC -compress JPEG "
    "tiff_lzma.tif|gm convert SRC -compress LZMA "
    "tiff_cmyk.tif|gm convert SRC -colorspace CMYK -compress LZW "
    "tiff_planar.tif|gm convert SRC -interlace Plane -compress LZW "
    "tiff_16bit_msb.tif|gm convert SRC -depth 16 -endian MSB -compress LZW "
    "tiff_grey4.tif|gm convert SRC -type Grayscale -depth 4 -compress LZW "
    "tiff_lab.tif|$IM SRC -colorspace Lab -compress LZW "
    "jpeg.jpg|gm convert SRC -quality 90 "
    "jpeg_progressive.jpg|gm convert SRC -quality 90 -interlace Line "
    "jpeg_444.jpg|gm convert SRC -quality 90 -sampling-factor 1x1 "
    "jpeg_grey.jpg|gm convert SRC -quality 90 -type Grayscale "
    "jpeg_cmyk.jpg|$IM SRC -colorspace CMYK -quality 90 "
    "png.png|gm convert SRC "
    "png_palette.png|gm convert PAL -type Palette "
    "png_alpha.png|$IM SRC -alpha on -channel A -fx 'i/w' "
    "png_interlaced.png|gm convert SRC -interlace Line "
    "webp.webp|$IM SRC -quality 80 "
    "webp_lossless.webp|$IM SRC -define webp:lossless=true "
    "pcx24.pcx|gm convert SRC "
    "pcx8.pcx|gm convert PAL -type Palette "
    "pcx1.pcx|gm convert SRC -monochrome "
    "tga24.tga|gm convert SRC "
    "tga_rle.tga|gm convert SRC -compress RLE "
    "tga_grey.tga|gm convert SRC -type Grayscale "
    "tga_palette.tga|gm convert PAL -type Palette "
    "pcx_alpha.pcx|$IM SRC -alpha on -channel A -fx 'i/w' "
    "tga_rle_alpha.tga|$IM SRC -alpha on -channel A -fx 'i/w' -compress RLE "
)
failed=0
mkdir -p in linux windows
: >list
# Whole, fitted, and a part (odd, off the iMCU grid) that each codec cuts in its own way.
boxes=("0 0" "97 61" "crop 37 21 61 43")
names=()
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
    mv "$name" "in/$name"
    names+=("$name")
    # Cut to 60 %, a two-page TIFF still holds its whole first page, which both read: no cut one.
    if [[ $name != tiff_pages.tif ]]; then
        size=$(stat -c %s "in/$name")
        head -c $((size * 6 / 10)) "in/$name" >"in/cut_$name"
    fi
done
# JPEG from outside: stray bytes before the first scan's marker are harmless; a frame header made to claim
# 60000 x 60000 (over the budget: refused before any decode) or 12000 x 12000 (the data hold 160 x 120) is
# refused: libjpeg-turbo sees the missing data.
perl -0777 -pe 's/\xFF\xDA/\x00\x11\x22\xFF\xDA/' in/jpeg.jpg >in/jpeg_stray.jpg
names+=(jpeg_stray.jpg)
refused=()
for n in 60000 12000; do
    perl -0777 -pe "s/(\\xFF\\xC0..\\x08)..../\$1.pack('nn', $n, $n)/ess" in/jpeg.jpg >"in/refuse_$n.jpg"
    refused+=("refuse_$n.jpg")
done
for name in jpeg.jpg tiff_lzw.tif; do
    for other in "Αθήνα" "北京" "sun 🌞"; do
        cp "in/$name" "in/$other ${name}"
        names+=("$other ${name}")
    done
done
for name in "${names[@]}"; do
    for box in "${boxes[@]}"; do
        printf '%s\t%s\t%s\n' "$box" "$PWD/in/$name" "OUT/${box// /x} $name.bmp" >>list
    done
    [[ -e "in/cut_$name" ]] && printf '%s\t%s\t%s\n' "0 0" "$PWD/in/cut_$name" "OUT/cut_$name.bmp" >>list
done
for name in "${refused[@]}"; do
    printf '%s\t%s\t%s\n' "97 61" "$PWD/in/$name" "OUT/$name.bmp" >>list
done
mkdir -p linux/corpus windows/corpus
for input in "$corpus"/*; do
    printf '97 61\t%s\t%s\n' "$input" "OUT/corpus/$(basename "$input").bmp" >>list
done
sed "s|OUT/|$PWD/linux/|" list >linux.list
sed "s|OUT/|$PWD/windows/|" list >windows.list
"$conv" linux.list
"$wine_run" "$prefix" "$exe" windows.list >wine.log 2>&1 || { cat wine.log; echo "FAIL: the Windows converter"; exit 1; }

for name in "${names[@]}"; do
    limit=0
    for box in "${boxes[@]}"; do
        out="${box// /x} $name.bmp"
        if [ ! -s "linux/$out" ] || [ ! -s "windows/$out" ]; then
            echo "FAIL $name in ${box// /x}: linux $([ -s "linux/$out" ] && echo wrote || echo failed)," \
                "windows $([ -s "windows/$out" ] && echo wrote || echo failed)"
            failed=1
        elif result=$("$compare" "linux/$out" "windows/$out" "$limit"); then
            echo "ok   $name in ${box// /x}: $result"
        else
            echo "FAIL $name in ${box// /x}: $result (limit $limit)"
            failed=1
        fi
    done
    if [[ -e "in/cut_$name" ]]; then
        for side in linux windows; do
            if [ -e "$side/cut_$name.bmp" ]; then
                echo "FAIL $name cut to 60 %: $side wrote a bitmap"
                failed=1
            fi
        done
    fi
done
for name in "${refused[@]}"; do
    if cmp -s "in/$name" in/jpeg.jpg; then
        echo "FAIL $name: the frame header was not changed"
        failed=1
    fi
    for side in linux windows; do
        if [ -e "$side/$name.bmp" ]; then
            echo "FAIL $name: $side wrote a bitmap"
            failed=1
        fi
    done
done
agreed=0 linux_only=()
for input in "$corpus"/*; do
    out="corpus/$(basename "$input").bmp"
    if [ ! -e "linux/$out" ] && [ ! -e "windows/$out" ]; then
        agreed=$((agreed + 1))
    elif [ -s "linux/$out" ] && [ ! -e "windows/$out" ]; then
        linux_only+=("$(basename "$input")")
    elif [ ! -s "linux/$out" ] || [ ! -s "windows/$out" ]; then
        echo "FAIL corpus $(basename "$input"): linux $([ -s "linux/$out" ] && echo wrote || echo refused)," \
            "windows $([ -s "windows/$out" ] && echo wrote || echo refused)"
        failed=1
    elif result=$("$compare" "linux/$out" "windows/$out" 0); then
        agreed=$((agreed + 1))
    else
        echo "FAIL corpus $(basename "$input"): $result"
        failed=1
    fi
done
echo "fuzz corpus: $agreed inputs agree; ${#linux_only[@]} read on Linux alone: ${linux_only[*]}"
exit "$failed"
