#!/usr/bin/env python3
"""The two forms the clock probe is assembled into: a bootable 1.44 MB
diskette image and a .COM program that DOS can load, both running the whole
sequence of sections in its order.

Usage: probe_forms_unittest.py PROBE_IMAGE PROBE_COM
"""

import sys
import unittest

DISKETTE_BYTES = 1_474_560
LARGEST_COM_BYTES = 65_280
SEQUENCE = ["boot", "set-bios-y2k", "set-cmos-y2k", "set-bios-leap", "set-cmos-leap",
            "set-cmos-1900", "set-cmos-2001", "dow-kept", "uip", "phase", "binary-24h",
            "bcd-12h", "binary-12h", "alarm", "periodic", "set-year", "century-05",
            "divider-off", "set-hold", "two-midnights", "end"]

IMAGE = COM = None


def section_offsets(program):
    offsets = []
    for name in SEQUENCE:
        offset = program.find(name.encode() + b"\0")
        offsets.append(offset)
    return offsets


class ProbeForms(unittest.TestCase):
    def setUp(self):
        with open(IMAGE, "rb") as file:
            self.image = file.read()
        with open(COM, "rb") as file:
            self.com = file.read()

    def test_the_diskette_is_a_bootable_144_mb_image(self):
        self.assertEqual(len(self.image), DISKETTE_BYTES)
        self.assertEqual(self.image[510:512], b"\x55\xAA")

    def test_the_com_program_fits_its_segment(self):
        self.assertLessEqual(len(self.com), LARGEST_COM_BYTES)
        self.assertGreater(len(self.com), 0)

    def test_both_forms_run_every_section_in_order(self):
        for form, program in (("diskette", self.image), ("COM", self.com)):
            offsets = section_offsets(program)
            missing = [name for name, offset in zip(SEQUENCE, offsets) if offset < 0]
            self.assertEqual(missing, [], form)
            self.assertEqual(offsets, sorted(offsets), f"{form}: sections out of order")
            self.assertIn(b"H probe 1\n", program, form)


if __name__ == "__main__":
    IMAGE, COM = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
