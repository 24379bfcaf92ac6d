#!/usr/bin/python3
"""A second implementation of matching a rule text, written from what the
rules mean rather than from the engine's automata, to check `oxletool
match` against on real text.

  oxle_rules_reference.py RULES TEXT [CHUNK]

RULES is a rule text of the statements `tokenizer charset [SET]`,
`list NAME: A | B`, `list NAME < PATH`, `regex NAME: EXPRESSION`,
`priority NAME N`, `output NAME...`, `concept NAME N = ELEMENTS` and
`stage`. TEXT is matched in chunks of CHUNK bytes (32768 by default) with
match type 2 and the longest-match rule on, as the engine driver does, and
one line per concept is printed as `oxletool match` prints it: label, first
byte, last byte, text, tab-separated.

The steps, per chunk:
  words   runs of the set's bytes and of bytes 128 and above;
  items   a word item labelled with the word, `_w` on every word, `_cap` on
          a word whose first byte is an ASCII capital, a list item where
          the words of an entry follow one another, an expression item
          where the longest match from a start byte begins and ends on
          word edges (the survivors per expression as the classifier keeps
          them);
  walk    for each stage, every way each concept rule's elements match
          items one after another (the first anywhere, each next one
          starting where the one before ended) within 12 words of the
          first item's start (the first item is taken whatever its
          length), giving a concept over the braced part (the whole match
          without braces); concepts equal in
          label, span and priority are one; a stage sees the concepts of
          the stages before it;
  choice  the list, expression and concept items by priority, then length
          (longest first), then position; an item over a word already taken
          is dropped unless it has the same words and priority as the item
          chosen (or filtered out) just before it; the `output` labels
          filter the chosen items.
"""
import re
import sys

from oxle_peers import regex_matches

ANCHOR_ANY = None
GROUP_SPAN = 12


# ------------------------------------------------------------------ rules

class Rules:
    def __init__(self):
        self.word = None
        self.lists = {}          # name -> entries (texts)
        self.list_order = []     # names in the order of their statements
        self.regexes = []        # (name, expression) in line order
        self.priorities = {}
        self.outputs = None
        self.stages = [[]]       # each: [(name, priority, pre, braced, post)]


def parse_elements(text):
    """Elements into a tree: ('label', L), ('seq', [..]), ('alt', [..]),
    ('opt', x), ('star', x), ('plus', x); braces split the top sequence."""
    at = 0

    def blanks():
        nonlocal at
        while at < len(text) and text[at].isspace():
            at += 1

    def name():
        nonlocal at
        start = at
        while at < len(text) and not text[at].isspace() and text[at] not in '()|?*+{}":':
            at += 1
        return text[start:at]

    def sequence():
        parts = []
        while True:
            blanks()
            if at >= len(text) or text[at] in ')|{}':
                return ('seq', parts)
            parts.append(item())

    def item():
        nonlocal at
        e = primary()
        while at < len(text) and text[at] in '?*+':
            e = ({'?': 'opt', '*': 'star', '+': 'plus'}[text[at]], e)
            at += 1
        return e

    def primary():
        nonlocal at
        c = text[at]
        if c == '"':
            end = text.index('"', at + 1)
            word = text[at + 1:end]
            at = end + 1
            return ('label', word)
        if c == '(':
            at += 1
            branches = []
            while True:
                branches.append(sequence())
                if text[at] == ')':
                    at += 1
                    return ('alt', branches)
                at += 1  # '|'
        if c == ':':
            at += 1
            return ('label', ':' + name())
        return ('label', name())

    pre = sequence()
    if at < len(text) and text[at] == '{':
        at += 1
        braced = sequence()
        at += 1  # '}'
        post = sequence()
        return pre, braced, post
    return ('seq', []), pre, ('seq', [])


def read_rules(path):
    base = path.rsplit('/', 1)[0] if '/' in path else '.'
    r = Rules()
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith('#'):
                continue
            keyword, _, rest = line.partition(' ')
            rest = rest.strip()
            if keyword == 'tokenizer':
                inner = rest.split(None, 1)[1].strip()[1:-1]
                r.word = re.compile(b'[' + inner.encode() + rb'\x80-\xff]+')
            elif keyword == 'list':
                if ':' in rest:
                    name, _, entries = rest.partition(':')
                    entries = [e.strip() for e in entries.split('|')]
                else:
                    name, _, file = rest.partition('<')
                    file = file.strip()
                    if not file.startswith('/'):
                        file = base + '/' + file
                    with open(file, 'rb') as g:
                        entries = [e.strip().decode('latin-1') for e in g]
                name = name.strip()
                if name not in r.lists:
                    r.lists[name] = []
                    r.list_order.append(name)
                r.lists[name] += [e for e in entries if e]
            elif keyword == 'regex':
                name, _, expression = rest.partition(':')
                r.regexes.append((name.strip(), expression.strip()))
            elif keyword == 'priority':
                name, value = rest.split()
                r.priorities[name] = int(value)
            elif keyword == 'output':
                r.outputs = set(rest.split())
            elif keyword == 'concept':
                head, _, elements = rest.partition('=')
                name, priority = head.split()
                r.stages[-1].append((name, int(priority)) + parse_elements(elements))
            elif keyword == 'stage':
                r.stages.append([])
            else:
                sys.exit('unknown statement ' + keyword)
    return r


# ------------------------------------------------------------------ items

class Lattice:
    """Items by label: label -> {start: set of ends}; concepts with their
    priorities as the candidates of the choice."""

    def __init__(self):
        self.items = {}
        self.candidates = set()  # (label, start, end, priority)

    def add(self, label, start, end):
        self.items.setdefault(label, {}).setdefault(start, set()).add(end)

    def add_candidate(self, label, start, end, priority):
        self.add(label, start, end)
        self.candidates.add((label, start, end, priority))


