#!/usr/bin/python3
"""The dates and amounts of the default English entity rules, found by
Python's re on their own: one line "LABEL first last" (byte offsets, the
last inclusive) per match.

  oxle_entity_peer.py TEXT CODES

CODES holds the currency codes, one a line. A match stands alone: no
letter, digit, "$" or byte of 128 and above touches it on either side.
"""
import re
import sys

MONTHS = (rb'(?:January|February|March|April|May|June|July|August|September|October|'
          rb'November|December|Jan|Feb|Mar|Apr|Jun|Jul|Aug|Sep|Sept|Oct|Nov|Dec)')
NUMBER = rb'[0-9]+(?:,[0-9]{3})*(?:\.[0-9]+)?'
WORDS = rb'(?:dollars?|euros?|pounds?|yen|francs?|cents?)'


def main(text_path, codes_path):
    with open(text_path, 'rb') as f:
        text = f.read()
    with open(codes_path, 'rb') as f:
        codes = [c.strip() for c in f if c.strip()]
    alone = rb'(?<![A-Za-z0-9$\x80-\xff])(?:%s)(?![A-Za-z0-9$\x80-\xff])'
    forms = [
        (b'DATE', MONTHS + rb' [0-9]{1,2}, [0-9]{4}'),
        (b'DATE', rb'[0-9]{1,2} ' + MONTHS + rb' [0-9]{4}'),
        (b'DATE', rb'[0-9]{4}-[0-9]{2}-[0-9]{2}'),
        (b'CURRENCY', rb'\$[0-9]+(?:,[0-9]{3})*(?:\.[0-9]{2})?'),
        (b'CURRENCY', NUMBER + rb' ' + WORDS),
        (b'CURRENCY', rb'(?:' + rb'|'.join(codes) + rb') ' + NUMBER),
    ]
    out = sys.stdout.buffer
    for label, form in forms:
        for m in re.finditer(alone % form, text):
            out.write(b'%s %d %d\n' % (label, m.start(), m.end() - 1))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
