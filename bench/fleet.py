#!/usr/bin/env python3
"""The fleet playbook against a plain play of the same shape, side by side.

    fleet.py --tool TOOL --explain EXPLAIN --qemu QEMU [--forks N] [--sizes N,N,...]
    fleet.py --tool TOOL --explain EXPLAIN --qemu QEMU [--forks N] --pull N

Run by bench/fleet.sh, which sets Ansible apart (tests/lib/sh/ansible.sh).
At each size, a fleet of local hosts (each its own folders; one in ten
runs the tool under qemu-x86_64 -cpu Haswell, and one in ten under -cpu
Nehalem, which answers false and is asked avx2check-explain, as the
playbook does) is made twice, one for each play, and each play runs once on
its own: its wall time, the CPU seconds of ansible-playbook and everything
it ran (with local hosts the controller does the hosts' work too), a host,
the peak resident memory of the largest of those processes, and the sizes
of the summary and the report, a host. Then the README's removal, as
written, on the largest fleet. Exits 1 when a target is missed: the
playbook's CPU a host at the largest size within RATIO times the first
size's, and its growth within RATIO times the plain play's; the summary's
counts right; and no host left with the fact.

With --pull N, an ansible-pull round instead: N such hosts each run the
playbook on themselves (ansible-playbook -c local -i localhost,, FORKS at
a time), each leaving its line; avx2check-summary gathers the lines, as
the README says, and the summary must count every host.
"""

import argparse
import json
import os
import re
import resource
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PLAYBOOK = os.path.join(ROOT, "examples", "ansible", "playbook.yml")
README = os.path.join(ROOT, "examples", "ansible", "README.md")
PLAIN = os.path.join(HERE, "fleet_plain.yml")
HEAD = '[all:vars]\nansible_connection=local\nansible_python_interpreter="{{ ansible_playbook_python }}"\n[fleet]\n'


def wrapper(path, qemu, model, program):
    with open(path, "w", encoding="utf-8") as f:
        # qemu's warnings on features it lacks are left out
        f.write(f"#!/bin/sh\nexec '{qemu}' -cpu '{model}' '{program}' \"$@\" 2>/dev/null\n")
    os.chmod(path, 0o755)


def make_fleet(folder, size, tools, ours):
    """The inventory of SIZE hosts under FOLDER; how many get each build."""
    os.makedirs(folder)
    lines = [HEAD]
    v3 = 0
    for i in range(size):
        kind = {3: "haswell", 7: "nehalem"}.get(i % 10, "native")
        tool, explain, answer = tools[kind]
        v3 += answer
        host = os.path.join(folder, f"host{i}")
        os.makedirs(os.path.join(host, "bin"))
        line = f'host{i} avx2check_tool="{tool}" myapp_dest="{host}/bin/myapp"'
        if ours:
            line += f' avx2check_explain_tool="{explain}" avx2check_fact_dir="{host}/facts.d"'
        lines.append(line + "\n")
    with open(os.path.join(folder, "inventory.ini"), "w", encoding="utf-8") as f:
        f.writelines(lines)
    return v3, size - v3


def measured(argv, log):
    """Runs ARGV, its output to LOG: wall s, CPU s of it and all it waited for, peak RSS KiB."""
    start = time.monotonic()
    with open(log, "w", encoding="utf-8") as out:
        child = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT)
        _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    return child.returncode, wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def summary_of(log):
    """The Summary task's lines, from the default callback's output."""
    text = open(log, encoding="utf-8").read()
    at = text.find("TASK [Summary]")
    if at < 0:
        return None
    start = text.index("=> {", at) + 3
    depth = 0
    for end in range(start, len(text)):
        depth += {"{": 1, "}": -1}.get(text[end], 0)
        if depth == 0:
            return json.loads(text[start:end + 1])["msg"]
    return None


def removal(inventory, log):
    """The README's removal, its first sh block under "Removing it", run on INVENTORY."""
    readme = open(README, encoding="utf-8").read()
    section = readme[readme.index("\n## Removing it"):]
    block = re.search(r"```sh\n(.*?)```", section, re.S).group(1)
    env = dict(os.environ, ANSIBLE_BECOME_METHOD="su")
    with open(log, "w", encoding="utf-8") as out:
        return subprocess.run(["sh", "-e", "-c", block.replace("inventory.ini", inventory)], stdout=out,
                              stderr=subprocess.STDOUT, env=env, cwd=os.path.dirname(inventory)).returncode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--explain", required=True)
    parser.add_argument("--qemu", required=True)
    parser.add_argument("--forks", type=int, default=8)
    parser.add_argument("--sizes", default="100,1000,3000")
    parser.add_argument("--ratio", type=float, default=1.3)
    parser.add_argument("--pull", type=int, help="an ansible-pull round on this many hosts instead")
    parser.add_argument("--keep", help="a folder for the fleets and logs, kept (default: a temporary one)")
    args = parser.parse_args()
    sizes = [int(n) for n in args.sizes.split(",")]
    work = args.keep or tempfile.mkdtemp(prefix="avx2check-fleet-")
    os.makedirs(work, exist_ok=True)
    try:
        return pull_round(args, work) if args.pull else run(args, sizes, work)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


