"""Checks ZXUTIL's factorisations of the fortunes against an independent
one of the same weighted matrix, rebuilt from OUTPUT OUT=.

    factors_reference.py DIR

DIR holds out.csv (_TERMNUM_, _DOCUMENT_, _COUNT_: the weighted cells),
shape.csv (term rows, document columns), and for each run NAME in
dense, lanczos, centred, auto (TYPE=SVD, its road in auto_road.csv):
NAME_u.csv and NAME_v.csv (INDEX, COL1..COLk)
and NAME_s.csv (SVALUES, KEEP); dense_docs.csv (_DOCUMENT_, _SVD_1..k:
SCORE DOCS NORMDOC) and centred_docs.csv (_DOCUMENT_, ..., _TERM_WF_MEAN).
"""
import csv
import os
import sys

import numpy as np
from scipy.sparse.linalg import svds
from sklearn.decomposition import TruncatedSVD

FAILS = []


def check(ok, what):
    if not ok:
        FAILS.append(what)
        print("FAIL:", what)


def read(path):
    with open(path, newline="") as f:
        r = csv.reader(f)
        head = [h.strip().upper() for h in next(r)]
        return head, [[float(x) for x in row] for row in r]


def factors(path):
    head, rows = read(path)
    return {int(r[0]): np.array(r[1:]) for r in rows}


def main(d):
    _, cells = read(os.path.join(d, "out.csv"))
    _, shape = read(os.path.join(d, "shape.csv"))
    m, n = int(shape[0][0]), int(shape[0][1])
    terms = sorted({int(c[0]) for c in cells})
    docs = sorted({int(c[1]) for c in cells})
    ti = {t: i for i, t in enumerate(terms)}
    di = {x: j for j, x in enumerate(docs)}
    # Terms and documents that OUT= leaves out (weight 0) are zero rows
    # and columns of the factorised matrix: padded at the end.
    A = np.zeros((m, n))
    for t, x, v in cells:
        A[ti[int(t)], di[int(x)]] = v

    def compare(name, B, tol, with_u=True):
        _, srows = read(os.path.join(d, name + "_s.csv"))
        s = np.array([r[0] for r in srows])
        k = len(s)
        U, sv, Vt = np.linalg.svd(B, full_matrices=False)
        rel = np.max(np.abs(s - sv[:k]) / sv[:k])
        check(rel <= tol, f"{name}: singular values off by {rel:g} relative")
        u, v = factors(os.path.join(d, name + "_u.csv")), factors(os.path.join(d, name + "_v.csv"))
        for j in range(k):
            gap = min([abs(sv[j] - sv[i]) for i in range(k + 1) if i != j])
            if gap < 1e-3 * sv[0]:
                continue
            uz = np.array([u[t][j] if t in u else 0.0 for t in terms] + [0.0] * (m - len(terms)))
            vz = np.array([v[x][j] if x in v else 0.0 for x in docs] + [0.0] * (n - len(docs)))
            # Centring moves the zero rows of the terms that OUT= leaves out:
            # only V is compared there.
            pairs = (("U", uz, U[:, j]), ("V", vz, Vt[j, :])) if with_u else (("V", vz, Vt[j, :]),)
            for what, got, ref in pairs:
                c = abs(got @ ref) / (np.linalg.norm(got) * np.linalg.norm(ref))
                check(c >= 1 - 1e-6, f"{name}: {what} column {j + 1} |cos| {c:.9f}")
        return s, u, v, sv

    s, u, v, sv = compare("dense", A, 1e-10)
    # The dense signs: the first document's value is >= 0 in odd factors
    # (1, 3, ...) and <= 0 in even ones.
    first = v[min(v)]
    for j in range(len(s)):
        check(first[j] >= 0 if j % 2 == 0 else first[j] <= 0, f"dense: sign of factor {j + 1}")
    # Document scores: Uᵀd of each document column, scaled to unit length;
    # compared on the separated factors, whose signs follow OUT_U=. The
    # length is the same whichever basis spans a cluster of equal values.
    U, sv, _ = np.linalg.svd(A, full_matrices=False)
    k = len(s)
    dh, drows = read(os.path.join(d, "dense_docs.csv"))
    scores = {int(r[0]): np.array(r[1:]) for r in drows}
    check(dh == ["_DOCUMENT_"] + [f"_SVD_{j + 1}" for j in range(k)], f"dense docs: variables {dh}")
    uz = np.array([[u[t][j] if t in u else 0.0 for j in range(k)] for t in terms] +
                  [[0.0] * k] * (m - len(terms)))
    for j in range(k):
        gap = min([abs(sv[j] - sv[i]) for i in range(k + 1) if i != j])
        if gap < 1e-3 * sv[0]:
            continue
        sign = 1.0 if uz[:, j] @ U[:, j] >= 0 else -1.0
        for x, jx in di.items():
            p = U[:, :k].T @ A[:, jx]
            want = sign * p[j] / np.linalg.norm(p)
            check(abs(scores[x][j] - want) <= 1e-9, f"dense docs: document {x} factor {j + 1}")
    s, _, _, _ = compare("lanczos", A, 1e-6)
    k = len(s)
    ref = np.sort(svds(A, k=k, tol=1e-12)[1])[::-1]
    check(np.max(np.abs(s - ref) / ref) <= 1e-6, "lanczos: against scipy svds")
    t = TruncatedSVD(n_components=k, algorithm="arpack", tol=1e-12).fit(A.T)
    check(np.max(np.abs(s - t.singular_values_) / t.singular_values_) <= 1e-6,
          "lanczos: against scikit-learn TruncatedSVD")
    # TYPE=SVD: dense while 10000 / m exceeds n, else Lanczos.
    _, road = read(os.path.join(d, "auto_road.csv"))
    dense = bool(road[0][0])
    check(dense == (10000.0 / m > n), f"svd: road {'dense' if dense else 'Lanczos'} for {m} x {n}")
    compare("auto", A, 1e-10 if dense else 1e-6)
    C = A - A.mean(axis=0, keepdims=True)
    compare("centred", C, 1e-10, with_u=False)
    mh, mrows = read(os.path.join(d, "centred_docs.csv"))
    at = mh.index("_TERM_WF_MEAN")
    means = {int(r[0]): r[at] for r in mrows}
    col_means = A.mean(axis=0)
    for x, jx in di.items():
        check(abs(means[x] - col_means[jx]) <= 1e-12 * max(1.0, abs(col_means[jx])),
              f"centred docs: mean of document {x}: {means[x]} against {col_means[jx]}")
    print(f"factors_reference: {m} x {n}, {len(FAILS)} failures")
    return 1 if FAILS else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
