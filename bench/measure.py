#!/usr/bin/env python3
"""Start-up benchmark: the musl and glibc builds of avx2check beside an
empty C program linked each way, a floor program that only makes the exit
system call, the job's floor (a program with no C library that makes the
tool's five CPUID queries and XGETBV, writes one line and exits), and the ways
a script could ask the same question on Linux.

Prints one table and the targets, each met or not, and exits 1 when any is
not met. Instruction counts come
from callgrind and repeat exactly: every program measured runs with the same
small environment, MEASURED_ENV, whatever this script's own holds (musl's
start-up walks the environment, so its size would show in the counts). Wall times come from interleaved cycles:
every cycle runs each program once, in an order that rotates, so each ratio
is taken between runs made side by side in time and the machine's drift
cancels; the median of those per-cycle ratios decides a target, and its
interquartile range is printed beside it."""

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
MEASURED_ENV = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}
WARMUP_CYCLES = 50


def parse_args():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--musl-tool", required=True)
    p.add_argument("--glibc-tool", required=True)
    p.add_argument("--musl-empty", required=True)
    p.add_argument("--glibc-empty", required=True)
    p.add_argument("--floor", required=True)
    p.add_argument("--job-floor", required=True, help="the five CPUID queries, XGETBV and one write")
    p.add_argument("--interleave", required=True, help="the interleave timing program")
    p.add_argument("--cpuid-cost", required=True, help="the CPUID timing program")
    p.add_argument("--cycles", type=int, default=4000, help="interleaved cycles")
    p.add_argument("--peer-runs", type=int, default=100, help="hyperfine runs per peer per round")
    p.add_argument("--peer-rounds", type=int, default=3, help="hyperfine rounds for the peers")
    p.add_argument("--instructions-only", action="store_true",
                   help="print the instruction counts alone (a few seconds; no timing)")
    p.add_argument("--no-peers", action="store_true",
                   help="time no peers (no hyperfine needed); their target is then not judged")
    p.add_argument("--scale-targets", type=float, default=1.0, metavar="FACTOR",
                   help="multiply every target's bound by FACTOR (0.01: bounds no build meets, "
                        "to see the exit status follow the targets)")
    return p.parse_args()


def programs(args):
    """(label, path) of the programs timed in interleaved cycles."""
    return [
        ("avx2check, musl", args.musl_tool),
        ("avx2check, glibc", args.glibc_tool),
        ("empty C program, musl", args.musl_empty),
        ("empty C program, glibc", args.glibc_empty),
        ("floor: exit system call only", args.floor),
        ("job floor: 5 CPUID, XGETBV, a write", args.job_floor),
    ]


def peers():
    """(label, argv) of the other ways a script could ask."""
    rows = []
    if os.access(LOADER, os.X_OK):
        rows.append(("ld.so --help piped to grep, in sh -c",
                     ["sh", "-c", f"{LOADER} --help | grep -q 'x86-64-v3 (supported'"]))
    rows.append(("grep -q avx2 /proc/cpuinfo", ["grep", "-q", "avx2", "/proc/cpuinfo"]))
    # This very interpreter: a python3 found on PATH may be a wrapper script
    # that the measured programs' small environment does not serve.
    rows.append(("python3 -c (reads /proc/cpuinfo)",
                 [os.path.realpath(sys.executable), "-c",
                  "import sys; sys.exit('avx2' not in open('/proc/cpuinfo').read())"]))
    return rows


def instructions(argv):
    """Instructions executed by one whole run, as callgrind counts them."""
    out = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=False,
                         env=MEASURED_ENV)
    match = re.search(r"Collected\s*:\s*(\d+)", out.stderr)
    if not match:
        sys.exit(f"callgrind gave no count for {argv}:\n{out.stderr}")
    return int(match.group(1))


def peak_rss_kib(argv, repeat=5):
    """Median of the largest resident set seen, in KiB (GNU time's %M)."""
    seen = []
    for _ in range(repeat):
        out = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True, check=False, env=MEASURED_ENV)
        seen.append(int(out.stderr.strip().splitlines()[-1]))
    return statistics.median(seen)


