#!/usr/bin/python3
"""Scores a capture rule on the evaluation set.

    eval/capture/score.py [--set full|smoke] [--only NAME,...] [--json] [-- SCAN OPTIONS...]
    eval/capture/score.py --show NAME [-- SCAN OPTIONS...]

Generates the set if it is not in the cache (generate.py), runs the tool's
`scan --json` on each sequence with any options given after `--` (a rule
choice, --threshold, --steady, ...), and prints per sequence and in total:
page visits captured exactly once at an acceptable frame, pages missed,
duplicate captures within a visit, captures again on revisits (counted
apart), captures at frames that were not acceptable by cause, and the median
latency from a visit's first acceptable frame to its first acceptable
capture. `--decisions FILE` scores a table of captured frames instead of the
tool: a JSON object from sequence name to the list of captured frame numbers
(from 1). `--show NAME` prints one sequence frame by frame, the truth beside
the tool's sharp-edge share and decision."""

import argparse
import json
import os
import statistics
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DEFAULT_TOOL = os.path.join(ROOT, "build", "host", "tools", "folvex", "folvex")
CAUSES = ("blurred", "soft", "moving", "unsettled")


def cause_of(row):
    """Why a frame is not acceptable, the gravest reason first; None when it is."""
    if row["acceptable"]:
        return None
    if row["focus"] == "blurred":
        return "blurred"
    if row["focus"] == "soft":
        return "soft"
    if not row["still"]:
        return "moving"
    return "unsettled"


def score_sequence(truth, captured, decisions=None):
    """Figures of one sequence. `captured` holds frame indexes (from 0);
    `decisions`, when given, the tool's decision name for each frame."""
    frames = truth["frames"]
    visits = {}
    for row in frames:
        if row["visit"] is not None:
            v = visits.setdefault(row["visit"], {"page": row["page"], "revisit": row["revisit"],
                                                 "first": row["index"], "firstAcceptable": None, "captures": []})
            if row["acceptable"] and v["firstAcceptable"] is None:
                v["firstAcceptable"] = row["index"]
    bad = dict.fromkeys(CAUSES, 0)
    between = 0
    for i in sorted(set(captured)):
        row = frames[i]
        c = cause_of(row)
        if c:
            bad[c] += 1
        if row["visit"] is None:
            between += 1
        else:
            visits[row["visit"]]["captures"].append(i)
    out = {"name": truth["name"], "size": f"{truth['width']}x{truth['height']}", "frames": len(frames),
           "captures": len(set(captured)), "visits": 0, "onceAcceptable": 0, "once": 0, "missed": 0,
           "duplicates": 0, "revisits": 0, "revisitCaptures": 0, "betweenPages": between,
           "bad": bad, "latencies": [], "visitDetails": []}
    for number, v in sorted(visits.items()):
        caps = v["captures"]
        good = [i for i in caps if frames[i]["acceptable"]]
        detail = {"visit": number, "page": v["page"], "revisit": v["revisit"], "captures": [i + 1 for i in caps]}
        if v["revisit"]:
            out["revisits"] += 1
            out["revisitCaptures"] += len(caps)
        else:
            out["visits"] += 1
            out["once"] += len(caps) == 1
            out["onceAcceptable"] += len(caps) == 1 and len(good) == 1
            out["missed"] += not caps
            out["duplicates"] += max(0, len(caps) - 1)
            if good and v["firstAcceptable"] is not None:
                latency = good[0] - v["firstAcceptable"]
                out["latencies"].append(latency)
                detail["latency"] = latency
            if not caps and decisions is not None:
                # What the rule said on the frames it could have taken.
                why = {}
                for row in frames:
                    if row["visit"] == number and row["acceptable"]:
                        why[decisions[row["index"]]] = why.get(decisions[row["index"]], 0) + 1
                detail["missedBecause"] = why
        out["visitDetails"].append(detail)
    return out


def total(results):
    keys = ("frames", "captures", "visits", "onceAcceptable", "once", "missed", "duplicates", "revisits",
            "revisitCaptures", "betweenPages")
    t = {k: sum(r[k] for r in results) for k in keys}
    t["bad"] = {c: sum(r["bad"][c] for r in results) for c in CAUSES}
    t["latencies"] = [x for r in results for x in r["latencies"]]
    return t


def summary(t):
    """The figures the targets are stated in."""
    bad = sum(t["bad"].values())
    return {
        "onceAcceptableShare": t["onceAcceptable"] / t["visits"] if t["visits"] else None,
        "badCaptures": bad,
        "badShare": bad / t["captures"] if t["captures"] else 0.0,
        "duplicateShare": t["duplicates"] / t["visits"] if t["visits"] else 0.0,
        "medianLatency": statistics.median(t["latencies"]) if t["latencies"] else None,
    }


def load_set(folder, only=None):
    with open(os.path.join(folder, "set.json")) as f:
        index = json.load(f)
    truths = []
    for name in index["sequences"]:
        if only and name not in only:
            continue
        with open(os.path.join(folder, name, "truth.json")) as f:
            truths.append(json.load(f))
    return truths


def run_tool(tool, folder, truth, extra):
    seq = os.path.join(folder, truth["name"])
    cmd = [tool, "scan", "--json", "--size", f"{truth['width']}x{truth['height']}", *extra, seq]
    proc = subprocess.run(cmd, capture_output=True, text=True)
    if proc.returncode != 0:
        raise SystemExit(f"score.py: {' '.join(cmd)} failed ({proc.returncode}): {proc.stderr.strip()}")
    frames = json.loads(proc.stdout)["frames"]
    names = [row["file"] for row in truth["frames"]]
    if [os.path.basename(f["file"]) for f in frames] != names:
        raise SystemExit(f"score.py: the tool scanned other frames than {seq} holds")
    captured = [i for i, f in enumerate(frames) if f["captured"]]
    return captured, [f["decision"] for f in frames], frames


