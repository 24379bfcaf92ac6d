#!/usr/bin/python3
"""Peer of the regular-expression sets of the concept pattern engine: which
expressions of a set match a whole token, by Python's re.fullmatch.

Usage:
  tx_fullmatch_peer.py tokens OUT STEP
      writes OUT: the distinct blank-separated tokens of the Debian
      changelogs (/usr/share/doc/*/changelog.Debian.gz) and copyright files
      (/usr/share/doc/*/copyright), sorted by byte, one a line: every token
      of up to 8 bytes and one in STEP of the longer ones, chosen by the
      token's CRC-32 (so that the choice of a token does not depend on
      which other packages are installed); tokens holding a byte
      below 0x20 or above 0xfc are left out (the compiled expressions read
      bytes 1 to 252 only).
  tx_fullmatch_peer.py match TOKENS FLAGS EXPRESSION...
      prints, for every token (numbered from 0) that some expression
      matches whole, "number:i,j,..." with the numbers of those expressions
      (from 0, ascending). FLAGS is "i" for case-insensitive matching
      (ASCII, as re's bytes patterns fold), "-" for none.
"""
import glob
import gzip
import re
import sys
import zlib


def tokens(out, step):
    found = set()
    for path in sorted(glob.glob('/usr/share/doc/*/changelog.Debian.gz')):
        with gzip.open(path, 'rb') as f:
            found.update(f.read().split())
    for path in sorted(glob.glob('/usr/share/doc/*/copyright')):
        with open(path, 'rb') as f:
            found.update(f.read().split())
    kept = [t for t in sorted(found) if all(0x20 <= b <= 0xfc for b in t)]
    longer = [t for t in kept if len(t) > 8 and zlib.crc32(t) % step == 1 % step]
    with open(out, 'wb') as f:
        for t in sorted([t for t in kept if len(t) <= 8] + longer):
            f.write(t + b'\n')


def match(path, flags, expressions):
    compiled = [re.compile(e.encode('latin-1'), re.I if flags == 'i' else 0)
                for e in expressions]
    with open(path, 'rb') as f:
        words = f.read().split(b'\n')[:-1]
    out = []
    for n, word in enumerate(words):
        hits = [str(k) for k, e in enumerate(compiled) if e.fullmatch(word)]
        if hits:
            out.append('%d:%s\n' % (n, ','.join(hits)))
    sys.stdout.write(''.join(out))


if sys.argv[1] == 'tokens':
    tokens(sys.argv[2], int(sys.argv[3]))
else:
    match(sys.argv[2], sys.argv[3], sys.argv[4:])
