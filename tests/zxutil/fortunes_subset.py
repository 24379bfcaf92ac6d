"""Writes every STEP-th fortune of the collection as a CSV of documents:
_document_ (1, 2, ...), category, text.

    fortunes_subset.py MAKE_FORTUNES_DIR OUTPUT.csv STEP [REPEAT]

REPEAT > 1 writes the subset that many times over (documents numbered on).
"""
import csv
import os
import sys


def main(argv):
    sys.path.insert(0, argv[1])
    import make_fortunes_csv as mf
    out, step = argv[2], int(argv[3])
    repeat = int(argv[4]) if len(argv) > 4 else 1
    picked = []
    n = 0
    for name, text in mf.collections(mf.DEFAULT_DIR):
        for fortune in mf.fortunes(text):
            if not fortune.strip():
                continue
            if n % step == 0:
                picked.append((name, fortune))
            n += 1
    with open(out, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(["_document_", "category", "text"])
        doc = 0
        for _ in range(repeat):
            for name, fortune in picked:
                doc += 1
                w.writerow([doc, name, fortune])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
