#!/usr/bin/env python3
"""A speller's word list in ISO-8859-1 from a UTF-8 word list.

Usage: latin1_list.py IN OUT

OUT holds each word of IN (one a line) once, in ISO-8859-1, sorted by
byte. A word with a character outside Latin-1 is left out.
"""
import sys


def main():
    source, out = sys.argv[1:3]
    words = set()
    with open(source, encoding="utf-8", errors="replace") as f:
        for line in f:
            word = line.strip()
            if not word or "\ufffd" in word:
                continue
            try:
                words.add(word.encode("iso-8859-1"))
            except UnicodeEncodeError:
                continue
    with open(out, "wb") as f:
        for word in sorted(words):
            f.write(word + b"\n")


if __name__ == "__main__":
    main()
