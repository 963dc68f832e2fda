#!/bin/sh
# Makes billboard.gif, the sample's billboard: three frames of 400 x 240
# shown in turn (4 s each) in the top-left corner of the background while
# the files are copied. Each frame names one thing the application does, in
# large light text on the dark blue of the background's top, with a drawing
# beside it; the card's outer corner is rounded (transparent there), its
# other edges meet the screen's. Flat colours keep the GIF small.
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

W=400 H=240
card='#14335f' line='#2b568f' sun='#ffb13b' text='#ffffff' soft='#cfe0f5'

# frame N HEADING LINE1 LINE2 DRAWING: one frame into $work/N.png; the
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
    -fill "$line" -draw "circle 184,214 184,209" -draw "circle 200,214 200,209" -draw "circle 216,214 216,209" \
    -fill "$sun" -draw "circle $((168 + 16 * $1)),214 $((168 + 16 * $1)),209" \
    "$work/$1.png"
}

# A note card with three ruled lines: X Y COLOUR.
note() {
  echo "fill '$3' roundrectangle $1,$2 $(($1 + 64)),$(($2 + 76)) 6,6" \
    "fill '#8a7a5a' rectangle $(($1 + 10)),$(($2 + 20)) $(($1 + 54)),$(($2 + 22))" \
    "rectangle $(($1 + 10)),$(($2 + 36)) $(($1 + 54)),$(($2 + 38))" \
    "rectangle $(($1 + 10)),$(($2 + 52)) $(($1 + 40)),$(($2 + 54))"
}

frame 1 'Write notes' 'Jot down ideas the moment' 'they come, in one click.' \
  "$(note 300 88 '#ffe27a') fill '#ff8a3d' polygon 344,150 384,102 392,110 352,158
   fill '#3a2a1a' polygon 344,150 341,161 352,158"
frame 2 'Colour them' 'Yellow for today, green for' 'later, pink for what matters.' \
  "$(note 270 92 '#ffe27a') $(note 296 104 '#9be39b') $(note 322 116 '#ff9fc4')"
frame 3 'Find them again' 'Type a word and every note' 'that holds it is there.' \
  "$(note 292 88 '#ffe27a') fill none stroke '#ffffff' stroke-width 6 circle 350,146 350,124
   stroke-width 9 line 366,162 384,180"

# No dithering, so that the flat areas stay flat; each frame whole (the
# setup draws every frame as it is, without composing it on the one before).
convert -delay 400 -loop 0 "$work/1.png" "$work/2.png" "$work/3.png" \
  +dither -colors 48 billboard.gif
echo "billboard.gif: $(wc -c <billboard.gif) bytes"
