"""Checks Kubernetes manifests offline, against the API's own definitions.

    manifests.py FILE...

A FILE ending in .md is a document: each of its yaml blocks is checked, a
whole manifest when it names its kind, otherwise a part of a pod's spec (a
nodeSelector, an affinity) whose fields must be a PodSpec's. Any other FILE
holds manifests, one YAML document each.

The definitions are the Kubernetes API's models in the kubernetes Python
client (Debian: python3-kubernetes): each model names its fields, their
JSON names and their types, and its setters refuse None for a field the
API requires. Nothing here talks to a server. Every fault is printed as
FILE: PATH: what is wrong; the exit status is 1 when there is one, 0 when
there is none.

What is checked: every field is one the object has (a typo is an unknown
field), each value has the field's type (a string where a string is due,
so that an unquoted true, 5 or 2026-12-24 in a label fails), every field
the API requires is there, the kinds are known ones, no key is given twice,
and each resource quantity has the form the API's Quantity documents.
And the examples' one rule of their own: a pod that asks for
feature.node.kubernetes.io/avx2_compatible=true (by nodeSelector or a
required node affinity) runs images built for x86-64-v3 alone, named so by
their tag (myapp:x86-64-v3), and a pod that runs such an image asks for
the label.
"""

import datetime
import os
import re
import sys

import kubernetes.client
import yaml

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib", "bin"))
import markdown  # noqa: E402 (tests/lib/bin/markdown.py, the suite's reader of Markdown)

# The kinds a manifest here may be: (apiVersion, kind) to the model.
KINDS = {
    ("v1", "Pod"): "V1Pod",
    ("v1", "Namespace"): "V1Namespace",
    ("v1", "ConfigMap"): "V1ConfigMap",
    ("apps/v1", "DaemonSet"): "V1DaemonSet",
    ("apps/v1", "Deployment"): "V1Deployment",
}

# A quantity (resource.Quantity): a signed decimal number and a suffix, one
# of the binary (Ki to Ei), decimal (m, k to E) or an exponent (e3, E-2).
QUANTITY = re.compile(r"^[+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:Ki|Mi|Gi|Ti|Pi|Ei|m|k|M|G|T|P|E|[eE][+-]?[0-9]+)?$")
# The fields whose values are quantities: str and dict(str, str) to the
# client, which does not look inside them.
QUANTITY_FIELDS = {"limits", "requests", "overhead", "sizeLimit", "capacity"}


class UniqueKeyLoader(yaml.SafeLoader):
    """YAML's safe loader, refusing a key given twice in one mapping."""


def construct_mapping(loader, node, deep=False):
    seen = set()
    for key_node, _ in node.value:
        key = loader.construct_object(key_node, deep=deep)
        if key in seen:
            raise yaml.constructor.ConstructorError(None, None, "the key {!r} is given twice".format(key),
                                                    key_node.start_mark)
        seen.add(key)
    return yaml.SafeLoader.construct_mapping(loader, node, deep)


UniqueKeyLoader.add_constructor(yaml.resolver.BaseResolver.DEFAULT_MAPPING_TAG, construct_mapping)


def describe(value):
    if isinstance(value, bool):
        return "a boolean ({})".format(str(value).lower())
    if isinstance(value, (datetime.date, datetime.datetime)):
        return "a date ({})".format(value)
    if isinstance(value, int):
        return "a number ({})".format(value)
    if isinstance(value, float):
        return "a number ({})".format(value)
    if isinstance(value, str):
        return "a string ({!r})".format(value)
    if isinstance(value, list):
        return "a list"
    if isinstance(value, dict):
        return "a mapping"
    return "null" if value is None else type(value).__name__


def required(model):
    """The JSON names of the fields that MODEL's setters refuse to leave unset."""
    cls = getattr(kubernetes.client, model)
    probe = cls.__new__(cls)
    probe.local_vars_configuration = kubernetes.client.Configuration()
    names = []
    for attribute in cls.openapi_types:
        try:
            setattr(probe, attribute, None)
        except ValueError:
            names.append(cls.attribute_map[attribute])
    return names


