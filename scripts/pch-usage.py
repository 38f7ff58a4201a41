#!/usr/bin/env python3
"""Counts, per target, how many sources include each Qt and test-framework header (directly or through ours).

Usage: scripts/pch-usage.py [build/default] [min_share]

Reads the build's compile_commands.json, asks the compiler for each source's header dependencies (-M) and prints,
for every target, the headers that at least min_share (default 0.5) of its sources include. A header belongs in a
precompiled set (cmake/OrvanePch.cmake) when most sources of the targets using that set include it anyway: every
source loads the whole set, so a header few of them use makes the rest slower. The standard headers are left out
of the count: <QString> alone brings in most of them.
"""

import collections
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

HEADER = re.compile(r"/qt6/Qt\w+/(Q[A-Za-z]+)$|/include/(gtest/gtest\.h|gmock/gmock\.h)$")


def dependencies(entry):
    args = shlex.split(entry["command"])
    i = args.index("-o")
    target = args[i + 1].split(".dir/")[0].split("/")[-1]
    del args[i : i + 2]
    # Without the precompiled header, so that the count shows what the source itself includes.
    while "-include" in args:
        j = args.index("-include")
        del args[j : j + 2]
    args = [a for a in args if a not in ("-c", "-Winvalid-pch")] + ["-M", "-MG"]
    out = subprocess.run(args, cwd=entry["directory"], capture_output=True, text=True).stdout
    headers = set()
    for path in out.replace("\\\n", " ").split()[1:]:
        m = HEADER.search(path)
        if m:
            headers.add(next(g for g in m.groups() if g))
    return target, headers


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/default"
    min_share = float(sys.argv[2]) if len(sys.argv) > 2 else 0.5
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = [e for e in json.load(f) if "_autogen" not in e["file"]]
    per_target = collections.defaultdict(list)
    with ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        for target, headers in pool.map(dependencies, entries):
            per_target[target].append(headers)
    for target in sorted(per_target):
        sources = per_target[target]
        counts = collections.Counter(h for headers in sources for h in headers)
        shown = [(h, n) for h, n in counts.most_common() if n >= min_share * len(sources)]
        print(f"{target} ({len(sources)} sources)")
        print("   " + " ".join(f"{h}:{n}" for h, n in shown))


if __name__ == "__main__":
    main()
