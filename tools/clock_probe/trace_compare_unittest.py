#!/usr/bin/env python3
"""Tests of the clock probe's trace comparer."""

import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import trace_compare  # noqa: E402

REFERENCE = """H probe 1
# boot
R 00=00 02=00 04=12 0C=00
1A00 CF=0 AX=0000 CX=000C DX=0061
# alarm
C 30
# end
E
"""


def changed(text, old, new):
    assert old in text
    return text.replace(old, new, 1)


def expected_table(*rows):
    return trace_compare.parse_expected("\n".join("\t".join(row) for row in rows))


class Compare(unittest.TestCase):
    def test_identical_traces_have_no_difference(self):
        self.assertEqual(trace_compare.compare(REFERENCE, REFERENCE), [])

    def test_line_endings_and_blank_lines_make_no_difference(self):
        observed = REFERENCE.replace("\n", "\r\n").replace("# alarm", "\r\n# alarm")
        self.assertEqual(trace_compare.compare(REFERENCE, observed), [])

    def test_a_changed_line_is_reported_in_its_section(self):
        observed = changed(REFERENCE, "C 30", "C 70")
        differences = trace_compare.compare(REFERENCE, observed)
        self.assertEqual(len(differences), 1)
        self.assertEqual(differences[0].section, "alarm")
        self.assertEqual((differences[0].reference, differences[0].observed), ("C 30", "C 70"))
        self.assertFalse(differences[0].expected)

    def test_a_listed_pattern_masks_the_part_allowed_to_differ(self):
        observed = changed(REFERENCE, "DX=0061", "DX=0062")
        table = expected_table(("boot", r"(?<=1A00 CF=0 AX=0000 CX=....) DX=....", "tick phase"))
        differences = trace_compare.compare(REFERENCE, observed, table)
        self.assertEqual(len(differences), 1)
        self.assertEqual(differences[0].reasons, ["tick phase"])

    def test_a_mask_that_leaves_another_difference_explains_nothing(self):
        observed = changed(REFERENCE, "AX=0000 CX=000C DX=0061", "AX=0001 CX=000C DX=0062")
        table = expected_table(("boot", r"DX=....", "tick phase"))
        differences = trace_compare.compare(REFERENCE, observed, table)
        self.assertEqual([d.expected for d in differences], [False])

    def test_masks_of_several_entries_combine(self):
        observed = changed(REFERENCE, "AX=0000 CX=000C DX=0061", "AX=0001 CX=000C DX=0062")
        table = expected_table(("*", r"DX=....", "tick phase"), ("boot", r"AX=....", "flag"))
        differences = trace_compare.compare(REFERENCE, observed, table)
        self.assertEqual(differences[0].reasons, ["tick phase", "flag"])

    def test_two_entries_never_equate_what_neither_masks_on_both_sides(self):
        # Each entry masks one of the two values only: together they must
        # not make "C 30" and "C 70" equal.
        observed = changed(REFERENCE, "C 30", "C 70")
        table = expected_table(("alarm", r"(?<=C )3", "three"), ("alarm", r"(?<=C )7", "seven"))
        self.assertFalse(trace_compare.compare(REFERENCE, observed, table)[0].expected)
        table = expected_table(("alarm", r"(?<=C )[37]", "either"))
        self.assertTrue(trace_compare.compare(REFERENCE, observed, table)[0].expected)

    def test_an_entry_matching_only_one_of_the_lines_leaves_it_to_the_next(self):
        # "DX=0061" only in the reference: the first entry does not hold
        # here, so it neither explains the pair nor spoils the second.
        observed = changed(REFERENCE, "CX=000C DX=0061", "CX=000D DX=0062")
        table = expected_table(("boot", r"DX=0061", "one side"), ("boot", r"CX=.... DX=....", "both"))
        differences = trace_compare.compare(REFERENCE, observed, table)
        self.assertEqual(differences[0].reasons, ["both"])

    def test_an_entry_holds_only_for_the_sections_it_names(self):
        observed = changed(REFERENCE, "C 30", "C 70")
        table = expected_table(("set-*", r"C ..", "periodic flag"))
        self.assertFalse(trace_compare.compare(REFERENCE, observed, table)[0].expected)
        table = expected_table(("al*", r"C ..", "periodic flag"))
        self.assertTrue(trace_compare.compare(REFERENCE, observed, table)[0].expected)

    def test_a_line_only_one_trace_has_needs_a_pattern_for_the_whole_line(self):
        observed = changed(REFERENCE, "C 30\n", "C 30\nC 10\n")
        differences = trace_compare.compare(REFERENCE, observed)
        self.assertEqual([(d.reference, d.observed) for d in differences], [(None, "C 10")])
        part = expected_table(("alarm", r"10", "a part only"))
        self.assertFalse(trace_compare.compare(REFERENCE, observed, part)[0].expected)
        whole = expected_table(("alarm", r"C 10", "a second read"))
        self.assertTrue(trace_compare.compare(REFERENCE, observed, whole)[0].expected)

    def test_missing_extra_and_reordered_sections(self):
        missing = REFERENCE.replace("# alarm\nC 30\n", "")
        differences = trace_compare.compare(REFERENCE, missing)
        self.assertEqual([(d.section, d.observed) for d in differences], [("alarm", None)])
        extra = changed(REFERENCE, "# end", "# uip\nUIP clocks=0124\n# end")
        differences = trace_compare.compare(REFERENCE, extra)
        self.assertEqual([(d.section, d.reference) for d in differences], [("uip", None)])
        reordered = "H probe 1\n# alarm\nC 30\n# boot\nR 00=00 02=00 04=12 0C=00\n" \
                    "1A00 CF=0 AX=0000 CX=000C DX=0061\n# end\nE\n"
        differences = trace_compare.compare(REFERENCE, reordered)
        self.assertEqual(len(differences), 1)
        self.assertIn("sections in order", differences[0].reference)

    def test_a_changed_header_is_a_difference(self):
        observed = changed(REFERENCE, "H probe 1", "H probe 2")
        self.assertEqual(trace_compare.compare(REFERENCE, observed)[0].section, "(header)")


    def test_an_entry_that_explains_nothing_is_unused(self):
        observed = changed(REFERENCE, "DX=0061", "DX=0062")
        table = expected_table(("boot", r"DX=....", "tick phase"), ("alarm", r"C ..", "stale"),
                               ("boot", r"AX=....", "masks nothing here"))
        differences = trace_compare.compare(REFERENCE, observed, table)
        self.assertEqual([e.reason for e in trace_compare.unused_entries(differences, table)],
                         ["stale", "masks nothing here"])
        # An entry that explains a line only one trace has is used.
        extra = changed(REFERENCE, "C 30\n", "C 30\nC 10\n")
        whole = expected_table(("alarm", r"C 10", "a second read"))
        self.assertEqual(
            trace_compare.unused_entries(trace_compare.compare(REFERENCE, extra, whole), whole), [])


