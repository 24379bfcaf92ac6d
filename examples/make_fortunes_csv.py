#!/usr/bin/env python3
"""Turns Debian's fortune collections into a CSV file of documents.

Each collection under the fortunes folder is a text file of fortunes
separated by lines that hold only "%". Every fortune becomes one row:
id, category (the collection's file name) and text. Offensive collections
(the off/ folder) are left out, and so is any file that is not plain UTF-8
text (the .dat index files, for instance).

    make_fortunes_csv.py OUTPUT.csv [FORTUNES_DIR] [--held-out N HELD.csv]

With --held-out, N fortunes spread evenly over the collections (every
k-th) go to HELD.csv instead of OUTPUT.csv, with their own ids: documents
the demo scores against what it learnt from the others.
"""
import csv
import os
import sys

DEFAULT_DIR = "/usr/share/games/fortunes"
CHINESE_COLLECTIONS = ("chinese", "song100", "tang300")


def collections(folder):
    """Yields (name, text) for each readable collection, in name order."""
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        # .u8 names are links to the same collections; .dat files are indexes;
        # fortunes-zh puts its Chinese collections beside the English ones.
        if name.endswith((".dat", ".u8")) or os.path.islink(path) or not os.path.isfile(path):
            continue
        if name in CHINESE_COLLECTIONS:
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


def write(path, rows):
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(["id", "category", "text"])
        w.writerows(rows)


def main(argv):
    args = argv[1:]
    held, held_path = 0, None
    if "--held-out" in args:
        at = args.index("--held-out")
        try:
            held, held_path = int(args[at + 1]), args[at + 2]
        except (IndexError, ValueError):
            print(__doc__.strip(), file=sys.stderr)
            return 2
        del args[at:at + 3]
    if not args:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out, folder = args[0], args[1] if len(args) > 1 else DEFAULT_DIR
    rows = []
    for name, text in collections(folder):
        for fortune in fortunes(text):
            if fortune.strip():
                rows.append([len(rows) + 1, name, fortune])
    # Every step-th fortune is held out, the first `held` of them.
    step = max(1, len(rows) // held) if held > 0 else 0
    parts = {out: [], held_path: []}
    for r in rows:
        out_of = step and r[0] % step == 0 and r[0] // step <= held
        parts[held_path if out_of else out].append(r)
    for path, part in parts.items():
        if path:
            os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
            write(path, part)
            print(f"make_fortunes_csv: {len(part)} documents in {path}", file=sys.stderr)
    return 0 if rows else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
