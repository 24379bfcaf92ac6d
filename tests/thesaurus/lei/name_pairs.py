#!/usr/bin/env python3
"""The reference side of the fact-extraction real-data check.

argv: the lines file, the first-name list, the capitalised-word list, the
facts listing and the XML of thstool facts over the lines. Words are runs of
[A-Za-z] and bytes of 128 and above, as the object's character-set tokenizer
makes them; a pair is a first name followed by a capitalised word, taken
leftmost first without overlap. Every listed fact must be such a pair with
its words, bytes and texts, every XML document must give back the texts,
and nothing may be missing. Prints the number of pairs."""
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

lines_path, first_path, cap_path, listing_path, xml_path = sys.argv[1:6]
first = set(open(first_path, 'rb').read().split())
cap = set(open(cap_path, 'rb').read().split())
lines = open(lines_path, 'rb').read().split(b'\n')
if lines and lines[-1] == b'':
    lines.pop()

expected = []
for n, line in enumerate(lines):
    words = [(m.group(0), m.start(), m.end() - 1) for m in re.finditer(rb'[A-Za-z\x80-\xff]+', line)]
    i = 0
    while i + 1 < len(words):
        if words[i][0] in first and words[i + 1][0] in cap:
            expected.append((n, i, words[i][1], i + 1, words[i + 1][2], words[i][0], words[i + 1][0]))
            i += 2
        else:
            i += 1

got = []
n = -1
fact = re.compile(rb'^FACT \d+: \[(\d+)\((\d+)\)-(\d+)\((\d+)\)\] /NAME/: (.*)$')
arg = re.compile(rb'^ARG (\d) \[(FIRST|CAP)\] : (.*)$')
current = None
for row in open(listing_path, 'rb').read().split(b'\n'):
    if row.startswith(b'INPUT: '):
        n += 1
    m = fact.match(row)
    if m:
        current = [n, int(m.group(1)), int(m.group(2)), int(m.group(3)), int(m.group(4)), None, None]
        got.append(current)
    m = arg.match(row)
    if m and current is not None:
        current[5 + int(m.group(1))] = m.group(3)
got = [tuple(g) for g in got]
if n + 1 != len(lines):
    sys.exit('listing of %d lines for %d' % (n + 1, len(lines)))
if got != expected:
    for a, b in zip(got, expected):
        if a != b:
            sys.exit('first difference: got %r, expected %r' % (a, b))
    sys.exit('%d facts for %d pairs' % (len(got), len(expected)))

docs = open(xml_path, 'rb').read().split(b'XML:\n')[1:]
if len(docs) != len(expected):
    sys.exit('%d XML documents for %d pairs' % (len(docs), len(expected)))
whole = b'<FACTS>\n' + b''.join(docs) + b'</FACTS>\n'
check = subprocess.run(['xmllint', '--noout', '-'], input=whole, capture_output=True)
if check.returncode != 0:
    sys.exit('xmllint: ' + check.stderr.decode('utf-8', 'replace')[:500])
for doc, pair in zip(docs, expected):
    root = ET.fromstring(doc)
    texts = [a.text.encode('utf-8') if a.text else b'' for a in root.findall('ARG')]
    if root.get('predicate') != 'NAME' or texts != [pair[5], pair[6]]:
        sys.exit('XML %r for %r' % (doc[:200], pair))
print(len(expected))
