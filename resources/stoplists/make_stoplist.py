#!/usr/bin/env python3
"""A language's stop list from its tagger dictionary's closed-class words.

make_stoplist.py LANG DIC OUT.csv

DIC is the text a dictionary-only tagger is built from (morphtool build):
one word a line, `word,READING,READING...`, each reading `CODE:TAG` or
`CODE:TAG;WEIGHT`, CODE giving the root as the word with its last N bytes
cut and a text appended ("6être" for "était"; empty: the word itself).

A reading is closed-class when its tag is one of the language's
determiners, pronouns, prepositions, conjunctions or particles (CLOSED
below, by the dictionary's own tags), or when it is a verb reading whose
root is one of the language's auxiliaries (AUXILIARIES). French and German
words are stopped when any of their readings is closed-class: their
dictionaries come from hand lists and an analyser whose order of readings
says nothing of how often each is meant, and a homograph of a function
word is nearly always the function word ("est", "mais", "son"). Chinese
and Japanese words are stopped when their first reading is: those
dictionaries list a word's readings likeliest first, and many short kana
words read as a particle or auxiliary only now and then ("来る", "ある" are
verbs first).

OUT.csv has the header `term` and one word a line, lower-cased, in code
point order; words with a blank, a comma or a double quote are left out
(a stop list compares single terms). The file is written beside OUT and
renamed into place, so a failed run leaves an earlier list as it was.
"""
import os
import re
import sys
import tempfile

CLOSED = {
    # The tagger's tags (make_dictionary_only.py, make_german.py):
    # determiners, pronouns, prepositions (with the article joined: "du",
    # "zum"), conjunctions.
    "fr": {"DET", "PRO", "PREP", "PREPDET", "CONJ"},
    "de": {"DET", "PRO", "PREP", "PREPDET", "CONJ"},
    # jieba's tags, upper-cased (make_chinese.py): pronouns (r, rr, rz, rg),
    # prepositions (p), conjunctions (c, cc), particles (u, uj 的, ul 了,
    # uz 着, ug 过, uv 地, ud 得) and modal particles (y: 吗, 呢, 吧).
    "zh": {"R", "RR", "RZ", "RG", "P", "C", "CC", "U", "UJ", "UL", "UZ", "UG", "UV", "UD", "Y"},
    # IPAdic's classes as the Japanese tagger's tags (ja_tag_table.txt):
    # particles P (助詞), auxiliary verbs AX (助動詞), pronouns DM,
    # conjunctions CN, adnominals DN (この, その, あらゆる).
    "jp": {"P", "AX", "DM", "CN", "DN"},
}
AUXILIARIES = {"fr": {"être", "avoir"}, "de": {"sein", "haben", "werden"}}
ANY_READING = {"fr", "de"}
# The dictionary tags of verbs (whose root may be an auxiliary).
VERB_TAGS = {"V"}

CODE = re.compile(r"^([0-9]*)(.*)$")


def readings(word, text):
    """(root, tag) of each reading of a dictionary line's reading list."""
    raw = word.encode("utf-8")
    out = []
    for part in text.split(","):
        if ":" not in part:
            continue
        code, tag = part.rsplit(":", 1)
        tag = tag.split(";", 1)[0]
        m = CODE.match(code)
        cut = int(m.group(1)) if m.group(1) else 0
        if cut > len(raw):
            continue
        root = (raw[:len(raw) - cut].decode("utf-8", "replace") + m.group(2)) if code else word
        out.append((root, tag))
    return out


def is_closed(lang, root, tag):
    if tag in CLOSED[lang]:
        return True
    return tag in VERB_TAGS and root in AUXILIARIES.get(lang, ())


def stop_words(lang, lines):
    """The stop words of the dictionary lines, lower-cased and sorted."""
    found = {}
    for line in lines:
        line = line.rstrip("\r\n")
        if "," not in line:
            continue
        word, text = line.split(",", 1)
        rs = readings(word, text)
        if not word or not rs:
            continue
        # A word listed on several lines keeps the readings of every line.
        found.setdefault(word, []).extend(rs)
    stops = set()
    for word, rs in found.items():
        if lang in ANY_READING:
            closed = any(is_closed(lang, root, tag) for root, tag in rs)
        else:
            closed = is_closed(lang, *rs[0])
        if closed and not re.search(r'[\s,"]', word):
            stops.add(word.lower())
    return sorted(stops)


def main(argv):
    if len(argv) != 4 or argv[1] not in CLOSED:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    lang, dic, out = argv[1:4]
    try:
        with open(dic, encoding="utf-8", errors="replace") as f:
            words = stop_words(lang, f)
    except OSError as e:
        print("make_stoplist: %s: %s" % (dic, e.strerror), file=sys.stderr)
        return 1
    if not words:
        print("make_stoplist: %s: no closed-class word" % dic, file=sys.stderr)
        return 1
    folder = os.path.dirname(os.path.abspath(out))
    os.makedirs(folder, exist_ok=True)
    fd, tmp = tempfile.mkstemp(prefix=".stoplist", dir=folder)
    try:
        with os.fdopen(fd, "w", encoding="utf-8", newline="\n") as f:
            f.write("term\n")
            for w in words:
                f.write(w + "\n")
        os.chmod(tmp, 0o644)
        os.replace(tmp, out)
    except OSError as e:
        os.unlink(tmp)
        print("make_stoplist: %s: %s" % (out, e.strerror), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
