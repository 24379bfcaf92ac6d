#!/usr/bin/python3
"""The dates and amounts of the default English entity rules, found by
Python's re on their own: one line "LABEL first last" (byte offsets, the
last inclusive) per match.

  oxle_entity_peer.py TEXT CODES
  oxle_entity_peer.py --time TEXT CODES NAMES
                         seconds that pyahocorasick (the first names,
                         titles, organisation words and currency codes and
                         words as lists) and re (these forms, and names or
                         titles followed by capitalised words) take over
                         TEXT: the work of the entity rules done in Python

CODES holds the currency codes, one a line. A match stands alone: no
letter, digit, "$" or byte of 128 and above touches it on either side.
"""
import re
import sys
import time

MONTHS = (rb'(?:January|February|March|April|May|June|July|August|September|October|'
          rb'November|December|Jan|Feb|Mar|Apr|Jun|Jul|Aug|Sep|Sept|Oct|Nov|Dec)')
NUMBER = rb'[0-9]+(?:,[0-9]{3})*(?:\.[0-9]+)?'
WORDS = rb'(?:dollars?|euros?|pounds?|yen|francs?|cents?)'


ALONE = rb'(?<![A-Za-z0-9$\x80-\xff])(?:%s)(?![A-Za-z0-9$\x80-\xff])'


def forms_of(codes):
    return [
        (b'DATE', MONTHS + rb' [0-9]{1,2}, [0-9]{4}'),
        (b'DATE', rb'[0-9]{1,2} ' + MONTHS + rb' [0-9]{4}'),
        (b'DATE', rb'[0-9]{4}-[0-9]{2}-[0-9]{2}'),
        (b'CURRENCY', rb'\$[0-9]+(?:,[0-9]{3})*(?:\.[0-9]{2})?'),
        (b'CURRENCY', NUMBER + rb' ' + WORDS),
        (b'CURRENCY', rb'(?:' + rb'|'.join(codes) + rb') ' + NUMBER),
    ]


def lines(path):
    with open(path, 'rb') as f:
        return [c.strip() for c in f if c.strip()]


def main(text_path, codes_path):
    with open(text_path, 'rb') as f:
        text = f.read()
    out = sys.stdout.buffer
    for label, form in forms_of(lines(codes_path)):
        for m in re.finditer(ALONE % form, text):
            out.write(b'%s %d %d\n' % (label, m.start(), m.end() - 1))


def timed(text_path, codes_path, names_path):
    import ahocorasick
    with open(text_path, 'rb') as f:
        text = f.read().decode('latin-1')
    codes, names = lines(codes_path), lines(names_path)
    words = [b'Mr', b'Mrs', b'Ms', b'Dr', b'Inc', b'Ltd', b'Corp', b'Corporation', b'Company',
             b'Foundation', b'Institute', b'University', b'Association', b'dollar', b'dollars',
             b'euro', b'euros', b'pound', b'pounds', b'yen', b'franc', b'francs', b'cent', b'cents']
    automaton = ahocorasick.Automaton()
    for n, entry in enumerate(names + codes + words):
        automaton.add_word(entry.decode('latin-1'), n)
    automaton.make_automaton()
    compiled = [re.compile((ALONE % f).decode('latin-1')) for _, f in forms_of(codes)]
    person = re.compile(r'(?:Mr|Mrs|Ms|Dr|' + '|'.join(n.decode('latin-1') for n in names) +
                        r')(?:[^A-Za-z0-9$\x80-\xff]+[A-Z][A-Za-z0-9$\x80-\xff]*)+')
    org = re.compile(r'(?:[A-Z][A-Za-z0-9$\x80-\xff]*[^A-Za-z0-9$\x80-\xff]+)+(?:Inc|Ltd|Corp|'
                     r'Corporation|Company|Foundation|Institute|University|Association)')
    start = time.perf_counter()
    found = sum(1 for _ in automaton.iter(text))
    for c in compiled + [person, org]:
        found += sum(1 for _ in c.finditer(text))
    print('%.6f %d' % (time.perf_counter() - start, found))


if __name__ == '__main__':
    if sys.argv[1] == '--time':
        timed(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        main(sys.argv[1], sys.argv[2])
