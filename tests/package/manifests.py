"""Checks the winget and Scoop manifests that packing the Windows release
writes beside its ZIP, against what the two formats document and against
the ZIP itself; and proves the check on a table of broken manifests.

    manifests.py check FOLDER ZIP DOWNLOAD
    manifests.py broken FOLDER ZIP DOWNLOAD

FOLDER is the package folder (FOLDER/winget/, FOLDER/scoop/avx2check.json);
DOWNLOAD the location the build was configured with. Every executable of
the ZIP's bin/ folder is a command both manifests must put on PATH, under
its own name. "check" fails, naming every
fault, unless the manifests are right; "broken" copies them, breaks each
copy one way (BROKEN, below) and fails unless "check" finds exactly that
fault in every copy.

The rules are written from the formats' documentation: winget's manifest
schema documents (v1.6.0: version, installer and defaultLocale files,
multi-file manifests), and Scoop's "App Manifests" and "App Manifest
Autoupdate" pages. The keys each may hold are the ones they document; a key
they do not is a fault.
"""

import hashlib
import json
import os
import re
import shutil
import sys
import tempfile
import zipfile

import yaml

WINGET_VERSION = "1.6.0"
# winget: the keys each file documents, the required ones first.
VERSION_REQUIRED = ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType", "ManifestVersion"]
VERSION_KEYS = VERSION_REQUIRED
INSTALLER_REQUIRED = ["PackageIdentifier", "PackageVersion", "Installers", "ManifestType", "ManifestVersion"]
# Keys an installer holds, which the root may also hold as every installer's default.
INSTALLER_SHARED = [
    "InstallerLocale", "Platform", "MinimumOSVersion", "InstallerType", "NestedInstallerType", "NestedInstallerFiles",
    "Scope", "InstallModes", "InstallerSwitches", "InstallerSuccessCodes", "ExpectedReturnCodes", "UpgradeBehavior",
    "Commands", "Protocols", "FileExtensions", "Dependencies", "PackageFamilyName", "ProductCode", "Capabilities",
    "RestrictedCapabilities", "Markets", "ExcludedMarkets", "InstallerAbortsTerminal", "ReleaseDate",
    "InstallLocationRequired", "RequireExplicitUpgrade", "DisplayInstallWarnings", "UnsupportedOSArchitectures",
    "UnsupportedArguments", "AppsAndFeaturesEntries", "ElevationRequirement", "InstallationMetadata",
    "DownloadCommandProhibited",
]
INSTALLER_KEYS = INSTALLER_REQUIRED + ["Channel"] + INSTALLER_SHARED
ONE_INSTALLER_REQUIRED = ["Architecture", "InstallerUrl", "InstallerSha256"]
ONE_INSTALLER_KEYS = ONE_INSTALLER_REQUIRED + ["SignatureSha256", "Channel"] + INSTALLER_SHARED
NESTED_FILE_KEYS = ["RelativeFilePath", "PortableCommandAlias"]
LOCALE_REQUIRED = [
    "PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName", "License", "ShortDescription",
    "ManifestType", "ManifestVersion",
]
LOCALE_KEYS = LOCALE_REQUIRED + [
    "PublisherUrl", "PublisherSupportUrl", "PrivacyUrl", "Author", "PackageUrl", "LicenseUrl", "Copyright",
    "CopyrightUrl", "Description", "Moniker", "Tags", "Agreements", "Documentations", "ReleaseNotes",
    "ReleaseNotesUrl", "PurchaseUrl", "InstallationNotes",
]
ARCHITECTURES = ["x86", "x64", "arm", "arm64", "neutral"]
INSTALLER_TYPES = ["msix", "msi", "appx", "exe", "zip", "inno", "nullsoft", "wix", "burn", "pwa", "portable"]
NESTED_TYPES = ["msix", "msi", "appx", "exe", "inno", "nullsoft", "wix", "burn", "portable"]
ARCHIVE_TYPES = ["zip"]
URL_KEYS = ["InstallerUrl", "PublisherUrl", "PublisherSupportUrl", "PrivacyUrl", "PackageUrl", "LicenseUrl",
            "CopyrightUrl", "ReleaseNotesUrl", "PurchaseUrl"]

