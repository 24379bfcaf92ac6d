#!/usr/bin/env python3
"""Word counts of the English fortunes as "word,count" lines.

Usage: fortune_counts.py OUT

The files are those Debian's fortunes and fortunes-min packages install
directly under /usr/share/games/fortunes (their English collections). A
word is a run of letters and apostrophes, apostrophes at either end
dropped; it is counted as written and, when capitalised, also under its
lower-case form, so that a speller's suggestion finds its frequency in
either case. Lines are sorted by byte, in ISO-8859-1.
"""
import collections
import re
import subprocess
import sys

FOLDER = "/usr/share/games/fortunes/"


def collections_files():
    listed = subprocess.run(["dpkg", "-L", "fortunes", "fortunes-min"],
                            capture_output=True, text=True).stdout.split()
    return sorted(p for p in listed
                  if p.startswith(FOLDER) and "/" not in p[len(FOLDER):]
                  and "." not in p[len(FOLDER):])


def count(counts, w):
    """Counts a word as written and, when capitalised, in lower case too."""
    if not w:
        return
    counts[w] += 1
    if w[0].isupper() and w[1:].islower():
        counts[w.lower()] += 1


def write_counts(counts, out):
    """Writes "word,count" lines sorted by their ISO-8859-1 bytes."""
    with open(out, "wb") as f:
        for w in sorted(counts, key=lambda x: x.encode("latin-1")):
            f.write(("%s,%d\n" % (w, counts[w])).encode("latin-1"))


def main():
    out = sys.argv[1]
    counts = collections.Counter()
    word = re.compile(r"[A-Za-z']+")
    for path in collections_files():
        with open(path, encoding="latin-1") as f:
            for m in word.finditer(f.read()):
                count(counts, m.group(0).strip("'"))
    write_counts(counts, out)


if __name__ == "__main__":
    main()
