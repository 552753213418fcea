#!/usr/bin/python3
"""Checks of the capture evaluation set: the scorer's counting on small
hand-made truth tables, and the generator and scorer end to end on the
smoke set (generated into a temporary folder, scored against a table of
known figures and through the tool)."""

import hashlib
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import generate  # noqa: E402
import scenes  # noqa: E402
import score  # noqa: E402
import sequences  # noqa: E402

CODES = {  # a frame's code in a hand-made table: focus, still, settled
    ".": ("sharp", True, True),
    "b": ("blurred", True, True),
    "s": ("soft", True, True),
    "m": ("sharp", False, True),
    "u": ("sharp", True, False),
}


def hand_truth(layout):
    """A truth table from a layout such as "A:bm... ~ B:u.. ~ A:..": each
    PAGE:CODES group is a visit, each ~ a frame of a page turn."""
    frames, seen, visit = [], set(), 0
    for token in layout.split():
        if token == "~":
            frames.append({"page": None, "visit": None, "revisit": None, "focus": "sharp",
                           "still": False, "settled": False})
            continue
        page, codes = token.split(":")
        for c in codes:
            focus, still, settled = CODES[c]
            frames.append({"page": page, "visit": visit, "revisit": page in seen, "focus": focus,
                           "still": still, "settled": settled})
        seen.add(page)
        visit += 1
    for i, f in enumerate(frames):
        f["index"] = i
        f["acceptable"] = f["focus"] == "sharp" and f["still"] and f["settled"]
    return {"name": "hand", "width": 640, "height": 480, "frames": frames}


class ScorerCounts(unittest.TestCase):
    LAYOUT = "A:bs.... ~ B:mu... ~ ~ A:.. ~ C:..."
    # (what it shows, captured frame indexes, the figures that must result)
    CASES = [
        ("each page once at its first acceptable frame", [2, 9, 17],
         dict(onceAcceptable=3, once=3, missed=0, duplicates=0, latencies=[0, 0, 0], bad=0)),
        ("later in the visit: latency counts acceptable frames' distance", [5, 11, 19],
         dict(onceAcceptable=3, latencies=[3, 2, 2], bad=0)),
        ("soft, moving and unsettled captures", [1, 7, 8],
         dict(onceAcceptable=0, once=1, missed=1, duplicates=1, bad=3,
              causes=dict(blurred=0, soft=1, moving=1, unsettled=1))),
        ("a blurred capture before a good one: a duplicate with the good one's latency", [0, 3, 9, 17],
         dict(onceAcceptable=2, once=2, duplicates=1, latencies=[1, 0, 0], bad=1)),
        ("nothing captured", [],
         dict(onceAcceptable=0, once=0, missed=3, duplicates=0, latencies=[], bad=0)),
        ("a turn frame is a bad capture outside any visit", [2, 6, 9, 17],
         dict(onceAcceptable=3, between=1, bad=1, causes=dict(blurred=0, soft=0, moving=1, unsettled=0))),
        ("captures on the revisit are counted apart", [2, 9, 14, 15, 17],
         dict(onceAcceptable=3, duplicates=0, revisitCaptures=2, revisits=1, bad=0)),
    ]

    def test_cases(self):
        truth = hand_truth(self.LAYOUT)
        for what, captured, expected in self.CASES:
            with self.subTest(what):
                r = score.score_sequence(truth, captured)
                self.assertEqual(r["visits"], 3)
                for key, value in expected.items():
                    if key == "bad":
                        self.assertEqual(sum(r["bad"].values()), value)
                    elif key == "causes":
                        self.assertEqual(r["bad"], value)
                    elif key == "between":
                        self.assertEqual(r["betweenPages"], value)
                    else:
                        self.assertEqual(r[key], value, key)

    def test_missed_visit_lists_the_rules_decisions_on_its_acceptable_frames(self):
        truth = hand_truth("A:b.. ~ B:u..")
        decisions = ["blurred", "CAPTURE", "same page", "moving", "moving", "same page", "blurred"]
        r = score.score_sequence(truth, [1], decisions)
        self.assertEqual(r["visitDetails"][1]["missedBecause"], {"same page": 1, "blurred": 1})

    def test_totals_and_shares(self):
        truth = hand_truth(self.LAYOUT)
        results = [score.score_sequence(truth, [0, 3, 9, 17]), score.score_sequence(truth, [2, 6])]
        t = score.total(results)
        s = score.summary(t)
        self.assertEqual((t["visits"], t["onceAcceptable"], t["captures"]), (6, 3, 6))
        self.assertAlmostEqual(s["onceAcceptableShare"], 0.5)
        self.assertAlmostEqual(s["badShare"], 2 / 6)
        self.assertAlmostEqual(s["duplicateShare"], 1 / 6)
        self.assertEqual(s["medianLatency"], 0)


class Scripts(unittest.TestCase):
    def test_sequence_names_match_their_scripts(self):
        for set_name in sequences.SETS:
            names = sequences.names(set_name)
            self.assertEqual(len(names), len(set(names)))
            for name in names:
                self.assertEqual(sequences.builder(set_name, name)().name, name)

    def test_every_visit_of_every_sequence_can_be_captured(self):
        # The truth alone, without drawing: a script edit must not leave a
        # visit that no rule could take well.
        for set_name in sequences.SETS:
            for name in sequences.names(set_name):
                rows = scenes.truth(sequences.builder(set_name, name)())
                visits = {}
                for row in rows:
                    if row["visit"] is not None:
                        visits[row["visit"]] = visits.get(row["visit"], 0) + row["acceptable"]
                with self.subTest(name):
                    self.assertTrue(visits and min(visits.values()) >= 2, visits)


