#!/bin/sh
# Draws the logo, the file pictures and the product icon that are embedded in
# the program. Run from anywhere; it writes into the source tree:
#   scene/content/resources/kvlogo.png                 290 x 36, 8-bit RGBA
#   scene/content/resources/upload-checkmark.png       320 x 300, 8-bit RGBA
#   scene/content/resources/upload-dropfile.gif        320 x 300, GIF89a, one frame
#   scene/content/resources/upload-dropfile-entered.gif
#   app/burnlight.ico                                  16 ... 512 px, 32-bit
# ImageMagick 6 is called by its full path on purpose: another "convert" may
# come first on PATH.
set -eu

CONVERT=${CONVERT:-/usr/bin/convert}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
RES=$ROOT/scene/content/resources
ICON=$ROOT/app/burnlight.ico

GREY=#999999
GREEN=#69C56E
EDGE=#707070
FIELD=#c1c1c1
FLAME=#f08a24

# A bold face if the system has one; otherwise ImageMagick's default.
FONT=
for f in /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf /usr/share/fonts/truetype/noto/NotoSans-Bold.ttf; do
    if [ -f "$f" ]; then
        FONT="-font $f"
        break
    fi
done

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# ImageMagick stamps dates into PNG files unless told not to; without that
# every run would change the committed pictures.
NODATE=png:exclude-chunks=date,time

# The mark: a light bolt on a flame-coloured tile, drawn on a 512 grid and
# scaled down, so that the logo and the icon share one drawing.
$CONVERT -size 512x512 xc:none \
    -fill "$FLAME" -draw "roundrectangle 16,16 496,496 96,96" \
    -fill white -draw "polygon 292,56 120,292 236,292 200,456 392,196 272,196 340,56" \
    -define "$NODATE" -strip "PNG32:$TMP/mark.png"

# Logo: the mark and the product name on a transparent strip.
# shellcheck disable=SC2086 # FONT is an option and its argument, or nothing
$CONVERT -size 290x36 xc:none \
    \( "$TMP/mark.png" -resize 32x32 \) -geometry +2+2 -composite \
    $FONT -pointsize 26 -fill "$EDGE" -gravity west -annotate +44+1 "Burnlight" \
    -define "$NODATE" -strip "PNG32:$RES/kvlogo.png"

# Accepted file: a black check mark on a green square, transparent around it.
$CONVERT -size 320x300 xc:none \
    -fill "$GREEN" -draw "roundrectangle 65,12 255,202 24,24" \
    -fill none -stroke black -strokewidth 26 -draw "stroke-linecap round stroke-linejoin round polyline 102,110 140,150 218,68" \
    -define "$NODATE" -strip "PNG32:$RES/upload-checkmark.png"

# Drop target: a dashed frame with an arrow pointing into it. The "entered"
# variant is the same drawing lit up, so that the swap does not jump.
drop_target() { # frame-colour fill-colour arrow-colour output
    # shellcheck disable=SC2086
    $CONVERT -size 320x300 xc:none \
        -fill "$2" -stroke "$1" -strokewidth 6 -draw "stroke-dasharray 22 14 roundrectangle 40,16 280,232 22,22" \
        -stroke none -fill "$3" -draw "rectangle 144,46 176,116" -draw "polygon 112,112 208,112 160,166" \
        -draw "rectangle 104,180 216,192" \
        -channel A -threshold 50% +channel +repage -colors 64 "GIF:$4"
}
drop_target "$EDGE" "$FIELD" "$GREY" "$RES/upload-dropfile.gif"
drop_target "$GREEN" "#e3f4e4" "$GREEN" "$RES/upload-dropfile-entered.gif"

# Icon: the mark at every size Windows asks for, all 32-bit with alpha.
set --
for size in 16 24 32 48 64 96 128 192 256 512; do
    $CONVERT "$TMP/mark.png" -resize "${size}x${size}" -define "$NODATE" -strip "PNG32:$TMP/icon-$size.png"
    set -- "$@" "$TMP/icon-$size.png"
done
$CONVERT "$@" "ICO:$ICON"
