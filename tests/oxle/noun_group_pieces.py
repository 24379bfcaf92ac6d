#!/usr/bin/env python3
"""The default English rules' NOUN_GROUP concepts beside Lingua::EN::Tagger's
noun phrases of two or more words without a preposition.

    noun_group_pieces.py SOURCE_DIR OXLETOOL RULES [STEP]

The documents: each of base-files' common licences and every STEP-th
fortune (50 by default). They are matched in one file, a blank line
between two, by `oxletool match RULES`; a concept belongs to the document
it starts in. The tagger's pieces (its maximal noun phrases cut at
prepositions, determiners and numbers, two or more words) of a document
count as found when a NOUN_GROUP concept of that document has the same
words (lower case, runs of letters and digits). Prints "pieces F N" (F of
the N pieces found), then the misses ("miss DOC WORDS"). The status is 0
when the figure came, 77 (with the reason) when a tool or the data is
missing, else 1.
"""
import csv
import os
import subprocess
import sys
import tempfile

SOURCE = sys.argv[1]
sys.path.insert(0, os.path.join(SOURCE, "tests", "driver"))
import lingua_phrases as lp  # noqa: E402

LICENCES = "/usr/share/common-licenses"


def documents(step):
    docs = []
    for name in sorted(os.listdir(LICENCES)):
        path = os.path.join(LICENCES, name)
        if os.path.isfile(path) and not os.path.islink(path):
            with open(path, encoding="utf-8", errors="replace") as f:
                docs.append(f.read())
    with tempfile.TemporaryDirectory(prefix="noun-group-pieces") as d:
        out = os.path.join(d, "docs.csv")
        subprocess.run([sys.executable, os.path.join(SOURCE, "tests", "zxutil", "fortunes_subset.py"),
                        os.path.join(SOURCE, "examples"), out, step], check=True)
        with open(out, newline="", encoding="utf-8") as f:
            docs += [r["text"] for r in csv.DictReader(f)]
    return docs


def unescape(text):
    return (text.replace("\\t", "\t").replace("\\n", "\n").replace("\\r", "\r")
            .replace("\\\\", "\\"))


def main(argv):
    tool, rules = argv[2], argv[3]
    step = argv[4] if len(argv) > 4 else "50"
    if not lp.have_tagger():
        print("liblingua-en-tagger-perl is not installed")
        return 77
    if not os.path.isdir(LICENCES) or not os.path.isdir("/usr/share/games/fortunes"):
        print("base-files' licences or the fortunes are missing")
        return 77
    docs = documents(step)
    starts, data = [], bytearray()
    for text in docs:
        starts.append(len(data))
        data += text.encode("utf-8") + b"\n\n"
    with tempfile.NamedTemporaryFile(suffix=".txt") as f:
        f.write(bytes(data))
        f.flush()
        run = subprocess.run([tool, "match", rules, f.name], capture_output=True)
    if run.returncode != 0:
        print("oxletool failed:\n" + run.stderr.decode("utf-8", "replace")[-3000:])
        return 1
    ours = [set() for _ in docs]
    doc = 0
    concepts = []
    for line in run.stdout.decode("utf-8", "replace").split("\n"):
        if not line:
            continue
        label, first, _last, text = line.split("\t", 3)
        if label == "NOUN_GROUP":
            concepts.append((int(first), unescape(text)))
    for first, text in sorted(concepts):
        while doc + 1 < len(starts) and starts[doc + 1] <= first:
            doc += 1
        ours[doc].add(lp.words(text))
    found = total = 0
    misses = []
    for n, record in enumerate(lp.phrases(docs)):
        for piece in record["pieces"]:
            w = lp.words(piece)
            if len(w.split()) < 2:
                continue
            total += 1
            if w in ours[n]:
                found += 1
            else:
                misses.append("miss %d %s" % (n, w))
    return lp.print_figures([("pieces", found, total)], misses)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