def pull_round(args, work):
    tools, builds, native = setup(args, work)
    folder = os.path.join(work, "pull")
    v3, baseline = make_fleet(folder, args.pull, tools, True)
    hosts = [shlex.split(line) for line in open(os.path.join(folder, "inventory.ini")) if line.startswith("host")]
    lines = os.path.join(folder, "lines")
    runs = []
    start = time.monotonic()
    pending = list(hosts)
    failed = []
    while pending or runs:
        while pending and len(runs) < args.forks:
            name, *variables = pending.pop(0)
            extra = dict(variable.split("=", 1) for variable in variables)
            extra.update(avx2check_host_name=name, avx2check_line_file=f"{lines}/{name}.json", myapp_builds=builds,
                         avx2check_report=f"{folder}/{name}/report.txt")
            argv = ["ansible-playbook", "-c", "local", "-i", "localhost,", "-e", json.dumps(extra)]
            log = open(os.path.join(folder, name, "run.log"), "w", encoding="utf-8")
            runs.append((name, subprocess.Popen(argv + [PLAYBOOK], stdout=log, stderr=subprocess.STDOUT), log))
        name, child, log = runs[0]
        if child.wait() != 0:
            failed.append(name)
        log.close()
        runs.pop(0)
    wall = time.monotonic() - start
    cpu = resource.getrusage(resource.RUSAGE_CHILDREN)
    print(f"ansible-pull round: {args.pull} hosts, each ansible-playbook -c local on itself, {args.forks} at a time:"
          f" {wall:.1f} s, {(cpu.ru_utime + cpu.ru_stime) / args.pull:.3f} CPU s a host")
    summary = os.path.join(HERE, "..", "examples", "ansible", "avx2check-summary")
    report = os.path.join(folder, "avx2check-report.txt")
    print("$ ./avx2check-summary --report avx2check-report.txt lines/")
    gathered = subprocess.run([sys.executable, summary, "--report", report, lines], capture_output=True, text=True)
    print(gathered.stdout, end="")
    print(gathered.stderr, end="", file=sys.stderr)
    out = gathered.stdout.splitlines()
    want = [f"myapp-x86-64-v3 installed on {v3} of {args.pull} hosts",
            f"myapp-x86-64 installed on {baseline} of {args.pull} hosts"]
    problems = [f"{name}: ansible-playbook failed (see {folder}/{name}/run.log)" for name in failed]
    if out[:2] != want:
        problems.append(f"the gathered summary begins {out[:2]}, not {want}")
    if sum(1 for _ in open(report)) != args.pull:
        problems.append(f"the report does not have a line for each of {args.pull} hosts")
    for problem in problems:
        print(f"missed: {problem}", file=sys.stderr)
    return 1 if problems else 0


def setup(args, work):
    """The hosts' tools, the builds and this machine's own answer."""
    tool, explain = os.path.realpath(args.tool), os.path.realpath(args.explain)
    native = json.loads(subprocess.run([tool], capture_output=True, text=True).stdout)["avx2_compatible"]
    tools = {"native": (tool, explain, native)}
    for kind, model, answer in (("haswell", "Haswell", True), ("nehalem", "Nehalem", False)):
        wrapper(os.path.join(work, kind), args.qemu, model, tool)
        wrapper(os.path.join(work, kind + "-explain"), args.qemu, model, explain)
        tools[kind] = (os.path.join(work, kind), os.path.join(work, kind + "-explain"), answer)
    builds = os.path.join(work, "builds")
    os.makedirs(builds, exist_ok=True)
    for build in ("myapp-x86-64-v3", "myapp-x86-64"):
        with open(os.path.join(builds, build), "w", encoding="utf-8") as f:
            f.write(f"#!/bin/sh\necho {build}\n")
    return tools, builds, native


