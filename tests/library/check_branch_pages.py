#!/usr/bin/python3
"""check_branch_pages.py OBJDUMP LIBRARY EXPECT_LOOPS

Fails when one of the library's armv7 loops written in assembly (their starts
are listed in the section .debug_folvex_armv7_loops, see
src/simd/armv7_loops.h) could meet the linker's Cortex-A8 erratum fix: it
must close with a 16-bit branch, or start 4-byte aligned and hold only 32-bit
instructions, and no 32-bit branch in it may sit where the linker puts a
veneer. EXPECT_LOOPS 1: the library must list at least one loop.

The other 32-bit branches where the fix looks (compiled code) are listed,
not failed: their place moves with every edit of the library.
"""
import re
import subprocess
import sys

SECTION = ".debug_folvex_armv7_loops"
BRANCH = re.compile(r"^(b|bl|blx|b(eq|ne|cs|cc|hs|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le))(\.w|\.n)?$")
INSN = re.compile(r"^\s*([0-9a-f]+):\t([0-9a-f]{4} [0-9a-f]{4}|[0-9a-f]{8}|[0-9a-f]{4})\s*\t(\S+)\s*(.*)$")
FUNCTION = re.compile(r"^([0-9a-f]+) <(.*)>:$")


class Insn:
    def __init__(self, address, raw, mnemonic, operands, function):
        self.address, self.mnemonic, self.function = address, mnemonic, function
        self.size = len(raw.replace(" ", "")) // 2
        self.thumb32 = " " in raw  # objdump prints a 32-bit Thumb instruction as two halfwords
        self.branch = BRANCH.match(mnemonic) is not None
        target = re.match(r"([0-9a-f]+)\b", operands)
        self.target = int(target.group(1), 16) if self.branch and target else None

    def where(self):
        return f"{self.address:#x} ({self.function})"


def instructions(objdump, library):
    run = subprocess.run([objdump, "-d", library], capture_output=True, text=True, check=True)
    result, function = [], "?"
    for line in run.stdout.splitlines():
        m = FUNCTION.match(line)
        if m:
            function = m.group(2)
            continue
        m = INSN.match(line)
        if m and not m.group(3).startswith("."):
            result.append(Insn(int(m.group(1), 16), m.group(2), m.group(3), m.group(4), function))
        elif m or line.startswith("Disassembly of section"):
            result.append(None)  # data in the code, or a new section: no instruction before the next
    return result


def veneer_sites(insns):
    """The 32-bit branches the linker's fix rewrites: first halfword at a 4 KB page's
    last halfword, right after a 32-bit instruction that is not a 32-bit branch."""
    sites = set()
    for before, insn in zip(insns, insns[1:]):
        if insn is None or before is None or not (insn.thumb32 and insn.branch):
            continue
        if insn.address & 0xFFF == 0xFFE and before.address + before.size == insn.address \
                and before.thumb32 and not before.branch:
            sites.add(insn.address)
    return sites


def loop_starts(objdump, library):
    run = subprocess.run([objdump, "-s", "-j", SECTION, library], capture_output=True, text=True)
    if run.returncode != 0:
        return []
    data = b""
    for line in run.stdout.splitlines():
        m = re.match(r"^ [0-9a-f]{4,} ((?:[0-9a-f]{2,8} ){1,4})", line + " ")
        if m:
            data += bytes.fromhex("".join(m.group(1).split()))
    words = [int.from_bytes(data[i:i + 4], "little") for i in range(0, len(data) - 3, 4)]
    # A loop in code the link dropped resolves to 0.
    return sorted({w for w in words if w >= 0x100})


def main():
    objdump, library, expect_loops = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
    insns = instructions(objdump, library)
    sites = veneer_sites(insns)
    index = {insn.address: i for i, insn in enumerate(insns) if insn is not None}
    starts = loop_starts(objdump, library)
    failures, in_loops = [], set()
    for start in starts:
        i = index.get(start)
        if i is None:
            failures.append(f"the loop mark {start:#x} is not at an instruction")
            continue
        body = []
        for insn in insns[i:i + 2048]:
            if insn is None:
                break
            body.append(insn)
            if insn.address in sites or insn.target == start:
                break
        end = body[-1]
        name = f"the loop at {insns[i].where()}"
        if end.address in sites:
            in_loops.add(end.address)
            failures.append(f"{name}: its 32-bit branch at {end.address:#x} sits on a page's last halfword, "
                            "where the linker's fix sends it through a veneer")
        elif end.target != start:
            failures.append(f"{name}: no branch back to its start")
        elif end.size == 4 and (start % 4 != 0 or any(insn.size != 4 for insn in body)):
            short = [insn for insn in body if insn.size != 4]
            reason = f"the 16-bit {short[0].mnemonic} at {short[0].address:#x}" if short else "a start not 4-byte aligned"
            failures.append(f"{name} closes with a 32-bit branch at {end.address:#x} but has {reason}, "
                            "so that branch can land on a page's last halfword")
    if expect_loops and not starts:
        failures.append(f"no loop marks ({SECTION} is missing or empty)")
    by_address = {insn.address: insn for insn in insns if insn is not None}
    for address in sorted(sites - in_loops):
        print(f"note: a 32-bit branch on a page's last halfword at {by_address[address].where()} (compiled code; "
              "the linker sends it through a veneer when its target is in that page)")
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print(f"branch page checks passed: {library}: {len(starts)} assembly loops, "
          f"{len(sites - in_loops)} branches on a page's last halfword elsewhere")
    return 0


if __name__ == "__main__":
    sys.exit(main())
