#!/usr/bin/env python3
"""A window's picture from an Xvfb screen (its -fbdir file, XWD format).

    xvfb_shot.py SCREEN X Y WIDTH HEIGHT OUT.png
        saves the rectangle as OUT.png
    xvfb_shot.py SCREEN X Y WIDTH HEIGHT OUT.png --differs OTHER.png
        the same, and prints how many pixels differ from OTHER.png (of the
        same size) in each horizontal third and vertical half, as
        "left-top=N ...", for a test to judge which part of a window changed

Only what the tests need: 24-bit TrueColor screens, as Xvfb -screen WxHx24
makes them.
"""
import struct
import sys
import zlib


def read_screen(path):
    data = open(path, "rb").read()
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    bits_per_pixel, bytes_per_line, colours = header[11], header[12], header[19]
    if bits_per_pixel != 32:
        sys.exit(f"{path}: {bits_per_pixel} bits per pixel, 32 expected")
    return data, header_size + colours * 12, width, height, bytes_per_line


def crop(path, x, y, width, height):
    data, start, screen_width, screen_height, line = read_screen(path)
    if x < 0 or y < 0 or x + width > screen_width or y + height > screen_height:
        sys.exit(f"{x},{y} {width}x{height} lies outside the {screen_width}x{screen_height} screen")
    rows = []
    for row in range(y, y + height):
        begin = start + row * line + x * 4
        pixels = data[begin:begin + width * 4]
        # XWD's pixels are B, G, R, unused on a little-endian server.
        rows.append(bytes(b for i in range(0, len(pixels), 4) for b in (pixels[i + 2], pixels[i + 1], pixels[i])))
    return rows


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def write_png(path, rows):
    width, height = len(rows[0]) // 3, len(rows)
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw)))
        out.write(chunk(b"IEND", b""))


def read_png_rows(path):
    data = open(path, "rb").read()
    pos, body, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IHDR":
            width = struct.unpack(">I", data[pos + 8:pos + 12])[0]
        elif kind == b"IDAT":
            body += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    raw = zlib.decompress(body)
    stride = width * 3 + 1
    return [raw[i + 1:i + stride] for i in range(0, len(raw), stride)]


def differences(rows, other):
    height, width = len(rows), len(rows[0]) // 3
    counts = {}
    for y in range(min(height, len(other))):
        for x in range(width):
            if rows[y][x * 3:x * 3 + 3] != other[y][x * 3:x * 3 + 3]:
                part = ("left", "middle", "right")[min(2, x * 3 // width)] + "-" + ("top", "bottom")[min(1, y * 2 // height)]
                counts[part] = counts.get(part, 0) + 1
    return counts


def main(argv):
    if len(argv) not in (7, 9):
        sys.exit(__doc__)
    x, y, width, height = (int(value) for value in argv[2:6])
    rows = crop(argv[1], x, y, width, height)
    write_png(argv[6], rows)
    if len(argv) == 9:
        counts = differences(rows, read_png_rows(argv[8]))
        print(" ".join(f"{column}-{row}={counts.get(f'{column}-{row}', 0)}"
                       for row in ("top", "bottom") for column in ("left", "middle", "right")))


if __name__ == "__main__":
    main(sys.argv)
