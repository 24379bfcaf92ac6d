#!/usr/bin/env python3
"""Nearest-neighbour ranking of held-out documents: quv's road beside
scikit-learn's on the same split.

usage: ranking_reference.py --quv QUV --language NAME
                            (--fortunes FILE... | --csv DOCS.csv | --manual DIR)
                            [--stop LIST.csv] [--options TEXT] [--k K]
                            [--cap N] [--every E] [--phase P] [--stages]
                            [--work DIR] [--min-ratio R]

The documents are fortune files (the entries between lines "%", the
category a file's name), a CSV with the columns `category` and `text`, or
the manual pages of a folder such as /usr/share/man/de (the category a
page's section, man1, man5, ...; each page rendered by man(1) at 80
columns without hyphenation, its heading and footing lines, which name the
section, left out, and its first 20,000 characters kept; the pages of a
section in file-name order).
Of each category at most --cap documents are taken, spread evenly over it
(categories with fewer than 20 are left out), and every --every-th of
those (the --phase-th, counting from 0) is held out; the rest train.

quv's road: LEXORINE over the training documents (--options, by default
TAGGING=YES STEMMING=YES, with --stop as STOP=), ZXUTIL with log-entropy
weights (TERMWGT=ENTROPY CELLWGT=LOG), FACTOR TYPE=SPSVD K=k, SCORE DOCS
and CODE, and a data step running that code, ZXSCORE, over the held-out
documents. scikit-learn's: TfidfVectorizer (its defaults) and
TruncatedSVD(k) fitted on the training documents, transform of the
held-out ones. For each held-out document the five training documents of
the largest cosine are found on each side; the figure is the share of
them in the document's own category, over all held-out documents.

--stages measures where the two roads part: ZXSCORE against SCORE DOCS on
the training documents (the same parse and projection give cosine 1);
ZXSCORE against LEXORINE's own counts of the held-out documents (a
LEXORINE step with INKEY=) projected on the factors; the log-entropy
weighting and a truncated SVD done again in numpy on OUT (the term
families folded into their parents); scikit-learn's TF-IDF and SVD on
LEXORINE's counts (what the terms alone give); and log-entropy on
scikit-learn's counts (what the weighting alone gives).

Exit status: 0 when quv's share is at least --min-ratio (default 1) times
scikit-learn's, 1 when it is not or quv fails, 2 for bad usage or input.
"""
import argparse
import csv
import os
import signal
import sqlite3
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

NEIGHBOURS = 5
MIN_CATEGORY = 20


def fortunes(text):
    """The entries of a fortune file, between lines that hold only '%'."""
    current = []
    for line in text.splitlines():
        if line.strip() == "%":
            if any(l.strip() for l in current):
                yield "\n".join(current).strip("\n")
            current = []
        else:
            current.append(line.rstrip())
    if any(l.strip() for l in current):
        yield "\n".join(current).strip("\n")


def manual_page(path):
    """A manual page as text, its heading and footing lines left out; "" when
    man cannot render it within 20 seconds."""
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    with subprocess.Popen(["man", "-E", "UTF-8", "--nh", "--nj", "-l", path], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                          start_new_session=True) as p:
        try:
            out, _ = p.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.communicate()
            return ""
    plain = subprocess.run(["col", "-b"], input=out, capture_output=True).stdout
    lines = [l.rstrip() for l in plain.decode("utf-8", "replace").splitlines()]
    while lines and not lines[0].strip():
        lines.pop(0)
    while lines and not lines[-1].strip():
        lines.pop()
    return "\n".join(lines[1:-1]).strip()[:20000]