# Scoop: the keys an app manifest documents; an architecture's own; checkver's
# and autoupdate's.
SCOOP_REQUIRED = ["version", "description", "homepage", "license"]
SCOOP_KEYS = SCOOP_REQUIRED + [
    "##", "architecture", "autoupdate", "bin", "checkver", "cookie", "depends", "env_add_path", "env_set",
    "extract_dir", "extract_to", "hash", "innosetup", "installer", "notes", "persist", "post_install",
    "post_uninstall", "pre_install", "pre_uninstall", "psmodule", "shortcuts", "suggest", "uninstaller", "url",
]
SCOOP_ARCHITECTURES = ["32bit", "64bit", "arm64"]
SCOOP_ARCHITECTURE_KEYS = ["bin", "checkver", "env_add_path", "env_set", "extract_dir", "extract_to", "hash",
                           "installer", "post_install", "pre_install", "shortcuts", "uninstaller", "url"]
CHECKVER_KEYS = ["github", "url", "regex", "re", "jsonpath", "jp", "xpath", "reverse", "replace", "useragent",
                 "script", "sourceforge"]
AUTOUPDATE_KEYS = ["architecture", "bin", "env_add_path", "env_set", "extract_dir", "extract_to", "hash",
                   "installer", "notes", "persist", "post_install", "psmodule", "shortcuts", "url"]
HASH_EXTRACTION_KEYS = ["url", "regex", "find", "jsonpath", "jp", "xpath", "mode"]
HASH_LENGTHS = {"md5": 32, "sha1": 40, "sha256": 64, "sha512": 128}

URL = re.compile(r"^https?://[^\s/]+(/\S*)?$")
DATE = re.compile(r"^[0-9]{4}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])$")
LOCALE = re.compile(r"^[a-zA-Z]{2,3}(-[a-zA-Z0-9]{1,8})*$")
IDENTIFIER = re.compile(r'^[^.\s\\/:*?"<>|]{1,32}(\.[^.\s\\/:*?"<>|]{1,32}){1,7}$')
VERSION = re.compile(r'^[^\s\\/:*?"<>|]+$')
SHA256 = re.compile(r"^[0-9A-Fa-f]{64}$")


def identifier_file(folder, identifier, kind):
    names = {"version": "{}.yaml", "installer": "{}.installer.yaml", "locale": "{}.locale.en-US.yaml"}
    return os.path.join(folder, "winget", names[kind].format(identifier))


def published_url(download, zip_info):
    """Where the ZIP is published: DOWNLOAD/v<version>/<name>."""
    return "{}/v{}/{}".format(download.rstrip("/"), zip_info["version"], zip_info["name"])


def keys(faults, where, data, required, allowed):
    if not isinstance(data, dict):
        faults.append("{}: not a mapping".format(where))
        return False
    for key in required:
        if key not in data:
            faults.append("{}: the required field {} is missing".format(where, key))
    for key in data:
        if key not in allowed:
            faults.append("{}: unknown key {}".format(where, key))
    return True


def text(faults, where, data, key, pattern=None, allowed=None):
    """DATA[KEY], which must be a string (a YAML reader turns an unquoted
    date or number into something else), matching PATTERN or among ALLOWED."""
    if key not in data:
        return None
    value = data[key]
    if not isinstance(value, str):
        faults.append("{}: {} is {!r}, a {}, not a string".format(where, key, value, type(value).__name__))
        return None
    if pattern is not None and not pattern.match(value):
        faults.append("{}: {} {!r} is not of the form the format allows".format(where, key, value))
    if allowed is not None and value not in allowed:
        faults.append("{}: {} {!r} is not one of {}".format(where, key, value, ", ".join(allowed)))
    return value