def frame_table(truth, scanned):
    """One sequence frame by frame: the truth beside the tool's verdict and decision."""
    out = [f"{truth['name']} ({truth['width']}x{truth['height']}): {truth['note']}",
           "frame  page  visit  focus    shift  still  settled  acceptable  tool: share  decision"]
    for row, f in zip(truth["frames"], scanned):
        page = row["page"] or "-"
        visit = "-" if row["visit"] is None else str(row["visit"]) + ("r" if row["revisit"] else "")
        shift = "-" if row["shift"] is None else f"{row['shift']:.2f}"
        out.append(f"{row['index'] + 1:5d}  {page:4s}  {visit:5s}  {row['focus']:7s}  {shift:>5s}  "
                   f"{'yes' if row['still'] else 'no':5s}  {'yes' if row['settled'] else 'no':7s}  "
                   f"{'yes' if row['acceptable'] else 'no':10s}  {f['averageShare']:11.4f}  {f['decision']}")
    return "\n".join(out)


def _fmt_latency(values):
    return f"{statistics.median(values):g}" if values else "-"


def table(results, t, s, heading):
    cols = ["sequence", "size", "frames", "visits", "once ok", "once", "missed", "dup", "revisit", "between",
            "blurred", "soft", "moving", "unsettled", "latency"]
    rows = []
    for r in results + [dict(t, name="total", size="")]:
        rows.append([r["name"], r["size"], r["frames"], r["visits"], r["onceAcceptable"], r["once"], r["missed"],
                     r["duplicates"], f"{r['revisitCaptures']}/{r['revisits']}" if r["revisits"] else "-",
                     r["betweenPages"], *(r["bad"][c] for c in CAUSES), _fmt_latency(r["latencies"])])
    widths = [max(len(str(x)) for x in col) for col in zip(cols, *rows)]
    line = lambda vals: "  ".join(str(v).ljust(w) if i < 2 else str(v).rjust(w) for i, (v, w) in enumerate(zip(vals, widths)))
    out = [heading, line(cols)]
    out += [line(r) for r in rows[:-1]]
    out.append(line(rows[-1]))
    pct = lambda x: "-" if x is None else f"{100 * x:.1f} %"
    out.append("")
    out.append(f"page visits captured once at an acceptable frame: {t['onceAcceptable']} of {t['visits']} "
               f"({pct(s['onceAcceptableShare'])}); captured once at all: {t['once']}; missed: {t['missed']}")
    out.append(f"bad captures: {s['badCaptures']} of {t['captures']} ({pct(s['badShare'])}: "
               + ", ".join(f"{t['bad'][c]} {c}" for c in CAUSES) + f"); between pages: {t['betweenPages']}")
    out.append(f"duplicates within a visit: {t['duplicates']} ({pct(s['duplicateShare'])} of visits); "
               f"captures on revisits: {t['revisitCaptures']} in {t['revisits']} revisits; "
               f"median latency: {_fmt_latency(t['latencies'])} frames")
    return "\n".join(out)


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    extra = []
    if "--" in argv:
        cut = argv.index("--")
        argv, extra = argv[:cut], argv[cut + 1:]
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--set", default="full", help="full (default) or smoke")
    ap.add_argument("--dir", help="folder of the set (default build/eval-capture/SET, generated when needed)")
    ap.add_argument("--only", help="comma-separated sequence names")
    ap.add_argument("--tool", default=DEFAULT_TOOL, help="the folvex tool (default build/host/tools/folvex/folvex)")
    ap.add_argument("--decisions", help="score this table of captured frames instead of running the tool")
    ap.add_argument("--json", action="store_true", help="print the figures as JSON")
    ap.add_argument("--show", metavar="NAME", help="print one sequence frame by frame, truth beside the tool")
    ap.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    args = ap.parse_args(argv)
    only = set(args.only.split(",")) if args.only else None
    if args.show:
        only = {args.show}
    folder = args.dir
    if folder is None:
        sys.path.insert(0, HERE)
        import generate
        folder = generate.generate(args.set, only=only, jobs=args.jobs, quiet=True)
    truths = load_set(folder, only)
    if not truths:
        raise SystemExit("score.py: no sequences to score")
    if args.decisions:
        with open(args.decisions) as f:
            table_in = json.load(f)
        runs = [([n - 1 for n in table_in.get(t["name"], [])], None, None) for t in truths]
        source = f"decisions from {args.decisions}"
    else:
        if not os.access(args.tool, os.X_OK):
            raise SystemExit(f"score.py: no tool at {args.tool} (cmake --build --preset host --target folvex)")
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            runs = list(pool.map(lambda t: run_tool(args.tool, folder, t, extra), truths))
        source = "folvex scan" + ("" if not extra else " " + " ".join(extra))
        if args.show:
            print(frame_table(truths[0], runs[0][2]))
            return
    results = [score_sequence(t, caps, dec) for t, (caps, dec, _) in zip(truths, runs)]
    t = total(results)
    s = summary(t)
    if args.json:
        print(json.dumps({"rule": source, "set": folder, "sequences": results, "total": t, "summary": s}, indent=1))
    else:
        print(table(results, t, s, f"{source} on {len(truths)} sequences of {os.path.relpath(folder)}"))


if __name__ == "__main__":
    main()
