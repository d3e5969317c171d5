#!/usr/bin/env python3
"""Tests of the layering check on a small tree of its own: one header in each
part, and one file at a time that includes one of them, an allowed way or a
forbidden one."""
import os
import subprocess
import sys
import tempfile
import unittest

# The check is imported from beside this file; no compiled copy is left there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layering  # noqa: E402

# One header in each part (and one data header in no part).
HEADERS = [
    "src/platform/pc.h",
    "src/platform/sim/time/time_base.h",
    "src/platform/sim/chip/rtc_chip.h",
    "src/platform/sim/cpu/x86_core.h",
    "src/platform/sim/bios/bios_clock.h",
    "src/platform/sim/dos/dos_clock.h",
    "src/platform/sim/command/batch_file.h",
    "src/platform/sim/machine/machine.h",
    "src/platform/term/terminal.h",
    "src/platform/headless/screen_dump.h",
    "src/run/run.h",
    "src/screen/boxes.h",
    "src/run_data/run_fields.h",
    "src/app/system_runner.h",
    "src/testing/fakes/fake_pc.h",
    "src/testing/sim/sim_files_fixture.h",
    "src/testing/system/run_setup.h",
    "src/testing/programs/host_folders.h",
    "src/testing/term/pty_harness.h",
    "src/options/testdata/table.h",
    "scenarios/scenario.h",
    "tests-e2e/program_run.h",
]

# The includer's first lines: the include under test is on line 3.
PREAMBLE = "// A file of the tree under test.\n\n"

# The includes of the headers above, as written.
PC = '"platform/pc.h"'
TIME = '"platform/sim/time/time_base.h"'
CHIP = '"platform/sim/chip/rtc_chip.h"'
CPU = '"platform/sim/cpu/x86_core.h"'
BIOS = '"platform/sim/bios/bios_clock.h"'
DOS = '"platform/sim/dos/dos_clock.h"'
COMMAND = '"platform/sim/command/batch_file.h"'
MACHINE = '"platform/sim/machine/machine.h"'
TERM = '"platform/term/terminal.h"'
HEADLESS = '"platform/headless/screen_dump.h"'
RUN = '"run/run.h"'
BOXES = '"screen/boxes.h"'
RUN_FIELDS = '"run_data/run_fields.h"'
APP = '"app/system_runner.h"'
FAKES = '"testing/fakes/fake_pc.h"'
SIM_FIXTURE = '"testing/sim/sim_files_fixture.h"'
SYSTEM_FIXTURE = '"testing/system/run_setup.h"'
PROGRAMS_FIXTURE = '"testing/programs/host_folders.h"'
TERM_FIXTURE = '"testing/term/pty_harness.h"'

PRODUCT_NEVER_TESTING = "product code"

