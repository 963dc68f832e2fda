#!/bin/sh
# Makes billboard.gif, the sample's billboard: a card of 400 x 200 shown in
# the top-left corner of the background while the files are copied. It says
# what the application does, in large light text on the dark blue of the
# background's top, with a drawing beside it; the card's outer corner is
# rounded (transparent there), its other edges meet the screen's.
# Small on purpose: the billboard is a start-up entry, packed into the first
# volume with the script, the texts and the logo (the whole-program tests
# pack the sample into volumes of 7800 bytes), so one frame of 12 flat
# colours, about 4 KB.
#
# Needs ImageMagick and the DejaVu fonts (Debian: imagemagick fonts-dejavu).
# Run it after changing it and commit billboard.gif with it.
set -eu
cd "$(dirname "$0")"
fonts=/usr/share/fonts/truetype/dejavu
bold=$fonts/DejaVuSans-Bold.ttf
plain=$fonts/DejaVuSans.ttf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

W=400 H=200
card='#14335f' line='#2b568f' sun='#ffb13b' text='#ffffff' soft='#cfe0f5'

# frame N HEADING LINE1 LINE2 DRAWING: a frame into $work/N.png; the
# drawing is in ImageMagick's drawing language (MVG).
frame() {
  convert -size ${W}x${H} xc:none \
    -fill "$card" -draw "roundrectangle -30,-30 $((W - 1)),$((H - 1)) 28,28" \
    -fill "$sun" -draw "circle 34,34 34,20" \
    -stroke "$sun" -strokewidth 3 \
    -draw "line 34,8 34,13" -draw "line 34,55 34,60" -draw "line 8,34 13,34" -draw "line 55,34 60,34" \
    -draw "line 16,16 19,19" -draw "line 49,49 52,52" -draw "line 52,16 49,19" -draw "line 16,52 19,49" \
    -stroke none \
    -font "$bold" -pointsize 17 -fill "$sun" -annotate +72+41 'SUNRISE NOTES 2.1' \
    -fill "$line" -draw "rectangle 20,72 $((W - 24)),73" \
    -font "$bold" -pointsize 27 -fill "$text" -annotate +20+118 "$2" \
    -font "$plain" -pointsize 15 -fill "$soft" -annotate +20+152 "$3" -annotate +20+174 "$4" \
    -draw "$5" \
    "$work/$1.png"
}

# A note card with three ruled lines: X Y COLOUR.
note() {
  echo "fill '$3' roundrectangle $1,$2 $(($1 + 64)),$(($2 + 76)) 6,6" \
    "fill '#8a7a5a' rectangle $(($1 + 10)),$(($2 + 20)) $(($1 + 54)),$(($2 + 22))" \
    "rectangle $(($1 + 10)),$(($2 + 36)) $(($1 + 54)),$(($2 + 38))" \
    "rectangle $(($1 + 10)),$(($2 + 52)) $(($1 + 40)),$(($2 + 54))"
}

frame 1 'Write notes' 'Colour them, find them again:' 'your ideas, one click away.' \
  "$(note 300 88 '#ffe27a') fill '#ff8a3d' polygon 344,150 384,102 392,110 352,158
   fill '#3a2a1a' polygon 344,150 341,161 352,158"
# No dithering, so that the flat areas stay flat.
convert "$work/1.png" +dither -colors 12 billboard.gif
echo "billboard.gif: $(wc -c <billboard.gif) bytes"
