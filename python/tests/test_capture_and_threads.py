"""The capture decision equals the tool's scan, and threads calling at once
get the results each would get alone."""
import subprocess
import sys
import threading

import numpy as np
import pytest

import folvex

from test_functions import grey_frame


def steps_of(decider, frames):
    return [decider.next(f) for f in frames]


# The signature rule's settings; None: the library's default rule.
RULES = [None, {}, {"threshold": 3, "steady_frames": 1}, {"threshold": 20, "steady_frames": 3}]


@pytest.mark.parametrize("settings", RULES, ids=["default", "signature", "signature-3-1", "signature-20-3"])
def test_decisions_equal_the_tools_scan(settings, sample_files, tool):
    options, decider = [], folvex.CaptureDecider()
    if settings is not None:
        # A tool with more than one rule names them in its settings and
        # takes --rule; with one rule, that rule is the signature rule.
        if "rule" in tool.json("scan", sample_files[0])["settings"]:
            options = ["--rule", "signature"]
        for key, option in (("threshold", "--threshold"), ("steady_frames", "--steady")):
            if key in settings:
                options += [option, settings[key]]
        decider = folvex.CaptureDecider(rule=folvex.RULE_SIGNATURE, **settings)
    expected = tool.json("scan", *sample_files, *options)["frames"]
    steps = steps_of(decider, [folvex.read_luma(p) for p in sample_files])
    for step, frame in zip(steps, expected):
        assert step.decision == frame["decision"], frame["file"]
        assert step.captured == frame["captured"]
        assert step.distance == frame["distance"]
        assert step.steady == frame["steadyFrames"]
        assert step.page_distance == frame["pageDistance"]
        assert step.blurred == frame["blurred"]
        assert np.float32(step.sharp_share) == np.float32(frame["averageShare"])
    if settings == {}:
        assert [i + 1 for i, s in enumerate(steps) if s.captured] == [5, 14]


def test_reset_starts_the_sequence_again(sample_files):
    frames = [folvex.read_luma(p) for p in sample_files[:6]]
    decider = folvex.CaptureDecider()
    first = [repr(s) for s in steps_of(decider, frames)]
    decider.reset()
    assert [repr(s) for s in steps_of(decider, frames)] == first


def run_threads(count, work):
    results = [None] * count
    errors = []
    start = threading.Barrier(count)

    def body(i):
        try:
            start.wait()
            results[i] = work(i)
        except BaseException as error:  # reported below, in the test's thread
            errors.append(error)

    threads = [threading.Thread(target=body, args=(i,)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors, errors
    return results


def test_threads_each_get_their_own_frames_results(rng):
    # The signature reads what the distribution left in the workspace: a
    # workspace shared between threads would mix their frames.
    frames = [grey_frame(rng, 640 + 16 * i, 480) for i in range(8)]
    alone = [(folvex.signature(f).tolist(), folvex.blur(f).sharp_share) for f in frames]

    def work(i):
        return [(folvex.signature(frames[i]).tolist(), folvex.blur(frames[i]).sharp_share) for _ in range(20)]

    for i, results in enumerate(run_threads(8, work)):
        assert all(r == alone[i] for r in results), i


def test_deciders_on_threads_decide_as_alone(sample_files):
    frames = [folvex.read_luma(p) for p in sample_files]
    alone = [repr(s) for s in steps_of(folvex.CaptureDecider(), frames)]

    def work(i):
        decider = folvex.CaptureDecider()
        return [repr(s) for s in steps_of(decider, frames[i % 3:] + frames[:i % 3])]

    for i, steps in enumerate(run_threads(6, work)):
        if i % 3 == 0:
            assert steps == alone


def test_one_decider_shared_by_threads_takes_turns(sample_files):
    frame = folvex.read_luma(sample_files[4])
    decider = folvex.CaptureDecider(rule=folvex.RULE_SIGNATURE)
    steps = run_threads(4, lambda i: [decider.next(frame) for _ in range(25)])
    # 100 frames of one still page in some order: the first has no distance,
    # the others are 0 apart; exactly one capture.
    flat = [s for thread in steps for s in thread]
    assert sum(s.distance is None for s in flat) == 1
    assert sum(s.captured for s in flat) == 1
    assert max(s.steady for s in flat) == 99


EXIT_MID_CALL = """
import threading, time
import numpy as np
import folvex
frame = np.random.default_rng(1).integers(0, 256, (720, 1280), dtype=np.uint8)
def calls():
    while True:
        folvex.blur(frame)
        folvex.signature(frame)
for _ in range(4):
    threading.Thread(target=calls, daemon=True).start()
time.sleep(0.2)
"""


def test_exit_while_daemon_threads_are_in_calls():
    # The interpreter's exit drops the states of daemon threads that are
    # still computing with the GIL released: their workspaces must outlive it.
    for _ in range(3):
        run = subprocess.run([sys.executable, "-c", EXIT_MID_CALL], capture_output=True, text=True, timeout=120)
        assert run.returncode == 0, run.stderr[-2000:]
