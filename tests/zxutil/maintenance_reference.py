"""Recounts ZXUTIL's folded matrix and its projections with numpy.

    maintenance_reference.py matrix DIR...
    maintenance_reference.py projections FILE

matrix: each DIR holds what a session showed after its filters:
postings.csv (key,doc,count as read), terms.csv (key,head,keep,excluded,
row,familydocs,familyfreq,weight; head 0 for a term that is not a child),
docs.csv (doc,stamp,keptterms,column), totals.csv (termrows,termdoccells,
keptcells,activedocs) and bydocW.csv (column,row,value in array order) for
the cell weightings W = 0, 1, 2. Families are folded into their heads over
the active documents, and rows, columns, cells and the matrix by document
are counted again here.

projections: FILE holds lines "name v1 v2 ...": the inputs and the results
of the document and term projections and of the term vector from cells.

Exit 0 when everything agrees (values within 1e-12 relative).
"""
import csv
import sys

import numpy as np

TINY = 1.110223024625157e-14
failures = []


def check(what, got, want):
    got = np.asarray(got, dtype=float)
    want = np.asarray(want, dtype=float)
    if got.shape != want.shape or not np.allclose(got, want, rtol=1e-12, atol=1e-300):
        failures.append(f"{what}: got {got.tolist()} want {want.tolist()}")


def rows_of(path):
    with open(path, newline="") as f:
        return [{k: float(v) for k, v in r.items()} for r in csv.DictReader(f)]


def matrix(d):
    terms = rows_of(f"{d}/terms.csv")
    docs = rows_of(f"{d}/docs.csv")
    T, D = len(terms), len(docs)
    counts = np.zeros((T, D))
    for r in rows_of(f"{d}/postings.csv"):
        counts[int(r["key"]) - 1, int(r["doc"]) - 1] = r["count"]
    active = np.array([r["stamp"] == 0 for r in docs])
    excluded = np.array([r["excluded"] != 0 for r in terms])
    head = np.array([int(r["head"]) - 1 if r["head"] > 0 else i for i, r in enumerate(terms)])
    is_head = head == np.arange(T)
    kept = np.array([r["keep"] == ord("Y") for r in terms])

    # The fold: a head not excluded takes its own counts and those of its
    # children that are not excluded, on active documents only.
    fold = np.zeros((T, D))
    for i in range(T):
        if not excluded[i] and not excluded[head[i]]:
            fold[head[i]] += counts[i] * active
    fam_docs = np.count_nonzero(fold, axis=1)
    fam_freq = fold.sum(axis=1)
    heads = np.flatnonzero(is_head)
    check(f"{d} familydocs", [terms[i]["familydocs"] for i in heads], fam_docs[heads])
    check(f"{d} familyfreq", [terms[i]["familyfreq"] for i in heads], fam_freq[heads])
    empty = heads[fam_docs[heads] == 0]
    check(f"{d} weight of terms in no active document", [terms[i]["weight"] for i in empty],
          np.zeros(len(empty)))

    with_row = is_head & kept & (fam_docs > 0)
    want_rows = np.where(with_row, np.cumsum(with_row) - 1, -1)
    check(f"{d} rows", [r["row"] for r in terms], want_rows)
    kept_terms = np.count_nonzero(fold[with_row], axis=0)
    check(f"{d} kept terms", [r["keptterms"] for r in docs], kept_terms)
    has_col = kept_terms > 0
    want_cols = np.where(has_col, np.cumsum(has_col) - 1, -1)
    check(f"{d} columns", [r["column"] for r in docs], want_cols)
    tot = rows_of(f"{d}/totals.csv")[0]
    check(f"{d} totals", [tot["termrows"], tot["termdoccells"], tot["keptcells"], tot["activedocs"]],
          [with_row.sum(), fam_docs[heads].sum(), kept_terms.sum(), (has_col & active).sum()])

    weight = np.array([r["weight"] for r in terms])
    for w, f in ((0, lambda c: c), (1, lambda c: (c > 0) * 1.0),
                 (2, lambda c: np.log10(c + 1) / np.log10(2))):
        cells = rows_of(f"{d}/bydoc{w}.csv")
        want = []
        for doc in np.flatnonzero(has_col):
            for i in np.flatnonzero(with_row & (fold[:, doc] > 0)):
                want.append((want_cols[doc], want_rows[i], f(fold[i, doc]) * weight[i]))
        got = [(c["column"], c["row"], c["value"]) for c in cells]
        check(f"{d} matrix by document, cell weighting {w}", got, np.array(want).reshape(-1, 3))


def unit(r):
    ss = float(r @ r)
    return r / np.sqrt(ss) if ss > TINY else np.zeros_like(r)


def projections(path):
    v = {}
    with open(path) as f:
        for line in f:
            name, *nums = line.split()
            v[name] = np.array([float(x) for x in nums])
    k = int(v["k"][0])
    U = v["U"].reshape(-1, k)
    s = v["s"]
    cells = v["cells"].reshape(-1, 2)
    usable = (cells[:, 0] >= 0) & (cells[:, 1] >= 0)
    rows = cells[usable, 0].astype(int)
    d = np.zeros(len(U))
    np.add.at(d, rows, cells[usable, 1])
    for with_s in (0, 1):
        base = U.T @ d  # U transposed times the document vector
        if with_s:
            base = np.where(s > TINY, base / np.where(s > TINY, s, 1), 0)
        for norm in (0, 1):
            r = unit(base) if norm else base
            for mode in (0, 1):
                want = r
                if mode == 1:
                    want = 2 / (np.exp(-(r + 1) * 100 / (len(cells) + 2)) + 1) - 1
                    positive = (cells[:, 0] >= 0) & (cells[:, 1] > 0)
                    ones = (U[cells[positive, 0].astype(int)] == 1.0).any(axis=0)
                    want = np.where(ones, 1.0, want)
                check(f"docs s={with_s} normalise={norm} mode={mode}",
                      v[f"docs_s{with_s}_n{norm}_m{mode}"], want)

    V = v["V"].reshape(-1, k)
    acc, cols = v["acc"], v["cols"].astype(int)
    words = V[cols].T @ acc
    for with_s in (0, 1):
        r = words / v["ws"] if with_s else words
        for norm in (0, 1):
            check(f"words s={with_s} normalise={norm}", v[f"words_s{with_s}_n{norm}"],
                  unit(r) if norm else r)

    ucells = v["ucells"].reshape(-1, 2)
    at = 0
    for t, n in enumerate(v["ucounts"].astype(int)):
        c = ucells[at:at + n]
        at += n
        sums = V[c[:, 0].astype(int)].T @ c[:, 1]
        sums = np.where(np.abs(sums) < v["threshold"][0], 0, sums)
        check(f"term vector {t}", v[f"uvect{t}"], sums / v["ws"])


def main(argv):
    if argv[1] == "matrix":
        for d in argv[2:]:
            matrix(d)
    else:
        projections(argv[2])
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
