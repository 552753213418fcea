#!/usr/bin/env python3
"""Prints the benchmark table from Google Benchmark's JSON output.

Entries named <job>/<size>/<side> (side: ours, peer, memcpy) become one row
per job and size: the medians of our time and the peer's, ours/peer and
ours/memcpy. Any other entry is listed after the table with its median.
Usage: table.py RESULTS.json
"""
import json
import sys

SIDES = ("ours", "peer", "memcpy")
UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def show_time(ns):
    if ns is None:
        return ""
    if ns < 1e3:
        return f"{ns:.1f} ns"
    if ns < 1e6:
        return f"{ns / 1e3:.1f} µs"
    return f"{ns / 1e6:.2f} ms"


def ratio(a, b):
    return f"{a / b:.2f}" if a is not None and b else ""


def main():
    with open(sys.argv[1]) as f:
        results = json.load(f)["benchmarks"]
    medians, labels, order, others = {}, {}, [], []
    for b in results:
        # With one repetition there are no aggregates: take the run itself.
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"])
        ns = b["real_time"] * UNIT_NS[b.get("time_unit", "ns")]
        parts = name.split("/")
        if len(parts) == 3 and parts[2] in SIDES:
            key = (parts[0], parts[1])
            if key not in medians:
                medians[key] = {}
                order.append(key)
            medians[key][parts[2]] = ns
            if parts[2] == "peer" and b.get("label"):
                labels[key] = b["label"]
        else:
            others.append((name, ns))

    print("| job | size | ours | peer | peer time | ours/peer | ours/memcpy |")
    print("|---|---|---:|---|---:|---:|---:|")
    for key in sorted(order, key=lambda k: (k[0], size_key(k[1]))):
        m = medians[key]
        ours, peer, copy = m.get("ours"), m.get("peer"), m.get("memcpy")
        print(f"| {key[0]} | {key[1]} | {show_time(ours)} | {labels.get(key, '')} | {show_time(peer)} "
              f"| {ratio(ours, peer)} | {ratio(ours, copy)} |")
    if others:
        print()
        for name, ns in others:
            print(f"- {name}: {show_time(ns)}")


def size_key(size):
    """640x480 < 1280x720 < 1920x1080 < 1920x1080-unaligned; other labels last."""
    head, _, tail = size.partition("-")
    try:
        w, h = head.split("x")
        return (0, int(w) * int(h), tail)
    except ValueError:
        return (1, 0, size)


if __name__ == "__main__":
    main()
