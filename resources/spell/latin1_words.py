#!/usr/bin/env python3
"""A speller's word list from a UTF-8 word list (one word a line).

Usage: latin1_words.py IN OUT

OUT holds each word once, in ISO-8859-1, one a line, sorted by byte. A
word with a character outside Latin-1 is left out.
"""
import sys


def write_latin1_words(text, out):
    """Writes the distinct non-empty lines of the text that Latin-1 can
    hold, encoded so, sorted by byte, one a line."""
    words = set()
    for line in text.splitlines():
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


def main():
    source, out = sys.argv[1:3]
    with open(source, "rb") as f:
        write_latin1_words(f.read().decode("utf-8", errors="replace"), out)


if __name__ == "__main__":
    main()
