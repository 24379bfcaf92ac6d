"""Checks ZXUTIL's term weights against references computed here.

    weights_reference.py OUT.csv KEY.csv DOCS.csv WEIGHTS_DIR

OUT.csv and KEY.csv are LEXORINE's data sets exported to CSV, DOCS.csv the
documents (the category is the target). WEIGHTS_DIR holds one file per
weighting, NAME.csv, with the lines "key,weight" of every term that has a
matrix row. IDF is checked against scikit-learn; NORMAL, GFIDF and
ENTROPY (log-entropy) against numpy over the folded counts; MI, IG and CHI
against the formulas written out below with numpy. Exit 0 when every
weight agrees within 1e-12 relative.
"""
import csv
import math
import os
import sys

import numpy as np
from scipy import sparse
from sklearn.feature_extraction.text import TfidfTransformer


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    return [{k.lower(): v for k, v in r.items()} for r in rows]


def main(argv):
    out, key, docs, wdir = argv[1:5]
    parent = {}
    for r in read_csv(key):
        k = int(float(r["key"]))
        if r.get("_ispar", "").strip() == "." and r.get("parent", "").strip() not in ("", "."):
            p = int(float(r["parent"]))
            if p != k:
                parent[k] = p
    category = {int(float(r["_document_"])): r["category"] for r in read_csv(docs)}
    postings = [(int(float(r["_termnum_"])), int(float(r["_document_"])), int(float(r["_count_"])))
                for r in read_csv(out)]

    failures = 0
    for name in ("none", "normal", "gfidf", "idf", "entropy", "mi", "ig", "chi"):
        path = os.path.join(wdir, name + ".csv")
        ours = {}
        with open(path) as f:
            for line in f:
                k, w = line.split(",")
                ours[int(k)] = float(w)
        terms = sorted(ours)
        col = {t: i for i, t in enumerate(terms)}
        # The folded counts of the terms with rows, over their documents.
        cells = {}
        for t, d, c in postings:
            root = parent.get(t, t)
            if root in col:
                cells[(col[root], d)] = cells.get((col[root], d), 0) + c
        docs_used = sorted({d for _, d in cells})
        row = {d: i for i, d in enumerate(docs_used)}
        X = sparse.csr_matrix(([v for v in cells.values()],
                               ([row[d] for _, d in cells], [c for c, _ in cells])),
                              shape=(len(docs_used), len(terms)))
        A = X.toarray().astype(float)
        N = A.shape[0]
        df = (A > 0).sum(axis=0).astype(float)
        F = A.sum(axis=0)
        log2 = lambda x: np.log10(x) / np.log10(2.0)
        if name == "none":
            ref = np.ones(len(terms))
        elif name == "normal":
            ref = 1.0 / np.sqrt((A * A).sum(axis=0))
        elif name == "gfidf":
            ref = F / df
        elif name == "idf":
            idf = TfidfTransformer(smooth_idf=False).fit(X).idf_
            ref = 1.0 + (idf - 1.0) / math.log(2.0)
        elif name == "entropy":
            P = A / F
            with np.errstate(divide="ignore", invalid="ignore"):
                plogp = np.where(P > 0, P * log2(P), 0.0)
            ref = 1.0 + plogp.sum(axis=0) / log2(N)
        else:
            levels = sorted({category[d] for d in docs_used})
            Y = np.array([[category[d] == lv for lv in levels] for d in docs_used], dtype=float)
            n = Y.sum(axis=0)                       # n(j)
            Aj = (A > 0).astype(float).T @ Y        # A(j) per term and level
            u = Aj.sum(axis=1, keepdims=True)       # A + C
            B = n - Aj
            L = int((n > 0).sum())
            if name == "mi":
                m = n * u
                o = np.where(m > 1e-8, Aj * N / np.where(m > 1e-8, m, 1), 0.0)
                w = o.max(axis=1)
                ref = np.where(w > 1, np.log10(np.where(w > 1, w, 1)), 0.0) if L > 1 else w
            elif name == "ig":
                P = n / N
                H = sum(p * math.log10(p) for p in P if p > 2.225073858507202e-308)
                v = N - u
                def plogp(Pm):
                    return np.where(Pm > 2.225073858507202e-308,
                                    Pm * np.log10(np.where(Pm > 0, Pm, 1)), 0.0)
                s1 = np.where(u > 1e-8, plogp(Aj / np.where(u > 0, u, 1)), 0.0).sum(axis=1)
                s2 = np.where(v > 1e-8, plogp(B / np.where(v > 0, v, 1)), 0.0).sum(axis=1)
                w = -H + (u[:, 0] / N) * s1 + (1 - u[:, 0] / N) * s2
                ref = np.where(w < 1e-8, 0.0, w) if L > 1 else np.ones(len(terms))
            else:
                e = df / L
                div = np.where(e > 1e-8, e, 1e-8)
                ref = ((Aj - e[:, None]) ** 2 / div[:, None]).sum(axis=1) if L > 1 else np.ones(len(terms))
        got = np.array([ours[t] for t in terms])
        bad = ~np.isclose(got, ref, rtol=1e-12, atol=1e-300)
        if bad.any():
            i = int(np.argmax(bad))
            print(f"{name}: {int(bad.sum())} of {len(terms)} differ; key {terms[i]}: "
                  f"{got[i]!r} against {ref[i]!r}", file=sys.stderr)
            failures += 1
        else:
            print(f"{name}: {len(terms)} weights agree", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
