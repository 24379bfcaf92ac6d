#!/usr/bin/env python3
"""French dictionary text for morphtool mdic.

make_fr_mdic.py WORDS ANALYSER OUT

WORDS is the French word list (one UTF-8 word a line), ANALYSER the French
lttoolbox analyser read with lt-proc. Each reading of a word becomes a line
"word,lemma:TAG" of OUT, TAG being the French tagger's tag of the reading's
part of speech (the table of make_dictionary_only.py); readings of other
parts of speech are left out.
"""
import sys

from make_dictionary_only import TAGS
from make_en_mdic import line, readings


def main():
    words_path, analyser, out = sys.argv[1:4]
    with open(words_path, encoding="utf-8", errors="replace") as f:
        words = sorted({w.strip() for w in f if w.strip()})
    table = TAGS["fr"]
    lines = set()
    for word, found in readings(words, analyser).items():
        for lemma, tags in found:
            if tags[0] in table:
                lines.add(line(word, lemma, table[tags[0]]))
    with open(out, "w", encoding="utf-8") as f:
        f.writelines(sorted(lines))


if __name__ == "__main__":
    main()
