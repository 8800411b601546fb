#!/usr/bin/env python3
"""Writes the zips the installer tests describe: makezip.py OUT SPEC.json [OUT SPEC.json ...],
each SPEC a list of entries {"name", and one of "text", "bytes" (that many random bytes), "copy"
(a file's bytes and mode), "folder": true, "link" (a symbolic link's target); optional "mode" and
"declare" (the size the archive claims, written over the real one in both headers)}. Entries are
stored uncompressed."""
import json
import os
import struct
import sys
import zipfile


def entry_data(e, info):
    mode = e.get("mode", 0o644)
    data = b""
    if e.get("folder"):
        info.external_attr = 0x10
        return b"", 0o40000 | e.get("mode", 0o755)
    if "link" in e:
        return e["link"].encode(), 0o120777
    if "copy" in e:
        with open(e["copy"], "rb") as f:
            data = f.read()
        mode = os.stat(e["copy"]).st_mode & 0o777
    elif "bytes" in e:
        data = os.urandom(e["bytes"])
    else:
        data = e.get("text", "").encode()
    return data, 0o100000 | mode


def declare_sizes(out, declared):
    blob = bytearray(open(out, "rb").read())
    at = 0
    while True:
        at = blob.find(b"PK\x01\x02", at)
        if at < 0:
            break
        n = struct.unpack_from("<H", blob, at + 28)[0]
        name = bytes(blob[at + 46:at + 46 + n])
        if name in declared:
            struct.pack_into("<I", blob, at + 24, declared[name])
            local = struct.unpack_from("<I", blob, at + 42)[0]
            struct.pack_into("<I", blob, local + 22, declared[name])
        at += 4
    open(out, "wb").write(blob)


def make(out, spec):
    declared = {}
    with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as z:
        for e in spec:
            info = zipfile.ZipInfo(e["name"], date_time=(2026, 12, 1, 12, 0, 0))
            info.create_system = 3
            data, mode = entry_data(e, info)
            info.external_attr |= mode << 16
            z.writestr(info, data)
            if "declare" in e:
                declared[e["name"].encode()] = e["declare"]
    if declared:
        declare_sizes(out, declared)


for i in range(1, len(sys.argv) - 1, 2):
    make(sys.argv[i], json.load(open(sys.argv[i + 1])))
