#!/usr/bin/env python3
"""Checks the two files `horvil-pc summary` writes, as their readers take them.

  summary_forms_check.py csv  HORVIL_PC RESULTS_DIR
      reads `summary RESULTS_DIR --csv -` with Python's csv module and checks
      the rows, the quoted values and the category column;
  summary_forms_check.py page HORVIL_PC RESULTS_DIR SCREENSHOT
      writes `summary RESULTS_DIR --html`, renders the page in headless
      Chromium (the `chromium` command, or $HORVIL_CHROMIUM), keeps the
      screenshot at SCREENSHOT, decodes the PNG and checks the chart's bars
      are drawn: one block of the bars' colour per category with machines,
      heights in proportion to the counts. Exit 77 (skipped) without Chromium.
"""
import csv
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SKIPPED = 77
BAR_COLOUR = (0x1F, 0x6F, 0xD0)
WINDOW = (1000, 800)

# The fixture's machines by identifier: category, site, failed tests.
EXPECTED = {
    "front desk": ("none", "Main Office", ""),
    "Lab PC 3": ("Three", 'Lab <North> & "Annex"', "5 CMOS Roll; 6 BIOS Roll; 11 Restart repair"),
    "": ("none", "", ""),
    "Reception": ("Five", "Main Office", ""),
    "Back office": ("Four", "Town Hall, 2nd floor", "9 BIOS Leap"),
    "Server room": ("Six", "", "5 CMOS Roll; 6 BIOS Roll"),
}
# Machines per category, in the chart's order, for the categories with any.
BAR_COUNTS = [1, 1, 1, 1, 2]  # Three, Four, Five, Six, none


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check_csv(horvil_pc, results):
    out = subprocess.run([horvil_pc, "summary", results, "--csv", "-"], check=True,
                         capture_output=True).stdout.decode("utf-8")
    if "\r\n" not in out or out.replace("\r\n", "").count("\n") != 0:
        fail("CSV lines do not all end with CR LF")
    rows = list(csv.DictReader(io.StringIO(out, newline="")))
    if len(rows) != len(EXPECTED):
        fail(f"{len(rows)} rows, expected {len(EXPECTED)}")
    for row in rows:
        if row["Machine"] not in EXPECTED:
            fail("unexpected machine " + repr(row["Machine"]))
        category, site, failures = EXPECTED[row["Machine"]]
        got = (row["Category"], row["Site"], row["Failed Tests"])
        if got != (category, site, failures):
            fail(f"{row['Machine']!r}: {got} expected {(category, site, failures)}")
        if row["Set By Hand"] != ("yes" if category in ("Three", "Six") else "no"):
            fail(f"{row['Machine']!r}: set by hand {row['Set By Hand']}")
    front = next(row for row in rows if row["Machine"] == "front desk")
    if front["Runs"] != "3" or front["Provider"] != "Central Computing":
        fail(f"front desk: runs {front['Runs']}, provider {front['Provider']!r}")
    print(f"csv: {len(rows)} rows read back")


def png_pixels(path):
    """The PNG's width, height and rows of (r, g, b) tuples (8-bit RGB or RGBA)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("screenshot is not a PNG")
    at, idat = 8, b""
    width = height = channels = 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace != 0:
                fail(f"PNG form not read here: depth {depth}, colour type {colour}")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + pred) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def bar_blocks(width, rows):
    """Runs of columns holding the bars' colour, each as its bar's height."""
    heights = [sum(1 for row in rows if row[x] == BAR_COLOUR) for x in range(width)]
    blocks, current = [], []
    for height in heights + [0]:
        if height:
            current.append(height)
        elif current:
            blocks.append(max(current))
            current = []
    return blocks


def check_page(horvil_pc, results, screenshot):
    chromium = os.environ.get("HORVIL_CHROMIUM") or shutil.which("chromium") or \
        shutil.which("chromium-browser")
    if not chromium:
        print("SKIP: no chromium (scripts/install-deps installs it)")
        sys.exit(SKIPPED)
    with tempfile.TemporaryDirectory() as directory:
        page = os.path.join(directory, "summary.html")
        subprocess.run([horvil_pc, "summary", results, "--html", page], check=True,
                       stdout=subprocess.DEVNULL)
        if os.path.exists(screenshot):
            os.remove(screenshot)
        # No network while it renders: the page must need none.
        subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu",
                        "--hide-scrollbars", "--force-device-scale-factor=1",
                        "--proxy-server=127.0.0.1:9", "--user-data-dir=" + directory + "/profile",
                        f"--window-size={WINDOW[0]},{WINDOW[1]}",
                        "--screenshot=" + os.path.abspath(screenshot), "file://" + page],
                       check=True, capture_output=True, timeout=120, cwd=directory)
    if not os.path.exists(screenshot):
        fail("chromium wrote no screenshot")
    width, height, rows = png_pixels(screenshot)
    blocks = bar_blocks(width, rows)
    if len(blocks) != len(BAR_COUNTS):
        fail(f"{len(blocks)} bars in the screenshot, expected {len(BAR_COUNTS)}: {blocks}")
    unit = blocks[0]
    for count, bar in zip(BAR_COUNTS, blocks):
        if abs(bar - count * unit) > 2:
            fail(f"bar heights {blocks} not in proportion to {BAR_COUNTS}")
    print(f"page: {width}x{height} screenshot at {screenshot}, bars {blocks}")


def main():
    mode = sys.argv[1]
    if mode == "csv":
        check_csv(sys.argv[2], sys.argv[3])
    elif mode == "page":
        check_page(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        fail("unknown mode " + mode)


if __name__ == "__main__":
    main()
