# Xapian as the reference of boolean and phrase rules: the documents (one a
# line, tokens separated by blanks) go into an in-memory index with their
# positions, each rule ("or a b", "and a b", "andnot a b", "phrase a b")
# becomes a query, and the 0-based numbers of the documents it matches are
# written, one line per rule.
import sys
import xapian

d = sys.argv[1]
db = xapian.WritableDatabase('', xapian.DB_BACKEND_INMEMORY)
docs = open(d + '/docs', 'rb').read().decode('latin-1').split('\n')[:-1]
for line in docs:
    doc = xapian.Document()
    for pos, tok in enumerate(line.split(' '), 1):
        if tok:
            doc.add_posting(tok, pos)
    db.add_document(doc)
ops = {'or': xapian.Query.OP_OR, 'and': xapian.Query.OP_AND,
       'andnot': xapian.Query.OP_AND_NOT, 'phrase': xapian.Query.OP_PHRASE}
enquire = xapian.Enquire(db)
enquire.set_weighting_scheme(xapian.BoolWeight())
out = open(d + '/out', 'w')
for rule in open(d + '/rules').read().split('\n')[:-1]:
    kind, a, b = rule.split(' ')
    if kind == 'phrase':
        q = xapian.Query(ops[kind], [a, b], 2)
    else:
        q = xapian.Query(ops[kind], xapian.Query(a), xapian.Query(b))
    enquire.set_query(q)
    found = sorted(m.docid - 1 for m in enquire.get_mset(0, db.get_doccount()))
    out.write(' '.join(str(x) for x in found) + '\n')
out.close()
