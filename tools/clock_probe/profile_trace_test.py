#!/usr/bin/env python3
"""Runs the clock probe's .COM program through `horvil-pc command` on a
simulated PC of one profile and compares the trace it wrote (CLKPROBE.TXT)
with that profile's golden trace, byte for byte.

The machine is made fresh: headless, virtual time, its clock set to
1999-12-31 12:00:00 as the emulator's trace starts, so the run is exact and
repeatable.

Usage:
  profile_trace_test.py HORVIL_PC PROBE_COM GOLDEN_DIR PROFILE
      compares with GOLDEN_DIR/PROFILE.txt; exits 0 when equal, 1 when not
  profile_trace_test.py HORVIL_PC PROBE_COM GOLDEN_DIR --profiles
      checks that GOLDEN_DIR holds a trace for every profile and no other
  profile_trace_test.py HORVIL_PC PROBE_COM GOLDEN_DIR --regenerate [PROFILE...]
      writes the golden traces anew (every profile when none is named)
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import trace_compare  # noqa: E402

START_DATE = "1999-12-31"
START_TIME = "12:00:00"
PROGRAM_NAME = "CLKPROBE.COM"
TRACE_NAME = "CLKPROBE.TXT"
TIME_LIMIT_SECONDS = 1500


def profiles(horvil_pc):
    listing = subprocess.run([horvil_pc, "profiles"], capture_output=True, text=True, check=True)
    return [line.split()[0] for line in listing.stdout.splitlines() if line.strip()]


def run_probe(horvil_pc, probe, profile):
    """The trace the probe wrote on a new machine of the profile, as bytes;
    raises RuntimeError with the reason when the run fails."""
    with tempfile.TemporaryDirectory(prefix="horvil-probe-") as folder:
        machine = os.path.join(folder, "pc")
        create = subprocess.run([horvil_pc, "create", machine, "--profile", profile, "--date",
                                 START_DATE, "--time", START_TIME], capture_output=True, text=True)
        if create.returncode != 0:
            raise RuntimeError(f"create failed ({create.returncode}): {create.stderr}")
        drive = os.path.join(machine, "drives", "C")
        shutil.copyfile(probe, os.path.join(drive, PROGRAM_NAME))
        run = subprocess.run([horvil_pc, "command", machine, "--headless", "--virtual-time",
                              "--cwd", "C:\\", "--", "C:\\CLKPROBE"],
                             capture_output=True, text=True, timeout=TIME_LIMIT_SECONDS)
        if run.returncode != 0:
            raise RuntimeError(f"the probe ended with status {run.returncode}:\n"
                               f"{run.stdout[-2000:]}{run.stderr}")
        path = os.path.join(drive, TRACE_NAME)
        if not os.path.exists(path):
            raise RuntimeError(f"the probe wrote no {TRACE_NAME}:\n{run.stdout[-2000:]}")
        with open(path, "rb") as file:
            trace = file.read()
    if not trace.rstrip().endswith(b"\nE"):
        raise RuntimeError("the trace does not end with the probe's end line:\n" +
                           trace[-500:].decode("ascii", errors="replace"))
    return trace


def golden_path(golden_dir, profile):
    return os.path.join(golden_dir, f"{profile}.txt")


def compare_profile(horvil_pc, probe, golden_dir, profile):
    with open(golden_path(golden_dir, profile), "rb") as file:
        golden = file.read()
    try:
        observed = run_probe(horvil_pc, probe, profile)
    except RuntimeError as error:
        print(error)
        return 1
    if observed == golden:
        lines = len(golden.splitlines())
        print(f"{profile}: the trace matches its golden file ({lines} lines)")
        return 0
    differences = trace_compare.compare(golden.decode("ascii", errors="replace"),
                                        observed.decode("ascii", errors="replace"))
    sys.stdout.write(trace_compare.report(differences))
    if not differences:
        print("the traces differ in line ends or blank lines only")
    print(f"{profile}: the trace differs from {golden_path(golden_dir, profile)}; "
          "if the change is meant, regenerate it (see HACKING.md)")
    return 1


def check_profiles(horvil_pc, golden_dir):
    wanted = set(profiles(horvil_pc))
    present = {name[:-4] for name in os.listdir(golden_dir) if name.endswith(".txt")}
    missing, extra = sorted(wanted - present), sorted(present - wanted)
    for name in missing:
        print(f"no golden trace for the profile {name}")
    for name in extra:
        print(f"a golden trace for {name}, which is not a profile")
    return 1 if missing or extra else 0


def regenerate(horvil_pc, probe, golden_dir, names):
    os.makedirs(golden_dir, exist_ok=True)
    for profile in names or profiles(horvil_pc):
        try:
            trace = run_probe(horvil_pc, probe, profile)
        except RuntimeError as error:
            print(f"{profile}: {error}")
            return 1
        with open(golden_path(golden_dir, profile), "wb") as file:
            file.write(trace)
        print(f"{profile}: {len(trace.splitlines())} lines written")
    return 0


def main(argv):
    if len(argv) < 5:
        sys.stderr.write(__doc__)
        return 2
    horvil_pc, probe, golden_dir, what = argv[1:5]
    if what == "--regenerate":
        return regenerate(horvil_pc, probe, golden_dir, argv[5:])
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    if what == "--profiles":
        return check_profiles(horvil_pc, golden_dir)
    return compare_profile(horvil_pc, probe, golden_dir, what)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
