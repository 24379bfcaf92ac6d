#!/usr/bin/python3
"""E-mail and web addresses of a text found by Python's re: one line
"first last" (byte offsets, the last inclusive) per address.

  oxle_address_peer.py TEXT

An e-mail address is a local part, "@" and dotted names; a web address
starts with a scheme ("http://", "https://", "ftp://") or "www." and runs
to a blank, a quote or a bracket. Punctuation at either end (a full stop,
a colon) is not part of the address, but for a web address's closing
slash ("https://www.gnu.org/licenses/").
"""
import re
import sys

EMAIL = rb'[A-Za-z0-9_.+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+'
WEB = rb'(?:(?:https?|ftp)://|www\.)[^\s<>"\'()\[\]{}]+'


def main():
    text = open(sys.argv[1], 'rb').read()
    for m in re.finditer(EMAIL + rb'|' + WEB, text):
        start, end = m.start(), m.end()
        web = b'@' not in m.group(0)
        while end > start and not (text[end - 1:end].isalnum() or web and text[end - 1:end] == b'/'):
            end -= 1
        while start < end and not text[start:start + 1].isalnum():
            start += 1
        if end > start:
            print(start, end - 1)


if __name__ == '__main__':
    main()
