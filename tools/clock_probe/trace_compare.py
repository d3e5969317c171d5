#!/usr/bin/env python3
"""Compares two clock probe traces section by section.

A trace is the probe's output: a header line, then sections that each start
with "# name". Two traces agree when they have the same sections in the same
order and every section the same lines. A difference is expected when a
table of expected differences explains it; each entry of the table is one
line of three tab-separated fields:

    SECTIONS <tab> PATTERN <tab> REASON

SECTIONS is a shell-style pattern of section names ("set-*", "*"). PATTERN
is a regular expression for the part of a line allowed to differ: two lines
at the same place of a section agree when they are equal once every match of
the patterns of that section's entries is masked out in both (each entry
masks with a character of its own, so two entries never together equate
what neither masks on both sides). An entry holds for a pair of lines
only where its pattern matches both as many times, the entries in the
order of the table. A line that
only one trace has is expected when an entry's pattern matches the whole of
it. Blank lines and lines starting with "#" in the table are comments.

An entry that explains no difference is unused: with --strict it counts
as a failure, so that a table kept beside a trace that changes cannot keep
entries that no longer hold.

Usage: trace_compare.py [--strict] REFERENCE OBSERVED [EXPECTED-DIFFERENCES]
Prints every difference, section by section, with its reason or as
unexpected, then the unused entries; exits 0 when every difference is
expected (and, with --strict, every entry used), 1 when not, 2 when a file
cannot be read.
"""

import fnmatch
import re
import sys
from dataclasses import dataclass, field

HEADER = "(header)"
# The first of the characters that stand for masked parts, one per entry.
FIRST_MASK = 0xE000


@dataclass
class Expected:
    sections: str
    pattern: re.Pattern
    reason: str
    mask: str = "\x00"


@dataclass
class Difference:
    section: str
    reference: str | None
    observed: str | None
    entries: list = field(default_factory=list)

    @property
    def reasons(self):
        return [entry.reason for entry in self.entries]

    @property
    def expected(self):
        return bool(self.entries)


def parse_trace(text):
    """The trace as a list of (section name, [lines]), the lines before the
    first section under the name "(header)"."""
    sections = [(HEADER, [])]
    for raw in text.splitlines():
        line = raw.rstrip("\r")
        if line.startswith("# "):
            sections.append((line[2:].strip(), []))
        elif line.strip():
            sections[-1][1].append(line)
    return sections


def parse_expected(text):
    entries = []
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.rstrip("\r")
        if not line.strip() or line.startswith("#"):
            continue
        parts = line.split("\t")
        if len(parts) != 3 or not all(part.strip() for part in parts):
            raise ValueError(f"expected differences line {number}: not SECTIONS<tab>PATTERN<tab>REASON")
        try:
            pattern = re.compile(parts[1])
        except re.error as error:
            raise ValueError(f"expected differences line {number}: {error}") from error
        entries.append(Expected(parts[0].strip(), pattern, parts[2].strip(),
                                chr(FIRST_MASK + len(entries))))
    return entries


def _entries_for(section, entries):
    return [entry for entry in entries if fnmatch.fnmatchcase(section, entry.sections)]


def _explain_pair(reference, observed, entries):
    """The entries whose masks make the two lines equal, or an empty list."""
    used = []
    left, right = reference, observed
    for entry in entries:
        masked_left, count_left = entry.pattern.subn(entry.mask, left)
        masked_right, count_right = entry.pattern.subn(entry.mask, right)
        # A part allowed to differ is there in both lines, as often.
        if count_left == count_right and (masked_left, masked_right) != (left, right):
            used.append(entry)
            left, right = masked_left, masked_right
        if left == right:
            return used
    return []


def _explain_single(line, entries):
    return [entry for entry in entries if entry.pattern.fullmatch(line)][:1]


def compare(reference_text, observed_text, entries=()):
    """Every difference between the two traces, in section order."""
    reference = parse_trace(reference_text)
    observed = parse_trace(observed_text)
    differences = []
    reference_names = [name for name, _ in reference]
    observed_names = [name for name, _ in observed]
    if reference_names != observed_names:
        for name in reference_names:
            if name not in observed_names:
                differences.append(Difference(name, f"# {name}", None))
        for name in observed_names:
            if name not in reference_names:
                differences.append(Difference(name, None, f"# {name}"))
        common = [name for name in reference_names if name in observed_names]
        if common != [name for name in observed_names if name in reference_names]:
            differences.append(Difference(HEADER, "sections in order " + " ".join(reference_names),
                                          "sections in order " + " ".join(observed_names)))
    observed_by_name = dict(observed)
    for name, reference_lines in reference:
        if name not in observed_by_name:
            continue
        observed_lines = observed_by_name[name]
        section_entries = _entries_for(name, entries)
        for index in range(max(len(reference_lines), len(observed_lines))):
            left = reference_lines[index] if index < len(reference_lines) else None
            right = observed_lines[index] if index < len(observed_lines) else None
            if left == right:
                continue
            if left is not None and right is not None:
                used = _explain_pair(left, right, section_entries)
            else:
                used = _explain_single(left if left is not None else right, section_entries)
            differences.append(Difference(name, left, right, used))
    return differences


def unused_entries(differences, entries):
    """The entries of the table that explain none of the differences."""
    used = {id(entry) for difference in differences for entry in difference.entries}
    return [entry for entry in entries if id(entry) not in used]


def report(differences, unused=()):
    """The differences as text, grouped by section, then the unused entries."""
    out = []
    section = None
    for difference in differences:
        if difference.section != section:
            section = difference.section
            out.append(f"# {section}")
        verdict = ("expected: " + "; ".join(difference.reasons)) if difference.expected else "UNEXPECTED"
        out.append(f"  {verdict}")
        out.append(f"    reference: {difference.reference if difference.reference is not None else '(none)'}")
        out.append(f"    observed:  {difference.observed if difference.observed is not None else '(none)'}")
    for entry in unused:
        out.append(f"UNUSED entry: {entry.sections}\t{entry.pattern.pattern}\t{entry.reason}")
    unexpected = sum(1 for difference in differences if not difference.expected)
    summary = f"{len(differences)} difference(s), {unexpected} unexpected"
    if unused:
        summary += f", {len(unused)} unused entr{'y' if len(unused) == 1 else 'ies'}"
    out.append(summary)
    return "\n".join(out) + "\n"


def main(argv):
    strict = len(argv) > 1 and argv[1] == "--strict"
    if strict:
        argv = argv[:1] + argv[2:]
    if len(argv) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    try:
        with open(argv[1], encoding="ascii", errors="replace") as file:
            reference = file.read()
        with open(argv[2], encoding="ascii", errors="replace") as file:
            observed = file.read()
        entries = []
        if len(argv) == 4:
            with open(argv[3], encoding="utf-8") as file:
                entries = parse_expected(file.read())
    except (OSError, ValueError) as error:
        sys.stderr.write(f"trace_compare: {error}\n")
        return 2
    differences = compare(reference, observed, entries)
    unused = unused_entries(differences, entries) if strict else []
    sys.stdout.write(report(differences, unused))
    return 0 if all(difference.expected for difference in differences) and not unused else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
