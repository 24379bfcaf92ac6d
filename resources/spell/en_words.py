#!/usr/bin/env python3
"""The English speller's word list from a hunspell dictionary.

Usage: en_words.py DIC AFF OUT

Every stem of DIC is expanded by unmunch (hunspell-tools) into its forms;
OUT holds each form once, in ISO-8859-1, one a line, sorted by byte. A
form with a character outside Latin-1 is left out.
"""
import subprocess
import sys


def main():
    dic, aff, out = sys.argv[1:4]
    forms = subprocess.run(["unmunch", dic, aff], check=True, capture_output=True).stdout
    words = set()
    for line in forms.decode("utf-8", errors="replace").splitlines():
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
