#!/usr/bin/env python3
"""Writes the expected generated Autoexec.bat of each variant, from the table
of variants, for the machine the tests set up: home D:\\NET\\Y2K, working
location C:\\TEMP, command line /C, DOS clock 1999-12-31 23:59:55."""

HOME = ("D:", "\\NET\\Y2K")
WORK = ("C:", "\\TEMP")
COMMAND_LINE = "/C"

# variant: (drive and directory, sets Y2KXORG, filler lines, marks the restart run)
VARIANTS = {
    1: (WORK, True, 206, False),
    2: (HOME, False, 200, True),
    3: (HOME, True, 203, False),
    4: (WORK, False, 200, True),
}

for number, (place, marker, fillers, marks) in VARIANTS.items():
    lines = [
        "@Rem Horvil created this temporary file.",
        "@Rem Created 1999-12-31 / 23:59:55",
        "@echo off",
        "rem Original autoexec.bat is renamed ~Autoexe.Y2k",
        place[0],
        "cd " + place[1],
    ]
    if marker:
        lines.append("Set Y2KXORG=TRUE")
    lines += [":" * 64] * fillers
    lines.append("Horvil.exe " + COMMAND_LINE + (" -FB" if marks else ""))
    with open(f"autoexec_variant{number}.bat", "wb") as out:
        out.write(("".join(line + "\r\n" for line in lines)).encode("ascii"))
