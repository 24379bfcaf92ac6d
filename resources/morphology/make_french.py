#!/usr/bin/env python3
"""The text parts of the French rule tagger, made from open data.

make_french.py WORDS ANALYSER MODEL OUT_DIR [SPELLER_DIC]

WORDS is the French word list (one UTF-8 word a line), ANALYSER the French
lttoolbox analyser read with lt-proc, MODEL the part-of-speech model of the
same language pair (apertium's ".prob": its tag classes, their transition
probabilities and each class's probability of emitting an ambiguity
class; apertium_prob.py reads it). SPELLER_DIC, the French speller's
dictionary (hunspell's .dic), adds its stems ("internet", "PDF") and
single letters are added too ("I", "V" are also Roman numerals), where the
analyser knows them; the words of the list that the analyser does not know
("abaissable") take the speller's analyses (hunspell -m), written as the
analyser's readings (its "po:" part of speech and forms as the analyser's
tags: the table SPELLER_POS below) so that the model sorts them into its
classes. OUT_DIR receives:

  dic.txt      word,entries: the tags of the analyser's readings, likeliest first
  rules.txt    contextual rules from the model's transitions
  tag_map.txt  the tags reported for the internal ones
  recipe.txt   the morphtool recipe of the tagger

Tags: each reading's first analyser tag gives the tag by the table GROUPS
below; a word gets each tag once, with the lemma of its likeliest reading
of that tag as root. The model decides the order: a word's tags are sorted
by how likely the model finds each given the word's ambiguity class alone
(the sum, over the model's classes of that tag, of the class's share of
all words times its probability of the word's ambiguity class), so that
"est" is a verb before a noun and "options" a noun before a verb.

Capitalised forms of the words the list has only in lower case join the
dictionary with the lower-case word's tags and roots, so that a word
capitalised at the start of a line or a sentence ("Le", "Cette") is read
as the word, as the analyser reads it, rather than as a proper noun; so do
the forms all in capitals of the words with a letter beyond ASCII
("LÉGALE": the dictionary takes a word for one in capitals only when no
byte of it equals its lower case's, and "É" and "é" share their first
byte in UTF-8). The list's abbreviations join it without their stop
("etc"), which the tokenizer cuts off, where the analyser knows them. The
elided forms of the list ("l'", "d'" ...) and those of the conjunctions
and pronouns ending in "que" ("qu'", "lorsqu'") join it with both
apostrophes (' and U+2019).

Contextual rules, for a word with two tags or more: for each tag c that a
neighbouring word may carry (the tags above, the separator class "sep" for
punctuation and the sentence start, "inc" for an unknown word, "PN" for a
capitalised unknown one), the tag t of the word that the model finds
likeliest with c before it, and with c after it:

  before: P(t | c) ~ sum over classes q of c and classes s of t of the
          word's set: share(q) * a[q][s] * b[s][k]
  after:  P(t | c) ~ sum over classes s of t of the word's set and q of c:
          share(s) * b[s][k] * a[s][q]

(a the model's transitions, b its emissions, k the word's ambiguity class,
share the stationary distribution of a). A rule "W :c/* word/:t" (or
"W word/:t :c/*") raises t to W = 1000 * P(t | c). The tagger keeps the
tag of the highest weight, so where two neighbouring tags of a word argue
for different tags the likelier reading wins. A word gets rules only when
some context makes another tag than its first the likeliest; a rule for
its first tag is left out when every rule for another tag weighs more.
A neighbour of closed classes with several tags ("la", "en", "que") is a
context of its own, its classes weighed by how likely the model finds each
for it; its rule ("W la/* word/:t") is written where it chooses otherwise
than the rules of the neighbour's tags, and weighs 1000 more, so that it
wins. Only the analyser's words get rules: the speller's alone would give
twenty times as many for words seldom written.
"""
import os
import re
import subprocess
import sys

from apertium_prob import Model
from make_dictionary_only import entry, write_case_semantic

HERE = os.path.dirname(os.path.abspath(__file__))

