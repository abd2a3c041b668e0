#!/usr/bin/python3
"""The checks of scripts/test-windows-package that look inside pictures and files.

    map DISPLAY X Y WIDTH HEIGHT SHOT.png DATA_FOLDER LAYOUT [seat:N=STATE | printer:N=STATE ...]
        Grabs the main window's client area (WIDTH x HEIGHT at X,Y on DISPLAY) into SHOT.png and
        tells, at every seat and printer of the map, which of the data folder's pictures it shows.
        STATE is in-order, faulty or maintenance; every place not named must be in order. LAYOUT
        is what window_layout printed: where the main window puts each seat's and printer's
        picture, and the window's back colour.
    screen DISPLAY SHOT.png [X Y WIDTH HEIGHT]
        Grabs the screen, or that part of it, into SHOT.png.
    write-assets FOLDER
        Writes hosts.csv and printers.csv for classroom-assets-admin import-assets.
    check-export FILE
        Checks the asset list classroom-assets-admin export-assets wrote after those two imports.
    check-fixture DATABASE EXPECTED.json
        Checks that the database holds the rows of the Access fixture, as EXPECTED.json lists them.

Each prints what it found; the exit status is 0 when the check holds, 1 when not.
"""

import csv
import io
import json
import math
import re
import sqlite3
import sys
from pathlib import Path

from PIL import Image, ImageChops, ImageGrab, ImageStat

STATES = ("in-order", "faulty", "maintenance")
SEAT_PICTURES = {"in-order": "pc04.ico", "faulty": "broken01.ico", "maintenance": "maintain01.ico"}
PRINTER_PICTURES = {"in-order": "print.bmp", "faulty": "broken01.ico", "maintenance": "maintain01.ico"}


def room_size():
    """How many seats and printers the room has, as the program's one statement of it says."""
    header = Path(__file__).resolve().parent.parent / "src" / "cases" / "ClassroomSize.h"
    text = header.read_text(encoding="utf-8")
    counts = {}
    for name in ("seatCount", "printerCount"):
        m = re.search(r"constexpr int %s = (\d+);" % name, text)
        if not m:
            raise SystemExit(f"{header}: no {name}")
        counts[name] = int(m.group(1))
    return counts["seatCount"], counts["printerCount"]


def form1_places(layout):
    """The seats' and printers' pictures (left, top, width, height in pixels) by their number, and
    the main window's back colour, as window_layout printed them."""
    seats, printers, back = {}, {}, None
    for line in Path(layout).read_text(encoding="utf-8").splitlines():
        window, control, *numbers = line.split("\t")
        if window != "Form1":
            continue
        if control == "Form1":
            back = tuple(int(numbers[4][i : i + 2], 16) for i in (1, 3, 5))
            continue
        m = re.fullmatch(r"Image([12])\((\d+)\)", control)
        if m:
            places = seats if m.group(1) == "1" else printers
            places[int(m.group(2)) + 1] = tuple(int(v) for v in numbers[:4])
    seat_count, printer_count = room_size()
    if sorted(seats) != list(range(1, seat_count + 1)) or sorted(printers) != list(range(1, printer_count + 1)) \
            or back is None:
        raise SystemExit(f"{layout}: expected the main window with seats 1 to {seat_count} and printers 1 to "
                         f"{printer_count}, read seats {sorted(seats)} and printers {sorted(printers)}")
    return seats, printers, back


def reference(folder, name, size, back):
    # The picture as the map stretches it into its frame, its transparent parts on the window's colour.
    image = Image.open(Path(folder) / name).convert("RGBA").resize(size, Image.BILINEAR)
    return Image.alpha_composite(Image.new("RGBA", size, back + (255,)), image).convert("RGB")


def difference(a, b):
    return sum(ImageStat.Stat(ImageChops.difference(a, b)).mean) / 3


def check_map(args):
    display, (x, y, width, height), shot, folder, layout = args[0], map(int, args[1:5]), *args[5:8]
    expected = {}
    for claim in args[8:]:
        m = re.fullmatch(r"(seat|printer):(\d+)=(%s)" % "|".join(STATES), claim)
        if not m:
            raise SystemExit(f"not a place and state: {claim}")
        expected[(m.group(1), int(m.group(2)))] = m.group(3)
    seats, printers, back = form1_places(layout)
    window = ImageGrab.grab(xdisplay=display).crop((x, y, x + width, y + height))

    wrong = []
    counts = {state: 0 for state in STATES}
    for kind, places, pictures in (("seat", seats, SEAT_PICTURES), ("printer", printers, PRINTER_PICTURES)):
        for number, (left, top, width, height) in sorted(places.items()):
            box = (left, top, left + width, top + height)
            size = (width, height)
            seen = window.crop(box)
            scores = sorted((difference(seen, reference(folder, pictures[s], size, back)), s) for s in STATES)
            (best, state), (second, _) = scores[0], scores[1]
            # A clear likeness: close to one picture and well apart from the next.
            shown = state if best <= 30 and best * 2 <= second else "unclear"
            want = expected.get((kind, number), "in-order")
            if shown in counts:
                counts[shown] += 1
            if shown != want:
                detail = ", ".join(f"{s} {d:.0f}" for d, s in scores)
                wrong.append(f"{kind} {number} shows {shown} where {want} was expected (differences: {detail})")
    window.save(shot)
    summary = ", ".join(f"{n} {s}" for s, n in counts.items() if n)
    if wrong:
        print("; ".join(wrong[:6]) + (f"; and {len(wrong) - 6} more" if len(wrong) > 6 else ""))
        return 1
    print(f"{len(seats)} seats and {len(printers)} printers as expected ({summary})")
    return 0


