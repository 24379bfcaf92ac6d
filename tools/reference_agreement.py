#!/usr/bin/env python3
"""Agreement of LEXORINE's roles and stems with two outside references.

usage: reference_agreement.py --key KEY.csv (--texts DOCS.csv | --fortunes FILE...)
                              [--text-var NAME] [--wordnet DIR] [--min-roles R]
                              [--min-stems S] [--min-inflected I] [--show N]

KEY.csv is a KEY data set of a LEXORINE step with TAGGING=YES STEMMING=YES,
exported as CSV (Term, Role, Freq, Key, Parent, _ispar). The texts are the
documents the step read: a CSV with one document a row (the column
--text-var, by default the first named "text" in any case), or fortune files
(entries between lines "%").

Roles: the texts are tagged by Lingua::EN::Tagger (liblingua-en-tagger-perl)
and both sides' tags are put into the classes of ROLE_CLASSES and
TAGGER_CLASSES (Noun and Prop one class, Verb and Aux one class;
punctuation and tags without a counterpart in neither). Per word (lower
case), over the whole collection, the occurrences both sides tag are
min(ours, the tagger's) and those that agree are the sum over classes of
min(ours in the class, the tagger's in the class). The agreement is the
sum of the agreeing ones over the sum of the both-tagged ones.

Stems: for each term with the role Noun, Verb or Adj, WordNet's lemma
(morphy over wordnet-base's index and exception files: the exception
list's base form, else the first form of the detachment rules found in the
index, else the term itself when the index has it) of the term in that
part of speech is compared with the term's stem (its parent's term, else
the term itself). Counted over the terms for which WordNet gives a lemma,
and over those among them that WordNet inflects (lemma other than the term).

Exit status: 0 when every figure reaches its goal, 1 when one does not, 2
for bad usage or unreadable input.
"""
import argparse
import collections
import csv
import os
import subprocess
import sys

# LEXORINE's roles by class; roles not listed (Abbr, Pref, Punct, Newline)
# are left out.
ROLE_CLASSES = {
    "Noun": "Noun", "Prop": "Noun",
    "Verb": "Verb", "Aux": "Verb", "VerbAdj": "Verb",
    "Adj": "Adj", "Adv": "Adv", "Pron": "Pron", "Prep": "Prep", "Part": "Prep",
    "Conj": "Conj", "Det": "Det", "Num": "Num", "Interj": "Interj",
}

# Lingua::EN::Tagger's tags (lower case, as in its tags.yml) by class. The
# possessive determiners (prps: "my", "his") are determiners, as the
# system's English roles have them; particles (rp) and "to" go with the
# prepositions, as the system's do.
TAGGER_CLASSES = {
    "nn": "Noun", "nns": "Noun", "nnp": "Noun", "nnps": "Noun",
    "vb": "Verb", "vbd": "Verb", "vbg": "Verb", "vbn": "Verb", "vbp": "Verb",
    "vbz": "Verb", "md": "Verb",
    "jj": "Adj", "jjr": "Adj", "jjs": "Adj",
    "rb": "Adv", "rbr": "Adv", "rbs": "Adv", "wrb": "Adv",
    "prp": "Pron", "wp": "Pron", "wps": "Pron",
    "in": "Prep", "to": "Prep", "rp": "Prep",
    "cc": "Conj",
    "det": "Det", "pdt": "Det", "wdt": "Det", "prps": "Det",
    "cd": "Num",
    "uh": "Interj",
}
# Punctuation and tags with no counterpart among the roles.
TAGGER_LEFT_OUT = {
    "pp", "ppc", "ppd", "ppl", "ppr", "pps", "lrb", "rrb", "sym",
    "pos", "ex", "fw", "ls",
}

# WordNet's detachment rules (suffix, replacement) per part of speech.
MORPHY_RULES = {
    "noun": [("s", ""), ("ses", "s"), ("xes", "x"), ("zes", "z"), ("ches", "ch"),
             ("shes", "sh"), ("men", "man"), ("ies", "y")],
    "verb": [("s", ""), ("ies", "y"), ("es", "e"), ("es", ""), ("ed", "e"), ("ed", ""),
             ("ing", "e"), ("ing", "")],
    "adj": [("er", ""), ("est", ""), ("er", "e"), ("est", "e")],
}
WORDNET_POS = {"Noun": "noun", "Verb": "verb", "Adj": "adj"}