def manual_sections(folder, cap):
    by = {}
    for section in sorted(os.listdir(folder)):
        where = os.path.join(folder, section)
        if not section.startswith("man") or not os.path.isdir(where):
            continue
        pages = sorted(f for f in os.listdir(where) if not os.path.islink(os.path.join(where, f)))
        if len(pages) < MIN_CATEGORY:
            continue
        if len(pages) > cap:
            pages = [pages[i * len(pages) // cap] for i in range(cap)]
        with ThreadPoolExecutor(4) as pool:
            texts = pool.map(manual_page, [os.path.join(where, p) for p in pages])
        by[section] = [t for t in texts if len(t) > 200]
    return by


def categories(args):
    """{category: [text, ...]} in the order read."""
    by = {}
    if args.manual:
        return manual_sections(args.manual, args.cap)
    if args.csv:
        with open(args.csv, encoding="utf-8", newline="") as f:
            for row in csv.DictReader(f):
                by.setdefault(row["category"], []).append(row["text"])
        return by
    for path in args.fortunes:
        with open(path, encoding="utf-8") as f:
            by[os.path.basename(path)] = list(fortunes(f.read()))
    return by


def split(by, cap, every, phase):
    train, held = [], []
    for name, texts in by.items():
        if len(texts) < MIN_CATEGORY:
            continue
        if len(texts) > cap:
            texts = [texts[i * len(texts) // cap] for i in range(cap)]
        for i, t in enumerate(texts):
            (held if i % every == phase else train).append((name, t))
    return train, held


def write_docs(path, rows, first):
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(["id", "category", "text"])
        for i, (c, t) in enumerate(rows):
            w.writerow([first + i, c, t])


def data_set(db, member):
    """The observations of a WORK data set as dictionaries (names upper
    case), character values without their trailing blanks."""
    row = db.execute("SELECT tab FROM quv_members WHERE ukey = ?", (member.upper(),)).fetchone()
    if row is None:
        raise SystemExit("ranking_reference: the library has no data set %s" % member)
    names = [n.upper() for (n,) in db.execute("SELECT name FROM quv_vars WHERE tab = ? ORDER BY varnum", (row[0],))]
    columns = ", ".join("c%d" % (i + 1) for i in range(len(names)))
    for values in db.execute("SELECT %s FROM t%d ORDER BY rowid" % (columns, row[0])):
        yield {n: (bytes(v).decode("utf-8", "replace").rstrip() if isinstance(v, bytes) else v)
               for n, v in zip(names, values)}


def share(np, train_vectors, train_cats, held_vectors, held_cats):
    """The share of each held-out document's nearest training documents
    (cosine) in its own category, averaged over the held-out documents."""
    def unit(m):
        n = np.linalg.norm(m, axis=1, keepdims=True)
        return m / np.where(n > 0, n, 1.0)
    sims = unit(held_vectors) @ unit(train_vectors).T
    cats = np.array(train_cats)
    total = 0.0
    for i, c in enumerate(held_cats):
        best = np.argsort(-sims[i], kind="stable")[:NEIGHBOURS]
        total += float(np.mean(cats[best] == c))
    return total / len(held_cats)


def quv_program(work, args, k):
    stop = ("proc import datafile='%s' out=work.stop dbms=csv; run;\n" % args.stop) if args.stop else ""
    stopopt = "stop=work.stop" if args.stop else ""
    return """proc import datafile='{w}/train.csv' out=work.train dbms=csv; run;
proc import datafile='{w}/held.csv' out=work.held dbms=csv; run;
{stop}proc lexorine data=work.train out=work.out key=work.key {stopopt} config=work.cfg language={lang} {opts};
  var text id;
run;
proc lexorine data=work.held out=work.hout key=work.hkey inkey=work.key {stopopt} language={lang} {opts};
  var text id;
run;
proc zxutil key=work.key data=work.out config=work.cfg;
  control init release;
  weight termwgt=entropy cellwgt=log;
  factor type=spsvd k={k};
  score docs;
  output doc=work.docscores key=work.terms;
  code file='{w}/score.txt';
run;
data work.heldscores; set work.held; %include '{w}/score.txt'; run;
data work.trainscores; set work.train; %include '{w}/score.txt'; run;
""".format(w=work, stop=stop, stopopt=stopopt, lang=args.language, opts=args.options, k=k)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--quv", required=True)
    ap.add_argument("--language", required=True)
    src = ap.add_mutually_exclusive_group(required=True)
    src.add_argument("--fortunes", nargs="+")
    src.add_argument("--csv")
    src.add_argument("--manual")
    ap.add_argument("--stop")
    ap.add_argument("--options", default="tagging=yes stemming=yes")
    ap.add_argument("--k", type=int, default=50)
    ap.add_argument("--cap", type=int, default=150)
    ap.add_argument("--every", type=int, default=5)
    ap.add_argument("--phase", type=int, default=None)
    ap.add_argument("--stages", action="store_true")
    ap.add_argument("--work")
    ap.add_argument("--min-ratio", type=float, default=1.0)
    args = ap.parse_args(argv[1:])
    if args.k < 1 or args.cap < 1 or args.every < 2:
        ap.error("--k and --cap must be at least 1, --every at least 2")
    phase = args.every - 1 if args.phase is None else args.phase
    if not 0 <= phase < args.every:
        ap.error("--phase must lie between 0 and --every - 1")
    import numpy as np
    from sklearn.decomposition import TruncatedSVD
    from sklearn.feature_extraction.text import CountVectorizer, TfidfTransformer, TfidfVectorizer

    try:
        by = categories(args)
    except (OSError, UnicodeDecodeError, KeyError, csv.Error) as e:
        print("ranking_reference: cannot read the documents: %s" % e, file=sys.stderr)
        return 2
    train, held = split(by, args.cap, args.every, phase)
    cats = sorted({c for c, _ in train})
    if len(cats) < 2 or not held or len(train) <= args.k:
        print("ranking_reference: too few documents or categories for K=%d" % args.k, file=sys.stderr)
        return 2
    print("documents: %d training, %d held out, %d categories" % (len(train), len(held), len(cats)))
    tmp = tempfile.TemporaryDirectory(prefix="ranking") if not args.work else None
    work = os.path.abspath(args.work or tmp.name)
    os.makedirs(work, exist_ok=True)
    write_docs(os.path.join(work, "train.csv"), train, 1)
    write_docs(os.path.join(work, "held.csv"), held, len(train) + 1)
    with open(os.path.join(work, "program.quv"), "w", encoding="utf-8") as f:
        f.write(quv_program(work, args, args.k))
    run = subprocess.run([args.quv, "--work", os.path.join(work, "lib"), os.path.join(work, "program.quv")],
                         capture_output=True, text=True)
    if run.returncode != 0:
        print("ranking_reference: quv failed:\n" + run.stderr[-3000:], file=sys.stderr)
        return 1
    db = sqlite3.connect("file:%s?mode=ro" % os.path.join(work, "lib", "work.db"), uri=True)
    k = args.k
    train_cats = [c for c, _ in train]
    held_cats = [c for c, _ in held]

    def factors(rows, prefix, by):
        return {int(r[by]): np.array([r["%s%d" % (prefix, i)] or 0.0 for i in range(1, k + 1)]) for r in rows}

    docscores = factors(data_set(db, "docscores"), "_SVD_", "_DOCUMENT_")
    heldscores = factors(data_set(db, "heldscores"), "_FACTOR", "ID")
    zeros = np.zeros(k)
    T = np.array([docscores.get(i + 1, zeros) for i in range(len(train))])
    H = np.array([heldscores.get(len(train) + 1 + i, zeros) for i in range(len(held))])
    ours = share(np, T, train_cats, H, held_cats)

    vec = TfidfVectorizer()
    X = vec.fit_transform([t for _, t in train])
    Y = vec.transform([t for _, t in held])
    svd = TruncatedSVD(k, random_state=0)
    theirs = share(np, svd.fit_transform(X), train_cats, svd.transform(Y), held_cats)
    print("quv: %.4f" % ours)
    print("scikit-learn: %.4f" % theirs)

    if args.stages:
        stages(np, db, args, train, held, T, H, TruncatedSVD, CountVectorizer, TfidfTransformer)
    if tmp:
        tmp.cleanup()
    return 0 if ours >= args.min_ratio * theirs else 1


def stages(np, db, args, train, held, T, H, TruncatedSVD, CountVectorizer, TfidfTransformer):
    import scipy.sparse as sp
    k = args.k
    train_cats = [c for c, _ in train]
    held_cats = [c for c, _ in held]

    def cosines(a, b):
        na, nb = np.linalg.norm(a, axis=1), np.linalg.norm(b, axis=1)
        both = (na > 0) & (nb > 0)
        c = np.where(both, np.sum(a * b, axis=1) / np.where(both, na * nb, 1.0), (na == nb) * 1.0)
        return c

    scored = {int(r["ID"]): np.array([r["_FACTOR%d" % i] or 0.0 for i in range(1, k + 1)])
              for r in data_set(db, "trainscores")}
    S = np.array([scored.get(i + 1, np.zeros(k)) for i in range(len(train))])
    c = cosines(S, T)
    print("stage training scores: ZXSCORE against SCORE DOCS, smallest cosine %.6f (%d documents)" % (c.min(), len(c)))

    # The families of a KEY data set: every term counts under its parent.
    def families(member):
        rows = {int(r["KEY"]): r for r in data_set(db, member)}
        return {t: int(r["PARENT"]) if r["PARENT"] else t for t, r in rows.items()}, rows

    root, key = families("key")
    hroot, _ = families("hkey")
    kept = {t for t, r in key.items() if r["KEEP"] == "Y"}
    weights, loadings = {}, {}
    for r in data_set(db, "terms"):
        t = int(r["KEY"])
        weights[t] = r["WEIGHT"] or 0.0
        loadings[t] = np.array([r["_COL_%d" % i] or 0.0 for i in range(1, k + 1)])

    def counts(member, first, n, roots):
        cells = {}
        for r in data_set(db, member):
            d, t = int(r["_DOCUMENT_"]) - first, roots.get(int(r["_TERMNUM_"]), int(r["_TERMNUM_"]))
            cells[(d, t)] = cells.get((d, t), 0) + r["_COUNT_"]
        return cells

    held_cells = counts("hout", len(train) + 1, len(held), hroot)
    P = np.zeros((len(held), k))
    for (d, t), n in held_cells.items():
        if t in loadings and t in kept:
            P[d] += np.log2(n + 1.0) * weights[t] * loadings[t]
    c = cosines(P, H)
    print("stage held-out scores: ZXSCORE against LEXORINE's counts projected, smallest cosine %.6f (%d documents)"
          % (c.min(), len(c)))

    # The weighted matrix again in numpy: log2(count + 1) times the entropy
    # weight, over the kept families.
    terms = sorted({t for (_, t) in counts("out", 1, len(train), root)} & kept)
    column = {t: j for j, t in enumerate(terms)}

    def matrix(cells, n):
        rows, cols, vals = [], [], []
        for (d, t), v in cells.items():
            if t in column:
                rows.append(d)
                cols.append(column[t])
                vals.append(float(v))
        return sp.csr_matrix((vals, (rows, cols)), shape=(n, len(terms)))

    A = matrix(counts("out", 1, len(train), root), len(train))
    B = matrix(held_cells, len(held))

    def log_entropy(train_counts, held_counts):
        csc = sp.csc_matrix(train_counts)
        n = csc.shape[0]
        w = np.ones(csc.shape[1])
        for j in range(csc.shape[1]):
            col = csc.data[csc.indptr[j]:csc.indptr[j + 1]]
            if col.size and n > 1:
                p = col / col.sum()
                w[j] = 1.0 + np.sum(p * np.log2(p)) / np.log2(n)

        def weigh(m):
            m = sp.csr_matrix(m, dtype=float, copy=True)
            m.data = np.log2(m.data + 1.0)
            return m @ sp.diags(w)
        return weigh(train_counts), weigh(held_counts)

    def reduced(a, b):
        svd = TruncatedSVD(k, algorithm="arpack", random_state=0)
        return share(np, svd.fit_transform(a), train_cats, svd.transform(b), held_cats)

    print("stage weights and factors: log-entropy and SVD of OUT in numpy: %.4f" % reduced(*log_entropy(A, B)))
    tfidf = TfidfTransformer().fit(A)
    print("stage terms: scikit-learn's TF-IDF and SVD on LEXORINE's counts: %.4f"
          % reduced(tfidf.transform(A), tfidf.transform(B)))
    cv = CountVectorizer().fit([t for _, t in train])
    print("stage weighting: log-entropy and SVD on scikit-learn's counts: %.4f"
          % reduced(*log_entropy(cv.transform([t for _, t in train]), cv.transform([t for _, t in held]))))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
