#!/usr/bin/env python3
"""examples/ansible/avx2check-summary on hosts' lines that no fleet here
makes: a level below the baseline, avx2check-explain lines from before the
level and the cause, lists cut short, a fleet of one under --check, and
lines that are not a host's.

    summary.py SUMMARY
"""

import json
import os
import subprocess
import sys
import tempfile

summary_script = sys.argv[1]
failures = []

NEHALEM = ["AVX", "AVX2", "BMI1", "BMI2", "F16C", "FMA", "LZCNT", "MOVBE", "XSAVE", "OSXSAVE", "XCR0.SSE", "XCR0.AVX"]


def line(host, answer, build, why="", explain=None, failed=None):
    return {"host": host, "answer": answer, "why": why, "build": build, "explain": explain, "failed": failed}


def explain(missing, **more):
    return dict({"avx2_compatible": False, "missing": missing, "hypervisor": None}, **more)


# name, options, lines, the summary, the report.
CASES = [
    ("levels and causes, the old avx2check-explain's line, lists cut short", ["--names", "1"], [
        line("v3", True, "myapp-x86-64-v3"),
        line("old", False, "myapp-x86-64", explain=explain(NEHALEM, level=None, cause="processor")),
        line("vm", False, "myapp-x86-64", explain=explain(["AVX2"], level="x86-64-v2", cause="hypervisor")),
        line("before", False, "myapp-x86-64", explain=explain(["AVX2"])),
        line("blank", False, "myapp-x86-64", explain={}),
        line("hangs", None, "myapp-x86-64", why="no answer within 30 s"),
        line("edge1", None, None, failed="Not a directory"),
        line("edge2", None, None, failed="left the play"),
    ], [
        "myapp-x86-64-v3 installed on 1 of 8 hosts",
        "myapp-x86-64 installed on 5 of 8 hosts",
        "answered false: 4 hosts: AVX: 1, AVX2: 3, BMI1: 1, BMI2: 1, F16C: 1, FMA: 1, LZCNT: 1,"
        " MOVBE: 1, OSXSAVE: 1, XCR0.AVX: 1, XCR0.SSE: 1, XSAVE: 1, unknown: 1",
        "answered false, by level: x86-64-v2: 1, below x86-64: 1, unknown: 2",
        "answered false, by cause: processor: 1, hypervisor: 1, unknown: 2",
        "old (" + ", ".join(NEHALEM) + "); and 3 more",
        "could not answer (given myapp-x86-64): 1 host: no answer within 30 s: 1",
        "hangs (no answer within 30 s)",
        "failed (no build installed): 2 hosts",
        "edge1, and 1 more",
    ], [
        "v3 myapp-x86-64-v3",
        "old myapp-x86-64 (lacking: " + ", ".join(NEHALEM) + "; level below x86-64; cause processor)",
        "vm myapp-x86-64 (lacking: AVX2; level x86-64-v2; cause hypervisor)",
        "before myapp-x86-64 (lacking: AVX2)",
        "blank myapp-x86-64 (lacking: unknown)",
        "hangs myapp-x86-64 (could not answer: no answer within 30 s)",
        "edge1 failed: Not a directory",
        "edge2 failed: left the play",
    ]),
    ("one host, under --check", ["--check"], [
        line("web1", None, "myapp-x86-64", why="no tool"),
    ], [
        "myapp-x86-64-v3 would be installed on 0 of 1 host",
        "myapp-x86-64 would be installed on 1 of 1 host",
        "answered false: 0 hosts",
        "could not answer (given myapp-x86-64): 1 host: no tool: 1",
        "web1 (no tool)",
        "failed (no build installed): 0 hosts",
        "--check: 1 host has no tool yet, so it cannot answer: the build each gets shows only in a run without --check",
    ], [
        "web1 myapp-x86-64 (could not answer: no tool)",
    ]),
]

with tempfile.TemporaryDirectory() as tmp:
    for name, options, lines, want_summary, want_report in CASES:
        report = os.path.join(tmp, "state", "report.txt")
        written = os.path.join(tmp, "state", "report.check.txt" if "--check" in options else "report.txt")
        stdin = "".join(json.dumps(each) + "\n" for each in lines)
        done = subprocess.run([sys.executable, summary_script, "--report", report] + options, input=stdin,
                              capture_output=True, text=True)
        got = done.stdout.splitlines()
        if done.returncode != 0 or done.stderr:
            failures.append(f"{name}: exit status {done.returncode}, standard error: {done.stderr}")
        elif got != want_summary + [f"every host: {written}"]:
            failures.append(f"{name}: the summary is\n  " + "\n  ".join(got))
        elif open(written, encoding="utf-8").read().splitlines() != want_report:
            failures.append(f"{name}: the report is\n  " + open(written, encoding="utf-8").read())
    # A line that is not a host's: the script names it and stops.
    for text in ('{"host": "web1"}\nnot json\n', '["web1"]\n', '{"answer": true}\n'):
        done = subprocess.run([sys.executable, summary_script, "--report", os.path.join(tmp, "r.txt")], input=text,
                              capture_output=True, text=True)
        wrong = "2" if text.startswith('{"host"') else "1"
        if done.returncode == 0 or f"<stdin>:{wrong}: not a host's line" not in done.stderr:
            failures.append(f"{text!r}: exit status {done.returncode}, standard error: {done.stderr!r}")

for failure in failures:
    print("FAIL: " + failure, file=sys.stderr)
sys.exit(1 if failures else 0)