def check_winget(faults, folder, zip_info, download, tools):
    found = sorted(os.listdir(os.path.join(folder, "winget")))
    version_files = [name for name in found if re.match(r"^[^.]+\.[^.]+\.yaml$", name)]
    if len(version_files) != 1:
        faults.append("winget/: no one version file <identifier>.yaml among {}".format(found))
        return
    identifier = version_files[0][:-len(".yaml")]
    files = {kind: identifier_file(folder, identifier, kind) for kind in ("version", "installer", "locale")}
    expected = sorted(os.path.basename(path) for path in files.values())
    if found != expected:
        faults.append("winget/ holds {}, not the three files {}".format(found, expected))
    data = {}
    for kind, path in files.items():
        try:
            with open(path, encoding="utf-8") as manifest:
                data[kind] = yaml.safe_load(manifest)
        except (OSError, yaml.YAMLError) as error:
            faults.append("{}: cannot be read as YAML: {}".format(os.path.basename(path), error))
            return
    version, installer, locale = data["version"], data["installer"], data["locale"]
    where = {kind: "winget " + os.path.basename(path) for kind, path in files.items()}
    for kind, required, allowed, manifest_type in (("version", VERSION_REQUIRED, VERSION_KEYS, "version"),
                                                   ("installer", INSTALLER_REQUIRED, INSTALLER_KEYS, "installer"),
                                                   ("locale", LOCALE_REQUIRED, LOCALE_KEYS, "defaultLocale")):
        if not keys(faults, where[kind], data[kind], required, allowed):
            return
        text(faults, where[kind], data[kind], "PackageIdentifier", IDENTIFIER)
        text(faults, where[kind], data[kind], "PackageVersion", VERSION)
        text(faults, where[kind], data[kind], "ManifestType", allowed=[manifest_type])
        text(faults, where[kind], data[kind], "ManifestVersion", allowed=[WINGET_VERSION])
        for key in URL_KEYS:
            text(faults, where[kind], data[kind], key, URL)
    # The three files describe one package: the same identifier, the one
    # the files are named for, and the same version, the ZIP's.
    for kind in ("installer", "locale"):
        for key in ("PackageIdentifier", "PackageVersion"):
            if data[kind].get(key) != version.get(key):
                faults.append("{}: {} {!r} does not agree with the version file's {!r}".format(
                    where[kind], key, data[kind].get(key), version.get(key)))
    if version.get("PackageIdentifier") != identifier:
        faults.append("{}: PackageIdentifier {!r} is not the name of the files, {}".format(
            where["version"], version.get("PackageIdentifier"), identifier))
    if version.get("PackageVersion") != zip_info["version"]:
        faults.append("{}: PackageVersion {!r} is not the ZIP's version, {}".format(
            where["version"], version.get("PackageVersion"), zip_info["version"]))
    text(faults, where["version"], version, "DefaultLocale", LOCALE)
    text(faults, where["locale"], locale, "PackageLocale", LOCALE)
    if locale.get("PackageLocale") != version.get("DefaultLocale"):
        faults.append("{}: PackageLocale {!r} is not the version file's DefaultLocale {!r}".format(
            where["locale"], locale.get("PackageLocale"), version.get("DefaultLocale")))
    for key in ("Publisher", "PackageName", "License", "ShortDescription"):
        if text(faults, where["locale"], locale, key) == "":
            faults.append("{}: {} is empty".format(where["locale"], key))
    if text(faults, where["locale"], locale, "License") not in (None, "MIT"):
        faults.append("{}: License is not the project's, MIT".format(where["locale"]))

    # The installer: each entry, with what the root gives every entry.
    root = installer
    text(faults, where["installer"], root, "ReleaseDate", DATE)
    if "ReleaseDate" in root and root.get("ReleaseDate") != zip_info["date"]:
        faults.append("{}: ReleaseDate {!r} is not the date the ZIP's RELEASE names, {}".format(
            where["installer"], root.get("ReleaseDate"), zip_info["date"]))
    entries = root.get("Installers")
    if not isinstance(entries, list) or not entries:
        faults.append("{}: Installers is not a list of installers".format(where["installer"]))
        return
    for number, entry in enumerate(entries, 1):
        here = "{}: installer {}".format(where["installer"], number)
        if not keys(faults, here, entry, ONE_INSTALLER_REQUIRED, ONE_INSTALLER_KEYS):
            continue
        merged = dict((key, root[key]) for key in INSTALLER_SHARED if key in root)
        merged.update(entry)
        text(faults, here, merged, "Architecture", allowed=ARCHITECTURES)
        text(faults, here, merged, "ReleaseDate", DATE)
        if "InstallerType" not in merged:
            faults.append("{}: the required field InstallerType is missing".format(here))
        kind = text(faults, here, merged, "InstallerType", allowed=INSTALLER_TYPES)
        url = text(faults, here, merged, "InstallerUrl", URL)
        sha256 = text(faults, here, merged, "InstallerSha256", SHA256)
        if sha256 is not None and SHA256.match(sha256) and sha256.lower() != zip_info["sha256"]:
            faults.append("{}: InstallerSha256 {} is not the ZIP's, {}".format(here, sha256, zip_info["sha256"]))
        expected_url = published_url(download, zip_info)
        if url is not None and url != expected_url:
            faults.append("{}: InstallerUrl {} is not where the ZIP is published, {}".format(here, url, expected_url))
        if kind != "zip":
            faults.append("{}: InstallerType is {!r}, not zip".format(here, kind))
            continue
        nested = text(faults, here, merged, "NestedInstallerType", allowed=NESTED_TYPES)
        if "NestedInstallerType" not in merged:
            faults.append("{}: the required field NestedInstallerType is missing (InstallerType zip)".format(here))
        if nested != "portable":
            faults.append("{}: NestedInstallerType is {!r}, not portable".format(here, nested))
        files = merged.get("NestedInstallerFiles")
        if not isinstance(files, list) or not files:
            faults.append("{}: NestedInstallerFiles is not a list of files (InstallerType zip)".format(here))
            continue
        if len(files) > 1 and nested != "portable":
            faults.append("{}: more than one NestedInstallerFiles, and NestedInstallerType is not portable".format(here))
        aliases = []
        for file_number, nested_file in enumerate(files, 1):
            there = "{}, nested file {}".format(here, file_number)
            if not keys(faults, there, nested_file, ["RelativeFilePath"], NESTED_FILE_KEYS):
                continue
            path = text(faults, there, nested_file, "RelativeFilePath")
            if path is not None and path.replace("\\", "/") not in zip_info["entries"]:
                faults.append("{}: RelativeFilePath {} is not in the ZIP".format(there, path))
            alias = text(faults, there, nested_file, "PortableCommandAlias")
            if alias is not None and nested != "portable":
                faults.append("{}: PortableCommandAlias, and NestedInstallerType is not portable".format(there))
            if path is not None and alias is not None and path.replace("\\", "/") != \
                    "{}/bin/{}.exe".format(zip_info["top"], alias):
                faults.append("{}: PortableCommandAlias {} does not name {}".format(there, alias, path))
            aliases.append(alias)
        if sorted(a for a in aliases if a) != sorted(tools):
            faults.append("{}: the portable commands are {}, not {}".format(here, aliases, tools))


