#!/usr/bin/env python3
"""The French query speller's word list: wfrench and hunspell-fr's forms.

Usage: fr_forms.py DIC AFF WORDS OUT

The stems of DIC are expanded by unmunch (hunspell-tools). unmunch does not
follow every rule of the French affix file: it glues elided articles and
pronouns to the words ("l'", "qu'", ...), leaves flag text behind and makes
some forms the language does not have. So each form loses its elided
prefix and anything after a '/', forms holding a digit or another
apostrophe are left out, and only the forms that hunspell itself accepts
with the same dictionary (its -G mode) are kept.

To these come the words of WORDS (wfrench, one a line). The pieces of a
word with an apostrophe inside are words too, and a word ending in an
apostrophe is left out. A capitalised word whose lower-case form is also
there is left out: the speller finds the capitalised form by itself, and a
copy of its own would make it a suggestion of its own. OUT holds each word
once, in ISO-8859-1, one a line, sorted by byte; words outside Latin-1 are
left out.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from latin1_words import write_latin1_words  # noqa: E402

ELIDED = re.compile(r"^(?:[A-Za-z]+['\u2019])+")
WORD = re.compile(r"^[^\W\d_]+(?:-[^\W\d_]+)*$")


def candidates(dic, aff):
    forms = subprocess.run(["unmunch", dic, aff], check=True, capture_output=True).stdout
    out = set()
    for line in forms.decode("utf-8", errors="replace").splitlines():
        word = ELIDED.sub("", line.strip().split("/", 1)[0])
        if WORD.match(word):
            out.add(word)
    return out


def accepted(words, dic):
    base = dic[:-4] if dic.endswith(".dic") else dic
    text = "".join(w + "\n" for w in sorted(words)).encode("utf-8")
    good = subprocess.run(["hunspell", "-d", base, "-i", "utf-8", "-G"], input=text,
                          check=True, capture_output=True).stdout
    return {w for w in good.decode("utf-8", errors="replace").splitlines() if w in words}


def main():
    dic, aff, listed, out = sys.argv[1:5]
    words = accepted(candidates(dic, aff), dic)
    with open(listed, "rb") as f:
        words.update(w.strip() for w in f.read().decode("utf-8", errors="replace").splitlines())
    # The query speller's letter tokenizer cuts a request at apostrophes:
    # the pieces of "aujourd'hui" and "prud'homme" are what it checks, and a
    # word ending in an apostrophe ("aujourd'") can never be typed, only
    # suggested, and then doubles the apostrophe that follows.
    for word in [w for w in words if "'" in w]:
        words.update(word.split("'"))
    words = {w for w in words if w and not w.endswith("'")}
    kept = [w for w in words if w[:1].islower() or w.lower() not in words]
    write_latin1_words("\n".join(kept), out)


if __name__ == "__main__":
    main()
