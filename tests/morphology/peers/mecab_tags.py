#!/usr/bin/python3
"""The reference cut of the Japanese checks.

mecab_tags.py LINES

Cuts each line of the UTF-8 file LINES with MeCab (mecab,
mecab-ipadic-utf8) and writes, per word,
"start TAB end TAB known TAB tag TAB role TAB base" (byte offsets into the
line, end inclusive; known 1 for a word of MeCab's dictionary, 0 for one
it guesses by its characters; the tag of MeCab's part of speech through
resources/morphology/ja_tag_table.txt, "-" when the table has none; the
role by the word's characters or the written table of
tests/support/cjk_reference_roles.py; the base form, the word itself where
MeCab gives none), then an empty line after each input line."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "resources", "morphology"))
from make_japanese import read_table, tag_of  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
import cjk_reference_roles  # noqa: E402


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = [l.rstrip("\n") for l in f]
    table = read_table()
    roles = cjk_reference_roles.read_table("mecab_roles.txt")
    res = subprocess.run(["mecab"], input="".join(l + "\n" for l in lines).encode("utf-8"),
                         stdout=subprocess.PIPE, check=True)
    out = []
    analyses = iter(res.stdout.decode("utf-8", "replace").split("\n"))
    for line in lines:
        data = line.encode("utf-8")
        at = 0
        for row in analyses:
            if row == "EOS":
                break
            surface, _, features = row.partition("\t")
            f = features.split(",")
            word = surface.encode("utf-8")
            start = data.find(word, at)
            if not surface or start < 0:
                continue
            at = start + len(word)
            base = f[6] if len(f) > 6 and f[6] != "*" else surface
            # A guessed word has no base form and no readings.
            known = 1 if len(f) > 7 else 0
            role = cjk_reference_roles.role_of(surface, f[:4], roles)
            out.append("%d\t%d\t%d\t%s\t%s\t%s\n" % (start, at - 1, known, tag_of(f[:4], table) or "-", role,
                                                   base))
        out.append("\n")
    sys.stdout.write("".join(out))


if __name__ == "__main__":
    main()
