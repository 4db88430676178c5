#!/usr/bin/env python3
"""Writes a release archive again so that its bytes depend on its contents
alone: the same entries (files and folders) as CPack wrote them, sorted by
name (so a folder comes before what it holds), each with the time EPOCH,
owner and group 0 without names, and mode 0755 (folders, and files their
owner may run) or 0644 (every other file). A .tar.gz's gzip header holds no
file name and no time; a .zip's entries hold no owner and no access or
change times, and their times are in UTC.

    repack_archive.py ARCHIVE EPOCH
"""

import gzip
import io
import os
import stat
import struct
import sys
import tarfile
import time
import zipfile


def mode_of(is_dir, mode):
    return 0o755 if is_dir or mode & stat.S_IXUSR else 0o644


def repack_tgz(path, epoch):
    with tarfile.open(path, "r:gz") as old:
        members = sorted(old.getmembers(), key=lambda m: m.name)
        out = io.BytesIO()
        with gzip.GzipFile(filename="", mode="wb", fileobj=out, compresslevel=9, mtime=0) as gz:
            with tarfile.open(fileobj=gz, mode="w", format=tarfile.USTAR_FORMAT) as new:
                for member in members:
                    if not (member.isdir() or member.isfile()):
                        sys.exit(f"{path}: {member.name} is neither a file nor a folder")
                    entry = tarfile.TarInfo(member.name)
                    entry.type = member.type
                    entry.size = member.size if member.isfile() else 0
                    entry.mode = mode_of(member.isdir(), member.mode)
                    entry.mtime = epoch
                    entry.uid = entry.gid = 0
                    entry.uname = entry.gname = ""
                    new.addfile(entry, old.extractfile(member) if member.isfile() else None)
    return out.getvalue()


def repack_zip(path, epoch):
    # A ZIP entry's own time has no time zone and no year before 1980; the
    # UT extra field beside it carries the exact time, in UTC.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    extra = struct.pack("<HHBl", 0x5455, 5, 1, epoch)
    out = io.BytesIO()
    with zipfile.ZipFile(path) as old, zipfile.ZipFile(out, "w") as new:
        for info in sorted(old.infolist(), key=lambda i: i.filename.rstrip("/")):
            is_dir = info.is_dir()
            entry = zipfile.ZipInfo(info.filename, date_time=stamp)
            entry.create_system = 3  # Unix, so that the mode below is read
            mode = mode_of(is_dir, info.external_attr >> 16)
            entry.external_attr = ((stat.S_IFDIR if is_dir else stat.S_IFREG) | mode) << 16
            if is_dir:
                entry.external_attr |= 0x10  # the MS-DOS folder flag
            entry.extra = extra
            entry.compress_type = zipfile.ZIP_STORED if is_dir else zipfile.ZIP_DEFLATED
            new.writestr(entry, b"" if is_dir else old.read(info), compresslevel=9)
    return out.getvalue()


def main():
    if len(sys.argv) != 3 or not sys.argv[2].isdigit():
        sys.exit("usage: repack_archive.py ARCHIVE EPOCH (EPOCH: seconds since 1970, UTC)")
    path, epoch = sys.argv[1], int(sys.argv[2])
    if path.endswith(".tar.gz"):
        data = repack_tgz(path, epoch)
    elif path.endswith(".zip"):
        data = repack_zip(path, epoch)
    else:
        sys.exit(f"{path}: not a .tar.gz or a .zip")
    with open(path + ".new", "wb") as f:
        f.write(data)
    os.replace(path + ".new", path)


if __name__ == "__main__":
    main()
