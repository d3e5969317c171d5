#!/usr/bin/env python3
"""Boots the clock probe's diskette under the PC emulator with its BIOS, with
the flags that make the guest's time a pure function of the instructions it
runs, and compares the trace it prints on COM1 with the stored trace of the
same emulator (testdata/emulator_trace.txt). Every difference must be listed,
with its reason, in testdata/emulator_live_differences.txt.

Usage: emulator_trace_test.py PROBE_IMAGE TESTDATA_DIR
Exits 0 when the traces agree but for the listed differences (booting again,
up to four boots, while a boot shows one that is not listed), 1 when not,
77 (skipped) when the emulator or its BIOS image is not installed.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import trace_compare  # noqa: E402

EMULATOR = "qemu-system-x86_64"
BIOS_IMAGE = "/usr/share/seabios/bios.bin"
SKIPPED = 77
# The probe ends by writing 0 to the debug-exit port: the emulator exits
# with (0 << 1) | 1.
PROBE_END_STATUS = 1
TIME_LIMIT_SECONDS = 90
# Boots before a difference no listed entry explains fails the test.
BOOT_ATTEMPTS = 4


def emulator_command(image, trace):
    return [EMULATOR, "-display", "none", "-serial", f"file:{trace}",
            "-drive", f"file={image},format=raw,if=floppy", "-boot", "a",
            "-rtc", "base=1999-12-31T12:00:00,clock=vm", "-icount", "shift=7,sleep=off",
            "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04", "-no-reboot", "-m", "32"]


def boot_probe(image):
    """One boot of the probe: its trace, or why there is none."""
    with tempfile.TemporaryDirectory(prefix="horvil-probe-") as folder:
        # The emulator may write the diskette: it gets a copy.
        copy = os.path.join(folder, "probe.img")
        shutil.copyfile(image, copy)
        trace_path = os.path.join(folder, "trace.txt")
        try:
            run = subprocess.run(emulator_command(copy, trace_path), stdin=subprocess.DEVNULL,
                                 capture_output=True, timeout=TIME_LIMIT_SECONDS, check=False)
        except subprocess.TimeoutExpired:
            return None, f"the emulator did not end within {TIME_LIMIT_SECONDS} s"
        if run.returncode != PROBE_END_STATUS:
            return None, (f"the emulator ended with status {run.returncode}, not the probe's "
                          f"end ({PROBE_END_STATUS}): {run.stderr.decode(errors='replace')}")
        with open(trace_path, encoding="ascii", errors="replace") as file:
            observed = file.read()
    if not observed.rstrip().endswith("\nE"):
        return None, "the trace does not end with the probe's end line:\n" + observed[-500:]
    return observed, None


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    image, testdata = argv[1], argv[2]
    if shutil.which(EMULATOR) is None or not os.path.exists(BIOS_IMAGE):
        print(f"SKIP: {EMULATOR} or {BIOS_IMAGE} is not installed")
        return SKIPPED
    with open(os.path.join(testdata, "emulator_trace.txt"), encoding="ascii") as file:
        reference = file.read()
    with open(os.path.join(testdata, "emulator_live_differences.txt"), encoding="utf-8") as file:
        entries = trace_compare.parse_expected(file.read())
    # On a busy host the emulator's timer interrupt now and then lands one
    # poll away from where it lands on a quiet one; such a boot is tried
    # again. A difference that every boot shows is a real one.
    for attempt in range(1, BOOT_ATTEMPTS + 1):
        observed, failure = boot_probe(image)
        if failure is not None:
            print(failure)
            return 1
        differences = trace_compare.compare(reference, observed, entries)
        unexpected = [d for d in differences if not d.expected]
        if not unexpected or attempt == BOOT_ATTEMPTS:
            sys.stdout.write(trace_compare.report(differences))
            return 0 if not unexpected else 1
        print(f"boot {attempt}: {len(unexpected)} unexpected difference(s), booting again")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
