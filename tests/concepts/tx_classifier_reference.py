#!/usr/bin/python3
"""Reference of the concept pattern engine's classifier road, as
`txtool match` prints it with the default context, over pyahocorasick.

Usage:
  tx_classifier_reference.py sources DIR
      writes DIR/person.txt (miscfiles' proper names) and DIR/country.txt
      (iso-codes' country names): one "word/word,info" line a name, the
      words being the runs of [A-Za-z0-9] of its ASCII names.
  tx_classifier_reference.py match LINES FILE=NAME...
      matches each line with the classifier sources, pattern k being the
      k-th FILE, and prints what `txtool match` prints.

Words are the runs of [A-Za-z0-9] (the saved tokenizer). Every occurrence
of every entry in the "/"-joined words is a match, one record per pattern
of the entry; selection is the regular-expression reference's.
"""
import gzip
import json
import os
import re
import sys

import ahocorasick

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tx_regex_reference import select_records, words_of, write_result  # noqa: E402

WORD = re.compile(r"[A-Za-z0-9]+")


def entry_of(name):
    if not name.isascii():
        return None
    words = WORD.findall(name)
    return "/".join(words) if words else None


def write_sources(folder):
    with gzip.open("/usr/share/dict/propernames.gz", "rt", encoding="ascii", errors="replace") as f:
        people = [line.strip() for line in f]
    with open("/usr/share/iso-codes/json/iso_3166-1.json", encoding="utf-8") as f:
        countries = [c["name"] for c in json.load(f)["3166-1"]]
    for file, names, info in (("person.txt", people, "p"), ("country.txt", countries, "c")):
        entries = sorted({e for e in map(entry_of, names) if e})
        with open(os.path.join(folder, file), "w", encoding="ascii") as out:
            for e in entries:
                out.write("%s,%s\n" % (e, info))


def automaton(specs):
    """Every entry framed by "/", with its word count and its items."""
    a = ahocorasick.Automaton()
    for pattern, spec in enumerate(specs):
        path, name = spec.split("=", 1)
        with open(path, encoding="ascii") as f:
            for line in f:
                entry, info = line.rstrip("\n").rsplit(",", 1)
                key = "/" + entry + "/"
                words, items = a.get(key, (entry.count("/") + 1, []))
                items.append((pattern, name, info))
                a.add_word(key, (words, items))
    a.make_automaton()
    return a


def select(line, a):
    words = words_of(line)
    text = line.decode("latin-1")
    framed = "/" + "/".join(text[s:e + 1] for s, e in words) + "/"
    # The word that ends before each "/" of the framed string.
    ends, at = {}, 0
    for k, (s, e) in enumerate(words):
        at += e - s + 2
        ends[at] = k
    records = []
    for end, (count, items) in a.iter(framed):
        last = ends[end]
        first = last - count + 1
        for pattern, name, info in items:
            records.append({"p": pattern, "f": first, "l": last, "serial": len(records),
                            "bytes": (words[first][0], words[last][1]), "removed": False,
                            "name": name, "info": info})
    return select_records(records)


def main():
    if sys.argv[1] == "sources":
        write_sources(sys.argv[2])
        return
    a = automaton(sys.argv[3:])
    out = sys.stdout.buffer
    with open(sys.argv[2], "rb") as f:
        for raw in f:
            line = raw.rstrip(b"\r\n")
            write_result(out, line, select(line, a))


if __name__ == "__main__":
    main()
