#!/usr/bin/env python3
"""Writes the Windows package managers' manifests for a release ZIP, from
the ZIP itself: its SHA-256, the executables' paths inside it, and the
version and date its RELEASE names.

    manifests.py ZIP FOLDER DOWNLOAD TOOL...

FOLDER/winget/ gets the three files of a winget multi-file manifest
(version, installer, defaultLocale; manifest format 1.6.0), and
FOLDER/scoop/avx2check.json the Scoop manifest. DOWNLOAD is the location
the release's files are published under: each release in DOWNLOAD/v<version>/,
the ZIP and its .sha256 side by side. Each TOOL is an executable of the
ZIP's bin/ folder, which both package managers put on PATH under its own
name.
"""

import hashlib
import json
import os
import re
import sys
import zipfile

IDENTIFIER = "avx2check.avx2check"
PUBLISHER = "avx2check maintainers"
NAME = "avx2check"
LOCALE = "en-US"
LICENSE = "MIT"
COPYRIGHT = "Copyright the avx2check authors"
DESCRIPTION = "Tells whether this processor and operating system can run x86-64-v3 (AVX2) code"
MANIFEST_VERSION = "1.6.0"


def fail(message):
    print("manifests.py: " + message, file=sys.stderr)
    sys.exit(1)


def quoted(value):
    """A YAML single-quoted scalar: read back as this very string, never as
    a date, a number or a boolean."""
    return "'" + value.replace("'", "''") + "'"


def release_of(archive, top):
    """The version and the date (YYYY-MM-DD) that the ZIP's RELEASE names."""
    try:
        text = archive.read(top + "/RELEASE").decode("utf-8")
    except KeyError:
        fail("{}.zip holds no {}/RELEASE".format(top, top))
    version = re.search(r"^avx2check (\S+)$", text, re.MULTILINE)
    date = re.search(r"^date ([0-9]{4}-[0-9]{2}-[0-9]{2})$", text, re.MULTILINE)
    if not version or not date:
        fail("{}/RELEASE names no version and date:\n{}".format(top, text))
    return version.group(1), date.group(1)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)


def main(zip_path, folder, download, tools):
    zip_name = os.path.basename(zip_path)
    top = re.sub(r"\.zip$", "", zip_name)
    with open(zip_path, "rb") as data:
        sha256 = hashlib.sha256(data.read()).hexdigest()
    with zipfile.ZipFile(zip_path) as archive:
        names = set(archive.namelist())
        version, date = release_of(archive, top)
    executables = ["bin/{}.exe".format(tool) for tool in tools]
    for executable in executables:
        if "{}/{}".format(top, executable) not in names:
            fail("{} holds no {}/{}".format(zip_name, top, executable))
    if not re.match(r"^https?://[^\s/]+(/\S*)?$", download):
        fail("the download location {!r} (AVX2CHECK_DOWNLOAD_URL) is not an http or https URL".format(download))
    download = download.rstrip("/")
    url = "{}/v{}/{}".format(download, version, zip_name)
    heading = "# Made from {} by the release (cmake/release/manifests.py).\n".format(zip_name)
    common = "PackageIdentifier: {}\nPackageVersion: {}\n".format(quoted(IDENTIFIER), quoted(version))
    closing = "ManifestType: {}\nManifestVersion: " + MANIFEST_VERSION + "\n"

    write(os.path.join(folder, "winget", IDENTIFIER + ".yaml"),
          heading + common + "DefaultLocale: {}\n".format(quoted(LOCALE)) + closing.format("version"))
    files = "".join("      - RelativeFilePath: {}\n        PortableCommandAlias: {}\n".format(
        quoted(top + "\\" + executable.replace("/", "\\")), quoted(tool)) for tool, executable in zip(tools, executables))
    write(os.path.join(folder, "winget", IDENTIFIER + ".installer.yaml"),
          heading + common +
          "Installers:\n"
          "  - Architecture: x64\n"
          "    InstallerType: zip\n"
          "    NestedInstallerType: portable\n"
          "    NestedInstallerFiles:\n" + files +
          "    InstallerUrl: {}\n".format(quoted(url)) +
          "    InstallerSha256: {}\n".format(sha256.upper()) +
          "ReleaseDate: {}\n".format(quoted(date)) +
          closing.format("installer"))
    write(os.path.join(folder, "winget", "{}.locale.{}.yaml".format(IDENTIFIER, LOCALE)),
          heading + common +
          "PackageLocale: {}\n".format(quoted(LOCALE)) +
          "Publisher: {}\n".format(quoted(PUBLISHER)) +
          "PackageName: {}\n".format(quoted(NAME)) +
          "PackageUrl: {}\n".format(quoted(download)) +
          "License: {}\n".format(quoted(LICENSE)) +
          "Copyright: {}\n".format(quoted(COPYRIGHT)) +
          "ShortDescription: {}\n".format(quoted(DESCRIPTION)) +
          "Moniker: {}\n".format(quoted(NAME)) +
          closing.format("defaultLocale"))

    template = top.replace(version, "$version")
    scoop = {
        "version": version,
        "description": DESCRIPTION,
        "homepage": download,
        "license": LICENSE,
        "architecture": {"64bit": {"url": url, "hash": sha256, "extract_dir": top}},
        "bin": [executable.replace("/", "\\") for executable in executables],
        "checkver": {"url": download + "/", "regex": zip_name.replace(version, "@").replace(".", r"\.").replace("@", r"([\d.]+)")},
        "autoupdate": {"architecture": {"64bit": {
            "url": "{}/v$version/{}.zip".format(download, template),
            "hash": {"url": "$url.sha256"},
            "extract_dir": template,
        }}},
    }
    write(os.path.join(folder, "scoop", "avx2check.json"), json.dumps(scoop, indent=4) + "\n")


if __name__ == "__main__":
    if len(sys.argv) < 5:
        fail("usage: manifests.py ZIP FOLDER DOWNLOAD TOOL...")
    main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:])
