#!/usr/bin/env python3
"""Turns Debian's fortune collections into a CSV file of documents.

Each collection under the fortunes folder is a text file of fortunes
separated by lines that hold only "%". Every fortune becomes one row:
id, category (the collection's file name) and text. Offensive collections
(the off/ folder) are left out, and so is any file that is not plain UTF-8
text (the .dat index files, for instance).

    make_fortunes_csv.py OUTPUT.csv [FORTUNES_DIR]
"""
import csv
import os
import sys

DEFAULT_DIR = "/usr/share/games/fortunes"


def collections(folder):
    """Yields (name, text) for each readable collection, in name order."""
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        # .u8 names are links to the same collections; .dat files are indexes.
        if name.endswith((".dat", ".u8")) or os.path.islink(path) or not os.path.isfile(path):
            continue
        try:
            with open(path, encoding="utf-8") as f:
                yield name, f.read()
        except UnicodeDecodeError:
            continue


def fortunes(text):
    """Splits a collection at lines holding only '%'."""
    current = []
    for line in text.splitlines():
        if line.strip() == "%":
            if current:
                yield "\n".join(current).strip("\n")
            current = []
        else:
            current.append(line.rstrip())
    if any(l.strip() for l in current):
        yield "\n".join(current).strip("\n")


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out, folder = argv[1], argv[2] if len(argv) > 2 else DEFAULT_DIR
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    count = 0
    with open(out, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(["id", "category", "text"])
        for name, text in collections(folder):
            for fortune in fortunes(text):
                if not fortune.strip():
                    continue
                count += 1
                w.writerow([count, name, fortune])
    print(f"make_fortunes_csv: {count} documents in {out}", file=sys.stderr)
    return 0 if count else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
