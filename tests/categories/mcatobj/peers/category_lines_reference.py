# The categories of each document by a reading of category files of its own:
# lines "<number>:<name>:<body>" of every kind (term, MIN, negative and
# boolean lines), their quoted terms folded as the documents are, empty
# terms dropped, a category's lines combined (a boolean line alone; else
# term lines, each an AND of its terms, and MIN lines as alternatives,
# negative terms excluding), and the rules evaluated over the document's
# words (AND, OR, NOT and MIN_n of quoted words).
#
# Folding: a term whose text begins with "[" or "@" or ends with "_C" or
# "_L" (either maybe followed by "_Q") is kept; every other term is
# lower-cased (ASCII letters; the terms here are ASCII). A "_C" term matches
# the words as written, any other term the lower-cased words.
#
# Words: the runs of the bytes a-z, A-Z, 0-9 and C0 to FC (the word
# tokenizer of the suites).
#
# dir/docs: the documents, each ended by a NUL byte; dir/cats: the category
# file. Writes dir/expected: per document the category numbers found,
# blank-separated.
import re
import sys

d = sys.argv[1]
docs = open(d + '/docs', 'rb').read().split(b'\0')[:-1]
WORD = re.compile(rb'[a-zA-Z0-9\xc0-\xfc]+')


def words(doc):
    written = set(w.decode('latin-1') for w in WORD.findall(doc))
    lowered = set(w.lower() if w.isascii() else w for w in written)
    return written, lowered


def kept(text):
    base = text[:-2] if text.endswith('_Q') else text
    return text[:1] in ('[', '@') or base.endswith('_C') or base.endswith('_L')


def fold(text):
    return text if kept(text) else ''.join(c.lower() if 'A' <= c <= 'Z' else c for c in text)


def term(text):
    text = fold(text)
    if text.endswith('_C'):
        return ('cased', text[:-2])
    return ('term', text)


def parse_rule(text):
    pos = 0

    def skip():
        nonlocal pos
        while text[pos] in ' \t':
            pos += 1

    def node():
        nonlocal pos
        skip()
        if text[pos] == '"':
            end = text.index('"', pos + 1)
            t = text[pos + 1:end]
            pos = end + 1
            return term(t) if t else None
        m = re.match(r'\((AND|OR|NOT|MIN_(\d+)),', text[pos:])
        pos += len(m.group(0))
        op = 'MIN' if m.group(2) else m.group(1)
        kids = []
        while True:
            skip()
            if text[pos] == ')':
                break
            if text[pos] == ',':
                pos += 1
                continue
            k = node()
            if k is not None:
                kids.append(k)
        pos += 1
        return (op, int(m.group(2)) if m.group(2) else 0, kids)

    return node()


def terms(body):
    return [term(t) for t in re.findall(r'"([^"]*)"', body) if t]


categories = []
current = None
for line in open(d + '/cats', encoding='latin-1').read().split('\n'):
    m = re.match(r'^(\d*):([^:]*):(.*)$', line)
    if not m:
        continue
    number, body = int(m.group(1) or 0), m.group(3)
    if current is None or current['number'] != number:
        current = {'number': number, 'rule': None, 'lines': [], 'mins': [], 'neg': []}
        categories.append(current)
    if body.startswith('('):
        current['rule'] = body
    elif body.startswith('MIN'):
        arg, _, rest = body[4:].partition(',')
        current['mins'].append((int(arg), terms(rest)))
    elif body.startswith('-'):
        current['neg'] += terms(body)
    else:
        current['lines'].append(terms(body))


def combined(c):
    if c['rule'] is not None:
        return parse_rule(c['rule'])
    alts = [('AND', 0, line) for line in c['lines']]
    alts += [('MIN', n, ts) for n, ts in c['mins']]
    if not alts:
        return None
    rule = ('OR', 0, alts)
    if c['neg']:
        rule = ('AND', 0, [rule] + [('NOT', 0, [t]) for t in c['neg']])
    return rule


def holds(node, written, lowered):
    if node[0] == 'term':
        return node[1] in lowered
    if node[0] == 'cased':
        return node[1] in written
    op, n, kids = node
    if op == 'AND':
        return all(holds(k, written, lowered) for k in kids)
    if op == 'OR':
        return any(holds(k, written, lowered) for k in kids)
    if op == 'NOT':
        return not holds(kids[0], written, lowered)
    if op == 'MIN':
        return len(kids) > 0 and sum(1 for k in kids if holds(k, written, lowered)) >= n
    raise ValueError(op)


rules = [(c['number'], combined(c)) for c in categories]
rules = [(n, r) for n, r in rules if r is not None]
with open(d + '/expected', 'w') as out:
    for doc in docs:
        written, lowered = words(doc)
        out.write(' '.join(str(n) for n, r in rules if holds(r, written, lowered)) + '\n')