class ExpectedTable(unittest.TestCase):
    def test_comments_and_blank_lines_are_skipped(self):
        table = trace_compare.parse_expected("# a comment\n\nboot\tDX=....\ttick phase\n")
        self.assertEqual([(e.sections, e.pattern.pattern, e.reason) for e in table],
                         [("boot", "DX=....", "tick phase")])

    def test_a_malformed_line_is_refused_with_its_number(self):
        for text in ("boot\tDX=....\n", "boot\t(\treason\n", "boot\t\treason\n"):
            with self.assertRaisesRegex(ValueError, "line 1"):
                trace_compare.parse_expected(text)


class CommandLine(unittest.TestCase):
    def run_main(self, reference, observed, table=None, options=()):
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for name, text in (("reference", reference), ("observed", observed), ("table", table)):
                if text is None:
                    continue
                path = os.path.join(folder, name)
                with open(path, "w", encoding="ascii") as file:
                    file.write(text)
                paths.append(path)
            out = io.StringIO()
            with redirect_stdout(out):
                status = trace_compare.main(["trace_compare.py", *options, *paths])
            return status, out.getvalue()

    def test_exit_status_tells_whether_every_difference_is_expected(self):
        observed = changed(REFERENCE, "C 30", "C 70")
        status, text = self.run_main(REFERENCE, observed)
        self.assertEqual(status, 1)
        self.assertIn("# alarm\n  UNEXPECTED\n    reference: C 30\n    observed:  C 70\n", text)
        status, text = self.run_main(REFERENCE, observed, "alarm\tC .0\tperiodic flag\n")
        self.assertEqual(status, 0)
        self.assertIn("expected: periodic flag", text)
        self.assertIn("1 difference(s), 0 unexpected", text)

    def test_strict_fails_on_an_unused_entry_and_names_it(self):
        observed = changed(REFERENCE, "C 30", "C 70")
        table = "alarm\tC .0\tperiodic flag\nboot\tDX=....\tno longer differs\n"
        status, text = self.run_main(REFERENCE, observed, table)
        self.assertEqual(status, 0)
        self.assertNotIn("UNUSED", text)
        status, text = self.run_main(REFERENCE, observed, table, ["--strict"])
        self.assertEqual(status, 1)
        self.assertIn("UNUSED entry: boot\tDX=....\tno longer differs\n", text)
        self.assertIn("1 difference(s), 0 unexpected, 1 unused entry", text)
        status, _ = self.run_main(REFERENCE, observed, "alarm\tC .0\tperiodic flag\n", ["--strict"])
        self.assertEqual(status, 0)

    def test_an_unreadable_file_is_status_2(self):
        with redirect_stdout(io.StringIO()):
            import contextlib
            with contextlib.redirect_stderr(io.StringIO()):
                status = trace_compare.main(["trace_compare.py", "/nonexistent/a", "/nonexistent/b"])
        self.assertEqual(status, 2)


if __name__ == "__main__":
    unittest.main()