# Tags each text read from standard input (texts ended by NUL bytes) and
# writes "word/TAG ..." for each, ended by a NUL byte.
TAGGER_SCRIPT = r"""
use strict;
use warnings;
use Lingua::EN::Tagger;
binmode(STDIN, ':utf8');
binmode(STDOUT, ':utf8');
my $tagger = Lingua::EN::Tagger->new(stem => 0);
local $/ = "\0";
while (my $text = <STDIN>) {
  chomp $text;
  my $tagged = $text =~ /\S/ ? $tagger->get_readable($text) : '';
  print(($tagged // ''), "\0");
}
"""


class InputError(Exception):
    pass


def read_texts_csv(path, var):
    try:
        with open(path, newline="", encoding="utf-8") as f:
            reader = csv.DictReader(f)
            fields = reader.fieldnames or []
            name = var
            if name is None:
                name = next((n for n in fields if n.lower() == "text"), None)
            if name not in fields:
                raise InputError(f"{path}: no text column {var or 'text'!r} among {fields}")
            return [row[name] or "" for row in reader]
    except OSError as e:
        raise InputError(f"{path}: {e.strerror}")


def read_fortunes(paths):
    texts = []
    for path in paths:
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                entry = []
                for line in f:
                    if line.rstrip("\n") == "%":
                        texts.append("".join(entry))
                        entry = []
                    else:
                        entry.append(line)
                if "".join(entry).strip():
                    texts.append("".join(entry))
        except OSError as e:
            raise InputError(f"{path}: {e.strerror}")
    return texts


def number(text):
    """A numeric cell of the export; None for a missing value."""
    text = (text or "").strip()
    if text in ("", "."):
        return None
    try:
        return float(text)
    except ValueError:
        raise InputError(f"not a number: {text!r}")


def read_key(path):
    """Rows (term, role, freq, stem) of a KEY export, summary rows left out."""
    try:
        with open(path, newline="", encoding="utf-8") as f:
            rows = list(csv.DictReader(f))
    except OSError as e:
        raise InputError(f"{path}: {e.strerror}")
    if not rows:
        return []
    columns = {name.lower(): name for name in rows[0]}
    for needed in ("term", "role", "freq", "key"):
        if needed not in columns:
            raise InputError(f"{path}: no column {needed!r}")
    get = lambda row, name: row.get(columns.get(name, ""), "") or ""
    by_key = {}
    for row in rows:
        key = number(get(row, "key"))
        if key is not None:
            by_key.setdefault(key, get(row, "term"))
    out = []
    for row in rows:
        if get(row, "_ispar").strip() == "+":
            continue
        term = get(row, "term")
        parent = number(get(row, "parent"))
        stem = by_key.get(parent, term) if parent is not None else term
        out.append((term, get(row, "role").strip(), number(get(row, "freq")) or 0.0, stem))
    return out


def tag_texts(texts):
    """Per lower-case word, the tagger's occurrences by class."""
    payload = "".join(t.replace("\0", " ") + "\0" for t in texts).encode("utf-8")
    try:
        done = subprocess.run(["perl", "-e", TAGGER_SCRIPT], input=payload,
                              capture_output=True, check=True)
    except FileNotFoundError:
        raise InputError("perl is not installed")
    except subprocess.CalledProcessError as e:
        raise InputError("Lingua::EN::Tagger failed: " + e.stderr.decode("utf-8", "replace"))
    counts = collections.defaultdict(collections.Counter)
    unknown = collections.Counter()
    for tagged in done.stdout.decode("utf-8", "replace").split("\0"):
        for item in tagged.split():
            word, slash, tag = item.rpartition("/")
            if not slash or not word:
                continue
            tag = tag.lower()
            cls = TAGGER_CLASSES.get(tag)
            if cls:
                counts[word.lower()][cls] += 1
            elif tag not in TAGGER_LEFT_OUT:
                unknown[tag] += 1
    return counts, unknown


def role_agreement(key_rows, tagger_counts):
    ours = collections.defaultdict(collections.Counter)
    for term, role, freq, _ in key_rows:
        cls = ROLE_CLASSES.get(role)
        if cls and freq > 0:
            ours[term.lower()][cls] += freq
    both = agree = 0.0
    confusions = collections.Counter()
    for word, mine in ours.items():
        theirs = tagger_counts.get(word)
        if not theirs:
            continue
        both += min(sum(mine.values()), sum(theirs.values()))
        matched = sum(min(mine[c], theirs[c]) for c in mine)
        agree += matched
        if matched < min(sum(mine.values()), sum(theirs.values())):
            confusions[(word, mine.most_common(1)[0][0], theirs.most_common(1)[0][0])] += 1
    return both, agree, confusions