def list_patterns(r):
    """Each entry's words -> the lists it is in."""
    patterns = {}
    for name in r.list_order:
        for entry in r.lists[name]:
            words = tuple(r.word.findall(entry.encode('latin-1')))
            if words:
                patterns.setdefault(words, set()).add(name)
    return patterns


def chunk_lengths(text, size):
    """The chunk cuts: after the last blank, tab or line end, else before
    the last character that starts inside the chunk."""
    offset = 0
    while True:
        rest = len(text) - offset
        if size == 0 or rest <= size:
            yield offset, rest
            return
        n = size
        for k in range(size, 0, -1):
            if text[offset + k - 1] in b' \t\n\r':
                n = k
                break
        else:
            for k in range(size, 0, -1):
                if text[offset + k] & 0xC0 != 0x80:
                    n = k
                    break
        yield offset, n
        offset += n


# ------------------------------------------------------------------ walk

def matches(e, pos, items):
    """(end, (start, end) of the first item read) for every way e matches
    from pos (ANCHOR_ANY: the first item anywhere); None when e read no
    item."""
    kind = e[0]
    if kind == 'label':
        by_start = items.get(e[1], {})
        if pos is ANCHOR_ANY:
            for start, ends in by_start.items():
                for end in ends:
                    yield end, (start, end)
        else:
            for end in by_start.get(pos, ()):
                yield end, (pos, end)
    elif kind == 'seq':
        yield from sequence(e[1], 0, pos, None, items)
    elif kind == 'alt':
        for branch in e[1]:
            yield from matches(branch, pos, items)
    elif kind == 'opt':
        yield pos, None
        yield from matches(e[1], pos, items)
    elif kind == 'star':
        yield pos, None
        yield from matches(('plus', e[1]), pos, items)
    elif kind == 'plus':
        for end, first in matches(e[1], pos, items):
            for end2, _ in matches(('star', e[1]), end, items):
                yield end2, first


def sequence(parts, i, pos, first, items):
    if i == len(parts):
        yield pos, first
        return
    for end, f in matches(parts[i], pos, items):
        yield from sequence(parts, i + 1, end, first if first is not None else f, items)


def within_span(first, end):
    """Whether a match whose first item is `first` may end at `end`."""
    return first is None or end - first[0] <= GROUP_SPAN or end == first[1]


def walk_stage(rules, lattice):
    found = set()
    for name, priority, pre, braced, post in rules:
        for p1, f1 in matches(pre, ANCHOR_ANY, lattice.items):
            for p2, f2 in matches(braced, p1, lattice.items):
                first = f1 if f1 is not None else f2
                if not within_span(first, p2):
                    continue
                for p3, f3 in matches(post, p2, lattice.items):
                    if within_span(first if first is not None else f3, p3):
                        found.add((name, f2[0], p2, priority))
                        break
    for label, start, end, priority in found:
        lattice.add_candidate(label, start, end, priority)


# ------------------------------------------------------------------ choice

def choose(candidates, nb_words, outputs):
    order = sorted(candidates, key=lambda c: (-c[3], -(c[2] - c[1]), c[1], c[2], c[0]))
    covered = [False] * nb_words
    previous = (0, 0, 0)
    out = []
    for label, start, end, priority in order:
        if (start, end, priority) != previous and any(covered[start:end]):
            continue
        previous = (start, end, priority)
        if outputs is not None and label not in outputs:
            continue
        for w in range(start, end):
            covered[w] = True
        out.append((label, start, end))
    return out


def escape(b):
    return (b.replace(b'\\', b'\\\\').replace(b'\t', b'\\t').replace(b'\n', b'\\n')
            .replace(b'\r', b'\\r'))


def match_chunk(r, patterns, chunk, offset, out):
    spans = [(m.start(), m.end() - 1) for m in r.word.finditer(chunk)]
    words = [chunk[s:e + 1] for s, e in spans]
    lattice = Lattice()
    for k, w in enumerate(words):
        lattice.add(w.decode('latin-1'), k, k + 1)
        lattice.add('_w', k, k + 1)
        if 0x41 <= w[0] <= 0x5a:
            lattice.add('_cap', k, k + 1)
    longest = max((len(p) for p in patterns), default=0)
    for k in range(len(words)):
        for n in range(1, min(longest, len(words) - k) + 1):
            for name in patterns.get(tuple(words[k:k + n]), ()):
                lattice.add_candidate(name, k, k + n, r.priorities.get(name, 10))
    if r.regexes and spans:
        expressions = [e for _, e in r.regexes]
        starts = [s for s, _ in spans]
        ends = [e for _, e in spans]
        for line, first, last, _, _ in regex_matches(chunk, starts, ends, expressions):
            name = r.regexes[line][0]
            lattice.add_candidate(name, first, last + 1, r.priorities.get(name, 10))
    for stage in r.stages:
        walk_stage(stage, lattice)
    for label, first, end in choose(lattice.candidates, len(words), r.outputs):
        s, e = spans[first][0], spans[end - 1][1]
        out.write(escape(label.encode('latin-1')) + b'\t%d\t%d\t' % (offset + s, offset + e) +
                  escape(chunk[s:e + 1]) + b'\n')


def main():
    r = read_rules(sys.argv[1])
    with open(sys.argv[2], 'rb') as f:
        text = f.read().split(b'\0', 1)[0]
    size = int(sys.argv[3]) if len(sys.argv) > 3 else 32768
    patterns = list_patterns(r)
    out = sys.stdout.buffer
    for offset, n in chunk_lengths(text, size):
        match_chunk(r, patterns, text[offset:offset + n], offset, out)


if __name__ == '__main__':
    main()