def check(value, kind, path, faults, top_required=True):
    """Appends to FAULTS what is wrong with VALUE as a value of the client's
    type KIND (str, int, bool, list[X], dict(str, X), a model's name) at
    PATH, a JSON path."""
    field = path.rsplit(".", 1)[-1].split("[")[0]
    if field in QUANTITY_FIELDS and kind in ("str", "dict(str, str)"):
        quantities = value.items() if kind.startswith("dict") and isinstance(value, dict) else [(None, value)]
        if kind.startswith("dict") and not isinstance(value, dict):
            faults.append("{}: {}, not a mapping of quantities".format(path, describe(value)))
            return
        for name, quantity in quantities:
            where = path if name is None else "{}.{}".format(path, name)
            if isinstance(quantity, bool) or not isinstance(quantity, (str, int, float)) or \
                    not QUANTITY.match(str(quantity)):
                faults.append("{}: {} is not a quantity (a number and one of the suffixes Ki, Mi, Gi, Ti, Pi, Ei, "
                              "m, k, M, G, T, P, E, or an exponent)".format(where, describe(quantity)))
        return
    if kind == "str" or kind in ("datetime", "date"):
        if not isinstance(value, str):
            faults.append("{}: {}, where the API wants a string (quote it)".format(path, describe(value)))
    elif kind == "int":
        if isinstance(value, bool) or not isinstance(value, int):
            faults.append("{}: {}, where the API wants an integer".format(path, describe(value)))
    elif kind == "float":
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            faults.append("{}: {}, where the API wants a number".format(path, describe(value)))
    elif kind == "bool":
        if not isinstance(value, bool):
            faults.append("{}: {}, where the API wants true or false".format(path, describe(value)))
    elif kind == "object":
        # An IntOrString (a port, maxUnavailable) or raw data.
        if isinstance(value, (bool, list)) or value is None:
            faults.append("{}: {}, where the API wants a number or a string".format(path, describe(value)))
    elif kind.startswith("list["):
        if not isinstance(value, list):
            faults.append("{}: {}, where the API wants a list".format(path, describe(value)))
            return
        for index, item in enumerate(value):
            check(item, kind[5:-1], "{}[{}]".format(path, index), faults)
    elif kind.startswith("dict("):
        if not isinstance(value, dict):
            faults.append("{}: {}, where the API wants a mapping".format(path, describe(value)))
            return
        item_kind = kind[len("dict(str, "):-1]
        for key, item in value.items():
            if not isinstance(key, str):
                faults.append("{}: the key {}, where the API wants a string".format(path, describe(key)))
            check(item, item_kind, "{}.{}".format(path, key), faults)
    else:
        cls = getattr(kubernetes.client, kind, None)
        if cls is None:
            faults.append("{}: the client has no model {}".format(path, kind))
            return
        if not isinstance(value, dict):
            faults.append("{}: {}, where the API wants a mapping ({})".format(path, describe(value), kind))
            return
        by_json = {json: attribute for attribute, json in cls.attribute_map.items()}
        for key, item in value.items():
            where = "{}.{}".format(path, key) if path else str(key)
            if key not in by_json:
                faults.append("{}: unknown field: {} has no field {!r}".format(where, kind, key))
                continue
            check(item, cls.openapi_types[by_json[key]], where, faults)
        if top_required:
            for name in required(kind):
                if name not in value or value[name] is None:
                    where = "{}.{}".format(path, name) if path else name
                    faults.append("{}: missing: {} requires the field {!r}".format(where, kind, name))


LABEL = "feature.node.kubernetes.io/avx2_compatible"


def asks_for_true(pod_spec):
    """Whether POD_SPEC keeps its pods to the nodes labelled LABEL=true."""
    if (pod_spec.get("nodeSelector") or {}).get(LABEL) == "true":
        return True
    terms = (((pod_spec.get("affinity") or {}).get("nodeAffinity") or {})
             .get("requiredDuringSchedulingIgnoredDuringExecution") or {}).get("nodeSelectorTerms") or []
    return bool(terms) and all(
        any(expression.get("key") == LABEL and expression.get("operator") == "In"
            and expression.get("values") == ["true"] for expression in term.get("matchExpressions") or [])
        for term in terms)


def check_builds(manifest, faults):
    """Appends to FAULTS where MANIFEST's pods and the build their images hold disagree."""
    spec = manifest.get("spec") or {}
    pod_spec = spec if manifest.get("kind") == "Pod" else (spec.get("template") or {}).get("spec")
    if not isinstance(pod_spec, dict):
        return
    asks = asks_for_true(pod_spec)
    for index, container in enumerate(pod_spec.get("containers") or []):
        image = str(container.get("image", ""))
        v3 = image.rsplit("/", 1)[-1].partition(":")[2].endswith("x86-64-v3")
        where = "spec.template.spec.containers[{}].image".format(index)
        if asks and not v3:
            faults.append("{}: {} is not an x86-64-v3 build (its tag does not say so), on a pod that asks for "
                          "{}=true: the nodes that can run more get less".format(where, image, LABEL))
        elif v3 and not asks:
            faults.append("{}: {} is an x86-64-v3 build, on a pod that does not ask for {}=true: it dies of an "
                          "illegal instruction on an older node".format(where, image, LABEL))


def check_manifest(manifest, faults, fragment=False):
    if fragment:
        check(manifest, "V1PodSpec", "", faults, top_required=False)
        return
    if not isinstance(manifest, dict):
        faults.append("{}, where a manifest is a mapping".format(describe(manifest)))
        return
    model = KINDS.get((manifest.get("apiVersion"), manifest.get("kind")))
    if model is None:
        faults.append("apiVersion, kind: {} {} is not a kind known here ({})".format(
            manifest.get("apiVersion"), manifest.get("kind"),
            ", ".join("{} {}".format(*known) for known in sorted(KINDS))))
        return
    check(manifest, model, "", faults)
    check_builds(manifest, faults)


def documents(name):
    """(where, YAML text, whether it is a fragment of a pod's spec) of FILE."""
    with open(name) as opened:
        text = opened.read()
    if not name.endswith(".md"):
        yield name, text, None
        return
    for fence in markdown.fences(text, lang="yaml"):
        yield "{} line {}".format(name, fence.line), fence.content, True


def main():
    faults = []
    checked = 0
    for name in sys.argv[1:]:
        for where, text, fragment in documents(name):
            try:
                loaded = [manifest for manifest in yaml.load_all(text, Loader=UniqueKeyLoader) if manifest is not None]
            except yaml.YAMLError as error:
                faults.append("{}: not YAML: {}".format(where, " ".join(str(error).split())))
                continue
            for manifest in loaded:
                found = []
                is_fragment = fragment and not (isinstance(manifest, dict) and "kind" in manifest)
                check_manifest(manifest, found, is_fragment)
                faults.extend("{}: {}".format(where, fault) for fault in found)
                checked += 1
    for fault in faults:
        print(fault)
    print("{} manifests checked, {} faults".format(checked, len(faults)))
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
