"""The Python peer of the ZXUTIL creating-step benchmark, and its set-up.

    zxutil_peer.py grow WORK.db ROWS   repeats OUT (documents numbered on)
                                       until it holds at least ROWS rows
    zxutil_peer.py run WORK.db N       KEY and OUT read by sqlite3 into
                                       scipy.sparse, log-entropy weights by
                                       numpy, the N largest kept; prints the
                                       seconds it took
"""
import sqlite3
import sys
import time

import numpy as np
from scipy import sparse


def table(db, member, names):
    tab = db.execute("SELECT tab FROM quv_members WHERE upper(member)=?", (member,)).fetchone()[0]
    cols = {n.upper(): v for v, n in db.execute("SELECT varnum, name FROM quv_vars WHERE tab=?", (tab,))}
    return f"t{tab}", [f"c{cols[n]}" for n in names]


def grow(path, rows):
    db = sqlite3.connect(path)
    t, (term, doc, count) = table(db, "OUT", ["_TERMNUM_", "_DOCUMENT_", "_COUNT_"])
    n = db.execute(f"SELECT count(*) FROM {t}").fetchone()[0]
    last = db.execute(f"SELECT max({doc}) FROM {t}").fetchone()[0]
    base = n
    k = 1
    while n < rows:
        db.execute(f"INSERT INTO {t} SELECT {term}, {doc} + ?, {count} FROM {t} WHERE rowid <= ?",
                   (k * last, base))
        n += base
        k += 1
    db.commit()
    print(n)


def run(path, top):
    start = time.perf_counter()
    db = sqlite3.connect(path)
    t, cols = table(db, "KEY", ["KEY", "KEEP"])
    key = db.execute(f"SELECT {cols[0]}, {cols[1]} FROM {t}").fetchall()
    nterms = int(max(k for k, _ in key))
    kept = np.zeros(nterms + 1, dtype=bool)
    for k, keep in key:
        keep = keep.decode() if isinstance(keep, bytes) else keep
        kept[int(k)] = keep.strip() == "Y"
    t, cols = table(db, "OUT", ["_TERMNUM_", "_DOCUMENT_", "_COUNT_"])
    a = np.array(db.execute(f"SELECT {', '.join(cols)} FROM {t}").fetchall(), dtype=float)
    X = sparse.csc_matrix((a[:, 2], (a[:, 1].astype(np.int64) - 1, a[:, 0].astype(np.int64))))
    X = X[:, np.flatnonzero(kept[: X.shape[1]])]
    X = X[np.flatnonzero(X.getnnz(axis=1)), :]   # documents with a kept term
    N = X.shape[0]
    F = np.asarray(X.sum(axis=0)).ravel()
    P = X.multiply(1.0 / np.where(F > 0, F, 1)).tocsc()
    P.data = P.data * np.log2(P.data)
    w = 1.0 + np.asarray(P.sum(axis=0)).ravel() / np.log2(N)
    chosen = np.argpartition(-w, min(top, len(w) - 1))[:top]
    elapsed = time.perf_counter() - start
    print(f"{elapsed:.6f} {len(chosen)}")


if __name__ == "__main__":
    if sys.argv[1] == "grow":
        grow(sys.argv[2], int(sys.argv[3]))
    else:
        run(sys.argv[2], int(sys.argv[3]))
