#!/usr/bin/python3
"""The peer of the text index's postings: reads documents, one a line of
blank-separated tokens (positions from 0), indexes them in a temporary
Xapian database and prints, per term in byte order, "T term termfreq" then
one line "D doc pos pos ..." per document of its postlist (documents and
positions from 0), and last "N doccount"."""
import sys
import tempfile

import xapian


def main(path):
    with tempfile.TemporaryDirectory() as folder:
        db = xapian.WritableDatabase(folder, xapian.DB_CREATE_OR_OVERWRITE)
        with open(path, "rb") as f:
            for line in f:
                doc = xapian.Document()
                for pos, term in enumerate(line.split()):
                    # Xapian's positions start at 1 by custom; keep 0 as 1.
                    doc.add_posting(term, pos + 1)
                db.add_document(doc)
        db.commit()
        out = sys.stdout.buffer
        for item in db.allterms():
            term = item.term
            out.write(b"T " + term + b" %d\n" % db.get_termfreq(term))
            for p in db.postlist(term):
                positions = [q - 1 for q in db.positionlist(p.docid, term)]
                out.write(("D %d %s\n" % (p.docid - 1, " ".join(map(str, positions)))).encode())
        out.write(b"N %d\n" % db.get_doccount())


if __name__ == "__main__":
    main(sys.argv[1])
