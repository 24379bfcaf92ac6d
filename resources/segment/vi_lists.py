#!/usr/bin/env python3
"""The Vietnamese tokenizer's dictionary list, as "word,tag" lines.

Syllables of hunspell-vi's word list (each also capitalised) with the tag
SYL, and the Vietnamese names of the iso_3166-1 and iso_639-2 catalogues of
iso-codes with the tag NP.
"""
import gettext
import os
import sys

DIC = "/usr/share/hunspell/vi_VN.dic"
CATALOGUES = ["iso_3166-1", "iso_639-2"]


def main(out_path):
    lines = set()
    with open(DIC, encoding="utf-8") as f:
        next(f)  # the word count
        for line in f:
            word = line.strip().split("/")[0]
            if not word:
                continue
            lines.add(word + ",SYL")
            lines.add(word[0].upper() + word[1:] + ",SYL")
    for name in CATALOGUES:
        path = "/usr/share/locale/vi/LC_MESSAGES/%s.mo" % name
        with open(path, "rb") as f:
            catalogue = gettext.GNUTranslations(f)._catalog
        for source, text in catalogue.items():
            if not source or not isinstance(text, str) or "\n" in text:
                continue
            text = text.strip()
            if text and text != source:
                lines.add(text + ",NP")
    tmp = out_path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        for line in sorted(lines):
            f.write(line + "\n")
    os.replace(tmp, out_path)


if __name__ == "__main__":
    main(sys.argv[1])
