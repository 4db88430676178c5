#!/usr/bin/env python3
"""Start-up benchmark: avx2check beside an empty C program of the same
linkage and beside the ways a script could ask the same question on Linux.

Prints one table. Instruction counts come from callgrind and repeat exactly;
wall times are medians over many runs, taken in several interleaved rounds so
that the machine's drift during one round cannot decide a ratio."""

import argparse
import json
import os
import platform
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile

LOADER = "/lib64/ld-linux-x86-64.so.2"


def parse_args():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--tool", required=True, help="the avx2check executable")
    p.add_argument("--empty", required=True, help="the empty C program, same linkage")
    p.add_argument("--linkage", default="unknown", help="how both were linked, for the report")
    p.add_argument("--rounds", type=int, default=5, help="interleaved hyperfine rounds")
    p.add_argument("--runs", type=int, default=300, help="runs of each command per round")
    return p.parse_args()


def commands(args):
    """(label, argv) for each command measured; avx2check first."""
    rows = [
        ("avx2check", [args.tool]),
        ("empty C program", [args.empty]),
    ]
    if os.access(LOADER, os.X_OK):
        rows.append(("ld.so --help piped to grep, in sh -c",
                     ["sh", "-c", f"{LOADER} --help | grep -q 'x86-64-v3 (supported'"]))
    rows.append(("grep -q avx2 /proc/cpuinfo", ["grep", "-q", "avx2", "/proc/cpuinfo"]))
    python = shutil.which("python3")
    if python:
        rows.append(("python3 -c (reads /proc/cpuinfo)",
                     [python, "-c",
                      "import sys; sys.exit('avx2' not in open('/proc/cpuinfo').read())"]))
    return rows


def instructions(argv):
    """Instructions executed by one whole run, as callgrind counts them."""
    out = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=False)
    match = re.search(r"Collected\s*:\s*(\d+)", out.stderr)
    if not match:
        sys.exit(f"callgrind gave no count for {argv}:\n{out.stderr}")
    return int(match.group(1))


def peak_rss_kib(argv, repeat=5):
    """Median of the largest resident set seen, in KiB (GNU time's %M)."""
    seen = []
    for _ in range(repeat):
        out = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True, check=False)
        seen.append(int(out.stderr.strip().splitlines()[-1]))
    return statistics.median(seen)


def wall_rounds(rows, rounds, runs):
    """Per command, the median wall time of each round, in seconds."""
    medians = {label: [] for label, _ in rows}
    with tempfile.TemporaryDirectory() as tmp:
        for round_number in range(rounds):
            # Each round starts with a different command, so none is always first.
            order = rows[round_number % len(rows):] + rows[:round_number % len(rows)]
            result = os.path.join(tmp, f"round{round_number}.json")
            cmd = ["hyperfine", "-N", "-i", "--style", "none", "--warmup", "20", "--runs", str(runs),
                   "--export-json", result]
            for label, argv in order:
                cmd += ["-n", label, shlex.join(argv)]
            subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
            with open(result, encoding="utf-8") as f:
                for entry in json.load(f)["results"]:
                    medians[entry["command"]].append(entry["median"])
    return medians


def machine():
    model = "unknown processor"
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    libc = " ".join(platform.libc_ver())
    return f"{model}, {os.cpu_count()} logical CPUs, Linux {platform.release()}, {libc}"


def main():
    args = parse_args()
    rows = commands(args)
    for tool in ("valgrind", "hyperfine"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is needed (Debian: {tool})")
    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("GNU time is needed (Debian: time)")

    verdict = subprocess.run([args.tool], capture_output=True, text=True, check=False).stdout.strip()
    ir_tool = instructions([args.tool])
    ir_empty = instructions([args.empty])
    walls = wall_rounds(rows, args.rounds, args.runs)
    rss = {label: peak_rss_kib(argv) for label, argv in rows}

    tool_label = rows[0][0]
    wall = {label: statistics.median(times) for label, times in walls.items()}
    # Ratios are taken within each round, then their median: drift between
    # rounds cancels out.
    ratio = {label: statistics.median(t / a for t, a in zip(walls[label], walls[tool_label]))
             for label in walls}

    print(f"machine: {machine()}")
    print(f"avx2check says {verdict}; linkage: {args.linkage}; "
          f"{args.rounds} rounds x {args.runs} runs per command")
    print()
    print(f"| {'command':<36} | {'instructions':>12} | {'median wall':>11} | "
          f"{'vs avx2check':>12} | {'peak RSS':>9} |")
    print(f"|{'-' * 38}|{'-' * 13}:|{'-' * 12}:|{'-' * 13}:|{'-' * 10}:|")
    for label, _ in rows:
        ir = {tool_label: f"{ir_tool:,}", "empty C program": f"{ir_empty:,}"}.get(label, "")
        print(f"| {label:<36} | {ir:>12} | {wall[label] * 1e6:>8.0f} us | "
              f"{ratio[label]:>11.2f}x | {rss[label]:>5.0f} KiB |")
    print()

    ir_ratio = ir_tool / ir_empty
    wall_ratio = statistics.median(a / e for a, e in zip(walls[tool_label], walls["empty C program"]))
    peers = [label for label, _ in rows[2:]]
    slowest_peer_ratio = min(ratio[p] for p in peers) if peers else float("inf")

    def verdict_of(ok):
        return "met" if ok else "NOT met"

    print("targets:")
    print(f"  instructions avx2check / empty C program = {ir_ratio:.3f} (at most 1.05): "
          f"{verdict_of(ir_ratio <= 1.05)}")
    print(f"  median wall avx2check / empty C program  = {wall_ratio:.3f} (at most 1.10): "
          f"{verdict_of(wall_ratio <= 1.10)}")
    print(f"  every peer slower than avx2check (fastest peer {slowest_peer_ratio:.2f}x): "
          f"{verdict_of(slowest_peer_ratio > 1.0)}")


if __name__ == "__main__":
    main()