class WordNet:
    def __init__(self, folder):
        self.index = {}
        self.exceptions = {}
        for pos in ("noun", "verb", "adj"):
            words = set()
            path = os.path.join(folder, "index." + pos)
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    for line in f:
                        if line.startswith(" "):
                            continue  # the licence at the top
                        words.add(line.split(" ", 1)[0])
            except OSError as e:
                raise InputError(f"{path}: {e.strerror}")
            self.index[pos] = words
            exc = {}
            path = os.path.join(folder, pos + ".exc")
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    for line in f:
                        parts = line.split()
                        if len(parts) >= 2:
                            exc.setdefault(parts[0], parts[1:])
            except OSError as e:
                raise InputError(f"{path}: {e.strerror}")
            self.exceptions[pos] = exc

    def lemma(self, word, pos):
        """WordNet's base form: the exception list's first form in the index,
        else the first form the detachment rules give that is in the index,
        else the word itself when it is there; None when none is."""
        form = word.lower().replace(" ", "_")
        index = self.index[pos]
        if form in self.exceptions[pos]:
            candidates = self.exceptions[pos][form] + [form]
        else:
            candidates = [form[: len(form) - len(suffix)] + ending
                          for suffix, ending in MORPHY_RULES[pos]
                          if form.endswith(suffix) and len(form) > len(suffix)] + [form]
        for c in candidates:
            if c in index:
                return c.replace("_", " ")
        return None


def stem_agreement(key_rows, wordnet):
    seen = set()
    known = equal = inflected = inflected_equal = 0
    misses = []
    for term, role, _, stem in key_rows:
        pos = WORDNET_POS.get(role)
        if not pos or (term, role) in seen:
            continue
        seen.add((term, role))
        lemma = wordnet.lemma(term, pos)
        if lemma is None:
            continue
        known += 1
        same = stem.lower() == lemma
        equal += same
        if lemma != term.lower():
            inflected += 1
            inflected_equal += same
        if not same:
            misses.append((term, role, stem, lemma))
    return known, equal, inflected, inflected_equal, misses



def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--key", required=True)
    group = ap.add_mutually_exclusive_group(required=True)
    group.add_argument("--texts")
    group.add_argument("--fortunes", nargs="+")
    ap.add_argument("--text-var")
    ap.add_argument("--wordnet", default="/usr/share/wordnet")
    ap.add_argument("--min-roles", type=float, default=0.90)
    ap.add_argument("--min-stems", type=float, default=0.97)
    ap.add_argument("--min-inflected", type=float, default=0.90)
    ap.add_argument("--show", type=int, default=10, help="disagreements to list")
    args = ap.parse_args(argv)
    try:
        key_rows = read_key(args.key)
        texts = read_texts_csv(args.texts, args.text_var) if args.texts else read_fortunes(args.fortunes)
        tagger_counts, unknown = tag_texts(texts)
        wordnet = WordNet(args.wordnet)
    except InputError as e:
        print(f"reference_agreement: {e}", file=sys.stderr)
        return 2

    both, agree, confusions = role_agreement(key_rows, tagger_counts)
    known, equal, inflected, inflected_equal, misses = stem_agreement(key_rows, wordnet)
    figures = [
        ("roles", agree, both, args.min_roles),
        ("stems", equal, known, args.min_stems),
        ("inflected stems", inflected_equal, inflected, args.min_inflected),
    ]
    ok = True
    print(f"documents: {len(texts)}, KEY rows: {len(key_rows)}")
    for name, part, whole, goal in figures:
        # Nothing to compare shows no agreement: a KEY without roles or
        # stems misses the goals.
        if not whole:
            ok = False
            print(f"{name}: nothing to compare (goal {100 * goal:.0f}%: NOT met)")
            continue
        r = part / whole
        met = r >= goal
        ok &= met
        print(f"{name}: {part:g} of {whole:g} agree, {100 * r:.2f}% "
              f"(goal {100 * goal:.0f}%: {'met' if met else 'NOT met'})")
    if unknown:
        print("tagger tags outside the mapping: " +
              ", ".join(f"{t} {n}" for t, n in unknown.most_common()))
    for (word, mine, theirs), _ in confusions.most_common(args.show):
        print(f"role differs: {word}: ours {mine}, tagger {theirs}")
    for term, role, stem, lemma in misses[: args.show]:
        print(f"stem differs: {term} ({role}): ours {stem}, WordNet {lemma}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
