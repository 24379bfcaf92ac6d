# The categories of each document by a separate reading of category files:
# lines "<number>:<name>:<body>" (term, MIN, negative and boolean lines),
# a category's lines combined (a boolean line alone; else term lines, each
# an AND of its terms, and MIN lines as alternatives, negative terms
# excluding), and the rules evaluated over the document's words (AND, OR,
# NOT and MIN_n of quoted words). The categories whose rules use only AND,
# OR and NOT are asked of Xapian too, as boolean queries over an index of
# the documents.
#
# dir/docs: one document a line (its words, blank-separated); dir/cats: the
# category file. Writes dir/expected and dir/xapian: per document the
# category numbers found, blank-separated (xapian: only the AND/OR/NOT
# categories).
import re
import sys
import xapian

d = sys.argv[1]
docs = [line.split(' ') for line in open(d + '/docs', encoding='latin-1').read().split('\n')[:-1]]

def parse_rule(text):
    pos = 0
    def node():
        nonlocal pos
        if text[pos] == '"':
            end = text.index('"', pos + 1)
            word = text[pos + 1:end]
            pos = end + 1
            return ('term', word)
        assert text[pos] == '('
        m = re.match(r'\((AND|OR|NOT|MIN_(\d+)),', text[pos:])
        pos += len(m.group(0))
        op = 'MIN' if m.group(2) else m.group(1)
        kids = []
        while text[pos] != ')':
            if text[pos] == ',':
                pos += 1
                continue
            kids.append(node())
        pos += 1
        return (op, int(m.group(2)) if m.group(2) else 0, kids)
    return node()

def terms(body):
    return re.findall(r'"([^"]*)"', body)

categories = []  # (number, rule)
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
    alts = [('AND', 0, [('term', t) for t in line]) for line in c['lines']]
    alts += [('MIN', n, [('term', t) for t in ts]) for n, ts in c['mins']]
    if not alts:
        return None
    rule = ('OR', 0, alts)
    if c['neg']:
        rule = ('AND', 0, [rule] + [('NOT', 0, [('term', t)]) for t in c['neg']])
    return rule

def holds(node, words):
    if node[0] == 'term':
        return node[1] in words
    op, n, kids = node
    if op == 'AND':
        return all(holds(k, words) for k in kids if k[0] != 'NOT') and \
            not any(holds(k[2][0], words) for k in kids if k[0] == 'NOT')
    if op == 'OR':
        return any(holds(k, words) for k in kids)
    if op == 'MIN':
        return sum(1 for k in kids if holds(k, words)) >= n
    raise ValueError(op)

def boolean_only(node):
    return node[0] == 'term' or (node[1] == 0 and node[0] != 'MIN' and all(boolean_only(k) for k in node[2]))

def query(node):
    if node[0] == 'term':
        return xapian.Query(node[1])
    op, _, kids = node
    if op == 'OR':
        return xapian.Query(xapian.Query.OP_OR, [query(k) for k in kids])
    plus = [query(k) for k in kids if k[0] != 'NOT']
    minus = [query(k[2][0]) for k in kids if k[0] == 'NOT']
    q = xapian.Query(xapian.Query.OP_AND, plus)
    for m in minus:
        q = xapian.Query(xapian.Query.OP_AND_NOT, q, m)
    return q

rules = [(c['number'], combined(c)) for c in categories]
rules = [(n, r) for n, r in rules if r is not None]
with open(d + '/expected', 'w') as out:
    for words in docs:
        w = set(words)
        out.write(' '.join(str(n) for n, r in rules if holds(r, w)) + '\n')

db = xapian.WritableDatabase('', xapian.DB_BACKEND_INMEMORY)
for words in docs:
    doc = xapian.Document()
    for t in words:
        if t:
            doc.add_boolean_term(t)
    db.add_document(doc)
enquire = xapian.Enquire(db)
enquire.set_weighting_scheme(xapian.BoolWeight())
found = [[] for _ in docs]
for n, r in rules:
    if not boolean_only(r):
        continue
    enquire.set_query(query(r))
    for m in enquire.get_mset(0, db.get_doccount()):
        found[m.docid - 1].append(n)
with open(d + '/xapian', 'w') as out:
    for f in found:
        out.write(' '.join(str(n) for n in sorted(f)) + '\n')
