#!/usr/bin/env python3
"""Reads a results database written by the database writer with Python's csv
module, as its users do, and checks that every line gives 33 columns with the
values intact.

Usage: results_database_csv_check.py <records_results_database_unittest executable>
"""
import csv
import os
import subprocess
import sys
import tempfile

EXPECTED_ROWS = [
    None,  # the header, checked by its labels below
    {
        "Installation Name": "Springfield Clinic, East Wing",
        "Contact Name": "Byron, Ada",
        "Phone Number": "555-0142, ext. 12",
        "Machine Identifier": "15 monitor, tower",
        "Command line": "/AQ, REPORT1.RPT",
        "Finish Message": "v33",
    },
    {"Installation Name": "Plain", "Win. Dir.": "", "Init. Field": "v1"},
]


def main():
    test_program = sys.argv[1]
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "Horvil.Dat")
        environment = dict(os.environ, HORVIL_CSV_OUT=path)
        subprocess.run(
            [test_program, "--gtest_filter=DatabaseFixture.DatabaseForOutsideReaders"],
            env=environment, check=True, stdout=subprocess.DEVNULL)
        with open(path, newline="", encoding="cp437") as database:
            rows = list(csv.reader(database, skipinitialspace=True))
    failures = []
    if len(rows) != len(EXPECTED_ROWS):
        failures.append(f"{len(rows)} rows, expected {len(EXPECTED_ROWS)}")
    for number, row in enumerate(rows, start=1):
        if len(row) != 33:
            failures.append(f"row {number} has {len(row)} columns")
    header = rows[0] if rows else []
    if header[:2] != ["Init. Field", "Command line"] or header[-1:] != ["Finish Message"]:
        failures.append(f"header reads {header}")
    for number, expected in enumerate(EXPECTED_ROWS[1:], start=2):
        if number > len(rows):
            break
        values = dict(zip(header, rows[number - 1]))
        for label, value in expected.items():
            if values.get(label) != value:
                failures.append(f"row {number} {label!r}: {values.get(label)!r} != {value!r}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
