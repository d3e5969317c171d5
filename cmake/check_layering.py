#!/usr/bin/env python3
"""The layering of the tree: which part may include which.

Reads every #include of the C++ files under src/, scenarios/, bench/,
tests-e2e/ and fuzz/, finds the file of the tree it names, and reports each include
that points a forbidden way, as FILE:LINE: the include and the rule it
breaks. The parts and their allowed arrows are the tables below; the build's
include roots enforce the same arrows for what each target links.

Usage: check_layering.py [TREE]   (TREE: the repository, by default the
folder above this script's own). Exit status 0 when every include keeps to
the rules, 1 when one does not.
"""
import os
import re
import sys
from dataclasses import dataclass

# The folders that hold C++ files, and the C++ files' endings.
SOURCE_ROOTS = ["src", "scenarios", "bench", "tests-e2e", "fuzz"]
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc")

# The root that includes are written from ("platform/sim/chip/rtc_chip.h").
INCLUDE_ROOT = "src"

# The simulated PC, from the bottom up: each part may include the ones
# below it, never one above (the chip knows nothing of the BIOS).
SIM = ["sim/time", "sim/chip", "sim/cpu", "sim/bios", "sim/dos", "sim/command", "sim/machine"]

# The system, and run_data: a leaf of plain records inside it.
SYSTEM = ["system", "run_data"]

# Everything that goes into the programs.
PRODUCT = ["platform", *SIM, "term", "headless", *SYSTEM, "app"]

# Test support: the fakes of the platform services and the fixtures.
TESTING = ["fakes", "testing/sim", "testing/system", "testing/programs", "testing/term"]

# The part of every folder that holds C++ files: the files directly in the
# folder, not those of its subfolders. A folder not listed here is an error.
PART_OF_FOLDER = {
    "src/platform": "platform",
    "src/platform/sim/time": "sim/time",
    "src/platform/sim/chip": "sim/chip",
    "src/platform/sim/cpu": "sim/cpu",
    "src/platform/sim/bios": "sim/bios",
    "src/platform/sim/dos": "sim/dos",
    "src/platform/sim/command": "sim/command",
    "src/platform/sim/machine": "sim/machine",
    "src/platform/term": "term",
    "src/platform/headless": "headless",
    "src/run": "system",
    "src/options": "system",
    "src/clock": "system",
    "src/y2k": "system",
    "src/screen": "system",
    "src/records": "system",
    "src/run_data": "run_data",
    "src/app": "app",
    "src/testing/fakes": "fakes",
    "src/testing/sim": "testing/sim",
    "src/testing/system": "testing/system",
    "src/testing/programs": "testing/programs",
    "src/testing/term": "testing/term",
    "scenarios": "scenarios",
    "bench": "bench",
    "tests-e2e": "tests-e2e",
    "fuzz": "fuzz",
}

# The parts that each part may include; every other arrow is forbidden.
MAY_INCLUDE = {
    # The interface the system calls.
    "platform": ["platform"],
    # The simulated PC: the interface, itself and the parts below it.
    **{part: ["platform", *SIM[: SIM.index(part) + 1]] for part in SIM},
    # The front ends: neither knows the simulated PC nor the other.
    "term": ["platform", "term"],
    "headless": ["platform", "headless"],
    # The system, over the platform interface only.
    "system": ["platform", *SYSTEM],
    "run_data": ["platform", "run_data"],
    # The programs: the whole product.
    "app": PRODUCT,
    # Test support: each fixture over what it is a fixture of.
    "fakes": ["platform", "fakes"],
    "testing/sim": ["platform", *SIM, "fakes", "testing/programs", "testing/sim"],
    "testing/system": ["platform", *SYSTEM, "fakes", "testing/system"],
    "testing/programs": ["testing/programs"],
    "testing/term": ["platform", "term", "fakes", "testing/term"],
    # Whole runs, benchmarks, end-to-end tests and the fuzzing harnesses:
    # everything and their own.
    "scenarios": [*PRODUCT, *TESTING, "scenarios"],
    "bench": [*PRODUCT, *TESTING, "bench"],
    "tests-e2e": [*PRODUCT, *TESTING, "tests-e2e"],
    "fuzz": [*PRODUCT, *TESTING, "fuzz"],
}

# A unit test (*_unittest.cpp) keeps to its folder's rule and may also
# include these: test support; for a test of the simulated PC the whole
# simulated PC (such a test may build a whole machine); for a contract test
# of the fakes the services the fakes are held to.
UNIT_TEST_SUFFIX = "_unittest.cpp"
UNIT_TESTS_MAY_ALSO_INCLUDE = {
    **{part: TESTING for part in PRODUCT + TESTING},
    **{part: [*TESTING, *SIM] for part in SIM},
    # The contract tests of the fakes run the same cases against the
    # machine's own services: the simulated PC's and the headless keyboard.
    "fakes": [*TESTING, *SIM, "headless"],
}

