"""Writes the byte blobs that the form test fixtures name, and the resource list of fixtures."""
import hashlib
import os
import struct
import sys


def bmp24(width, height, pixel):
    """A bottom-up 24-bit BMP file; pixel(x, y) gives (r, g, b) with y counted from the top."""
    stride = (width * 3 + 3) & ~3
    rows = b""
    for y in range(height - 1, -1, -1):
        row = b"".join(bytes((b, g, r)) for r, g, b in (pixel(x, y) for x in range(width)))
        rows += row + b"\0" * (stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return header + info + rows


def strip(x, y):
    # Two 16x16 glyphs side by side: magenta key colour, a red square in the first glyph with one
    # magenta pixel inside it, and a blue second glyph.
    if x >= 16:
        return (0, 0, 255)
    if 4 <= x < 12 and 4 <= y < 12 and not (x == 8 and y == 8):
        return (255, 0, 0)
    return (255, 0, 255)


def glyph_blob(bmp):
    return struct.pack("<I", len(bmp)) + bmp


def main():
    data, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    blobs = {
        "strip": glyph_blob(bmp24(32, 16, strip)),
        "short": b"\x01\x02\x03",
        "garbage": b"\x10\x00\x00\x00" + b"not a bitmap at all",
    }
    entries = []
    names = []
    for key, content in blobs.items():
        sha = hashlib.sha1(content).hexdigest()[:12]
        path = os.path.join(out, sha + ".bin")
        with open(path, "wb") as f:
            f.write(content)
        entries.append('<file alias="dfm/blobs/%s.bin">%s</file>' % (sha, path))
        names.append("%s=%s:%d" % (key, sha, len(content)))
    refs = {}
    for n in names:
        key, rest = n.split("=")
        sha, size = rest.split(":")
        refs["@%s@" % key.upper()] = "{binary %s bytes sha=%s}" % (size, sha)
    for name in sorted(os.listdir(data)):
        if name.endswith(".dfm.txt"):
            # Blob references name the blobs by digest, which only exists once they are written.
            with open(os.path.join(data, name), encoding="utf-8") as f:
                text = f.read()
            for mark, ref in refs.items():
                text = text.replace(mark, ref)
            path = os.path.join(out, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            entries.append('<file alias="dfm/%s">%s</file>' % (name, path))
    qrc = "<RCC><qresource prefix=\"/\">\n" + "\n".join(entries) + "\n</qresource></RCC>\n"
    with open(os.path.join(out, "fixtures.qrc"), "w") as f:
        f.write(qrc)
    with open(os.path.join(out, "blobs.h"), "w") as f:
        f.write("// Written by make_fixtures.py: the resource names of the test blobs.\n#pragma once\n")
        for n in names:
            key, rest = n.split("=")
            sha, size = rest.split(":")
            f.write('constexpr const char* k%sBlob = "{binary %s bytes sha=%s}";\n' % (key.capitalize(), size, sha))


main()