def scoop_hash(faults, where, value):
    if not isinstance(value, str):
        faults.append("{}: hash {!r} is not a string".format(where, value))
        return None
    algorithm, _, digest = value.rpartition(":")
    algorithm = algorithm or "sha256"
    if algorithm not in HASH_LENGTHS or not re.match(r"^[0-9A-Fa-f]{%d}$" % HASH_LENGTHS[algorithm], digest):
        faults.append("{}: hash {!r} is not a hash Scoop takes".format(where, value))
        return None
    return algorithm, digest.lower()


def scoop_architectures(faults, where, blocks):
    """(name, block, where it is) of each of BLOCKS, an architecture's
    name and what it holds, whose name Scoop knows and whose keys hold."""
    for name, block in blocks.items():
        here = "{}.{}".format(where, name)
        if name not in SCOOP_ARCHITECTURES:
            faults.append("{}: {} is not one of {}".format(here, name, ", ".join(SCOOP_ARCHITECTURES)))
        elif keys(faults, here, block, ["url", "hash"], SCOOP_ARCHITECTURE_KEYS):
            yield name, block, here


def check_scoop(faults, folder, zip_info, download, tools):
    path = os.path.join(folder, "scoop", "avx2check.json")
    where = "scoop avx2check.json"
    found = sorted(os.listdir(os.path.join(folder, "scoop")))
    if found != ["avx2check.json"]:
        faults.append("scoop/ holds {}, not avx2check.json alone".format(found))
    try:
        with open(path, encoding="utf-8") as manifest:
            data = json.load(manifest)
    except (OSError, ValueError) as error:
        faults.append("{}: cannot be read as JSON: {}".format(where, error))
        return
    if not keys(faults, where, data, SCOOP_REQUIRED, SCOOP_KEYS):
        return
    for key in ("version", "description", "homepage"):
        if key in data and (not isinstance(data[key], str) or not data[key]):
            faults.append("{}: {} is not a string".format(where, key))
    if data.get("version") != zip_info["version"]:
        faults.append("{}: version {!r} is not the ZIP's, {}".format(where, data.get("version"), zip_info["version"]))
    if isinstance(data.get("homepage"), str) and not URL.match(data["homepage"]):
        faults.append("{}: homepage {!r} is not a URL".format(where, data["homepage"]))
    license_value = data.get("license")
    if isinstance(license_value, dict):
        keys(faults, where + ": license", license_value, ["identifier"], ["identifier", "url"])
        license_value = license_value.get("identifier")
    if license_value is not None and license_value != "MIT":
        faults.append("{}: license {!r} is not the project's, MIT".format(where, license_value))

    architectures = data.get("architecture")
    if not isinstance(architectures, dict) or "64bit" not in architectures:
        faults.append("{}: architecture has no 64bit".format(where))
        architectures = architectures if isinstance(architectures, dict) else {}
    for name, block, here in scoop_architectures(faults, where + ": architecture", architectures):
        url = block.get("url")
        expected_url = published_url(download, zip_info)
        if url != expected_url:
            faults.append("{}: url {} is not where the ZIP is published, {}".format(here, url, expected_url))
        digest = scoop_hash(faults, here, block.get("hash"))
        if digest is not None and digest != ("sha256", zip_info["sha256"]):
            faults.append("{}: hash {} is not the ZIP's SHA-256, {}".format(here, block.get("hash"), zip_info["sha256"]))
        extract_dir = block.get("extract_dir", data.get("extract_dir"))
        if extract_dir != zip_info["top"]:
            faults.append("{}: extract_dir {!r} is not the ZIP's top folder, {}".format(here, extract_dir, zip_info["top"]))
    bins = data.get("bin")
    bins = [bins] if isinstance(bins, str) else bins
    if not isinstance(bins, list) or not all(isinstance(b, str) for b in bins):
        faults.append("{}: bin is not a path or a list of paths".format(where))
        bins = []
    for program in bins:
        entry = "{}/{}".format(zip_info["top"], program.replace("\\", "/"))
        if entry not in zip_info["entries"]:
            faults.append("{}: bin {} is not in the ZIP (as {})".format(where, program, entry))
    if sorted(os.path.basename(b.replace("\\", "/")) for b in bins) != sorted(t + ".exe" for t in tools):
        faults.append("{}: bin names {}, not {}".format(where, bins, [t + ".exe" for t in tools]))

    checkver = data.get("checkver")
    if isinstance(checkver, dict):
        keys(faults, where + ": checkver", checkver, [], CHECKVER_KEYS)
        if "url" in checkver and not URL.match(str(checkver["url"])):
            faults.append("{}: checkver url {!r} is not a URL".format(where, checkver["url"]))
        pattern = checkver.get("regex", checkver.get("re"))
        try:
            matched = re.search(pattern, zip_info["name"]) if isinstance(pattern, str) else None
        except re.error:
            matched = None
        if not matched or matched.group(1) != zip_info["version"]:
            faults.append("{}: checkver regex {!r} does not find the version in {}".format(where, pattern, zip_info["name"]))
    elif not isinstance(checkver, str):
        faults.append("{}: checkver is missing".format(where))

    autoupdate = data.get("autoupdate")
    if not keys(faults, where + ": autoupdate", autoupdate, ["architecture"], AUTOUPDATE_KEYS):
        return
    for name, block, here in scoop_architectures(faults, where + ": autoupdate.architecture",
                                                 autoupdate.get("architecture") or {}):
        now = {key: str(block.get(key, "")).replace("$version", zip_info["version"]) for key in ("url", "extract_dir")}
        if "$version" not in str(block.get("url")) or now["url"] != architectures.get(name, {}).get("url"):
            faults.append("{}: url {} is not this release's url with $version for its version".format(here, block.get("url")))
        if now["extract_dir"] != architectures.get(name, {}).get("extract_dir"):
            faults.append("{}: extract_dir {} is not this release's with $version".format(here, block.get("extract_dir")))
        hash_block = block.get("hash")
        if keys(faults, here + ".hash", hash_block, ["url"], HASH_EXTRACTION_KEYS) and hash_block.get("url") != "$url.sha256":
            faults.append("{}: hash is not read from the .sha256 beside the archive ($url.sha256): {}".format(
                here, hash_block.get("url")))


