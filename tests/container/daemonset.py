"""Runs the container of a DaemonSet's pod with podman, as a kubelet would.

    daemonset.py run MANIFEST IMAGE HOST_FOLDER NAME -- PODMAN_RUN...
    daemonset.py pre-stop MANIFEST NAME -- PODMAN_EXEC...
    daemonset.py grace MANIFEST
    daemonset.py hardening MANIFEST

run starts the pod's one container detached, named NAME, from IMAGE (in
place of the manifest's), with its hostPath volume at HOST_FOLDER, and
with what the manifest asks of its user, root file system, capabilities
and privileges, and the kubelet's check of the volume's type (Directory:
HOST_FOLDER must be there, or the pod does not start; DirectoryOrCreate:
it is made, mode 0755, where missing); pre-stop runs its preStop command in it; grace prints the
pod's termination grace period; hardening prints what the pod lacks of
what it must ask for (every x86-64 Linux node, NFD's folder of feature
files, no capability, a read-only root, small requests, the file removed
on stop) and exits 1 if anything. PODMAN_RUN and PODMAN_EXEC are the podman
commands that run and exec, with their options. A
field of the pod or container that this does not play fails, naming it,
so that the manifest cannot gain one the test would not see; resources
are the scheduler's and the cgroups', left out and said so.
"""

import json
import os
import re
import subprocess
import sys

import yaml

POD_FIELDS = {"containers", "volumes", "securityContext", "tolerations", "automountServiceAccountToken",
              "enableServiceLinks", "terminationGracePeriodSeconds", "nodeSelector"}
CONTAINER_FIELDS = {"name", "image", "command", "args", "lifecycle", "securityContext", "resources", "volumeMounts"}
SECURITY_FIELDS = {"runAsUser", "runAsGroup", "readOnlyRootFilesystem", "allowPrivilegeEscalation", "privileged",
                   "capabilities", "seccompProfile"}


# The folder NFD's worker reads feature files from, as NFD documents it:
# its local source's features.d, on the host.
NFD_FEATURES_D = "/etc/kubernetes/node-feature-discovery/features.d"


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def pod(manifest):
    with open(manifest) as opened:
        pod_body = yaml.safe_load(opened)["spec"]["template"]["spec"]
    unknown = set(pod_body) - POD_FIELDS
    if unknown:
        fail("the pod's fields {} are not played by this test".format(sorted(unknown)))
    if len(pod_body["containers"]) != 1:
        fail("the pod has {} containers; this test plays one".format(len(pod_body["containers"])))
    container = pod_body["containers"][0]
    unknown = set(container) - CONTAINER_FIELDS
    if unknown:
        fail("the container's fields {} are not played by this test".format(sorted(unknown)))
    return pod_body, container


def run_options(pod_body, container, host_folder):
    security = dict(pod_body.get("securityContext", {}))
    security.update(container.get("securityContext", {}))
    unknown = set(security) - SECURITY_FIELDS
    if unknown:
        fail("the security context's fields {} are not played by this test".format(sorted(unknown)))
    options = []
    if "runAsUser" in security:
        options += ["--user", "{}:{}".format(security["runAsUser"], security.get("runAsGroup", 0))]
    if security.get("readOnlyRootFilesystem"):
        options.append("--read-only")
    if security.get("allowPrivilegeEscalation") is False:
        options += ["--security-opt", "no-new-privileges"]
    if security.get("privileged"):
        options.append("--privileged")
    for capability in security.get("capabilities", {}).get("drop", []):
        options += ["--cap-drop", capability]
    for capability in security.get("capabilities", {}).get("add", []):
        options += ["--cap-add", capability]
    host_volumes = {volume["name"] for volume in pod_body.get("volumes", []) if "hostPath" in volume}
    if len(host_volumes) != len(pod_body.get("volumes", [])) or len(host_volumes) != 1:
        fail("the pod's volumes are not one hostPath volume")
    host_type = pod_body["volumes"][0]["hostPath"].get("type", "")
    if host_type == "DirectoryOrCreate":
        if not os.path.isdir(host_folder):
            os.mkdir(host_folder, 0o755)
            os.chmod(host_folder, 0o755)
    elif host_type == "Directory":
        if not os.path.isdir(host_folder):
            fail("the hostPath volume is of type Directory, and {} is not there: the kubelet does not start the pod"
                 .format(host_folder))
    else:
        fail("the hostPath volume's type {!r} is not played by this test".format(host_type))
    for mount in container.get("volumeMounts", []):
        if mount["name"] not in host_volumes:
            fail("the mount {} is not of the hostPath volume".format(mount["name"]))
        options += ["--volume", "{}:{}{}".format(host_folder, mount["mountPath"],
                                                 ":ro" if mount.get("readOnly") else "")]
    if "command" in container:
        options += ["--entrypoint", json.dumps(container["command"])]
    return options


