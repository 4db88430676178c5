"""Reads the OCI archive of the tool's image and checks what it holds.

    oci_archive.py ARCHIVE TOOL TIME

ARCHIVE: the image (an OCI layout packed by tar); TOOL: the tested tool;
TIME: the release's time, in seconds since 1970. The image must be one
manifest with one layer that holds the tool alone, as /avx2check, owned by
root, mode 0755, its bytes the tool's, dated TIME; its configuration must
run it, as a user other than root, and carry TIME and no builder's label.
Prints the image's digest (the manifest's) and exits 0, or prints what is
wrong and exits 1.
"""

import datetime
import hashlib
import json
import sys
import tarfile


def main():
    archive, tool, time = sys.argv[1], sys.argv[2], int(sys.argv[3])
    faults = []
    with tarfile.open(archive) as outer:
        def blob(digest):
            algorithm, value = digest.split(":", 1)
            data = outer.extractfile("blobs/{}/{}".format(algorithm, value)).read()
            if hashlib.sha256(data).hexdigest() != value:
                faults.append("the blob {} does not have that digest".format(digest))
            return data

        index = json.load(outer.extractfile("index.json"))
        if len(index["manifests"]) != 1:
            faults.append("the index names {} manifests, not one".format(len(index["manifests"])))
        digest = index["manifests"][0]["digest"]
        manifest = json.loads(blob(digest))
        config = json.loads(blob(manifest["config"]["digest"]))
        layers = manifest["layers"]
        if len(layers) != 1:
            faults.append("the image has {} layers, not one".format(len(layers)))
        with tarfile.open(fileobj=__import__("io").BytesIO(blob(layers[0]["digest"]))) as layer:
            entries = layer.getmembers()
            names = [entry.name for entry in entries]
            if names != ["avx2check"]:
                faults.append("the layer holds {}, not avx2check alone".format(names))
            else:
                entry = entries[0]
                with open(tool, "rb") as opened:
                    if layer.extractfile(entry).read() != opened.read():
                        faults.append("the layer's avx2check is not the tool, byte for byte")
                if not entry.isfile() or entry.mode & 0o7777 != 0o755 or entry.uid != 0 or entry.gid != 0:
                    faults.append("the layer's avx2check is not a file of root's, mode 0755: mode {:o}, owner {}:{}"
                                  .format(entry.mode & 0o7777, entry.uid, entry.gid))
                if entry.mtime != time:
                    faults.append("the layer's avx2check is dated {}, not the release's time {}".format(
                        entry.mtime, time))
    created = datetime.datetime.fromtimestamp(time, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    if config.get("created") != created:
        faults.append("the image was created {}, not at the release's time {}".format(config.get("created"), created))
    settings = config.get("config", {})
    if settings.get("Entrypoint") != ["/avx2check"] or settings.get("Cmd"):
        faults.append("the image runs {} {}, not /avx2check".format(settings.get("Entrypoint"), settings.get("Cmd")))
    if settings.get("User", "") in ("", "0", "root", "0:0"):
        faults.append("the image runs as root")
    builders = [label for label in settings.get("Labels") or {} if "buildah" in label]
    if builders:
        faults.append("the image carries the builder's labels: {}".format(builders))
    for fault in faults:
        print("FAIL: " + fault)
    if faults:
        sys.exit(1)
    print(digest)


if __name__ == "__main__":
    main()
