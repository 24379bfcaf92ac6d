#!/usr/bin/env python3
"""Word counts of French prose as "word,count" lines.

Usage: fr_counts.py OUT

The text is the French translation of the Debian Reference that Debian's
debian-reference-fr package installs (its plain-text form). A word is a
run of letters of ISO-8859-1; an apostrophe ends a word ("l'accès" counts
"l" and "accès"), a hyphen inside a word keeps it whole ("peut-être"). A
word is counted as written and, when capitalised, also under its
lower-case form, so that a speller's suggestion finds its frequency in
either case. Lines are sorted by byte, in ISO-8859-1.
"""
import collections
import gzip
import re
import subprocess
import sys

from fortune_counts import count, write_counts


def texts():
    listed = subprocess.run(["dpkg", "-L", "debian-reference-fr"],
                            capture_output=True, text=True).stdout.split()
    return sorted(p for p in listed if p.endswith(".fr.txt.gz"))


def main():
    out = sys.argv[1]
    counts = collections.Counter()
    letters = "A-Za-z\u00c0-\u00d6\u00d8-\u00f6\u00f8-\u00ff"
    word = re.compile("[%s]+(?:-[%s]+)*" % (letters, letters))
    for path in texts():
        with gzip.open(path, "rt", encoding="utf-8") as f:
            for m in word.finditer(f.read()):
                count(counts, m.group(0))
    write_counts(counts, out)


if __name__ == "__main__":
    main()
