#!/usr/bin/python3
"""The noun groups of the default English rules chunked by NLTK's
RegexpParser over words already tagged by the English tagger.

  oxle_np_peer.py TAGGED
  oxle_np_peer.py --time TAGGED

TAGGED holds `morphtool htagger tag` output: "[i(start-end)] word:tag
(ROOT=root)" a word. A sentence ends at a sentence mark (tag "sep" on
".", "?" or "!"). Without --time, one line "first last" (word indexes) per
noun group; with --time, the seconds the chunking alone takes.
"""
import re
import sys
import time

import nltk

# One or more modifiers, then a noun: the NOUN_GROUP rule of en-ne.rules.
MODIFIER = 'A|Acomp|Asup|N|Npl|PN'
GRAMMAR = 'NOUN_GROUP: {<%s>+<N|Npl|PN>}' % MODIFIER
LINE = re.compile(r'^\[(\d+)\(\d+-\d+\)\] (.*):([^: ]*) \(ROOT=')


def sentences(path):
    out, current = [], []
    with open(path, encoding='utf-8', errors='replace') as f:
        for line in f:
            m = LINE.match(line)
            if not m:
                continue
            word, tag = m.group(2), m.group(3)
            current.append((int(m.group(1)), tag))
            if tag == 'sep' and word in ('.', '?', '!'):
                out.append(current)
                current = []
    if current:
        out.append(current)
    return out


def main():
    timing = sys.argv[1] == '--time'
    sents = sentences(sys.argv[2] if timing else sys.argv[1])
    parser = nltk.RegexpParser(GRAMMAR)
    start = time.perf_counter()
    trees = [parser.parse(s) for s in sents]
    seconds = time.perf_counter() - start
    if timing:
        print('%.6f' % seconds)
        return
    for tree in trees:
        for sub in tree.subtrees(lambda t: t.label() == 'NOUN_GROUP'):
            leaves = sub.leaves()
            print(leaves[0][0], leaves[-1][0])


if __name__ == '__main__':
    main()