# (includer, the include as written, a part of the rule it breaks or None)
CASES = [
    # Allowed.
    ("src/screen/boxes.cpp", PC, None),
    ("src/screen/boxes.cpp", RUN, None),
    ("src/screen/boxes.cpp", RUN_FIELDS, None),
    ("src/screen/boxes.cpp", "<vector>", None),
    ("src/platform/pc.cpp", PC, None),
    ("src/platform/sim/dos/dos_clock.cpp", CHIP, None),
    ("src/platform/sim/cpu/x86_core.cpp", CHIP, None),
    ("src/platform/sim/bios/bios_clock.cpp", CPU, None),
    ("src/platform/sim/command/batch_file.cpp", CPU, None),
    ("src/platform/sim/machine/machine.cpp", TIME, None),
    ("src/platform/term/terminal.cpp", PC, None),
    ("src/platform/headless/screen_dump.cpp", HEADLESS, None),
    ("src/app/system_runner.cpp", MACHINE, None),
    ("src/app/system_runner.cpp", TERM, None),
    ("src/app/system_runner.cpp", BOXES, None),
    ("src/testing/fakes/fake_pc.cpp", PC, None),
    ("src/testing/system/run_setup.cpp", FAKES, None),
    ("src/testing/sim/sim_files_fixture.cpp", DOS, None),
    ("src/screen/boxes_unittest.cpp", FAKES, None),
    ("src/screen/boxes_unittest.cpp", SYSTEM_FIXTURE, None),
    ("src/app/system_runner_unittest.cpp", PROGRAMS_FIXTURE, None),
    ("src/platform/sim/chip/rtc_chip_unittest.cpp", MACHINE, None),
    ("src/platform/sim/dos/dos_clock_unittest.cpp", SIM_FIXTURE, None),
    ("src/platform/term/terminal_unittest.cpp", TERM_FIXTURE, None),
    ("scenarios/scenario.cpp", '"scenario.h"', None),
    ("scenarios/scenario.cpp", APP, None),
    ("scenarios/scenario.cpp", PROGRAMS_FIXTURE, None),
    ("bench/run_bench.cpp", CHIP, None),
    ("tests-e2e/first_start_e2etest.cpp", '"program_run.h"', None),
    ("tests-e2e/first_start_e2etest.cpp", TERM_FIXTURE, None),
    # The platform interface includes only itself.
    ("src/platform/pc.cpp", RUN, "platform may not include system"),
    ("src/platform/pc.cpp", MACHINE, "platform may not include sim/machine"),
    ("src/platform/pc.cpp", '"sim/machine/machine.h"', "platform may not include sim/machine"),
    # The simulated PC never includes a part above.
    ("src/platform/sim/chip/rtc_chip.cpp", BIOS, "sim/chip may not include sim/bios"),
    ("src/platform/sim/time/time_base.cpp", MACHINE, "sim/time may not include sim/machine"),
    ("src/platform/sim/dos/dos_clock.cpp", COMMAND, "sim/dos may not include sim/command"),
    ("src/platform/sim/cpu/x86_core.cpp", BIOS, "sim/cpu may not include sim/bios"),
    ("src/platform/sim/chip/rtc_chip.cpp", CPU, "sim/chip may not include sim/cpu"),
    ("src/platform/sim/machine/machine.cpp", BOXES, "sim/machine may not include system"),
    # The front ends and the simulated PC know nothing of each other.
    ("src/platform/term/terminal.cpp", TIME, "term may not include sim/time"),
    ("src/platform/sim/machine/machine.cpp", TERM, "sim/machine may not include term"),
    ("src/platform/headless/screen_dump.cpp", DOS, "headless may not include sim/dos"),
    ("src/platform/sim/dos/dos_clock.cpp", HEADLESS, "sim/dos may not include headless"),
    ("src/platform/term/terminal.cpp", HEADLESS, "term may not include headless"),
    ("src/platform/headless/screen_dump.cpp", TERM, "headless may not include term"),
    # The system stays over the platform interface.
    ("src/screen/boxes.cpp", MACHINE, "system may not include sim/machine"),
    ("src/screen/boxes.cpp", f"<{MACHINE[1:-1]}>", "system may not include sim/machine"),
    ("src/run/run.cpp", TERM, "system may not include term"),
    ("src/run/run.cpp", HEADLESS, "system may not include headless"),
    ("src/run/run.cpp", APP, "system may not include app"),
    ("src/run_data/run_fields.cpp", RUN, "run_data may not include system"),
    # Product code never includes test support.
    ("src/screen/boxes.cpp", FAKES, PRODUCT_NEVER_TESTING),
    ("src/app/system_runner.cpp", SYSTEM_FIXTURE, PRODUCT_NEVER_TESTING),
    ("src/platform/sim/dos/dos_clock.cpp", SIM_FIXTURE, PRODUCT_NEVER_TESTING),
    ("src/platform/pc.h", FAKES, PRODUCT_NEVER_TESTING),
    # The fakes stand on the platform interface only.
    ("src/testing/fakes/fake_pc.cpp", MACHINE, "fakes may not include sim/machine"),
    ("src/testing/fakes/fake_pc.cpp", RUN, "fakes may not include system"),
    # A unit test keeps to its folder's rule, test support and (for the
    # simulated PC) the whole simulated PC aside.
    ("src/screen/boxes_unittest.cpp", MACHINE, "a unit test of system may not include sim/machine"),
    ("src/platform/term/terminal_unittest.cpp", TIME, "unit test of term may not include sim/time"),
    ("src/platform/sim/chip/rtc_chip_unittest.cpp", TERM, "unit test of sim/chip may not include"),
    # Includes that name no file of the tree, or leave the include root.
    ("src/screen/boxes.cpp", '"screen/no_such_file.h"', "names no file of the tree"),
    ("src/screen/boxes.cpp", '"../platform/pc.h"', "climbs"),
    ("src/screen/boxes.cpp", '"screen/../run/run.h"', "climbs"),
    ("src/screen/boxes.cpp", '"/usr/include/stdio.h"', "host path"),
    ("src/screen/boxes.cpp", "HEADER_NAME", "not a file name"),
    # Every file on either end of an include is in a part.
    ("src/screen/boxes.cpp", '"options/testdata/table.h"', "testdata/table.h is in no part"),
    ("src/widgets/button.cpp", PC, "this file is in no part"),
]


