#!/usr/bin/python3
"""Runs the loop program under qemu with the instruction-count plugin and
checks that every count the plugin reports is exactly the one the program
expects.

check_plugin.py PLUGIN EMULATOR... PROGRAM
"""
import os
import subprocess
import sys
import tempfile


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    plugin, command = os.path.abspath(sys.argv[1]), sys.argv[2:]
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "counts")
        run = subprocess.run(command[:-1] + ["-plugin", f"file={plugin},out={out}", command[-1]],
                             capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"the loop program failed ({run.returncode}):\n{run.stderr}")
        with open(out) as f:
            reports = {}
            for line in f:
                fields = line.split()
                if fields and fields[0] == "report":
                    reports[int(fields[1])] = [int(n) for n in fields[2:]]
    checked = failed = 0
    for line in run.stdout.splitlines():
        fields = line.split()
        if not fields or fields[0] != "expect":
            continue
        tag, slot, want = int(fields[1]), int(fields[2]), int(fields[3])
        what = " ".join(fields[4:])
        got = reports.get(tag, [None] * (slot + 1))[slot]
        checked += 1
        if got != want:
            failed += 1
            print(f"FAIL {what}: counted {got}, executed {want}")
        else:
            print(f"ok   {what}: {got}")
    if checked == 0:
        sys.exit("the loop program printed no expectations")
    print(f"{checked - failed} of {checked} counts exact")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