def zip_of(path):
    name = os.path.basename(path)
    with open(path, "rb") as data:
        sha256 = hashlib.sha256(data.read()).hexdigest()
    with zipfile.ZipFile(path) as archive:
        entries = set(archive.namelist())
        top = name[:-len(".zip")]
        release = archive.read(top + "/RELEASE").decode("utf-8")
    version = re.search(r"^avx2check (\S+)$", release, re.MULTILINE).group(1)
    date = re.search(r"^date ([0-9-]{10})$", release, re.MULTILINE).group(1)
    tools = sorted(re.sub(r"\.exe$", "", entry[len(top) + 5:]) for entry in entries
                   if re.match(re.escape(top) + r"/bin/[^/]+\.exe$", entry))
    return {"name": name, "top": top, "sha256": sha256, "entries": entries, "version": version, "date": date,
            "tools": tools}


def check(folder, zip_path, download):
    faults = []
    info = zip_of(zip_path)
    if not info["tools"]:
        faults.append("{} holds no bin/*.exe".format(info["name"]))
    for part in (check_winget, check_scoop):
        try:
            part(faults, folder, info, download, info["tools"])
        except OSError as error:
            faults.append(str(error))
    return faults


# The broken manifests: each row breaks a copy one way, and "check" must
# say so, with the words given. A row's change works on the loaded YAML or
# JSON (then written again) or on the file's text. "<other version>" in
# the words is the wrong version a row writes, made from the ZIP's own.
def installer(data):
    return data["Installers"][0]