# The analyser's first tag of a reading to the tagger's tag. "PREPDET"
# (a preposition joined with an article: "du", "aux") is reported as PREP.
GROUPS = {"n": "N", "np": "PN", "adj": "A", "adv": "ADV", "preadv": "ADV",
          "det": "DET", "predet": "DET", "num": "digit", "prn": "PRO", "rel": "PRO",
          "pr": "PREP", "cnjcoo": "CONJ", "cnjsub": "CONJ", "cnjadv": "CONJ",
          "vblex": "V", "vbser": "V", "vbhaver": "V", "vbmod": "V", "vaux": "V", "ij": "INTJ"}
REPORTED = {"PREPDET": "PREP", "inc": "N"}
# Closed classes: a word ending in "que" whose readings are all of them
# has an elided form ("lorsque", "lorsqu'").
CLOSED = {"CONJ", "PRO", "PREP"}
# Tags of the words that serve as contexts of their own.
CONTEXT_WORD_TAGS = {"DET", "PRO", "PREP", "PREPDET", "CONJ", "digit", "ADV"}
APOSTROPHES = ("'", "\u2019")
RULE_SCALE = 1000

READING = re.compile(r"^([^<]+)<([^>]+)>")


def group_of(reading):
    m = READING.match(reading)
    if not m or m.group(2) not in GROUPS:
        return None
    g = GROUPS[m.group(2)]
    if g == "PREP" and re.search(r"<pr>\+[^<]*<det>", reading):
        return "PREPDET"
    return g


