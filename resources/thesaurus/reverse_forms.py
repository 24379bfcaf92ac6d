#!/usr/bin/env python3
"""The generation text of a dictionary text: each "word,root:TAG" line of
the analysis text becomes "root,word:TAG", so that a lemma leads to its
forms with their tags. Punctuation readings (tag "sep") and capitalised
forms of lower-case lemmas are left out.

usage: reverse_forms.py FORMS OUT
"""
import re
import sys

LINE = re.compile(r'^(.+?),(.+):([^:]+)$')


def main(source, target):
    pairs = set()
    with open(source, encoding='utf-8', errors='surrogateescape') as f:
        for line in f:
            m = LINE.match(line.rstrip('\r\n'))
            if m is None or m.group(3) == 'sep':
                continue
            word, root, tag = m.groups()
            if '!' in root or ',' in root:
                continue
            # A capitalised form of a lower-case lemma is a sentence's first
            # word or a name in the word list, not one of the lemma's forms.
            if word != word.lower() and root == root.lower():
                continue
            pairs.add((root, word, tag))
    with open(target, 'w', encoding='utf-8', errors='surrogateescape') as out:
        for root, word, tag in sorted(pairs):
            out.write('%s,%s:%s\n' % (root, word, tag))


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
