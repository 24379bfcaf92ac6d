#!/usr/bin/env python3
"""The text parts of the English word tagger, made from open data.

make_wtagger.py LEXICON_DIR WORDNET_DIR ANALYSER OUT_DIR

The same sources as the rule tagger (make_english.py): the English lexicon
(words.yml with per-word tag counts, tags.yml with tag transition
probabilities), the WordNet base and the English analyser. OUT_DIR receives:

  words.txt     word-dictionary lines: word, root recipe, tag, weight (the
                lexicon's words, then WordNet's inflected forms it lacks)
  contexts.txt  weighted tag contexts: a tag, the next word's tag
  rules.txt     the word grammar's rule: WordNet's two- and three-word nouns
  top.txt       what the rule lays over a noun it finds

Tags are the rule tagger's (en_tag_table.txt) except the third person of
plain verbs, "V3s". Weights are hundredths of natural logarithms: a word's
analysis weighs the share of its tag's occurrences that are that word, a
context the probability of the next tag after the first.
"""
import math
import os
import re
import sys

from make_english import (ENTRY, WordNet, analyse, engine_tag, inflected_forms, prune,
                          read_table, read_transitions, root_of)

SCALE = 100
# A tag pair the lexicon never saw: a little less likely than its rarest.
UNSEEN = -1400


def weight(p):
    return int(round(SCALE * math.log(p))) if p > 0 else UNSEEN


def recipe(word, root):
    """Bytes to cut from the word's end, then the text to append."""
    w, r = word.encode("utf-8"), root.encode("utf-8")
    n = 0
    while n < min(len(w), len(r)) and w[n] == r[n]:
        n += 1
    tail = r[n:].decode("utf-8", "replace")
    if tail[:1].isdigit():
        return "0"  # a digit would read as part of the count
    return "%d%s" % (len(w) - n, tail) if len(w) > n or tail else "0"


def read_lexicon(path):
    """Every word of the lexicon with its tag counts; unlike the rule
    tagger's dictionary text, a word dictionary line holds commas and
    slashes too."""
    lexicon = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for m in filter(None, (ENTRY.match(line.rstrip("\n")) for line in f)):
            word = m.group(1)
            if word.startswith('"'):
                word = word[1:-1].replace('\\"', '"').replace("\\\\", "\\")
            items = (i.strip().partition(":") for i in m.group(2).split(","))
            counts = {t.strip(): int(n) for t, _, n in items if n.strip().isdigit()}
            if counts and word:
                lexicon[word] = prune(counts)
    # The lexicon writes a double quote as two quotes or two back-ticks; the
    # tokenizer keeps it as it stands.
    if "``" in lexicon and '"' not in lexicon:
        lexicon['"'] = dict(lexicon["``"])
    # Brackets and symbols the lexicon writes otherwise or not at all are
    # punctuation as the tokenizer cuts them. An opening square bracket is
    # left to the unknown words: on the fortunes it mostly opens a terminal
    # escape sequence, which the peer reads as a noun.
    for mark, tag in (("(", "lrb"), ("{", "lrb"), (")", "rrb"), ("]", "rrb"), ("}", "rrb")):
        lexicon.setdefault(mark, {tag: 1})
    for mark in "#|>~\\+<*=@^_":
        lexicon.setdefault(mark, {"sym": 1})
    return lexicon


def main():
    lexicon_dir, wordnet_dir, analyser, out = sys.argv[1:5]
    os.makedirs(out, exist_ok=True)
    plain, word_table = read_table()
    plain["vbz"] = "V3s"
    lexicon = read_lexicon(os.path.join(lexicon_dir, "words.yml"))
    trans = read_transitions(os.path.join(lexicon_dir, "tags.yml"))
    wn = WordNet(wordnet_dir)
    analysed = analyse(sorted(lexicon), analyser)

    # Per engine tag its occurrences; per word its engine tags by count.
    totals, engine = {}, {}
    lex_totals = {}
    for word, counts in lexicon.items():
        merged = {}
        for t, n in counts.items():
            e = engine_tag(word, t, plain, word_table)
            merged[e] = merged.get(e, 0) + n
            lex_totals[t] = lex_totals.get(t, 0) + n
        for e, n in merged.items():
            totals[e] = totals.get(e, 0) + n
        engine[word] = merged
    with open(os.path.join(out, "words.txt"), "w", encoding="utf-8") as f:
        for word in sorted(engine):
            if re.search(r"[\s]", word):
                continue
            for e, n in sorted(engine[word].items(), key=lambda kv: -kv[1]):
                root = root_of(word, e, wn, analysed)
                f.write("%s\t%s\t%s\t%d\n" % (word, recipe(word, root), e, weight(n / totals[e])))
        # WordNet's inflected forms the lexicon lacks: "rabbits" is a plural
        # rather than an unknown noun. Every reading weighs as the first
        # (a plural before a third person) seen once, so that the contexts
        # choose between them.
        for form, readings in sorted(inflected_forms(wn, engine).items()):
            tags = [("V3s" if tag == "V3sg" else tag, lemma) for tag, lemma in readings]
            tags = [(e, lemma) for e, lemma in tags if e in totals]
            for e, lemma in tags:
                f.write("%s\t%s\t%s\t%d\n" % (form, recipe(form, lemma), e,
                                               weight(1 / totals[tags[0][0]])))

    # Engine-tag transitions: the lexicon rows of each engine tag weighed by
    # how often each lexicon tag occurs.
    lex_to_engine = {}
    for t in plain:
        lex_to_engine.setdefault(t, set()).add(plain[t])
    for (w, t), e in word_table.items():
        lex_to_engine.setdefault(t, set()).add(e)
    rows = {}
    for p, row in trans.items():
        mass = lex_totals.get(p, 0)
        for pe in lex_to_engine.get(p, ()):
            acc = rows.setdefault(pe, [0.0, {}])
            acc[0] += mass
            for t, prob in row.items():
                for te in lex_to_engine.get(t, ()):
                    acc[1][te] = acc[1].get(te, 0.0) + mass * prob
    used = set(totals)
    with open(os.path.join(out, "contexts.txt"), "w", encoding="utf-8") as f:
        f.write("# weight, a tag, its form and word, the next word's tag\n")
        for pe in sorted(rows):
            total, row = rows[pe]
            if pe not in used or total <= 0:
                continue
            for te in sorted(row):
                if te in used and row[te] > 0:
                    f.write("%d %s ? ? ## %s\n" % (weight(row[te] / total), pe, te))
            f.write("%d %s ? ? ## ?\n" % (UNSEEN, pe))

    with open(os.path.join(out, "rules.txt"), "w", encoding="utf-8") as f:
        for lemma in sorted(wn.index["noun"]):
            parts = lemma.split("_")
            if 2 <= len(parts) <= 3 and all(re.match(r"^[a-z]+$", p) for p in parts):
                f.write("NC %s\n" % " ".join(parts))
    with open(os.path.join(out, "top.txt"), "w", encoding="utf-8") as f:
        f.write("NC ##/0 N/0 ID/0\n")


if __name__ == "__main__":
    main()
