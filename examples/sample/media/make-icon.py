#!/usr/bin/env python3
"""Draws the sample's product icon (a sun over a horizon) as sunrise.ico:
16x16 and 32x32 images in 32-bit colour, as a setup program's icon holds them."""
import math
import struct
import sys


def image(size):
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up, as the format stores rows
        row = b""
        for x in range(size):
            cx, cy = (x + 0.5) / size, (y + 0.5) / size
            horizon = cy > 0.62
            sun = math.hypot(cx - 0.5, cy - 0.62) < 0.28 and not horizon
            ray = (not horizon and math.hypot(cx - 0.5, cy - 0.62) < 0.45 and
                   int(math.degrees(math.atan2(cy - 0.62, cx - 0.5)) // 15) % 2 == 0)
            if horizon:
                b, g, r, a = 0x90, 0x50, 0x20, 255
            elif sun:
                b, g, r, a = 0x30, 0xC0, 0xFF, 255
            elif ray:
                b, g, r, a = 0x60, 0xE0, 0xFF, 255
            else:
                b, g, r, a = 0, 0, 0, 0
            row += bytes((b, g, r, a))
        rows.append(row)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    mask = b"\0" * (((size + 31) // 32) * 4 * size)
    return header + b"".join(rows) + mask


images = [image(16), image(32)]
out = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
for size, data in zip((16, 32), images):
    out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
out += b"".join(images)
with open(sys.argv[1] if len(sys.argv) > 1 else "sunrise.ico", "wb") as f:
    f.write(out)
