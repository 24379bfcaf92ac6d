#!/usr/bin/python3
# The reference of the light-concepts real-data suite: the multi-word noun
# lemmas of wordnet-base as token sequences found by pyahocorasick over the
# "/"-joined words of each fortune line (the longest pattern ending at each
# place, replacing the recorded matches that start at or after it), and
# years and e-mail addresses found by Python's re (the longest match from
# each start, then a match inside another match of its own concept set
# dropped).
#
#   light_concepts_peer.py OUT_DIR
#
# writes OUT_DIR/lc.conf (the configuration), OUT_DIR/lines (the fortune
# lines, one a line) and OUT_DIR/expected (one result a line: line number
# from 1, name, first word, last word, first byte, last byte).
import os
import re
import subprocess
import sys

import ahocorasick

out = sys.argv[1]
WORD = re.compile(rb'[A-Za-z0-9\x80-\xff]+')
REGEXES = [(b'YEAR', rb'[12][0-9][0-9][0-9]'),
           (b'EMAIL', rb'[a-z0-9]+@[a-z0-9]+\.[a-z]+')]

lemmas = []
with open('/usr/share/wordnet/index.noun', 'rb') as f:
    for line in f:
        if line.startswith(b' '):
            continue
        lemma = line.split(b' ', 1)[0]
        # Multi-word lemmas of two words or more; a ':' would end the
        # concept name of the configuration line.
        if b'_' in lemma and b':' not in lemma and len(WORD.findall(lemma.replace(b'_', b' '))) >= 2:
            lemmas.append(lemma.replace(b'_', b' '))

names = []          # concept numbers in order of first appearance
patterns = {}       # pattern -> concept numbers, ascending
for lemma in lemmas:
    c = len(names)
    names.append(lemma.replace(b' ', b'_'))
    p = b'/' + b''.join(w + b'/' for w in WORD.findall(lemma))
    patterns.setdefault(p, [])
    if c not in patterns[p]:
        patterns[p].append(c)
regex_concepts = []
for name, _ in REGEXES:
    regex_concepts.append(len(names))
    names.append(name)

with open(os.path.join(out, 'lc.conf'), 'wb') as f:
    for lemma in lemmas:
        f.write(b'CLASSIFIER:' + lemma.replace(b' ', b'_') + b':' + lemma + b'\n')
    for name, rx in REGEXES:
        f.write(b'REGEX:' + name + b':' + rx + b'\n')

A = ahocorasick.Automaton()
for p in patterns:
    A.add_word(p.decode('latin-1'), p)
A.make_automaton()
compiled = [re.compile(rx) for _, rx in REGEXES]

files = subprocess.run(['dpkg-query', '-L', 'fortunes'], capture_output=True, check=True).stdout.split()
lines = []
for path in sorted(files):
    name = os.path.basename(path)
    if not path.startswith(b'/usr/share/games/fortunes/') or b'.' in name or not os.path.isfile(path):
        continue
    with open(path, 'rb') as f:
        for line in f.read().split(b'\n'):
            line = line.rstrip(b'\r')
            if b'\0' not in line:
                lines.append(line)

def word_of_byte(starts, b):
    import bisect
    return max(bisect.bisect_right(starts, b) - 1, 0)

with open(os.path.join(out, 'lines'), 'wb') as lf, open(os.path.join(out, 'expected'), 'wb') as ef:
    for number, line in enumerate(lines, 1):
        lf.write(line + b'\n')
        tokens = [(m.start(), m.end() - 1) for m in WORD.finditer(line)]
        starts = [s for s, _ in tokens]
        results = []
        if tokens:
            padded = b'/' + b'/'.join(line[s:e + 1] for s, e in tokens) + b'/'
            longest = {}
            for end, p in A.iter(padded.decode('latin-1')):
                start = end - len(p) + 1
                if end not in longest or start < longest[end][0]:
                    longest[end] = (start, p)
            recorded = []
            for end in sorted(longest):
                start, p = longest[end]
                while recorded and recorded[-1][0] >= start:
                    recorded.pop()
                recorded.append((start, end, p))
            for start, end, p in recorded:
                ws = padded[:start].count(b'/')
                we = padded[:end].count(b'/') - 1
                for c in patterns[p]:
                    results.append((names[c], ws, we, tokens[ws][0], tokens[we][1]))
        triples = []
        for i in range(len(line)):
            ends = [(rx.match(line, i), k) for k, rx in enumerate(compiled)]
            ends = [(m.end() - 1, k) for m, k in ends if m and m.end() > i]
            if not ends:
                continue
            e = max(x for x, _ in ends)
            members = tuple(sorted(regex_concepts[k] for x, k in ends if x == e))
            rank = len(REGEXES) if len(members) > 1 else members[0] - regex_concepts[0]
            triples.append([rank, i, e, members])
        triples.sort(key=lambda t: (t[0], t[1], -t[2]))
        dropped = [False] * len(triples)
        cur = 0
        for n in range(1, len(triples)):
            c, x = triples[cur], triples[n]
            if x[0] != c[0]:
                cur = n
                continue
            cs, ce, ns, ne = c[1], c[2], x[1], x[2]
            if ne > ce:
                if ns <= cs:
                    dropped[cur] = True
                cur = n
            elif ne < ce:
                if ns >= cs:
                    dropped[n] = True
                else:
                    cur = n
            elif ns > cs:
                dropped[n] = True
            elif ns < cs:
                dropped[cur] = True
                cur = n
        for t, d in zip(triples, dropped):
            if d:
                continue
            for c in t[3]:
                results.append((names[c], word_of_byte(starts, t[1]) if tokens else 0,
                                word_of_byte(starts, t[2]) if tokens else 0, t[1], t[2]))
        for name, ws, we, bs, be in results:
            ef.write(b'%d\t%s\t%d\t%d\t%d\t%d\n' % (number, name, ws, we, bs, be))