def hardening(pod_body, container):
    """What POD_BODY and its CONTAINER lack of what the census's pod must ask for."""
    security = dict(pod_body.get("securityContext", {}))
    security.update(container.get("securityContext", {}))
    lacks = []
    selector = pod_body.get("nodeSelector") or {}
    if selector.get("kubernetes.io/arch") != "amd64" or selector.get("kubernetes.io/os") != "linux":
        lacks.append("x86-64 Linux nodes alone (nodeSelector kubernetes.io/arch: amd64, kubernetes.io/os: linux)")
    paths = [volume["hostPath"].get("path") for volume in pod_body.get("volumes", []) if "hostPath" in volume]
    if paths != [NFD_FEATURES_D]:
        lacks.append("NFD's folder of feature files, {}, as its hostPath volume (it has {})".format(
            NFD_FEATURES_D, paths))
    if {"operator": "Exists"} not in (pod_body.get("tolerations") or []):
        lacks.append("a toleration of every taint (operator: Exists), to reach every node")
    if security.get("capabilities", {}).get("drop") != ["ALL"] or security.get("capabilities", {}).get("add"):
        lacks.append("every capability dropped, none added")
    if security.get("readOnlyRootFilesystem") is not True:
        lacks.append("a read-only root file system")
    if security.get("allowPrivilegeEscalation") is not False or security.get("privileged"):
        lacks.append("privilege escalation refused, and no privilege")
    if pod_body.get("automountServiceAccountToken") is not False:
        lacks.append("no service account token")
    requests = container.get("resources", {}).get("requests", {})
    limits = container.get("resources", {}).get("limits", {})
    if not re.fullmatch(r"[0-9]+m", str(requests.get("cpu", ""))) or int(str(requests["cpu"])[:-1]) > 50:
        lacks.append("a small CPU request (at most 50m)")
    if not re.fullmatch(r"[0-9]+Mi", str(requests.get("memory", ""))) or int(requests["memory"][:-2]) > 32:
        lacks.append("a small memory request (at most 32Mi)")
    if "memory" not in limits:
        lacks.append("a memory limit")
    hook = container.get("lifecycle", {}).get("preStop", {}).get("exec", {}).get("command", [])
    if not any("rm -f /features.d/avx2check" in word for word in hook):
        lacks.append("a preStop hook that removes the feature file")
    return lacks


def main():
    words = sys.argv[1:]
    podman = words[words.index("--") + 1:] if "--" in words else []
    words = words[:words.index("--")] if "--" in words else words
    action, manifest = words[0], words[1]
    pod_body, container = pod(manifest)
    if action == "hardening":
        lacks = hardening(pod_body, container)
        for lack in lacks:
            print("the pod does not ask for " + lack)
        sys.exit(1 if lacks else 0)
    if action == "grace":
        print(pod_body.get("terminationGracePeriodSeconds", 30))
        return
    if action == "run":
        image, host_folder, name = words[2:5]
        print("not played: resources {}".format(container.get("resources", {})), file=sys.stderr)
        command = podman + ["--detach", "--name", name] + run_options(pod_body, container, host_folder) + \
            [image] + container.get("args", [])
    elif action == "pre-stop":
        name = words[2]
        hook = container["lifecycle"]["preStop"]["exec"]["command"]
        command = podman + [name] + hook
    else:
        fail("no action " + action)
    sys.exit(subprocess.run(command).returncode)


if __name__ == "__main__":
    main()
