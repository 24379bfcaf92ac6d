#!/usr/bin/env python3
"""The entry list of the English thesaurus from WordNet's data files.

For every lemma of the index files (noun, verb, adjective, adverb, in that
order) the other lemmas of its synsets, synset by synset in sense order,
each once; '_' is written as a blank and the adjective markers "(a)",
"(p)" and "(ip)" are dropped. A lemma is left out when no synset gives it
another lemma. Output: one line per lemma, sorted by bytes: the lemma, a
tab and its alternatives joined by ','.

usage: wordnet_list.py WORDNET_DIR OUT
"""
import os
import re
import sys

POS = ("noun", "verb", "adj", "adv")
MARKER = re.compile(r"\((a|p|ip)\)$")


def word_text(raw):
    return MARKER.sub("", raw).replace("_", " ")


def synset_words(data, offset):
    data.seek(offset)
    fields = data.readline().split(" ")
    count = int(fields[3], 16)
    return [word_text(fields[4 + 2 * i]) for i in range(count)]


def main(folder, out_path):
    entries = {}
    for pos in POS:
        with open(os.path.join(folder, "data." + pos), "rb") as raw_data:
            data = _Text(raw_data)
            with open(os.path.join(folder, "index." + pos), encoding="latin-1") as index:
                for line in index:
                    if line.startswith(" "):
                        continue  # the licence at the top of the file
                    fields = line.split()
                    lemma = fields[0].replace("_", " ")
                    synsets = int(fields[2])
                    pointers = int(fields[3])
                    offsets = fields[6 + pointers:6 + pointers + synsets]
                    alternatives = entries.setdefault(lemma, [])
                    for offset in offsets:
                        for word in synset_words(data, int(offset)):
                            if word.lower() != lemma.lower() and word not in alternatives:
                                alternatives.append(word)
    with open(out_path, "wb") as out:
        for lemma in sorted(entries, key=lambda k: k.encode("latin-1")):
            if entries[lemma]:
                out.write((lemma + "\t" + ",".join(entries[lemma]) + "\n").encode("latin-1"))


class _Text:
    """Lines of a binary file at byte offsets, decoded as Latin-1."""

    def __init__(self, raw):
        self.raw = raw

    def seek(self, offset):
        self.raw.seek(offset)

    def readline(self):
        return self.raw.readline().decode("latin-1").rstrip("\n")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
