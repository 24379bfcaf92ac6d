#!/usr/bin/env python3
"""The text parts of a dictionary-only rule tagger from a word list and a
morphological analyser.

make_dictionary_only.py LANG WORDS ANALYSER OUT_DIR

WORDS is a word list (one UTF-8 word a line), ANALYSER an lttoolbox binary
read with lt-proc. Each word gets the tags of its analyses in the
analyser's order, turned into the engine's tags of the language by the
table below, with the analysis's lemma as root. OUT_DIR receives dic.txt
and recipe.txt (the tokenizer rules are LANG_tokens.txt beside this script).
"""
import os
import re
import subprocess
import unicodedata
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


def write_case_semantic(out):
    """The case semantic of a Latin-script dictionary: its alphabet block in
    ISO-8859-1 (a line per upper-case letter: the letter, the lower-case
    letters it is the capital of without accents, then pairs of an accented
    capital and its lower case), and a character map configuration that
    takes UTF-8 texts there and back. Returns the recipe lines naming both."""
    lines = {}
    for code in range(0x41, 0x100):
        c = chr(code)
        if not c.isupper() or len(c.lower()) != 1 or ord(c.lower()) > 0xFF:
            continue
        base = unicodedata.normalize("NFD", c)[0]
        if not ("A" <= base <= "Z"):
            base = c
        lines.setdefault(base, [base.lower(), []])
        if c != base:
            lines[base][0] += c.lower()
            lines[base][1].append(c + c.lower())
    with open(os.path.join(out, "case_semantic.txt"), "w", encoding="latin-1", newline="\n") as f:
        f.write("CASE_STANDARD\n")
        for base in sorted(lines):
            lower, pairs = lines[base]
            f.write(base + lower + (" " + "".join(pairs) if pairs else "") + "\n")
        f.write("\n")
    latin1 = os.path.abspath(os.path.join(out, "latin1.txt"))
    with open(latin1, "w", encoding="ascii", newline="\n") as f:
        for byte in range(256):
            f.write("0x%02X\t0x%04X\n" % (byte, byte))
    with open(os.path.join(out, "chmap.cfg"), "w") as f:
        f.write("ISO_8859_1=%s\n" % latin1)
    return "case_semantic=case_semantic.txt\ncase_chmap=chmap.cfg\n"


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
    with open(os.path.join(out, "recipe.txt"), "w") as f:
        f.write("tokenizer_rules=%s\n" % os.path.join(HERE, lang + "_tokens.txt"))
        f.write("dic=dic.txt\nencoding=85\n")
        f.write(write_case_semantic(out))


if __name__ == "__main__":
    main()
