#!/usr/bin/env python3
"""A second reader and writer of .qsnap snapshot files, written from the file format alone
(standard library only), so that the program's own reader and writer are checked against
something that shares none of their code.

  qsnap.py read FILE OUTDIR            writes OUTDIR/meta.txt, schm.txt, data.bin
  qsnap.py write INDIR FILE [options]  writes FILE from INDIR/meta.txt, schm.txt, data.bin
      --data-flags N   encoding of DATA: 0 raw, 1 zlib, 2 sparse, 3 sparse then zlib
      --page N         sparse page size (default 4096)
      --extra          put an unknown section before the end section
  qsnap.py batch JOBS                  runs every line of the file JOBS as one command and
                                       prints one exit status per line
"""
import argparse
import os
import shlex
import struct
import sys
import zlib

MAGIC = b"VORNSNAP"
LIMIT = 1 << 32


class Damaged(Exception):
    pass


def sparse_encode(content, page):
    pages = (len(content) + page - 1) // page
    bitmap = bytearray((pages + 7) // 8)
    stored = []
    for i in range(pages):
        chunk = content[i * page:(i + 1) * page]
        if any(chunk):
            bitmap[i // 8] |= 1 << (i % 8)
            stored.append(chunk)
    return struct.pack("<I", page) + bytes(bitmap) + b"".join(stored)


def sparse_decode(encoded, length):
    if len(encoded) < 4:
        raise Damaged("sparse encoding too short")
    (page,) = struct.unpack_from("<I", encoded, 0)
    if page == 0 or page > 0x1000000:
        raise Damaged("bad page size")
    pages = (length + page - 1) // page
    bitmap_len = (pages + 7) // 8
    if len(encoded) < 4 + bitmap_len:
        raise Damaged("bitmap cut")
    out = bytearray(length)
    pos = 4 + bitmap_len
    for i in range(pages):
        if encoded[4 + i // 8] & (1 << (i % 8)):
            n = min(page, length - i * page)
            if len(encoded) - pos < n:
                raise Damaged("pages cut")
            out[i * page:i * page + n] = encoded[pos:pos + n]
            pos += n
    if pos != len(encoded):
        raise Damaged("bytes after the pages")
    return bytes(out)


def section(tag, flags, payload, content_length):
    return tag + struct.pack("<IQQ", flags, len(payload), content_length) + payload


def encode(tag, content, flags, page):
    payload = content
    if flags & 2:
        payload = sparse_encode(content, page)
        sparse_length = len(payload)
    if flags & 1:
        payload = zlib.compress(payload, 9)
    if flags & 2:
        payload = struct.pack("<Q", sparse_length) + payload
    return section(tag, flags, payload, len(content))


def write(meta, schm, data, data_flags=3, page=4096, extra=False):
    out = bytearray(MAGIC + struct.pack("<I", 1))
    out += encode(b"META", meta, 0, page)
    out += encode(b"SCHM", schm, 1, page)
    out += encode(b"DATA", data, data_flags, page)
    if extra:
        out += section(b"NOTE", 0, b"written by the test", 19)
    out += section(b"END ", 0, struct.pack("<I", zlib.crc32(bytes(out))), 4)
    return bytes(out)


def read(blob):
    if len(blob) < 12 or blob[:8] != MAGIC:
        raise Damaged("not a snapshot")
    (version,) = struct.unpack_from("<I", blob, 8)
    if version != 1:
        raise Damaged("version %d" % version)
    found = {}
    p = 12
    while True:
        if len(blob) - p < 24:
            raise Damaged("truncated")
        tag = blob[p:p + 4]
        flags, stored, length = struct.unpack_from("<IQQ", blob, p + 4)
        payload = blob[p + 24:p + 24 + stored]
        if len(payload) != stored:
            raise Damaged("section cut")
        if tag == b"END ":
            if stored != 4 or struct.unpack("<I", payload)[0] != zlib.crc32(blob[:p]):
                raise Damaged("checksum")
            if p + 28 != len(blob):
                raise Damaged("bytes after the end")
            if not {b"META", b"SCHM", b"DATA"} <= found.keys():
                raise Damaged("missing section")
            return found
        if flags & ~3 or length > LIMIT:
            raise Damaged("unsupported section")
        body, expected = payload, length
        if flags & 2:
            (expected,) = struct.unpack_from("<Q", payload, 0)
            body = payload[8:]
        if flags & 1:
            d = zlib.decompressobj()
            body = d.decompress(body) + d.flush()
            if not d.eof or d.unused_data:
                raise Damaged("bad zlib stream")
        if len(body) != expected:
            raise Damaged("length mismatch")
        content = sparse_decode(body, length) if flags & 2 else body
        found[tag] = content
        p += 24 + stored


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("command", choices=["read", "write"])
    ap.add_argument("first")
    ap.add_argument("second")
    ap.add_argument("--data-flags", type=int, default=3)
    ap.add_argument("--page", type=int, default=4096)
    ap.add_argument("--extra", action="store_true")
    a = ap.parse_args(argv)
    if a.command == "read":
        with open(a.first, "rb") as f:
            blob = f.read()
        try:
            found = read(blob)
        except (Damaged, struct.error, zlib.error) as e:
            print("refused: %s" % e, file=sys.stderr)
            return 1
        for tag, name in ((b"META", "meta.txt"), (b"SCHM", "schm.txt"), (b"DATA", "data.bin")):
            with open(os.path.join(a.second, name), "wb") as f:
                f.write(found[tag])
        return 0
    parts = []
    for name in ("meta.txt", "schm.txt", "data.bin"):
        with open(os.path.join(a.first, name), "rb") as f:
            parts.append(f.read())
    with open(a.second, "wb") as f:
        f.write(write(*parts, data_flags=a.data_flags, page=a.page, extra=a.extra))
    return 0


def batch(jobs):
    with open(jobs) as f:
        for line in f:
            if line.strip():
                print(main(shlex.split(line)), flush=True)
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "batch":
        sys.exit(batch(sys.argv[2]))
    sys.exit(main(sys.argv[1:]))
