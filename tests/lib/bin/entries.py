#!/usr/bin/env python3
"""Prints what a release archive's bytes record beside the files' contents:
for a .tar.gz, first the gzip header's name and time; then one line an entry,
in the archive's order: kind (d or f), mode, owner:group, time (seconds since
1970, UTC) and name. A ZIP entry's owner is the one its Unix extra field
records, or "-" when it has none; its time is the UT extra field's, or the
entry's own (taken as UTC) when it has none.

    entries.py ARCHIVE
"""

import calendar
import struct
import sys
import tarfile
import zipfile


def gzip_header(path):
    with open(path, "rb") as f:
        head = f.read(10)
    flags, mtime = head[3], struct.unpack("<I", head[4:8])[0]
    print(f"gzip name={'yes' if flags & 0x08 else 'no'} time={mtime}")


def zip_extra(extra):
    """(uid:gid or None, UT time or None) from a ZIP entry's extra fields."""
    owner = when = None
    while len(extra) >= 4:
        kind, size = struct.unpack("<HH", extra[:4])
        body = extra[4:4 + size]
        if kind == 0x5455 and body and body[0] & 1:
            when = struct.unpack("<l", body[1:5])[0]
        elif kind == 0x7875 and body and body[0] == 1:
            uid_size = body[1]
            uid = int.from_bytes(body[2:2 + uid_size], "little")
            gid_size = body[2 + uid_size]
            gid = int.from_bytes(body[3 + uid_size:3 + uid_size + gid_size], "little")
            owner = f"{uid}:{gid}"
        extra = extra[4 + size:]
    return owner, when


def main():
    path = sys.argv[1]
    if path.endswith(".tar.gz"):
        gzip_header(path)
        with tarfile.open(path, "r:gz") as archive:
            for m in archive.getmembers():
                print(f"{'d' if m.isdir() else 'f'} {m.mode:04o} {m.uid}:{m.gid} {int(m.mtime)} {m.name}")
    else:
        with zipfile.ZipFile(path) as archive:
            for info in archive.infolist():
                owner, when = zip_extra(info.extra)
                if when is None:
                    when = calendar.timegm(info.date_time + (0, 0, 0))
                mode = (info.external_attr >> 16) & 0o7777
                kind = "d" if info.is_dir() else "f"
                print(f"{kind} {mode:04o} {owner or '-'} {when} {info.filename.rstrip('/')}")


if __name__ == "__main__":
    main()