def run(args, sizes, work):
    tools, builds, native = setup(args, work)
    version = subprocess.run(["ansible-playbook", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    model = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo") if line.startswith("model name")), "?")
    print(f"machine: {model}, {os.cpu_count()} logical CPUs ({len(os.sched_getaffinity(0))} this run may use),"
          f" Linux {os.uname().release}")
    print(f"{version}, forks={args.forks}; this machine's own answer: {native}")
    env = dict(os.environ, ANSIBLE_FORKS=str(args.forks))
    rows, failures = [], []
    for size in sizes:
        for play in ("plain", "playbook"):
            folder = os.path.join(work, f"{play}{size}")
            v3, baseline = make_fleet(folder, size, tools, play == "playbook")
            inventory = os.path.join(folder, "inventory.ini")
            report = os.path.join(folder, "report.txt")
            argv = ["ansible-playbook", "-i", inventory, "-e", f"myapp_builds={builds}"]
            if play == "plain":
                argv += ["-e", f"plain_report={report}", PLAIN]
            else:
                argv += ["-e", f"avx2check_report={report}", PLAYBOOK]
            load = os.getloadavg()[0]
            status, wall, cpu, rss = measured(argv, os.path.join(folder, "run.log"))
            load = (load + os.getloadavg()[0]) / 2
            row = {"play": play, "size": size, "status": status, "wall": wall, "cpu": cpu / size, "rss": rss,
                   "load": load, "report": os.path.getsize(report) / size if os.path.exists(report) else 0,
                   "summary": 0.0}
            if status != 0:
                failures.append(f"{play} on {size} hosts: ansible-playbook exited with {status} (see {folder}/run.log)")
            if play == "playbook":
                lines = summary_of(os.path.join(folder, "run.log")) or []
                row["summary"] = sum(len(line) + 1 for line in lines) / size
                want = [f"myapp-x86-64-v3 installed on {v3} of {size} hosts",
                        f"myapp-x86-64 installed on {baseline} of {size} hosts"]
                if lines[:2] != want:
                    failures.append(f"playbook on {size} hosts: the summary begins {lines[:2]}, not {want}")
                last = (folder, inventory)
            rows.append(row)
            print(f"  {play} on {size} hosts: {wall:.1f} s, {cpu / size:.3f} CPU s a host, load {load:.1f}",
                  flush=True)
    print()
    print("| hosts | play | wall | wall a host | CPU s a host | peak RSS | summary a host | report a host | load |")
    print("|------:|------|-----:|------------:|-------------:|---------:|---------------:|--------------:|-----:|")
    for r in rows:
        summary = f"{r['summary']:.2f} B" if r["play"] == "playbook" else "none"
        print(f"| {r['size']:,} | {r['play']} | {r['wall']:.1f} s | {1000 * r['wall'] / r['size']:.0f} ms |"
              f" {r['cpu']:.3f} | {r['rss'] / 1024:.0f} MiB | {summary} | {r['report']:.1f} B |"
              f" {r['load']:.1f} |")
    cpu = {(r["play"], r["size"]): r["cpu"] for r in rows}
    first, largest = sizes[0], sizes[-1]
    growth = cpu[("playbook", largest)] / cpu[("playbook", first)]
    plain = cpu[("plain", largest)] / cpu[("plain", first)]
    print()
    print("targets:")
    for name, value, bound in (
            (f"playbook CPU a host at {largest:,} / at {first:,}", growth, args.ratio),
            (f"that growth / the plain play's ({plain:.3f})", growth / plain, args.ratio)):
        met = value <= bound
        print(f"  {name} = {value:.3f}, at most {bound:.3f}: {'met' if met else 'MISSED'}")
        if not met:
            failures.append(f"{name} = {value:.3f}, over {bound:.3f}")
    folder, inventory = last
    facts = sum(n == "avx2check.fact" for _, _, names in os.walk(folder) for n in names)
    if facts != largest:
        failures.append(f"before the removal, {facts} of {largest} hosts have the fact")
    status = removal(inventory, os.path.join(folder, "removal.log"))
    left = [os.path.join(top, n) for top, _, names in os.walk(folder) for n in names if n == "avx2check.fact"]
    print(f"  the README's removal on {largest:,} hosts ({facts} with the fact before): exit status {status}, {len(left)} hosts left with the fact:"
          f" {'met' if status == 0 and not left else 'MISSED'}")
    if status != 0 or left:
        failures.append(f"the README's removal on {largest} hosts: exit status {status}, {len(left)} facts left")
    for failure in failures:
        print(f"missed: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