def write_tree(folder, files):
    """Writes `files` (path: text) below `folder`."""
    for path, text in files.items():
        os.makedirs(os.path.join(folder, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(folder, path), "w", encoding="utf-8") as out:
            out.write(text)


class LayeringCheckTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.tree = self.folder.name
        write_tree(self.tree, {header: "#pragma once\n" for header in HEADERS})

    def tearDown(self):
        self.folder.cleanup()

    def findings_with(self, includer, written):
        write_tree(self.tree, {includer: f"{PREAMBLE}#include {written}\nint x;\n"})
        try:
            return check_layering.check_tree(self.tree)
        finally:
            os.remove(os.path.join(self.tree, includer))

    def test_the_headers_alone_keep_to_the_rules(self):
        self.assertEqual(check_layering.check_tree(self.tree), [])

    def test_each_include_is_reported_exactly_when_it_breaks_a_rule(self):
        for includer, written, rule in CASES:
            with self.subTest(includer=includer, include=written):
                findings = self.findings_with(includer, written)
                if rule is None:
                    self.assertEqual(findings, [])
                    continue
                self.assertEqual(len(findings), 1, findings)
                finding = findings[0]
                where = (finding.path, finding.line, finding.include)
                self.assertEqual(where, (includer, 3, written))
                self.assertIn(rule, finding.rule)
                self.assertIn(f"{includer}:3: #include {written}: ", str(finding))

    def test_the_program_names_every_broken_include_and_fails(self):
        write_tree(
            self.tree,
            {
                "src/screen/boxes.cpp": '#include "screen/boxes.h"\n'
                '#include "platform/sim/machine/machine.h"\n'
                "#include <vector>\n"
                '#include "testing/fakes/fake_pc.h"  // for a test\n'
            },
        )
        result = run_program(self.tree)
        self.assertEqual(result.returncode, 1)
        lines = result.stdout.splitlines()
        self.assertEqual(len(lines), 2, result.stdout)
        self.assertTrue(
            lines[0].startswith(
                'src/screen/boxes.cpp:2: #include "platform/sim/machine/machine.h": '
                "system may not include sim/machine"
            ),
            lines[0],
        )
        self.assertTrue(
            lines[1].startswith('src/screen/boxes.cpp:4: #include "testing/fakes/fake_pc.h": '),
            lines[1],
        )
        self.assertIn(PRODUCT_NEVER_TESTING, lines[1])

    def test_the_program_passes_a_tree_that_keeps_to_the_rules(self):
        write_tree(self.tree, {"src/screen/boxes.cpp": '#include "screen/boxes.h"\n'})
        result = run_program(self.tree)
        self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_the_program_fails_on_a_folder_without_the_tree(self):
        with tempfile.TemporaryDirectory() as empty:
            self.assertEqual(run_program(empty).returncode, 1)


class LayeringTableTest(unittest.TestCase):
    def test_every_part_has_a_rule_and_every_rule_names_known_parts(self):
        parts = set(check_layering.PART_OF_FOLDER.values())
        self.assertEqual(set(check_layering.MAY_INCLUDE), parts)
        for part, allowed in check_layering.MAY_INCLUDE.items():
            with self.subTest(part=part):
                self.assertIn(part, allowed)
                self.assertLessEqual(set(allowed), parts)
        for part, extra in check_layering.UNIT_TESTS_MAY_ALSO_INCLUDE.items():
            with self.subTest(part=part):
                self.assertIn(part, parts)
                self.assertLessEqual(set(extra), parts)


def run_program(tree):
    program = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layering.py")
    return subprocess.run(
        [sys.executable, program, tree], capture_output=True, text=True, check=False
    )


if __name__ == "__main__":
    unittest.main()