# An include line, and the file name of one in quotes or in brackets.
INCLUDE_LINE = re.compile(r"^\s*#\s*include\b\s*(.*?)\s*$")
FILE_NAME = re.compile(r'^("([^"]+)"|<([^>]+)>)')


@dataclass(frozen=True)
class Finding:
    """One include that breaks a rule: where it stands and what it breaks."""

    path: str  # relative to the tree, with forward slashes
    line: int
    include: str  # the include as written, quotes or brackets included
    rule: str

    def __str__(self):
        return f"{self.path}:{self.line}: #include {self.include}: {self.rule}"


def part_of(path):
    """The part of a file of the tree (a path relative to it), or None."""
    return PART_OF_FOLDER.get(os.path.dirname(path))


def source_files(tree):
    """The C++ files of the tree, as sorted paths relative to it."""
    files = []
    for root in SOURCE_ROOTS:
        for folder, subfolders, names in os.walk(os.path.join(tree, root)):
            subfolders.sort()
            for name in names:
                if name.endswith(SOURCE_ENDINGS):
                    files.append(os.path.relpath(os.path.join(folder, name), tree))
    return sorted(path.replace(os.sep, "/") for path in files)


def resolve_include(tree, includer, name, quoted):
    """The file of the tree that an include names (relative to the tree), or
    None: a quoted include is looked for beside its file and then below the
    include root, as the compiler does; one in brackets below the include
    root only (anything else is a system header)."""
    candidates = [os.path.join(os.path.dirname(includer), name)] if quoted else []
    candidates.append(os.path.join(INCLUDE_ROOT, name))
    for candidate in candidates:
        if os.path.isfile(os.path.join(tree, candidate)):
            return os.path.normpath(candidate).replace(os.sep, "/")
    return None


def allowed_parts(includer):
    """The parts that a file may include, by its part and its kind."""
    part = part_of(includer)
    allowed = list(MAY_INCLUDE[part])
    if includer.endswith(UNIT_TEST_SUFFIX):
        allowed += UNIT_TESTS_MAY_ALSO_INCLUDE.get(part, [])
    return list(dict.fromkeys(allowed))


def arrow_rule(includer, target):
    """Why the include of `target` from `includer` is forbidden, or None."""
    part, target_part = part_of(includer), part_of(target)
    if target_part is None:
        return f"{target} is in no part of the layering table"
    if target_part in allowed_parts(includer):
        return None
    if target_part in TESTING and part in PRODUCT:
        return (
            f"product code ({part}) never includes test support ({target_part}); "
            "only unit tests, src/testing, scenarios, bench and tests-e2e do"
        )
    allowed = ", ".join(allowed_parts(includer))
    kind = "a unit test of " if includer.endswith(UNIT_TEST_SUFFIX) else ""
    return f"{kind}{part} may not include {target_part} (it may include {allowed})"


def include_rule(tree, includer, name, quoted):
    """Why the include of `name` (quoted, or in brackets) breaks a rule, or
    None."""
    if ".." in name.replace("\\", "/").split("/"):
        return "a relative include that climbs out of its folder"
    if os.path.isabs(name):
        return "a host path, not a file of the tree"
    target = resolve_include(tree, includer, name, quoted)
    if target is None:
        return "names no file of the tree" if quoted else None
    return arrow_rule(includer, target)


def check_file(tree, path):
    """The findings of one C++ file of the tree."""
    findings = []
    with open(os.path.join(tree, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, start=1):
            include = INCLUDE_LINE.match(line)
            if not include:
                continue
            file_name = FILE_NAME.match(include.group(1))
            written = file_name.group(1) if file_name else include.group(1)
            if part_of(path) is None:
                rule = "this file is in no part of the layering table"
            elif not file_name:
                rule = "not a file name in quotes or brackets"
            elif file_name.group(2) is not None:
                rule = include_rule(tree, path, file_name.group(2), quoted=True)
            else:
                rule = include_rule(tree, path, file_name.group(3), quoted=False)
            if rule:
                findings.append(Finding(path, number, written, rule))
    return findings


def check_tree(tree):
    """The findings of every C++ file of the tree, in file and line order."""
    return [finding for path in source_files(tree) for finding in check_file(tree, path)]


def main(arguments):
    tree = arguments[1] if len(arguments) > 1 else os.path.join(os.path.dirname(__file__), "..")
    tree = os.path.abspath(tree)
    files = source_files(tree)
    if not files:
        print(f"{tree}: no C++ files under {', '.join(SOURCE_ROOTS)}", file=sys.stderr)
        return 1
    findings = check_tree(tree)
    for finding in findings:
        print(finding)
    if findings:
        print(f"{len(findings)} include(s) break the layering", file=sys.stderr)
        return 1
    print(f"{len(files)} files: every include keeps to the layering")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