def split_unescaped(text, sep):
    parts, cur, i = [], [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            cur.append(text[i + 1])
            i += 2
            continue
        if c == sep:
            parts.append("".join(cur))
            cur = []
        else:
            cur.append(c)
        i += 1
    parts.append("".join(cur))
    return parts


UNIT = re.compile(r"\^((?:[^$\\]|\\.)*)\$")


def analyse(words, analyser):
    """Per word its readings, for the words the analyser reads as one unit."""
    res = subprocess.run(["lt-proc", analyser], input=("\n".join(words) + "\n").encode("utf-8"),
                         stdout=subprocess.PIPE, check=True)
    lines = res.stdout.decode("utf-8", "replace").split("\n")
    out = {}
    for word, line in zip(words, lines):
        units = UNIT.findall(line)
        if len(units) != 1:
            continue
        parts = split_unescaped(units[0], "/")
        if parts[0] != word or len(parts) < 2 or parts[1].startswith("*"):
            continue
        out[word] = parts[1:]
    return out


def read_words(path):
    words = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            w = line.strip()
            if w and "," not in w and "/" not in w and not re.search(r"[\^$@<>{}\[\]\\*]", w):
                words.append(w)
    return words


# The speller's parts of speech (its "po:" fields) as the analyser's first
# tags, and its forms as the analyser's tags, so that a speller's analysis
# is written as a reading of the analyser's and the model sorts it into
# one of its classes.
SPELLER_POS = {"nom": "n", "adj": "adj", "adv": "adv", "negadv": "adv", "advint": "adv",
               "prep": "pr", "det": "det", "detind": "det", "detdem": "det", "detpos": "det",
               "detneg": "det", "detex": "det", "npr": "np", "interj": "ij", "cjco": "cnjcoo",
               "cjsub": "cnjsub", "cj": "cnjcoo", "properobj": "prn", "propersuj": "prn",
               "proind": "prn", "prodem": "prn", "prorel": "rel", "proint": "prn",
               "proneg": "prn", "proadv": "prn", "nb": "num"}
SPELLER_TENSES = {"ipre": "pri", "ipsi": "ifi", "iimp": "pii", "ifut": "fti", "cond": "cni",
                  "spre": "prs", "simp": "pis", "impe": "imp", "infi": "inf", "ppre": "ger",
                  "ppas": "pp"}
SPELLER_GENDERS = {"mas": "m", "fem": "f", "epi": "mf"}
SPELLER_NUMBERS = {"sg": "sg", "pl": "pl", "inv": "sp"}


def speller_readings(words, speller):
    """Per word the speller's analyses as readings "lemma<tag>..." in the
    analyser's notation (one per part of speech and form); none when the
    speller cannot be run."""
    try:
        res = subprocess.run(speller + ["-m"], input=("\n".join(words) + "\n").encode("utf-8"),
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
    except (OSError, subprocess.CalledProcessError):
        return {}
    out = {}
    for line in res.stdout.decode("utf-8", "replace").split("\n"):
        fields = line.split()
        if len(fields) < 3 or not fields[1].startswith("st:"):
            continue
        word, lemma = fields[0], fields[1][3:]
        po = [f[3:] for f in fields[2:] if f.startswith("po:")]
        is_ = [f[3:] for f in fields[2:] if f.startswith("is:")]
        gender = next((SPELLER_GENDERS[x] for x in is_ if x in SPELLER_GENDERS), "mf")
        number = next((SPELLER_NUMBERS[x] for x in is_ if x in SPELLER_NUMBERS), "sp")
        readings = out.setdefault(word, [])
        verb = any(re.match(r"^v[0-3]", x) for x in po)
        for x in po:
            if x in SPELLER_POS:
                tag = SPELLER_POS[x]
                tail = "<%s><%s>" % (gender, number) if tag in ("n", "adj", "det") else ""
                readings.append("%s<%s>%s" % (lemma, tag, tail))
        if verb:
            persons = [x for x in po if re.match(r"^[123]j?(sg|pl)!?$", x)]
            for x in po:
                tense = SPELLER_TENSES.get(x)
                if tense in ("inf", "ger"):
                    readings.append("%s<vblex><%s>" % (lemma, tense))
                elif tense == "pp":
                    readings.append("%s<vblex><pp><%s><%s>" % (lemma, gender, number))
                elif tense:
                    for pn in persons or ["3sg"]:
                        m = re.match(r"^([123])j?(sg|pl)", pn)
                        readings.append("%s<vblex><%s><p%s><%s>" % (lemma, tense, m.group(1), m.group(2)))
    return out


def speller_stems(path):
    """The stems of a hunspell dictionary: each line's word before its
    flags (the first line is the count)."""
    stems = []
    with open(path, encoding="utf-8", errors="replace") as f:
        next(f, None)
        for line in f:
            w = line.split("/", 1)[0].split()[0] if line.strip() else ""
            if w and "," not in w and not re.search(r"[\^$@<>{}\[\]\\*]", w):
                stems.append(w)
    return stems


class Tagging:
    """The model's view of the words: per word its tags in order, with
    roots, and the scores of its tags beside each neighbouring tag."""

    def __init__(self, model):
        self.model = model
        self.share = model.stationary()
        self.class_group = {}

    def readings_of(self, readings):
        """(group, lemma, class) per reading the tagger keeps."""
        out = []
        for r in readings:
            g = group_of(r)
            if g is None:
                continue
            c = self.model.classify(r)
            out.append((g, READING.match(r).group(1), c))
        return out

    def note_classes(self, kept):
        for g, _, c in kept:
            if c >= 0:
                self.class_group.setdefault(c, {}).setdefault(g, 0)
                self.class_group[c][g] += 1

    def order(self, kept):
        """The word's tags, likeliest first, each with its root; and per
        tag the classes of the word's set that carry it, with the word's
        emission probabilities."""
        classes = sorted({c for _, _, c in kept if c >= 0})
        emit = self.model.emission(classes) if classes else {}
        score, root, members = {}, {}, {}
        for pos, (g, lemma, c) in enumerate(kept):
            p = self.share[c] * emit.get(c, 0.0) if c >= 0 else 0.0
            if g not in score:
                score[g], root[g], members[g] = p, (p, -pos, lemma), set()
            elif c not in members[g]:
                score[g] += p
            if c >= 0:
                members[g].add(c)
            if (p, -pos) > root[g][:2]:
                root[g] = (p, -pos, lemma)
        first = {}
        for pos, (g, _, _) in enumerate(kept):
            first.setdefault(g, pos)
        tags = sorted(score, key=lambda g: (-score[g], first[g]))
        return tags, {g: root[g][2] for g in tags}, {g: members[g] for g in tags}, emit

    def context_classes(self):
        """Per neighbouring tag the model's classes it stands for, each
        with its weight within the tag."""
        groups = {}
        for c, seen in self.class_group.items():
            g = max(seen, key=lambda x: (seen[x], x))
            groups.setdefault(g, {})[c] = self.share[c]
        m = self.model
        sep = {}
        for r in (".<sent>", ",<cm>", "(<lpar>", ")<rpar>", ":<sent>", ";<sent>"):
            c = m.classify(r)
            if c >= 0:
                sep[c] = self.share[c]
        groups["sep"] = sep
        # An unknown word: the open classes, as likely as the model finds
        # each for a word it does not know.
        emit = m.emission(m.open_classes)
        groups["inc"] = {c: self.share[c] * emit.get(c, 0.0) for c in m.open_classes}
        for g in groups:
            total = sum(groups[g].values()) or 1.0
            groups[g] = {c: w / total for c, w in groups[g].items()}
        return groups

    def rules_for(self, tags, members, emit, contexts):
        """Per (side, context tag) the likeliest tag and its probability."""
        a = self.model.a
        out = {}
        for ctx, weights in contexts.items():
            before, after = {}, {}
            for t in tags:
                sb = sa = 0.0
                for s in members[t]:
                    e = emit.get(s, 0.0)
                    if e == 0.0:
                        continue
                    for q, w in weights.items():
                        sb += w * a[q][s] * e
                        sa += self.share[s] * e * a[s][q]
                before[t], after[t] = sb, sa
            for side, sc in (("before", before), ("after", after)):
                total = sum(sc.values())
                if total <= 0.0:
                    continue
                best = max(tags, key=lambda t: (sc[t], -tags.index(t)))
                out[(side, ctx)] = (best, sc[best] / total)
        return out


def elided_forms(words, analysed, tagging):
    """The list's elided forms and those of its closed-class words ending
    in "que", with both apostrophes."""
    forms = set()
    for w in words:
        if w.endswith("'") and len(w) >= 2:
            forms.add(w[:-1])
        elif w.endswith("que") and w in analysed:
            groups = {g for g, _, _ in tagging.readings_of(analysed[w])}
            if groups and groups <= CLOSED:
                forms.add(w[:-1])
    return sorted(f + a for f in forms for a in APOSTROPHES)


def capitalised(word):
    return word[:1].upper() + word[1:]


def main():
    words_path, analyser, model_path, out = sys.argv[1:5]
    os.makedirs(out, exist_ok=True)
    model = Model(model_path)
    tagging = Tagging(model)
    words = read_words(words_path)
    listed = set(words)
    if len(sys.argv) > 5:
        words += [w for w in speller_stems(sys.argv[5]) if w not in listed]
    words += [chr(c) for c in range(ord("a"), ord("z") + 1) if chr(c) not in listed]
    analysed = analyse(words, analyser)
    speller_command = ["hunspell", "-d", os.path.splitext(sys.argv[5])[0]] if len(sys.argv) > 5 else None
    # The list's abbreviations without their stop, which the tokenizer
    # cuts off ("etc."), where the analyser knows them.
    extra = [w[:-1] for w in words if w.endswith(".") and "." not in w[:-1]]
    extra += elided_forms(words, analysed, tagging)
    analysed.update(analyse([f for f in extra if f not in analysed], analyser))

    # The words the analyser does not know take the speller's readings.
    known = set(analysed)
    if speller_command:
        unknown = [w for w in words if w not in known and not w.endswith(("'", "\u2019"))]
        for word, readings in speller_readings(unknown, speller_command).items():
            if word not in known and readings:
                analysed[word] = list(dict.fromkeys(readings))

    entries, rules_input = {}, {}
    for word, readings in analysed.items():
        kept = tagging.readings_of(readings)
        if not kept:
            continue
        tagging.note_classes(kept)
        tags, roots, members, emit = tagging.order(kept)
        entries[word] = [(t, roots[t]) for t in tags]
        if len(tags) > 1 and word in known:
            rules_input[word] = (tags, members, emit)

    with open(os.path.join(out, "dic.txt"), "w", encoding="utf-8") as f:
        lines = {}
        for word, tagged in entries.items():
            lines[word] = ",".join(entry(word, root, t) for t, root in tagged)
        for word, tagged in entries.items():
            if not word[:1].isalpha():
                continue
            # All in capitals too where an accented capital shares its
            # first byte with its lower case in UTF-8, so that the word no
            # longer looks all in capitals to the dictionary ("LÉGALE").
            forms = [capitalised(word)]
            if any(ord(ch) > 0x7F for ch in word):
                forms.append(word.upper())
            for form in forms:
                if form != word and form not in entries and form not in lines:
                    lines[form] = ",".join(entry(form, root, t) for t, root in tagged)
        for word in sorted(lines):
            f.write("%s,%s\n" % (word, lines[word]))

    contexts = tagging.context_classes()
    # Neighbouring words of closed classes that have several tags ("la",
    # "en", "que"): the model's own view of such a word, its classes
    # weighed by how likely each is for it, is a sharper context than any
    # one of its tags.
    context_words = {}
    for word, (tags, members, emit) in rules_input.items():
        if word != word.lower() or not set(tags) <= CONTEXT_WORD_TAGS:
            continue
        weights = {c: tagging.share[c] * emit.get(c, 0.0) for t in tags for c in members[t]}
        total = sum(weights.values())
        if total > 0.0:
            context_words[word] = (tags, {c: w / total for c, w in weights.items()})
    rules, word_rules = [], {}
    for word in sorted(rules_input):
        tags, members, emit = rules_input[word]
        lower = word.lower()
        if lower != word and lower in rules_input:
            continue
        decided = tagging.rules_for(tags, members, emit, contexts)
        flips = [w for (best, w) in decided.values() if best != tags[0]]
        kept = {}
        if flips:
            lightest_flip = min(flips)
            for key, (best, p) in decided.items():
                weight = max(1, round(RULE_SCALE * p))
                if best == tags[0] and weight < lightest_flip * RULE_SCALE:
                    continue
                kept[key] = (best, weight)
        for (side, ctx), (best, weight) in sorted(kept.items()):
            if side == "before":
                rules.append("%d :%s/* %s/:%s" % (weight, ctx, lower, best))
            else:
                rules.append("%d %s/:%s :%s/*" % (weight, lower, best, ctx))
        # A context word's rule where its tags' rules would choose otherwise;
        # it weighs more than any tag's rule.
        by_word = tagging.rules_for(tags, members, emit,
                                    {v: w for v, (_, w) in context_words.items()})
        for (side, v), (best, p) in sorted(by_word.items()):
            weights = {t: 0 for t in tags}
            for c in context_words[v][0]:
                if (side, c) in kept:
                    t, w = kept[(side, c)]
                    weights[t] = max(weights[t], w)
            top = max(weights.values())
            chosen = next(t for t in tags if weights[t] == top) if top > 0 else tags[0]
            if chosen == best:
                continue
            weight = RULE_SCALE + max(1, round(RULE_SCALE * p))
            pair = (v, lower) if side == "before" else (lower, v)
            outputs = ["*", ":" + best] if side == "before" else [":" + best, "*"]
            if pair in word_rules:
                # Each word's rule of the pair gives its word's output.
                old_weight, old_outputs = word_rules[pair]
                outputs = [o if o != "*" else p for o, p in zip(outputs, old_outputs)]
                weight = max(weight, old_weight)
            word_rules[pair] = (weight, outputs)
    for (first, second), (weight, outputs) in sorted(word_rules.items()):
        rules.append("%d %s/%s %s/%s" % (weight, first, outputs[0], second, outputs[1]))
    with open(os.path.join(out, "rules.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(rules) + "\n")

    with open(os.path.join(out, "tag_map.txt"), "w", encoding="utf-8") as f:
        for internal, reported in REPORTED.items():
            f.write("%s %s\n" % (internal, reported))

    with open(os.path.join(out, "recipe.txt"), "w") as f:
        f.write("tokenizer_rules=%s\n" % os.path.join(HERE, "fr_tokens.txt"))
        f.write("dic=dic.txt\nrules=rules.txt\ntag_mapping=tag_map.txt\nencoding=85\n")
        f.write(write_case_semantic(out))


if __name__ == "__main__":
    main()
