#!/usr/bin/env python3
"""Word lists of the language identifier "languages.lid".

Usage: make_language_lists.py OUT_DIR ID:ENCODING:PATH...

Each list is lower-cased and written twice into OUT_DIR: ID.latin1 in
ISO-8859-1 (words that encoding cannot hold are left out) and ID.utf8 in
UTF-8, one word a line, repeats removed.
"""
import os
import sys


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for spec in sys.argv[2:]:
        lang_id, encoding, path = spec.split(":", 2)
        words = set()
        with open(path, "rb") as f:
            for raw in f:
                word = raw.rstrip(b"\r\n").decode(encoding, errors="replace").strip()
                if word and "\ufffd" not in word:
                    words.add(word.lower())
        ordered = sorted(words)
        with open(os.path.join(out_dir, lang_id + ".utf8"), "wb") as f:
            f.write("".join(w + "\n" for w in ordered).encode("utf-8"))
        with open(os.path.join(out_dir, lang_id + ".latin1"), "wb") as f:
            for w in ordered:
                try:
                    f.write((w + "\n").encode("iso-8859-1"))
                except UnicodeEncodeError:
                    pass


if __name__ == "__main__":
    main()