BROKEN = [
    ("winget architecture word", "installer", lambda d, z: installer(d).update(Architecture="amd64"),
     "Architecture 'amd64' is not one of"),
    ("winget short hash", "installer", lambda d, z: installer(d).update(InstallerSha256=z["sha256"][:63].upper()),
     "InstallerSha256"),
    ("winget hash of another file", "installer", lambda d, z: installer(d).update(InstallerSha256=z["other"].upper()),
     "is not the ZIP's"),
    ("winget missing required field", "locale", lambda d, z: d.pop("License"), "the required field License is missing"),
    ("winget missing nested type", "installer", lambda d, z: installer(d).pop("NestedInstallerType"),
     "the required field NestedInstallerType is missing"),
    ("winget unknown key", "installer", lambda d, z: installer(d).update(InstallerSha512="00"), "unknown key InstallerSha512"),
    ("winget path not in the ZIP", "installer",
     lambda d, z: installer(d)["NestedInstallerFiles"][0].update(RelativeFilePath=z["top"] + "\\avx2check.exe"),
     "is not in the ZIP"),
    ("winget unquoted release date", "installer-text", lambda t, z: re.sub(r"ReleaseDate: '([0-9-]+)'", r"ReleaseDate: \1", t),
     "ReleaseDate is datetime.date"),
    ("winget identifiers disagree", "locale", lambda d, z: d.update(PackageIdentifier="avx2check.other"),
     "does not agree with the version file's"),
    ("winget versions disagree", "installer", lambda d, z: d.update(PackageVersion=z["other_version"]),
     "PackageVersion '<other version>' does not agree"),
    ("winget wrong manifest type", "version", lambda d, z: d.update(ManifestType="singleton"), "ManifestType 'singleton'"),
    ("scoop architecture word", "scoop", lambda d, z: d["architecture"].update(x64=d["architecture"].pop("64bit")),
     "x64 is not one of"),
    ("scoop short hash", "scoop", lambda d, z: d["architecture"]["64bit"].update(hash=z["sha256"][:63]),
     "is not a hash Scoop takes"),
    ("scoop hash of another file", "scoop", lambda d, z: d["architecture"]["64bit"].update(hash=z["other"]),
     "is not the ZIP's SHA-256"),
    ("scoop missing required field", "scoop", lambda d, z: d.pop("homepage"), "the required field homepage is missing"),
    ("scoop unknown key", "scoop", lambda d, z: d.update(binaries=d["bin"]), "unknown key binaries"),
    ("scoop path not in the ZIP", "scoop", lambda d, z: d.update(bin=["avx2check.exe"]), "is not in the ZIP"),
    ("scoop extract_dir not in the ZIP", "scoop", lambda d, z: d["architecture"]["64bit"].update(extract_dir="avx2check"),
     "is not the ZIP's top folder"),
    ("scoop autoupdate hash not from the .sha256", "scoop",
     lambda d, z: d["autoupdate"]["architecture"]["64bit"].update(hash={"url": "$url.sha512"}),
     "is not read from the .sha256"),
    ("scoop version not the ZIP's", "scoop", lambda d, z: d.update(version=z["other_version"]),
     "version '<other version>' is not the ZIP's"),
]


