#!/usr/bin/env python3
"""Compares the two sides of each benchmark pair from Google Benchmark JSON output.

    pairs.py run.json [more.json ...]

Each BM_<case>_layer is set against BM_<case>_bare with the same arguments, three ways: the medians of their
repetitions, their minimums, and the median of the rounds. A round is a file that holds one repetition of each case,
from a run with --benchmark_repetitions=1 --benchmark_enable_random_interleaving=true (the cases in a random order),
so the two sides of a round ran within seconds of each other. A comparison is within target when the layer takes at
most 1.2x its twin's time or at most one frame (16 ms) more. On a machine whose speed changes while it runs, a side
measured only in its slow spells shows in the medians; the minimums show each side at the machine's best speed, but
one lucky repetition moves them. The exit status is 1 when a pair is over by its rounds, or by its medians where
there are no rounds.
"""

import json
import re
import statistics
import sys

FRAME_MS = 16.0
RATIO = 1.2
# Run settings that are not arguments of the case.
SETTINGS = re.compile(r"/(min_time|min_warmup_time|iterations|repeats|real_time|manual_time)(:[^/]*)?")
TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def times(paths):
    """Per case, its time in ms by round (file, repetition)."""
    found = {}
    for k, path in enumerate(paths):
        try:
            with open(path, encoding="utf-8") as f:
                runs = json.load(f)["benchmarks"]
        except (OSError, ValueError, KeyError, TypeError) as e:
            sys.exit(f"{path}: not a whole benchmark output in JSON (a run still writing it, or another file): {e}")
        for b in runs:
            if b.get("run_type") != "iteration" or b.get("error_occurred"):
                continue
            name = SETTINGS.sub("", b["run_name"])
            found.setdefault(name, {})[(k, b.get("repetition_index", 0))] = (
                b["real_time"] * TO_MS[b.get("time_unit", "ns")])
    return found


def within(ratio, extra_ms):
    return ratio <= RATIO or extra_ms <= FRAME_MS


def main(paths):
    found = times(paths)
    print(f"{'pair':52} {'reps':>4}  {'medians layer / bare':>20} {'ratio':>5} {'+ms':>7}   "
          f"{'minimums layer / bare':>21} {'ratio':>5} {'+ms':>7}   {'rounds: ratio':>13} {'+ms':>7}")
    over = False
    pairs = 0
    for name in sorted(found):
        head, sep, rest = name.partition("/")
        if not head.endswith("_layer"):
            continue
        twin = head[: -len("_layer")] + "_bare" + sep + rest
        if twin not in found:
            continue
        layer, bare = found[name], found[twin]
        pairs += 1
        cells = []
        for pick in (statistics.median, min):
            l, b = pick(layer.values()), pick(bare.values())
            ok = within(l / b, l - b)
            if pick is statistics.median:
                medians_ok = ok
            cells.append(f"{l:9.1f} / {b:9.1f} {l / b:5.2f} {l - b:+7.1f}{' ' if ok else '!'}")
        # Repetitions of one run are not rounds: the interleaving shuffles them all together.
        rounds = sorted(r for r in set(layer) & set(bare) if r[1] == 0)
        if len(rounds) == len(layer) == len(bare):
            ratio = statistics.median(layer[r] / bare[r] for r in rounds)
            extra = statistics.median(layer[r] - bare[r] for r in rounds)
            ok = within(ratio, extra)
            over = over or not ok
            cells.append(f"{ratio:13.2f} {extra:+7.1f}{' ' if ok else '!'}")
        else:
            over = over or not medians_ok
            cells.append(f"{'-':>13} {'-':>7}")
        label = head[: -len("_layer")] + sep + rest
        print(f"{label:52} {min(len(layer), len(bare)):>4}  " + "   ".join(cells))
    if not pairs:
        print("no pair of a layer case and its bare twin in these files")
        return 1
    print("! over 1.2x and over one frame")
    return 1 if over else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1:]))
