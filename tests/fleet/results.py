#!/usr/bin/env python3
"""What a run of the fleet playbook did, from ansible-playbook's json output.

    results.py RUN.json

Prints the lines of the task named "Summary", each as "summary: LINE", then
one line a host: "NAME changed=N failures=N unreachable=N", sorted by name.
"""

import json
import sys

with open(sys.argv[1], encoding="utf-8") as f:
    run = json.load(f)
for play in run["plays"]:
    for task in play["tasks"]:
        if task["task"]["name"] == "Summary":
            for result in task["hosts"].values():
                for line in result.get("msg", []):
                    print("summary:", line)
for host, stats in sorted(run["stats"].items()):
    print(host, " ".join(f"{key}={stats[key]}" for key in ("changed", "failures", "unreachable")))
