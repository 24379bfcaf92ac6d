"""Documents made from Debian's copyright files (/usr/share/doc/*/copyright),
for the scoring benchmark's held-out documents.

    copyright_data.py train OUT.csv         the paragraphs of every other file (the 1st, 3rd, ...),
                                            one document each
    copyright_data.py heldout OUT.csv N     N documents from the other files' paragraphs of at
                                            most 2,000 bytes: the paragraphs of one file taken in
                                            order and joined (by a blank line) until a document
                                            holds 1,000 bytes or more, the files' documents
                                            repeated in turn until there are N

Both write _document_ (1, 2, ...), category (the package) and text, as
tests/zxutil/fortunes_subset.py writes them. Files that are not UTF-8 are
read with the replacement character; paragraphs are the runs of text
between blank lines.
"""
import csv
import glob
import os
import re
import sys


def files():
    for path in sorted(glob.glob("/usr/share/doc/*/copyright")):
        try:
            with open(path, "rb") as f:
                text = f.read().decode("utf-8", "replace")
        except OSError:
            continue
        yield os.path.basename(os.path.dirname(path)), text


def paragraphs(text):
    return [p.strip("\n") for p in re.split(r"\n[ \t]*\n", text) if p.strip()]


def main(argv):
    mode, out = argv[1], argv[2]
    picked = [(name, text) for i, (name, text) in enumerate(files()) if (i % 2 == 0) == (mode == "train")]
    docs = []
    for name, text in picked:
        if mode == "train":
            docs.extend((name, p) for p in paragraphs(text))
            continue
        current = []
        for p in paragraphs(text):
            if len(p.encode()) > 2000:
                continue
            current.append(p)
            if sum(len(x.encode()) for x in current) >= 1000:
                docs.append((name, "\n\n".join(current)))
                current = []
        if current:
            docs.append((name, "\n\n".join(current)))
    want = int(argv[3]) if mode == "heldout" else len(docs)
    with open(out, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["_document_", "category", "text"])
        for n in range(want):
            name, text = docs[n % len(docs)]
            w.writerow([n + 1, name, text])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