def grab_screen(args):
    screen = ImageGrab.grab(xdisplay=args[0])
    if len(args) == 6:
        x, y, width, height = map(int, args[2:6])
        screen = screen.crop((x, y, x + width, y + height))
    screen.save(args[1])
    return 0


# What import-assets brings in and export-assets must give back: (group, name, number, spec, price,
# purchase date, quantity, years of use). The spec holds the separator, quotes and Chinese text.
HOSTS = [
    ("1", "桌上型電腦 甲", "PC-0001", 'i5, 16 GB "教室"', "25000", "2024-03-01", "1", "5"),
    ("2", "桌上型電腦 乙", "PC-0002", "i5, 16 GB", "25000", "2024-03-01", "1", "5"),
    ("3", "教師機", "PC-0003", "i7；32 GB", "1250.5", "2023-09-15", "1", "6"),
]
PRINTERS = [
    ("1", "雷射印表機", "PR-0001", "A4 黑白", "8900", "2022-01-20", "1", "7"),
]
HEADINGS = ["組別", "資產名稱", "資產編號", "規格", "價格", "購買日期", "數量", "使用年限"]


def write_assets(args):
    folder = Path(args[0])
    for name, rows in (("hosts.csv", HOSTS), ("printers.csv", PRINTERS)):
        out = io.StringIO()
        writer = csv.writer(out, lineterminator="\r\n")
        writer.writerow(HEADINGS)
        writer.writerows(rows)
        # As a spreadsheet saves "CSV UTF-8": with a byte-order mark.
        (folder / name).write_bytes(b"\xef\xbb\xbf" + out.getvalue().encode("utf-8"))
    return 0


def check_export(args):
    data = Path(args[0]).read_bytes()
    problems = []
    if not data.startswith(b"\xef\xbb\xbf"):
        problems.append("no UTF-8 byte-order mark")
    text = data.decode("utf-8-sig")
    if re.search(r"(?<!\r)\n", text) or not text.endswith("\r\n"):
        problems.append("a line that does not end in CR LF")
    rows = list(csv.reader(io.StringIO(text, newline="")))
    if not rows or rows[0] != HEADINGS:
        problems.append(f"heading row {rows[0] if rows else None}, expected {HEADINGS}")
    # The grid's rotation: a host, (no monitor), a printer, and again; a table that runs out drops out.
    expected = [HOSTS[0], PRINTERS[0], HOSTS[1], HOSTS[2]]
    body = rows[1:]
    if len(body) != len(expected):
        problems.append(f"{len(body)} assets, expected {len(expected)}")
    for i, (got, want) in enumerate(zip(body, expected), start=2):
        if len(got) != 8:
            problems.append(f"line {i} has {len(got)} cells")
            continue
        # The texts and whole numbers come back as written; price and date as the grid shows them
        # in the system's locale, so only their value is compared.
        for c in (0, 1, 2, 3, 6, 7):
            if got[c] != want[c]:
                problems.append(f"line {i} {HEADINGS[c]}: {got[c]!r}, expected {want[c]!r}")
        try:
            price = float(got[4].replace(",", ""))
        except ValueError:
            price = None
        if price is None or not math.isclose(price, float(want[4])):
            problems.append(f"line {i} 價格: {got[4]!r}, expected the value {want[4]}")
        year, month, day = (int(v) for v in want[5].split("-"))
        numbers = [int(v) for v in re.findall(r"\d+", got[5])]
        if sorted(numbers) != sorted([year, month, day]):
            problems.append(f"line {i} 購買日期: {got[5]!r}, expected the date {want[5]}")
    if problems:
        print("; ".join(problems))
        return 1
    print(f"heading row and {len(body)} assets in the grid's order, CR LF lines, with a byte-order mark")
    return 0


def same(got, want):
    # Access keeps "" and Null apart, and so does the import.
    if isinstance(want, float) or isinstance(got, float):
        return isinstance(got, (int, float)) and isinstance(want, (int, float)) and math.isclose(got, want)
    return got == want


def check_fixture(args):
    database, expected = args[0], json.loads(Path(args[1]).read_text(encoding="utf-8"))
    db = sqlite3.connect(Path(database).resolve().as_uri() + "?mode=ro", uri=True)
    problems, counts = [], []
    for table, content in expected["tables"].items():
        columns = content["columns"]
        asset = len(columns) > 7 and columns[:8] == HEADINGS
        if asset:
            # The asset tables keep their first eight columns, under their own names.
            stored = [row[1] for row in db.execute(f'PRAGMA table_info("{table}")')]
            if stored != columns[:8]:
                problems.append(f"{table} has columns {stored}, expected {columns[:8]}")
                continue
            columns = columns[:8]
        names = ", ".join(f'"{c}"' for c in columns)
        rows = db.execute(f'SELECT {names} FROM "{table}" ORDER BY rowid').fetchall()
        want_rows = [row[: len(columns)] for row in content["rows"]]
        if len(rows) != len(want_rows):
            problems.append(f"{table}: {len(rows)} rows, expected {len(want_rows)}")
        for i, (got, want) in enumerate(zip(rows, want_rows), start=1):
            for column, g, w in zip(columns, got, want):
                if not same(g, w):
                    problems.append(f"{table} row {i} {column}: {g!r}, expected {w!r}")
        counts.append(f"{table} {len(rows)}")
    if problems:
        print("; ".join(problems[:8]))
        return 1
    print("every row as the fixture holds it: " + ", ".join(counts))
    return 0


COMMANDS = {"map": check_map, "screen": grab_screen, "write-assets": write_assets, "check-export": check_export,
            "check-fixture": check_fixture}

if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS:
        print(__doc__)
        sys.exit(2)
    sys.exit(COMMANDS[sys.argv[1]](sys.argv[2:]))
