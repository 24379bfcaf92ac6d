#!/usr/bin/env python3
"""The text parts of a dictionary-only rule tagger from a word list and a
morphological analyser.

make_dictionary_only.py LANG WORDS ANALYSER OUT_DIR

WORDS is a word list (one UTF-8 word a line), ANALYSER an lttoolbox binary
read with lt-proc. Each word gets the tags of its analyses in the
analyser's order, turned into the engine's tags of the language by the
table below, with the analysis's lemma as root. OUT_DIR receives dic.txt
and spec.txt (the tokenizer rules are LANG_tokens.txt beside this script).
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# The analyser's first tag to the tags the language's tag mapper reads.
TAGS = {
    "fr": {"n": "N", "adj": "A", "adv": "ADV", "preadv": "ADV", "cnjcoo": "CONJ",
           "cnjsub": "CONJ", "cnjadv": "CONJ", "det": "DET", "predet": "DET", "np": "PN",
           "pr": "PREP", "prn": "PRO", "rel": "PRO", "vblex": "V", "vbser": "V",
           "vbhaver": "V", "vbmod": "V", "vaux": "V", "ij": "INTJ", "num": "DET"},
}


def entry(word, root, tag):
    common = 0
    while common < min(len(word), len(root)) and word[common] == root[common]:
        common += 1
    cut = len(word.encode("utf-8")) - len(word[:common].encode("utf-8"))
    appendix = root[common:]
    if ":" in appendix or "," in appendix:
        cut, appendix = 0, ""
    return "%s%s:%s" % (cut if cut else "", appendix, tag)


def main():
    lang, words_path, analyser, out = sys.argv[1:5]
    os.makedirs(out, exist_ok=True)
    table = TAGS[lang]
    words = []
    with open(words_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            w = line.strip()
            if w and "," not in w and "/" not in w and not re.search(r"[\^$@<>{}\[\]\\]", w):
                words.append(w)
    res = subprocess.run(["lt-proc", analyser], input=("\n".join(words) + "\n").encode("utf-8"),
                         stdout=subprocess.PIPE, check=False)
    with open(os.path.join(out, "dic.txt"), "w", encoding="utf-8") as f:
        for unit in re.findall(r"\^([^$]*)\$", res.stdout.decode("utf-8", "replace")):
            parts = unit.split("/")
            word, seen, entries = parts[0], set(), []
            for reading in parts[1:]:
                m = re.match(r"^([^<]+)<([^>]+)>", reading)
                if not m or m.group(2) not in table:
                    continue
                key = (table[m.group(2)], m.group(1))
                if key in seen:
                    continue
                seen.add(key)
                entries.append(entry(word, m.group(1), key[0]))
            if entries:
                f.write("%s,%s\n" % (word, ",".join(entries)))
    with open(os.path.join(out, "spec.txt"), "w") as f:
        f.write("tokenizer_rules=%s\n" % os.path.join(HERE, lang + "_tokens.txt"))
        f.write("dic=dic.txt\nencoding=85\n")


if __name__ == "__main__":
    main()