def _digests(folder):
    out = {}
    for dirpath, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(dirpath, name)
            with open(path, "rb") as f:
                out[os.path.relpath(path, folder)] = hashlib.sha256(f.read()).hexdigest()
    return out


class SmokeSet(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.folder = generate.generate("smoke", out=os.path.join(cls.tmp.name, "a"), quiet=True)
        cls.truths = score.load_set(cls.folder)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_truth_is_consistent_and_frames_are_complete(self):
        for t in self.truths:
            with self.subTest(t["name"]):
                size = t["width"] * t["height"] * 3 // 2
                first_visits = {}
                for row in t["frames"]:
                    self.assertEqual(row["acceptable"], row["focus"] == "sharp" and row["still"] and row["settled"])
                    self.assertEqual(os.path.getsize(os.path.join(self.folder, t["name"], row["file"])), size)
                    if row["visit"] is not None and not row["revisit"]:
                        first_visits[row["visit"]] = first_visits.get(row["visit"], 0) + row["acceptable"]
                    if row["page"] is None:
                        self.assertFalse(row["settled"])
                self.assertFalse(t["frames"][0]["still"])
                self.assertTrue(first_visits and all(first_visits.values()), first_visits)
                for page in t["pages"].values():
                    self.assertEqual(len(page["source"]["sha256"]), 64)
                    self.assertIsNotNone(page["source"]["package"])

    def test_generation_gives_the_same_bytes_again(self):
        again = generate.generate("smoke", out=os.path.join(self.tmp.name, "b"), only=["smoke-vga"], quiet=True)
        self.assertEqual(_digests(os.path.join(self.folder, "smoke-vga")), _digests(os.path.join(again, "smoke-vga")))

    def _score(self, *args):
        proc = subprocess.run([sys.executable, os.path.join(HERE, "score.py"), "--dir", self.folder, *args],
                              capture_output=True, text=True)
        return proc

    def test_stub_table_gives_its_known_figures(self):
        by_name = {t["name"]: t["frames"] for t in self.truths}

        def first_acceptable(name, visit, skip=0):
            return [r["index"] for r in by_name[name] if r["visit"] == visit and r["acceptable"]][skip] + 1

        vga, hd = by_name["smoke-vga"], by_name["smoke-hd"]
        self.assertEqual(vga[0]["focus"], "blurred")
        turn = next(r["index"] for r in hd if r["page"] is None) + 1
        stub = {
            # visit 0: a blurred capture and a good one; visit 1 missed
            "smoke-vga": [1, first_acceptable("smoke-vga", 0)],
            # a capture in the turn, visit 0 two acceptable frames late, the blank page at once, the revisit
            "smoke-hd": [turn, first_acceptable("smoke-hd", 0, 2), first_acceptable("smoke-hd", 1),
                         first_acceptable("smoke-hd", 2)],
        }
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
            json.dump(stub, f)
        try:
            proc = self._score("--decisions", f.name, "--json")
        finally:
            os.unlink(f.name)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        t = json.loads(proc.stdout)["total"]
        self.assertEqual((t["visits"], t["onceAcceptable"], t["once"], t["missed"], t["duplicates"]), (4, 2, 2, 1, 1))
        self.assertEqual((t["revisits"], t["revisitCaptures"], t["betweenPages"]), (1, 1, 1))
        self.assertEqual(t["bad"]["blurred"], 1)
        self.assertEqual(sum(t["bad"].values()), 2)
        self.assertEqual(sorted(t["latencies"]), [0, 0, 2])

    def test_scores_what_the_tool_captures(self):
        self.assertTrue(os.access(score.DEFAULT_TOOL, os.X_OK), "build the host tool first")
        proc = self._score("--json")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        figures = json.loads(proc.stdout)
        for t, r in zip(self.truths, figures["sequences"]):
            scan = subprocess.run([score.DEFAULT_TOOL, "scan", "--json", "--size", f"{t['width']}x{t['height']}",
                                   os.path.join(self.folder, t["name"])], capture_output=True, text=True, check=True)
            taken = [i + 1 for i, f in enumerate(json.loads(scan.stdout)["frames"]) if f["captured"]]
            listed = sorted(n for v in r["visitDetails"] for n in v["captures"])
            between = [i for i in taken if t["frames"][i - 1]["visit"] is None]
            self.assertEqual(sorted(listed + between), taken)
        self.assertEqual(figures["total"]["frames"], sum(len(t["frames"]) for t in self.truths))

    def test_show_gives_a_row_a_frame(self):
        proc = self._score("--show", "smoke-hd")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        rows = proc.stdout.splitlines()[2:]
        truth = next(t for t in self.truths if t["name"] == "smoke-hd")
        self.assertEqual([int(r.split()[0]) for r in rows], list(range(1, len(truth["frames"]) + 1)))

    def test_scan_options_reach_the_tool(self):
        self.assertTrue(os.access(score.DEFAULT_TOOL, os.X_OK), "build the host tool first")
        proc = self._score("--", "--no-such-option")
        self.assertNotEqual(proc.returncode, 0)
        self.assertIn("--no-such-option", proc.stderr)


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    failed = len(result.failures) + len(result.errors)
    print(f"{result.testsRun - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)
