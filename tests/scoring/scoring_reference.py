"""Checks ZXSCORE's scores of the fortunes against numpy.

    scoring_reference.py DIR K

DIR holds terms.csv (ZXUTIL's OUTPUT KEY= with WEIGHT, TERM and _COL_1..K),
out.csv (LEXORINE's OUT: _TERMNUM_, _DOCUMENT_, _COUNT_), scored.csv (the
data step's _factor1..K per document, in document order) and dout.csv
(ZXUTIL's OUTPUT DOC= with _SVD_1..K under SCORE DOCS NORMDOC). For each
document: s = U^T (log2(c + 1) * w) over its terms with a factor row,
scaled to unit length; it must equal the scores within 1e-9.
"""
import csv
import sys

import numpy as np


def rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def num(v):
    v = v.strip()
    return float("nan") if v in ("", ".") else float(v)


def main(argv):
    d, k = argv[1], int(argv[2])
    U, w = {}, {}
    for r in rows(d + "/terms.csv"):
        col = [num(r["_COL_%d" % (j + 1)]) for j in range(k)]
        if any(np.isnan(col)):
            continue
        U[int(num(r["KEY"]))] = np.array(col)
        w[int(num(r["KEY"]))] = num(r["WEIGHT"])
    docs = {}
    for r in rows(d + "/out.csv"):
        docs.setdefault(int(num(r["_DOCUMENT_"])), []).append((int(num(r["_TERMNUM_"])), num(r["_COUNT_"])))
    scored = rows(d + "/scored.csv")
    # A document without terms has no row in dout (its scores are zeros).
    dout = {int(num(r["_DOCUMENT_"])): r for r in rows(d + "/dout.csv")}
    worst = 0.0
    for i, r in enumerate(scored):
        got = np.array([num(r["_factor%d" % (j + 1)]) for j in range(k)])
        s = np.zeros(k)
        for t, c in docs.get(i + 1, []):
            if t in U:
                s += np.log2(c + 1.0) * w[t] * U[t]
        n = np.sqrt(np.dot(s, s))
        want = s / n if n * n > 100 * 2.0 ** -53 else np.zeros(k)
        worst = max(worst, float(np.max(np.abs(got - want))))
        projected = dout.get(i + 1)
        svd = (np.array([num(projected["_SVD_%d" % (j + 1)]) for j in range(k)])
               if projected else np.zeros(k))
        worst = max(worst, float(np.max(np.abs(got - svd))))
    print("documents %d, largest difference %.3g" % (len(scored), worst))
    return 0 if worst <= 1e-9 and len(scored) > 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
