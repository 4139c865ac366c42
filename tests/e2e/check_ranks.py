#!/usr/bin/env python3
"""Checks the JSON of a run across N ranks: N ranks named, each with its own
target, and per measured phase N ranks whose bytes add up to the aggregate:
the phase's rate is all their bytes over the longest rank's time.

    check_ranks.py RESULTS.json N
Exit 0 when it holds; otherwise 1 with the reason on standard error.
"""
import json
import sys


def fail(why):
    print(why, file=sys.stderr)
    sys.exit(1)


def main():
    path, count = sys.argv[1], int(sys.argv[2])
    with open(path, encoding="utf-8") as f:
        results = json.load(f)
    ranks = results.get("ranks", [])
    if [r["rank"] for r in ranks] != list(range(count)):
        fail(f"ranks named: {[r['rank'] for r in ranks]}")
    if len({r["target"] for r in ranks}) != count:
        fail(f"targets are not distinct: {[r['target'] for r in ranks]}")
    phases = 0
    for row in results["results"]:
        for direction in ("write", "read"):
            phase = row[f"{direction}_phase"]
            if phase is None:
                continue
            per_rank = phase["ranks"]
            if len(per_rank) != count:
                fail(f"{row['label']} {direction}: {len(per_rank)} ranks")
            total = sum(b for b, _ in per_rank)
            longest = max(ms for _, ms in per_rank)
            rate = row[f"{direction}_bytes_per_second"]
            if any(b == 0 for b, _ in per_rank) or longest <= 0:
                fail(f"{row['label']} {direction}: a rank moved nothing: {per_rank}")
            # The program divides in hundredths of a second.
            expected = total * 100 // (longest // 10)
            if abs(rate - expected) > max(1, expected // 1000):
                fail(f"{row['label']} {direction}: rate {rate}, all bytes over the longest time {expected}")
            phases += 1
    if phases == 0:
        fail("no phase was measured")


if __name__ == "__main__":
    main()
