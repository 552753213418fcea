#!/usr/bin/python3
"""kill-loading.py FOLDER JAVA_COMMAND...

Kills JVMs at random points of loading the library out of the jar into
FOLDER (JAVA_COMMAND must extract there, e.g. java -Dfolvex.library.tmpdir=
FOLDER -jar JAR FRAME), then checks what one normal start leaves: nothing but
the folder of a living JVM, stopped while it holds that folder's lock; once
that JVM goes on, it loads and nothing at all is left. Prints one line per
check ("ok ..." or "FAIL ..."); exits 1 on a failure.
"""
import os
import random
import signal
import subprocess
import sys
import time

folder, command = sys.argv[1], sys.argv[2:]
rng = random.Random(os.getpid())
failures = 0


def report(ok, text):
    global failures
    print(("ok    " if ok else "FAIL  ") + text)
    failures += 0 if ok else 1


def folders():
    return {n for n in os.listdir(folder) if n.startswith("folvex-")}


def start():
    return subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def locked_inodes(pid):
    """The inodes of the files process pid holds POSIX locks on (/proc/locks)."""
    held = set()
    with open("/proc/locks") as locks:
        for line in locks:
            f = line.split()
            if len(f) > 5 and f[1] == "POSIX" and f[4] == str(pid):
                held.add(f[5].split(":")[-1])
    return held


def holds_lock(pid, path):
    """Whether process pid holds a POSIX lock on the file at path."""
    try:
        return str(os.stat(path).st_ino) in locked_inodes(pid)
    except FileNotFoundError:
        return False


def holds_only(pid, path):
    """Whether the lock on path is the only one pid holds: a start's clean-up
    holds a dead folder's lock while it removes that folder, and a JVM stopped
    there keeps that folder from any other start's clean-up, as it should."""
    try:
        return locked_inodes(pid) == {str(os.stat(path).st_ino)}
    except FileNotFoundError:
        return False


began = time.monotonic()
if start().wait() != 0:
    report(False, "a normal start failed")
    sys.exit(1)
run = time.monotonic() - began

seen = set()  # every folder a killed start left, though a later start may remove it
killed = 0
# At random times across a start, eight at once...
for batch in range(4):
    jvms = [(start(), time.monotonic() + rng.uniform(0, run)) for _ in range(8)]
    for jvm, deadline in sorted(jvms, key=lambda j: j[1]):
        time.sleep(max(0.0, deadline - time.monotonic()))
        jvm.kill()
    for jvm, _ in jvms:
        jvm.wait()
    killed += len(jvms)
    seen |= folders()
# ...and at random times just after a new folder appears, one by one.
for i in range(16):
    before = folders()
    jvm = start()
    while jvm.poll() is None and folders() <= before:
        pass
    time.sleep(rng.uniform(0, 0.02))
    jvm.kill()
    jvm.wait()
    killed += 1
    seen |= folders()

# A living JVM: caught holding the lock of its new folder, and stopped there.
living = None
for attempt in range(40):
    before = folders()
    jvm = start()
    while jvm.poll() is None:
        new = folders() - before
        if not new:
            continue
        name = min(new)
        lock = os.path.join(folder, name, ".lock")
        if holds_lock(jvm.pid, lock):
            jvm.send_signal(signal.SIGSTOP)
            if holds_only(jvm.pid, lock):  # still: stopped before it dropped the lock, in no clean-up
                living = (jvm, name)
                break
            jvm.send_signal(signal.SIGCONT)
    if living:
        break
    jvm.wait()
if living is None:
    report(False, "no loading JVM caught holding its lock in 40 starts")
    sys.exit(1)
jvm, name = living


def snapshot(path):
    return sorted((e.name, e.stat().st_size, e.stat().st_mtime_ns) for e in os.scandir(path))


kept = snapshot(os.path.join(folder, name))
rc = start().wait()
after = folders()
report(len(seen) > 0 and rc == 0 and after == {name} and snapshot(os.path.join(folder, name)) == kept,
       f"{killed} JVMs killed while loading left {len(seen)} folders; after one start (exit {rc}) "
       f"only the living JVM's is there" + ("" if after == {name} else f" (left: {sorted(after)}, living: {name})"))
jvm.send_signal(signal.SIGCONT)
rc = jvm.wait()
report(rc == 0 and not os.listdir(folder),
       f"the living JVM, continued, loaded (exit {rc}) and left {sorted(os.listdir(folder)) or 'nothing'}")
sys.exit(1 if failures else 0)