def broken(folder, zip_path, download):
    info = zip_of(zip_path)
    info["other"] = hashlib.sha256(open(zip_path + ".sha256", "rb").read()).hexdigest()
    # Another version than the ZIP's, whatever the release: its own with a part added.
    info["other_version"] = info["version"] + ".1"
    identifier = [name for name in os.listdir(os.path.join(folder, "winget")) if name.count(".") == 2][0][:-len(".yaml")]
    paths = {kind: os.path.relpath(identifier_file(folder, identifier, kind), folder)
             for kind in ("version", "installer", "locale")}
    paths["scoop"] = os.path.join("scoop", "avx2check.json")
    faults = []
    for name, kind, change, words in BROKEN:
        words = words.replace("<other version>", info["other_version"])
        with tempfile.TemporaryDirectory() as scratch:
            copied = os.path.join(scratch, "package")
            for part in ("winget", "scoop"):
                shutil.copytree(os.path.join(folder, part), os.path.join(copied, part))
            target = os.path.join(copied, paths[kind.replace("-text", "")])
            with open(target, encoding="utf-8") as manifest:
                content = manifest.read()
            if kind.endswith("-text"):
                content = change(content, info)
            elif kind == "scoop":
                data = json.loads(content)
                change(data, info)
                content = json.dumps(data, indent=4)
            else:
                data = yaml.safe_load(content)
                change(data, info)
                content = yaml.safe_dump(data, sort_keys=False)
            with open(target, "w", encoding="utf-8") as manifest:
                manifest.write(content)
            found = check(copied, zip_path, download)
        named = [fault for fault in found if words in fault]
        print("{}: {}".format(name, named[0] if named else "NOT FOUND; found: {}".format(found or "nothing")))
        if not named:
            faults.append("the check does not find the {}".format(name))
    return faults


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in ("check", "broken"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    mode, folder, zip_path, download = sys.argv[1:]
    faults = (check if mode == "check" else broken)(folder, zip_path, download)
    for fault in faults:
        print("FAIL: " + fault, file=sys.stderr)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
