#!/usr/bin/env python3
"""LEXORINE's noun groups beside Lingua::EN::Tagger's noun phrases.

    noun_group_agreement.py SOURCE_DIR QUV_ROOT [STEP]

Every STEP-th fortune of Debian's fortunes (50 by default) goes through
quv's LEXORINE with NG=STD ENTITIES=YES TAGGING=YES; each document's
NOUN_GROUP terms (from KEY and OUT) are set beside the phrases the tagger
finds in the same fortune. Two figures, one line each:

    listed A B      A of our B groups (one a document) are phrases that
                    get_noun_phrases lists for the document
    maximal C D     C of the tagger's D maximal noun phrases of two to
                    four words of letters, none a function word, are our
                    groups or entities of the document (a name the PERSON
                    rule takes is no noun group, yet it is found)
    maximal-groups E D   the same, our noun groups alone

then the misses of each kind, a line each ("miss listed ..."). Words are
compared in lower case, runs of letters and digits only. The status is 0
when both figures came, 77 (with the reason) when a tool or the data is
missing, else 1.
"""
import csv
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lingua_phrases as lp  # noqa: E402

# Determiners, pronouns, prepositions, conjunctions, auxiliaries and the
# like: a phrase holding one is no noun group of ours by design.
FUNCTION_WORDS = set("""
a an the this that these those some any each every no all both either neither
my your his her its our their whose which what who whom
i me you he him she it we us they them myself yourself itself ourselves themselves
of in on at by for with from to into onto upon about above below over under
between among through during before after against without within along across
and or but nor so yet if then than as because while although
be am is are was were been being do does did done have has had having
will would shall should can could may might must not
""".split())


ENTITIES = {"PERSON", "ORGANIZATION", "LOCATION", "DATE", "TIME", "CURRENCY", "PERCENT",
            "INTERNET"}


def terms_by_document(key_csv, out_csv, roles):
    """Each document's terms of the roles, from KEY's terms and OUT's rows."""
    terms = {}
    with open(key_csv, newline="", encoding="utf-8") as f:
        for row in csv.DictReader(f):
            if row["Role"] in roles:
                terms[row["Key"]] = row["Term"]
    by_doc = {}
    with open(out_csv, newline="", encoding="utf-8") as f:
        for row in csv.DictReader(f):
            term = terms.get(row["_TERMNUM_"])
            if term is not None:
                by_doc.setdefault(int(float(row["_DOCUMENT_"])), set()).add(term)
    return by_doc


def main(argv):
    source, root = argv[1], argv[2]
    step = argv[3] if len(argv) > 3 else "50"
    if not lp.have_tagger():
        print("liblingua-en-tagger-perl is not installed")
        return 77
    if not os.path.isdir("/usr/share/games/fortunes"):
        print("fortunes is not installed")
        return 77
    with tempfile.TemporaryDirectory(prefix="noun-groups") as d:
        docs, key, out = (os.path.join(d, n) for n in ("docs.csv", "key.csv", "out.csv"))
        subprocess.run([sys.executable, os.path.join(source, "tests", "zxutil", "fortunes_subset.py"),
                        os.path.join(source, "examples"), docs, step], check=True)
        program = ("proc import datafile='%s' out=work.docs dbms=csv; run;\n"
                   "proc lexorine data=work.docs out=work.out key=work.key ng=std entities=yes "
                   "tagging=yes; var text _document_; run;\n"
                   "proc export data=work.key outfile='%s'; run;\n"
                   "proc export data=work.out outfile='%s'; run;\n" % (docs, key, out))
        run = subprocess.run([os.path.join(root, "bin", "quv"), "-e", program],
                             capture_output=True, text=True)
        if run.returncode != 0:
            print("quv failed:\n" + run.stderr[-3000:])
            return 1
        with open(docs, newline="", encoding="utf-8") as f:
            texts = {int(r["_document_"]): r["text"] for r in csv.DictReader(f)}
        ours = terms_by_document(key, out, {"NOUN_GROUP"})
        entities = terms_by_document(key, out, ENTITIES)
    numbers = sorted(texts)
    theirs = dict(zip(numbers, lp.phrases([texts[n] for n in numbers])))
    listed = maximal = maximal_groups = listed_all = maximal_all = 0
    misses = []
    for n in numbers:
        mine = ours.get(n, set())
        listed_words = {lp.words(p) for p in theirs[n]["listed"]}
        for g in sorted(mine):
            listed_all += 1
            if lp.words(g) in listed_words:
                listed += 1
            else:
                misses.append("miss listed %d %s" % (n, g))
        mine_words = {lp.words(g) for g in mine}
        entity_words = {lp.words(e) for e in entities.get(n, set())}
        for p in theirs[n]["maximal"]:
            w = p.split()
            if not 2 <= len(w) <= 4 or not all(x.isalpha() for x in w):
                continue
            if any(x.lower() in FUNCTION_WORDS for x in w):
                continue
            maximal_all += 1
            maximal_groups += lp.words(p) in mine_words
            if lp.words(p) in mine_words or lp.words(p) in entity_words:
                maximal += 1
            else:
                misses.append("miss maximal %d %s" % (n, p))
    return lp.print_figures([("listed", listed, listed_all), ("maximal", maximal, maximal_all),
                             ("maximal-groups", maximal_groups, maximal_all)], misses)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
