#!/usr/bin/env python3
"""The English speller's word list from a hunspell dictionary.

Usage: en_words.py DIC AFF OUT

Every stem of DIC is expanded by unmunch (hunspell-tools) into its forms;
OUT holds each form once, in ISO-8859-1, one a line, sorted by byte. A
form with a character outside Latin-1 is left out.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from latin1_words import write_latin1_words  # noqa: E402


def main():
    dic, aff, out = sys.argv[1:4]
    forms = subprocess.run(["unmunch", dic, aff], check=True, capture_output=True).stdout
    write_latin1_words(forms.decode("utf-8", errors="replace"), out)


if __name__ == "__main__":
    main()
