#!/usr/bin/env python3
"""LEXORINE's noun groups beside Lingua::EN::Tagger's noun phrases.

    noun_group_agreement.py SOURCE_DIR QUV_ROOT [STEP | copyright:K/M]

Every STEP-th fortune of Debian's fortunes (50 by default), or with
copyright:K/M the Debian copyright files (copyright_files below) whose
place in that list is K modulo M, goes through quv's LEXORINE with NG=STD
ENTITIES=YES TAGGING=YES; each document's NOUN_GROUP terms (from KEY and
OUT) are set beside the phrases the tagger finds in the same document.
Figures, one line each:

    listed A B      A of our B groups (one a document) are phrases that
                    get_noun_phrases lists for the document
    maximal C D     C of the tagger's D maximal noun phrases of two to
                    four words of letters, none a function word, are our
                    groups or entities of the document (a name the PERSON
                    rule takes is no noun group, yet it is found)
    maximal-groups E D   the same, our noun groups alone
    person-the F P  F of the P occurrences of PERSON entities begin with "the"
    person-street G P   G of them end in a street or road word

then the misses of each kind, a line each ("miss listed ..."). Words are
compared in lower case, runs of letters and digits only. The status is 0
when both figures came, 77 (with the reason) when a tool or the data is
missing, else 1.
"""
import csv
import glob
import hashlib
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


ENTITIES = {"PERSON", "ADDRESS", "ORGANIZATION", "LOCATION", "DATE", "TIME", "CURRENCY",
            "PERCENT", "INTERNET"}


STREET_WORDS = {"street", "st", "road", "rd", "avenue", "ave", "boulevard", "blvd", "place",
                "terrace", "parkway", "highway"}


def copyright_files():
    """The Debian copyright files of the installed packages that are prose
    for a step: /usr/share/doc/*/copyright in the order of the packages'
    names, each file once (links and copies of one text passed over), of
    1,000 to 32,000 bytes."""
    seen, picked = set(), []
    for path in sorted(glob.glob("/usr/share/doc/*/copyright")):
        real = os.path.realpath(path)
        if not os.path.isfile(real):
            continue
        with open(real, "rb") as f:
            data = f.read()
        digest = hashlib.sha1(data).hexdigest()
        if real in seen or digest in seen:
            continue
        seen.update((real, digest))
        if 1000 <= len(data) <= 32000:
            picked.append(data.decode("utf-8", errors="replace"))
    return picked


def write_copyright_documents(path, part, parts):
    picked = [t for i, t in enumerate(copyright_files()) if i % parts == part]
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(["_document_", "text"])
        for n, text in enumerate(picked, 1):
            w.writerow([n, text])
    return len(picked)


def person_counts(key_csv, out_csv):
    """PERSON occurrences: all, those beginning with "the", those ending in a
    street word."""
    persons = {}
    with open(key_csv, newline="", encoding="utf-8") as f:
        for row in csv.DictReader(f):
            if row["Role"] == "PERSON":
                persons[row["Key"]] = row["Term"].lower().split()
    total = the = street = 0
    with open(out_csv, newline="", encoding="utf-8") as f:
        for row in csv.DictReader(f):
            words = persons.get(row["_TERMNUM_"])
            if not words:
                continue
            count = int(float(row["_COUNT_"]))
            total += count
            the += count if words[0] == "the" else 0
            street += count if words[-1] in STREET_WORDS else 0
    return total, the, street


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
    copyright = step.startswith("copyright:")
    if not copyright and not os.path.isdir("/usr/share/games/fortunes"):
        print("fortunes is not installed")
        return 77
    with tempfile.TemporaryDirectory(prefix="noun-groups") as d:
        docs, key, out = (os.path.join(d, n) for n in ("docs.csv", "key.csv", "out.csv"))
        if copyright:
            part, parts = (int(x) for x in step[len("copyright:"):].split("/"))
            if write_copyright_documents(docs, part, parts) < 50:
                print("fewer than 50 copyright files of prose are installed")
                return 77
        else:
            subprocess.run([sys.executable, os.path.join(source, "tests", "zxutil",
                                                         "fortunes_subset.py"),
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
        persons, person_the, person_street = person_counts(key, out)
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
                             ("maximal-groups", maximal_groups, maximal_all),
                             ("person-the", person_the, persons),
                             ("person-street", person_street, persons)], misses)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