def stripped_size(path):
    """Bytes of the program once its symbols are stripped."""
    with tempfile.TemporaryDirectory() as tmp:
        copy = os.path.join(tmp, "stripped")
        subprocess.run(["strip", "-o", copy, path], check=True)
        return os.path.getsize(copy)


def interleaved_cycles(interleave, paths, cycles):
    """Per cycle, each program's wall time in seconds, warm-up cycles dropped."""
    out = subprocess.run([interleave, str(cycles + WARMUP_CYCLES)] + paths, capture_output=True,
                         text=True, check=True, env=MEASURED_ENV).stdout
    rows = [[int(ns) / 1e9 for ns in line.split()] for line in out.splitlines()]
    return rows[WARMUP_CYCLES:]


def paired_ratio(cycles, a, b):
    """Median and quartiles of the per-cycle ratios a / b."""
    ratios = [row[a] / row[b] for row in cycles]
    q1, median, q3 = statistics.quantiles(ratios, n=4)
    return median, q1, q3


def peer_walls(tool, rows, rounds, runs):
    """Per peer, the median over rounds of (peer median / tool median)."""
    ratios = {label: [] for label, _ in rows}
    walls = {label: [] for label, _ in rows}
    with tempfile.TemporaryDirectory() as tmp:
        for number in range(rounds):
            result = os.path.join(tmp, f"round{number}.json")
            cmd = ["hyperfine", "-N", "-i", "--style", "none", "--warmup", "10", "--runs", str(runs),
                   "--export-json", result, "-n", "tool", shlex.quote(tool)]
            for label, argv in rows:
                cmd += ["-n", label, shlex.join(argv)]
            subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True,
                           env=MEASURED_ENV)
            with open(result, encoding="utf-8") as f:
                medians = {e["command"]: e["median"] for e in json.load(f)["results"]}
            for label, _ in rows:
                walls[label].append(medians[label])
                ratios[label].append(medians[label] / medians["tool"])
    return ({label: statistics.median(v) for label, v in walls.items()},
            {label: statistics.median(v) for label, v in ratios.items()})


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
    # The tools are looked up in the measured programs' PATH, as they run there.
    needed = ["valgrind"]
    if not args.instructions_only:
        needed += ["strip"] if args.no_peers else ["hyperfine", "strip"]
    for tool in needed:
        if not shutil.which(tool, path=MEASURED_ENV["PATH"]):
            sys.exit(f"{tool} is needed in {MEASURED_ENV['PATH']} "
                     f"(Debian: {'binutils' if tool == 'strip' else tool})")
    if not args.instructions_only and not os.access("/usr/bin/time", os.X_OK):
        sys.exit("GNU time is needed (Debian: time)")

    rows = programs(args)
    labels = [label for label, _ in rows]
    paths = [path for _, path in rows]
    index = {label: i for i, label in enumerate(labels)}
    musl, glibc, empty_musl, empty_glibc, floor, job_floor = labels

    verdicts = {subprocess.run([p], capture_output=True, text=True, check=False,
                               env=MEASURED_ENV).stdout.strip()
                for p in (args.musl_tool, args.glibc_tool)}
    ir = {label: instructions([path]) for label, path in rows}
    environment = " ".join(f"{k}={v}" for k, v in MEASURED_ENV.items())
    if args.instructions_only:
        print(f"instructions, each program run with the environment {environment} alone:")
        for label in labels:
            print(f"  {label:<36} {ir[label]:>12,}")
        return
    size = {label: stripped_size(path) for label, path in rows}
    cycles = interleaved_cycles(args.interleave, paths, args.cycles)
    wall = {label: statistics.median(row[index[label]] for row in cycles) for label in labels}
    peer_rows = [] if args.no_peers else peers()
    peer_wall, peer_ratio = ({}, {}) if not peer_rows else peer_walls(
        args.glibc_tool, peer_rows, args.peer_rounds, args.peer_runs)
    rss = {label: peak_rss_kib([path]) for label, path in rows}
    rss.update({label: peak_rss_kib(argv) for label, argv in peer_rows})
    cpuid_ns = float(subprocess.run([args.cpuid_cost], capture_output=True, text=True,
                                    check=True, env=MEASURED_ENV).stdout)

    def vs_musl(label):
        return paired_ratio(cycles, index[label], index[musl])[0]

    print(f"machine: {machine()}")
    print(f"avx2check says {' / '.join(sorted(verdicts))}; {args.cycles} interleaved cycles; "
          f"one CPUID here takes {cpuid_ns / 1000:.1f} us")
    print(f"every program measured runs with the environment {environment} alone, whatever the "
          "caller's holds")
    print()
    print(f"| {'command':<36} | {'instructions':>12} | {'median wall':>11} | "
          f"{'vs musl tool':>12} | {'peak RSS':>9} | {'stripped':>10} |")
    print(f"|{'-' * 38}|{'-' * 13}:|{'-' * 12}:|{'-' * 13}:|{'-' * 10}:|{'-' * 11}:|")
    for label in labels:
        print(f"| {label:<36} | {ir[label]:>12,} | {wall[label] * 1e6:>8.0f} us | "
              f"{vs_musl(label):>11.2f}x | {rss[label]:>5.0f} KiB | {size[label] / 1024:>6.1f} KiB |")
    musl_to_glibc = paired_ratio(cycles, index[musl], index[glibc])[0]
    for label, _ in peer_rows:
        # Peers are timed beside the glibc tool; scaled to the musl tool.
        print(f"| {label:<36} | {'':>12} | {peer_wall[label] * 1e6:>8.0f} us | "
              f"{peer_ratio[label] / musl_to_glibc:>11.2f}x | {rss[label]:>5.0f} KiB | {'':>10} |")
    print()
    print("callgrind counts a block's instructions as the block completes: the last block of each")
    print("floor ends in the exit system call and is not counted (three instructions in each).")
    print()

    not_met = []

    def report(text, value, bound, spread=None, fmt="{:.3f}"):
        shown = fmt.format(value)
        if spread:
            shown += f" (quartiles {spread[0]:.3f}-{spread[1]:.3f})"
        if args.scale_targets != 1.0:
            bound *= args.scale_targets
        met = value <= bound
        if not met:
            not_met.append(text.strip())
        print(f"  {text} = {shown}, at most {fmt.format(bound)}: {'met' if met else 'NOT met'}")

    def wall_target(text, a, b, bound):
        median, q1, q3 = paired_ratio(cycles, index[a], index[b])
        report(f"median wall {text}", median, bound, (q1, q3))

    print("targets for the musl build (the Linux release):")
    report("instructions", ir[musl], 3000, fmt="{:,}")
    wall_target("musl tool / empty musl program", musl, empty_musl, 1.20)
    wall_target("musl tool / floor             ", musl, floor, 1.60)
    wall_target("musl tool / job floor         ", musl, job_floor, 1.20)
    report("stripped size in KiB", size[musl] / 1024, 64, fmt="{:.1f}")
    # glibc's own start-up queries CPUID many times, so this ratio follows
    # what a CPUID costs on the host (a trap to the hypervisor in a virtual
    # machine): information, not a target.
    median, q1, q3 = paired_ratio(cycles, index[musl], index[glibc])
    print(f"  (information, no target) median wall musl tool / glibc tool = {median:.3f} "
          f"(quartiles {q1:.3f}-{q3:.3f})")
    print("targets for the glibc build:")
    report("instructions glibc tool / empty glibc program", ir[glibc] / ir[empty_glibc], 1.05)
    wall_target("glibc tool / empty glibc program", glibc, empty_glibc, 1.10)
    if peer_ratio:
        fastest_peer = min(peer_ratio.values())
        met = fastest_peer > 1.0
        if not met:
            not_met.append("every peer slower than the glibc tool")
        print(f"  every peer slower than the glibc tool (fastest peer {fastest_peer:.2f}x): "
              f"{'met' if met else 'NOT met'}")
    else:
        print("  every peer slower than the glibc tool: not judged (no peers timed)")
    if not_met:
        sys.exit(f"targets NOT met: {'; '.join(not_met)}")


if __name__ == "__main__":
    main()
