#!/usr/bin/env bash
# Redraws the demo installation's icon and picture sources with ImageMagick. The results are
# kept in the repository, so the build itself needs no drawing program; run this only to change
# the artwork.
set -euo pipefail
cd "$(dirname "$0")"

# Icons: one per node type (index = IconIndex of the catalogue), each at 32x32 and 16x16.
icon() { # name size shape...
  local name=$1 size=$2
  shift 2
  convert -size "${size}x${size}" xc:none "$@" "PNG32:${name}_${size}.png"
}
for s in 32 16; do
  m=$((s - 1)); h=$((s / 2)); q=$((s / 4))
  icon 0_controller $s -fill '#3060a0' -stroke '#102040' -draw "rectangle 1,$q $((m - 1)),$((m - q))" \
       -fill '#ffd040' -stroke none -draw "rectangle $((q)),$((h - 1)) $((s - q)),$((h + 1))"
  icon 1_busunit $s -fill '#40a060' -stroke '#104020' -draw "rectangle 2,2 $((m - 2)),$((m - 2))" \
       -fill white -stroke none -draw "circle $h,$h $h,$((h + q))"
  icon 2_smoke $s -fill '#f0f0f0' -stroke '#404040' -draw "circle $h,$h $h,1" \
       -fill '#808080' -stroke none -draw "circle $h,$h $h,$((h - q / 2))"
  icon 3_heat $s -fill '#f0f0f0' -stroke '#404040' -draw "circle $h,$h $h,1" \
       -fill '#e03020' -stroke none -draw "circle $h,$h $h,$((h - q / 2))"
  icon 4_iounit $s -fill '#c08030' -stroke '#402000' -draw "rectangle 1,1 $((m - 1)),$((m - 1))" \
       -fill black -stroke none -draw "rectangle $q,$q $((h - 1)),$((s - q))" \
       -draw "rectangle $((h + 1)),$q $((s - q)),$((s - q))"
done

# State icons, 10x10: test, addressing, disconnection.
convert -size 10x10 xc:none -fill '#2060e0' -draw "rectangle 1,1 8,8" PNG32:state_0_test.png
convert -size 10x10 xc:none -fill '#e0a000' -draw "polygon 0,9 5,0 9,9" PNG32:state_1_addressing.png
convert -size 10x10 xc:none -stroke '#800000' -strokewidth 2 -draw "line 1,1 8,8" \
        -draw "line 8,1 1,8" PNG32:state_2_disconnect.png

# Plan pictures, drawn without antialiasing: white is the transparent colour (the bottom-left
# pixel, so nothing is drawn there) through which the state colours painted beneath show. The
# widths fit the boxes node drawing paints under them.
pic() { # name w h shape...
  local name=$1 w=$2 h=$3
  shift 3
  convert -size "${w}x${h}" xc:white +antialias "$@" -type TrueColor "BMP3:${name}.bmp"
}
pic 00_controller 127 60 -fill none -stroke black -draw "rectangle 1,1 125,58" \
    -fill '#3060a0' -stroke none -draw "rectangle 4,4 40,20"
pic 01_busunit 71 50 -fill none -stroke black -draw "rectangle 1,1 69,48" \
    -fill '#40a060' -stroke none -draw "rectangle 3,17 12,46"
pic 02_smoke 24 24 -fill none -stroke black -draw "circle 11,11 11,1" -draw "circle 11,11 11,7"
pic 03_heat 24 24 -fill none -stroke '#c00000' -draw "circle 11,11 11,1" -draw "line 11,4 11,18"
pic 04_iounit 56 40 -fill none -stroke black -draw "rectangle 1,1 54,38" \
    -fill '#c08030' -stroke none -draw "rectangle 3,3 20,20"

# A floor plan to try the designer's plan windows with (not part of the installation): the walls
# of a storey with five rooms, a corridor and doors.
convert -size 1200x800 xc:white -fill none -stroke '#303030' -strokewidth 8 \
    -draw "rectangle 20,20 1180,780" -draw "line 20,340 1180,340" -draw "line 20,460 1180,460" \
    -draw "line 420,20 420,340" -draw "line 800,20 800,340" -draw "line 600,460 600,780" \
    -stroke white -strokewidth 10 -draw "line 180,340 260,340" -draw "line 560,340 640,340" \
    -draw "line 940,340 1020,340" -draw "line 260,460 340,460" -draw "line 860,460 940,460" \
    -strip -quality 80 floor-plan.jpg
