#!/bin/sh
# The Kubernetes manifests of examples/ and the YAML of the documents that
# show them, checked offline against the Kubernetes API's own definitions
# (manifests.py, on the kubernetes Python client's models), with no server.
# The folder's kustomization must render (kubectl kustomize, offline) into
# the namespace and the DaemonSet, which must pass as well.
# Then a table of broken manifests, each the DaemonSet or the Deployment
# with one fault put in: each must fail, and the checker must name the
# field at fault.
#
#   manifests.sh SOURCE_DIR
#
# Exit status: 0 pass, 1 fail, 77 skipped (no python3 with the kubernetes
# client, PyYAML and markdown-it, or no kubectl).
set -u
src=$1
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
checker=$(dirname "$0")/manifests.py
require_tools 'python3 with kubernetes.client markdown_it yaml:python3-kubernetes python3-yaml python3-markdown-it'
python=$found_tool
require_tools kubectl:kubernetes-client
daemonset=$src/examples/kubernetes/avx2check-census.yaml
deployment=$src/examples/kubernetes/myapp-x86-64-v3.yaml
namespace=$src/examples/kubernetes/namespace.yaml

# What the sources hold must pass.
if "$python" "$checker" "$daemonset" "$deployment" "$namespace" "$src/README.md" "$src/doc/platforms.md" \
  "$src/examples/census/README.md" "$src/examples/kubernetes/README.md" >"$tmp/out" 2>&1; then
  cat "$tmp/out"
else
  cat "$tmp/out" >&2
  fail_later "the manifests and documents do not pass the check"
fi

# What kubectl apply -k applies: the namespace, labelled for the Pod
# Security level the DaemonSet needs, and the DaemonSet in it.
if kubectl kustomize "$src/examples/kubernetes" >"$tmp/kustomized.yaml" 2>"$tmp/kustomize.err" &&
  "$python" "$checker" "$tmp/kustomized.yaml" >"$tmp/out" 2>&1; then
  "$python" - "$tmp/kustomized.yaml" >"$tmp/kinds" <<'PYTHON'
import sys
import yaml
for manifest in yaml.safe_load_all(open(sys.argv[1])):
    labels = manifest["metadata"].get("labels", {})
    print(manifest["kind"], manifest["metadata"].get("namespace", manifest["metadata"]["name"]),
          labels.get("pod-security.kubernetes.io/enforce", "-"))
PYTHON
  if [ "$(cat "$tmp/kinds")" = "Namespace node-feature-discovery privileged
DaemonSet node-feature-discovery -" ]; then
    echo "kubectl kustomize: the namespace node-feature-discovery (Pod Security: privileged) and the DaemonSet in it"
  else
    fail_later "kubectl kustomize gives, by kind, namespace and Pod Security level: $(cat "$tmp/kinds")"
  fi
else
  cat "$tmp/kustomize.err" "$tmp/out" >&2
  fail_later "the kustomization of examples/kubernetes does not render into manifests that pass"
fi

# One row a fault: its name, the manifest (d: the DaemonSet, m: the
# Deployment), the sed script that puts the fault in, and what the
# checker's report must hold: the path of the field at fault.
while IFS='|' read -r name manifest edit expected; do
  case $manifest in
    d) original=$daemonset ;;
    m) original=$deployment ;;
  esac
  broken=$tmp/$name.yaml
  sed -e "$edit" "$original" >"$broken" || fail "$name: sed cannot run $edit"
  if cmp -s "$original" "$broken"; then
    fail_later "$name: $edit no longer changes $(basename "$original"): the row must be brought up to date"
    continue
  fi
  "$python" "$checker" "$broken" >"$tmp/report" 2>&1
  checked=$?
  if [ "$checked" = 0 ]; then
    fail_later "$name: the checker passed a manifest with the fault ($edit)"
  elif ! grep -qF -- "$expected" "$tmp/report"; then
    cat "$tmp/report" >&2
    fail_later "$name: the checker exited $checked, and its report does not name $expected"
  else
    echo "$name: $(grep -F -- "$expected" "$tmp/report" | head -n 1 | sed "s|^$tmp/||")"
  fi
done <<'ROWS'
unknown_field|d|s/ hostPath:/ hostPth:/|spec.template.spec.volumes[0].hostPth: unknown field
unknown_field_nested|d|s/readOnlyRootFilesystem:/readOnlyRootFileSystem:/|securityContext.readOnlyRootFileSystem: unknown field
wrong_type_bool|d|s/readOnlyRootFilesystem: true/readOnlyRootFilesystem: "yes"/|securityContext.readOnlyRootFilesystem: a string
wrong_type_int|d|s/runAsUser: 0/runAsUser: root/|spec.template.spec.securityContext.runAsUser: a string
wrong_type_list|d|s/drop: \["ALL"\]/drop: ALL/|capabilities.drop: a string ('ALL'), where the API wants a list
unquoted_label_value|m|s/avx2_compatible: "true"/avx2_compatible: true/|nodeSelector.feature.node.kubernetes.io/avx2_compatible: a boolean
date_as_label_value|m|s/app.kubernetes.io\/name: myapp$/app.kubernetes.io\/name: 2026-12-24/|metadata.labels.app.kubernetes.io/name: a date
missing_container_name|d|s/- name: census/- imagePullPolicy: IfNotPresent/|spec.template.spec.containers[0].name: missing
missing_selector|d|/^  selector:/,/^      app.kubernetes.io\/name: avx2check-census/d|spec.selector: missing
missing_host_path|d|/^            path: /d|hostPath.path: missing
bad_quantity_suffix|d|s/memory: 32Mi/memory: 32MB/|resources.limits.memory: a string ('32MB') is not a quantity
bad_quantity_space|d|s/cpu: 5m/cpu: 5 m/|resources.requests.cpu: a string ('5 m') is not a quantity
bad_quantity_boolean|m|s/cpu: 100m/cpu: yes/|resources.requests.cpu: a boolean
duplicate_key|d|s/^\( *\)privileged: false/&\n\1privileged: true/|the key 'privileged' is given twice
unknown_kind|d|s/^kind: DaemonSet/kind: DaemonSets/|is not a kind known here
baseline_image_for_true|m|s/myapp:x86-64-v3/myapp:x86-64/|containers[0].image: registry.example/myapp:x86-64 is not an x86-64-v3 build
v3_image_for_every_node|m|/^      nodeSelector:/,/avx2_compatible/d|is an x86-64-v3 build, on a pod that does not ask
old_api_version|d|s/^apiVersion: apps\/v1/apiVersion: extensions\/v1beta1/|is not a kind known here
ROWS
exit $status
