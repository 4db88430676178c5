"""rpmlint's filters (packaging/rpm/rpmlint.toml), each against what it hides.

  filters.py CONFIG strip
      prints CONFIG without its Filters, for rpmlint to show every finding;
  filters.py CONFIG check FINDINGS PACKAGE...
      reads the findings of that run (rpmlint's output, FINDINGS) and checks
      each filter of CONFIG: it hides at least one of them, and it would hide
      no other finding, the same finding on another of the PACKAGEs checked
      (as rpmlint names them: avx2check.x86_64, avx2check.src, avx2check.spec)
      nor another finding on its own. So a filter hides exactly the finding
      it names, on the package it names, and one widened to every package,
      or to every finding of one, fails. Exits 1 on any fault, naming it.
"""
import re
import sys
import tomllib

FILTERS = re.compile(r"(?ms)^Filters = \[.*?^\]\n")
FINDING = re.compile(r"^[^ ]+: [EW]: ")


def strip(config):
    with open(config, encoding="utf-8") as f:
        text = f.read()
    stripped, count = FILTERS.subn("", text)
    if count != 1 or "Filters" in tomllib.loads(stripped):
        sys.exit("{}: no one \"Filters = [\" ... \"]\" block to leave out".format(config))
    sys.stdout.write(stripped)


def check(config, findings_file, packages):
    with open(config, "rb") as f:
        filters = tomllib.load(f).get("Filters", [])
    with open(findings_file, encoding="utf-8") as f:
        findings = {line.rstrip("\n") for line in f if FINDING.match(line)}
    if not findings:
        sys.exit("rpmlint without the filters has no finding: {}".format(findings_file))
    # Every finding rpmlint made, as it would read on each package checked.
    variants = {package + ": " + finding.split(": ", 1)[1] for finding in findings for package in packages}
    faults = 0
    for pattern in filters:
        regex = re.compile(pattern)
        hides = sorted(finding for finding in findings if regex.search(finding))
        print("{}: hides {}".format(pattern, "; ".join(hides) or "nothing"))
        if not hides:
            print("FAIL: the filter {} hides no finding of rpmlint's".format(pattern))
            faults += 1
        others = sorted(variant for variant in variants - findings if regex.search(variant))
        if others:
            print("FAIL: the filter {} would also hide what it does not name: {}".format(pattern, "; ".join(others)))
            faults += 1
    sys.exit(1 if faults else 0)


def main(argv):
    if len(argv) == 3 and argv[2] == "strip":
        strip(argv[1])
    elif len(argv) > 4 and argv[2] == "check":
        check(argv[1], argv[3], argv[4:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
