#!/usr/bin/env python3
"""The text parts of the English rule tagger, made from open data.

make_english.py LEXICON_DIR WORDNET_DIR ANALYSER OUT_DIR

LEXICON_DIR holds the English lexicon (words.yml: per word its tags with
counts; tags.yml: tag transition probabilities), WORDNET_DIR the WordNet
base (index.*, *.exc), ANALYSER the English morphological analyser (an
lttoolbox binary read with lt-proc; "-" for none). OUT_DIR receives:

  dic.txt          word,entries (tags by count, turned by en_tag_table.txt)
  rules.txt        contextual rules for ambiguous words, from the transitions
  lexical.txt      WordNet's multi-word adverbs, forced
  contractions.txt the negations the lexicon splits off ("don't" -> do + n't)
  concepts.txt     noun-phrase patterns
  syntax.txt       a syntax line per tag
  compounds.txt    WordNet's two- and three-word noun lemmas
  recipe.txt       the morphtool recipe of the tagger
"""
import math
import os
import re
import subprocess
import sys

from make_dictionary_only import entry  # byte counts of UTF-8 words

HERE = os.path.dirname(os.path.abspath(__file__))

ROLES = {
    "Adj": "A Acomp Asup", "Abbr": "ABBREV", "Adv": "Adv Advcomp Advsup WAdv",
    "Aux": "BE3sg BE BEn't BEpp BEpt BEptn't DO3sg DO DOing DOn't DOpp DOpt DOptn't HAVE3sg "
           "HAVE3sgn't HAVE HAVEing HAVEn't HAVEpp HAVEpt HAVEptn't Md Mdn't",
    "Conj": "C", "Det": "Det PossDet PreDet WDet", "Noun": "F N Npl inc alpha file url",
    "Interj": "Int", "Num": "Num time date digit", "Prop": "PN",
    "Pron": "PossPro ProBE ProHAVE ProMD Pro ProV RelPro RPro WPossPro WPro",
    "Prep": "Prefix Prep Ptl", "Verb": "V1sg V3sgn't V3sg Ving Vn't Vpp Vptn't Vpt V",
    "Punct": "sep", "Newline": "newline",
}


def read_table():
    plain, words = {}, {}
    with open(os.path.join(HERE, "en_tag_table.txt")) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split()
            if parts[0] == "=":
                words[(parts[1], parts[2])] = parts[3]
            else:
                plain[parts[0]] = parts[1]
    return plain, words


def engine_tag(word, tag, plain, words):
    return words.get((word.lower(), tag), plain.get(tag, "N"))


ENTRY = re.compile(r'^("(?:[^"\\]|\\.)*"|[^:]+?): \{ (.*) \}\s*$')


def read_lexicon(path):
    lexicon = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = ENTRY.match(line.rstrip("\n"))
            if not m:
                continue
            word = m.group(1)
            if word.startswith('"'):
                word = word[1:-1].replace('\\"', '"').replace("\\\\", "\\")
            counts = {}
            for item in m.group(2).split(","):
                tag, _, n = item.strip().partition(":")
                if n.strip().isdigit():
                    counts[tag.strip()] = int(n)
            if counts and word and "," not in word and "/" not in word:
                lexicon[word] = prune(counts)
    return lexicon


# A tag seen for a word in under this share of its occurrences is taken for
# the lexicon's noise: kept, a rare tag gives every contextual rule on it a
# context it hardly ever has ("and" as a proper noun).
RARE_SHARE = 0.05


def prune(counts):
    total = sum(counts.values())
    kept = {t: n for t, n in counts.items() if n >= RARE_SHARE * total}
    return kept or counts


def read_transitions(path):
    trans = {}
    with open(path) as f:
        for line in f:
            m = re.match(r"^(\w+): \{ (.*) \}", line)
            if not m:
                continue
            row = {}
            for item in m.group(2).split(","):
                tag, _, p = item.strip().partition(":")
                try:
                    row[tag.strip()] = float(p)
                except ValueError:
                    pass
            trans[m.group(1)] = row
    return trans


class WordNet:
    """Base forms by WordNet's own rules: the exception lists, then the
    detachment rules, a candidate counting only when the index holds it."""

    RULES = {
        "noun": [("s", ""), ("ses", "s"), ("xes", "x"), ("zes", "z"), ("ches", "ch"),
                 ("shes", "sh"), ("men", "man"), ("ies", "y")],
        "verb": [("s", ""), ("ies", "y"), ("es", "e"), ("es", ""), ("ed", "e"), ("ed", ""),
                 ("ing", "e"), ("ing", "")],
        "adj": [("er", ""), ("est", ""), ("er", "e"), ("est", "e")],
    }

    def __init__(self, folder):
        self.index, self.exc, self.exc_forms = {}, {}, {}
        for pos in ("noun", "verb", "adj", "adv"):
            words = set()
            with open(os.path.join(folder, "index." + pos), encoding="latin-1") as f:
                for line in f:
                    if not line.startswith(" "):
                        words.add(line.split(" ", 1)[0])
            self.index[pos] = words
            exc, forms = {}, {}
            path = os.path.join(folder, pos + ".exc")
            if os.path.exists(path):
                with open(path, encoding="latin-1") as f:
                    for line in f:
                        parts = line.split()
                        if len(parts) >= 2:
                            exc.setdefault(parts[0], parts[1])
                            forms.setdefault(parts[0], parts[1:])
            self.exc[pos] = exc
            self.exc_forms[pos] = forms

    def base(self, word, pos):
        w = word.lower()
        if w in self.exc[pos]:
            return self.exc[pos][w]
        if w in self.index[pos]:
            return w
        for suffix, ending in self.RULES.get(pos, []):
            if w.endswith(suffix):
                cand = w[: len(w) - len(suffix)] + ending
                if cand and cand in self.index[pos]:
                    return cand
        return None


    def lemma(self, word, pos):
        """The base form as morphy finds it: the exception list's forms the
        index holds, else the first form of the detachment rules it holds,
        else the word itself when it holds it; None when none is."""
        w = word.lower().replace(" ", "_")
        index = self.index[pos]
        if w in self.exc_forms[pos]:
            candidates = self.exc_forms[pos][w] + [w]
        else:
            candidates = [w[: len(w) - len(suffix)] + ending
                          for suffix, ending in self.RULES.get(pos, [])
                          if w.endswith(suffix) and len(w) > len(suffix)] + [w]
        for c in candidates:
            if c in index:
                return c.replace("_", " ")
        return None


CONSONANT_Y = re.compile(r"[^aeiou]y$")


def regular_forms(lemma, pos):
    """The regular inflections of a lemma, each with its engine tag. Forms
    the rules cannot spell (doubled consonants) are in WordNet's exception
    lists; a form that is no word costs nothing but its entry."""
    if pos == "noun" or pos == "verb":
        tag = "Npl" if pos == "noun" else "V3sg"
        if lemma.endswith(("s", "x", "z", "ch", "sh")):
            forms = [lemma + "es"]
        elif CONSONANT_Y.search(lemma):
            forms = [lemma[:-1] + "ies"]
        else:
            forms = [lemma + "s"]
        if pos == "noun" and lemma.endswith("man"):
            forms.append(lemma[:-3] + "men")
        out = [(f, tag) for f in forms]
        if pos == "verb":
            if lemma.endswith("e"):
                past = lemma + "d"
            elif CONSONANT_Y.search(lemma):
                past = lemma[:-1] + "ied"
            else:
                past = lemma + "ed"
            if lemma.endswith("ie"):
                ing = lemma[:-2] + "ying"
            elif lemma.endswith("e") and not lemma.endswith(("ee", "ye", "oe")):
                ing = lemma[:-1] + "ing"
            else:
                ing = lemma + "ing"
            out += [(past, "Vpt"), (past, "Vpp"), (ing, "Ving")]
        return out
    return []


def exception_tags(form, pos):
    """The engine tags of a form of WordNet's exception lists."""
    if pos == "noun":
        return ["Npl"]
    if pos == "verb":
        if form.endswith("ing"):
            return ["Ving"]
        if form.endswith("s"):
            return ["V3sg"]
        return ["Vpt", "Vpp"]
    return ["Asup"] if form.endswith("st") else ["Acomp"]


# Readings of a form the lexicon lacks, in the order the tagger takes them:
# a plural before a verb's third person, as an unknown word ending in "s"
# is read.
TAG_ORDER = ["Npl", "V3sg", "Vpt", "Vpp", "Ving", "Acomp", "Asup"]


def inflected_forms(wn, lexicon):
    """WordNet's inflected forms that the lexicon lacks: per form its
    readings (engine tag, lemma), from the exception lists and the regular
    inflections of the index's one-word lemmas, each lemma as morphy finds
    it for the form."""
    plain_word = re.compile(r"^[a-z]+$")
    readings = {}

    def add(form, tag, pos):
        if form in lexicon or not plain_word.match(form):
            return
        lemma = wn.lemma(form, pos)
        if lemma is None or lemma == form:
            return
        entries = readings.setdefault(form, [])
        if (tag, lemma) not in entries:
            entries.append((tag, lemma))

    for pos in ("noun", "verb", "adj"):
        for form in wn.exc_forms[pos]:
            for tag in exception_tags(form, pos):
                add(form, tag, pos)
        for lemma in wn.index[pos]:
            if plain_word.match(lemma):
                for form, tag in regular_forms(lemma, pos):
                    add(form, tag, pos)
    for form in readings:
        readings[form].sort(key=lambda r: TAG_ORDER.index(r[0]))
    return readings


WORDNET_TAGS = {"noun": "N", "verb": "V", "adj": "A", "adv": "Adv"}


def base_forms(folder, known):
    """WordNet's one-word lemmas (written in lower case in some sense,
    hyphens inside) that KNOWN lacks and WordNet lists as verbs or adverbs
    only: per lemma its engine tags, most senses tagged in WordNet's corpus
    first (the index's tagsense_cnt), then most senses, then verb, adverb."""
    plain_word = re.compile(r"^[a-z]+(-[a-z]+)*$")
    readings = {}
    for rank, pos in enumerate(("noun", "verb", "adj", "adv")):
        # The index writes every lemma in lower case; the synsets keep the
        # spelling, so a name ("Paris", "Bill") is left out unless some
        # sense writes it in lower case.
        lower = set()
        with open(os.path.join(folder, "data." + pos), encoding="latin-1") as f:
            for line in f:
                if line.startswith(" "):
                    continue
                fields = line.split()
                for k in range(int(fields[3], 16)):
                    word = fields[4 + 2 * k].split("(", 1)[0]
                    if plain_word.match(word):
                        lower.add(word)
        with open(os.path.join(folder, "index." + pos), encoding="latin-1") as f:
            for line in f:
                if line.startswith(" "):
                    continue
                fields = line.split()
                lemma = fields[0]
                if lemma in known or lemma not in lower:
                    continue
                pointers = int(fields[3])
                senses, tagged = int(fields[2]), int(fields[5 + pointers])
                readings.setdefault(lemma, []).append((-tagged, -senses, rank, WORDNET_TAGS[pos]))
    # Only the lemmas WordNet lists as verbs or adverbs alone, where the
    # unknown word's reading (a noun, or a name when capitalised) cannot be
    # right. Adjectives are left out: on the fortunes they take 0.2 points
    # of words away from the peer tagger's reading for 0.1 point gained on
    # the hand-tagged documentation.
    return {lemma: [r[3] for r in sorted(rs)] for lemma, rs in readings.items()
            if all(r[3] in ("V", "Adv") for r in rs)}


def wordnet_pos(tag):
    if tag in ("N", "Npl"):
        return "noun"
    if tag.startswith(("V", "BE", "DO", "HAVE")):
        return "verb"
    if tag in ("A", "Acomp", "Asup"):
        return "adj"
    return None


APERTIUM_POS = {"noun": ("n",), "verb": ("vblex", "vbser", "vbhaver", "vbdo", "vaux"),
                "adj": ("adj",)}


def analyse(words, analyser):
    """The analyser's lemmas per word and part of speech ("-": none)."""
    out = {}
    if analyser == "-" or not os.path.exists(analyser):
        return out
    # The analyser's stream format reserves some bytes: plain words only.
    text = "\n".join(w for w in words if re.match(r"^[A-Za-z][A-Za-z'-]*$", w)) + "\n"
    res = subprocess.run(["lt-proc", analyser], input=text.encode("utf-8"),
                         stdout=subprocess.PIPE, check=False)
    for unit in re.findall(r"\^([^$]*)\$", res.stdout.decode("utf-8", "replace")):
        parts = unit.split("/")
        lemmas = {}
        for reading in parts[1:]:
            m = re.match(r"^([^<]+)<([^>]+)>", reading)
            if m:
                lemmas.setdefault(m.group(2), m.group(1))
        out[parts[0]] = lemmas
    return out


# Tags of a base form: a word read so is its own root where WordNet holds
# it ("boss" is no plural of "bos"); other readings are inflections, whose
# root morphy's order finds.
BASE_TAGS = ("N", "V", "V1sg", "A")


def root_of(word, tag, wn, analysed, morphy_order=False):
    """The root of a word read with an engine tag: WordNet's base form
    (by base(), or as morphy finds it with morphy_order: "acres" is in the
    index, yet its base form is "acre"), else the analyser's lemma, else
    the word."""
    pos = wordnet_pos(tag)
    if pos is None:
        return word
    base = wn.lemma(word, pos) if morphy_order else wn.base(word, pos)
    if base is not None:
        return base.replace("_", " ")
    lemmas = analysed.get(word, {})
    for a in APERTIUM_POS[pos]:
        if a in lemmas:
            return lemmas[a]
    return word


# A lexicon tag that one word holds nearly all of (TO is "to") is a context
# of its own, written as that word: folded into its engine tag (Prep), it
# would be swamped by the others' transitions ("in" before nouns, "to"
# before verbs).
WORD_TAG_SHARE = 0.95
# A rule is written where the context makes a tag at least this many times
# likelier than the word's default: twice on the left, five times on the
# right.
RULE_RATIO = {"left": 2.0, "right": 5.0}
# A rule's context is a tag among a neighbour's candidates, whatever the
# neighbour becomes: "files" has V3sg. On the right a tag is a context only
# where at least this share of the occurrences of the lexicon's words that
# can bear it do bear it (Npl 0.93, N 0.80, V3sg 0.64); a word is always
# one.
RELIABLE_RIGHT_CONTEXT = 0.9
# Where a tag is not reliable, a word that bears only that tag and holds at
# least this share of its occurrences is a right context of its own ("is"
# of BE3sg, which "'s" shares with the possessive; "which" of WDet).
ANCHOR_SHARE = 0.05
# A rule weighs 100 times the log of how many times likelier its tag is
# than the other, the ratio taken at most this high (a tag the context
# never saw beside the default).
MAX_RATIO = 1000.0


def weight_of(ratio):
    return int(round(100 * math.log(min(ratio, MAX_RATIO))))


def contextual_rules(lexicon, engine, trans, tag_totals, plain, word_table):
    """The grammatical rules, one line each: for a word of several tags,
    the tag that a context favours over the word's default, by the
    lexicon's counts and tag transitions. A left context (the tag or word
    before) scores a tag t by P(t | before) P(word | t); a right context
    (the tag or word after) by P(t | word) P(after | t). A rule weighs 100
    times the log of how many times likelier its tag is than the default; a
    context that is a word outweighs a tag context on the same side."""
    lex_to_engine = {}
    for t in plain:
        lex_to_engine.setdefault(t, set()).add(plain[t])
    for (w, t), e in word_table.items():
        lex_to_engine.setdefault(t, set()).add(e)
    # The lexicon tags held by one word.
    holders = {}
    for word, counts in lexicon.items():
        for t, n in counts.items():
            if n >= WORD_TAG_SHARE * tag_totals[t] and tag_totals[t] >= 100:
                holders[t] = word.lower()
    # A context: its rule input (":Tag" or a word) and the lexicon tags it
    # stands for. Tag contexts are tags some word of the dictionary has.
    used = {e for tags in engine.values() for e, _ in tags}
    bear, can_bear = {}, {}
    for word, tags in engine.items():
        total = sum(n for _, n in tags)
        for e, n in tags:
            bear[e] = bear.get(e, 0) + n
            can_bear[e] = can_bear.get(e, 0) + total
    reliability = {e: bear[e] / can_bear[e] for e in bear}
    contexts = {}
    for t in trans:
        if t in holders:
            contexts.setdefault(holders[t], set()).add(t)
        else:
            for e in lex_to_engine.get(t, ()):
                if e in used:
                    contexts.setdefault(":" + e, set()).add(t)
    # The anchors of the unreliable tags: right contexts only (on the left
    # their tag is a context already), standing for the lexicon tags the
    # word has.
    right_only = set()
    for word, tags in engine.items():
        if len(tags) != 1 or " " in word or "/" in word:
            continue
        e, n = tags[0]
        w = word.lower()
        if reliability.get(e, 1.0) >= RELIABLE_RIGHT_CONTEXT or n < ANCHOR_SHARE * bear[e] or \
                w in contexts:
            continue
        contexts[w] = {t for t in lexicon[word] if t in trans}
        right_only.add(w)
    # Left: P(next | context), its lexicon tags' rows weighed by their counts.
    left = {}
    for c, tags in contexts.items():
        if c in right_only:
            continue
        total = sum(tag_totals.get(t, 0) for t in tags)
        if total <= 0:
            continue
        row = {}
        for t in tags:
            for nxt, prob in trans[t].items():
                row[nxt] = row.get(nxt, 0.0) + tag_totals.get(t, 0) * prob / total
        left[c] = row

    def right(c, t):
        return sum(trans.get(t, {}).get(x, 0.0) for x in contexts[c])

    # The engine tags of a word context's own word.
    word_tags = {c: {e for e, _ in engine.get(c, [])} for c in contexts if not c.startswith(":")}
    rules, seen = [], set()
    # Rules match a word in lower case: of the spellings of one word, the
    # most frequent decides ("am" before "Am").
    for word, counts in sorted(lexicon.items(), key=lambda kv: (-sum(kv[1].values()), kv[0])):
        w = word.lower()
        if w in seen:
            continue
        seen.add(w)
        if len(engine[word]) < 2 or sum(counts.values()) < 3 or " " in w or "/" in w:
            continue
        default = engine[word][0][0]
        tags = [(t, n, engine_tag(word, t, plain, word_table)) for t, n in counts.items() if n >= 2]
        # Per side and context: the favoured tag and how many times likelier
        # it is than the default, or, where the default is favoured, than
        # the next tag.
        decided = {}
        for side in ("left", "right"):
            for c in sorted(contexts):
                if side == "left" and c not in left:
                    continue
                if side == "right" and c.startswith(":") and \
                        reliability.get(c[1:], 0.0) < RELIABLE_RIGHT_CONTEXT:
                    continue
                scores = {}
                for t, n, e in tags:
                    v = left[c].get(t, 0.0) * n / tag_totals[t] if side == "left" else n * right(c, t)
                    scores[e] = scores.get(e, 0.0) + v
                base = scores.get(default, 0.0)
                if base == 0.0:
                    continue
                best = max(scores, key=scores.get)
                if best != default:
                    decided[(side, c)] = (best, scores[best] / base)
                else:
                    other = max((v for e, v in scores.items() if e != default), default=0.0)
                    decided[(side, c)] = (best, base / other if other > 0 else MAX_RATIO)
        weights = {}
        for (side, c), (best, ratio) in decided.items():
            if c.startswith(":") and best != default and ratio >= RULE_RATIO[side]:
                weights[(side, c)] = weight_of(ratio)
        # Where a side has rules that change the tag, the other side's
        # contexts that keep the default are rules too, so that the
        # stronger context wins ("sleeping" before a stop is a noun, after
        # "were" a verb); only those that outweigh some rule they meet (the
        # default wins a tie, being the first candidate).
        lightest = {}
        for (side, _), weight in weights.items():
            lightest[side] = min(weight, lightest.get(side, weight))
        for (side, c), (best, ratio) in decided.items():
            other = "right" if side == "left" else "left"
            if c.startswith(":") and best == default and ratio >= RULE_RATIO[side] and \
                    other in lightest and weight_of(ratio) >= lightest[other]:
                weights[(side, c)] = weight_of(ratio)
        # A word context is met where its word's own tags are contexts too
        # (after "to" a rule on Prep fires as well): its rule is written
        # where theirs disagree, even to keep the default, and outweighs them.
        for (side, c), (best, ratio) in decided.items():
            if c.startswith(":"):
                continue
            rivals = [weights[(side, ":" + e)] for e in word_tags[c]
                      if (side, ":" + e) in weights and decided[(side, ":" + e)][0] != best]
            if (best != default and ratio >= RULE_RATIO[side]) or rivals:
                weights[(side, c)] = max([weight_of(ratio)] + [r + 1 for r in rivals])
        for (side, c), weight in sorted(weights.items()):
            here = "%s/:%s" % (w, decided[(side, c)][0])
            there = "%s/*" % c
            rules.append("%d %s %s" % (weight, there, here) if side == "left"
                         else "%d %s %s" % (weight, here, there))
    return rules


def main():
    lexicon_dir, wordnet_dir, analyser, out = sys.argv[1:5]
    os.makedirs(out, exist_ok=True)
    plain, word_table = read_table()
    lexicon = read_lexicon(os.path.join(lexicon_dir, "words.yml"))
    trans = read_transitions(os.path.join(lexicon_dir, "tags.yml"))
    wn = WordNet(wordnet_dir)
    analysed = analyse(sorted(lexicon), analyser)

    # Per word its engine tags by count; the first is the word's default.
    engine = {}
    tag_totals = {}
    for word, counts in lexicon.items():
        for t, n in counts.items():
            tag_totals[t] = tag_totals.get(t, 0) + n
        merged = {}
        for t, n in counts.items():
            e = engine_tag(word, t, plain, word_table)
            merged[e] = merged.get(e, 0) + n
        engine[word] = sorted(merged.items(), key=lambda kv: -kv[1])
    # The lexicon's words, then the inflected forms of WordNet it lacks, so
    # that such a word gets its lemma as root instead of no root at all.
    lines = {}
    for word in engine:
        entries = [entry(word, root_of(word, e, wn, analysed, e not in BASE_TAGS), e)
                   for e, _ in engine[word]]
        lines[word] = ",".join(entries)
    for form, readings in inflected_forms(wn, engine).items():
        lines[form] = ",".join(entry(form, lemma, tag) for tag, lemma in readings)
    # WordNet's verbs and adverbs the lexicon lacks, so that "decompress"
    # or "tersely" is not read as an unknown noun; after any inflected
    # reading the form already has.
    known = {w.lower() for w in engine}
    for lemma, tags in base_forms(wordnet_dir, known).items():
        own = ",".join(entry(lemma, lemma, tag) for tag in tags)
        lines[lemma] = lines[lemma] + "," + own if lemma in lines else own
    with open(os.path.join(out, "dic.txt"), "w", encoding="utf-8") as f:
        for word in sorted(lines):
            f.write("%s,%s\n" % (word, lines[word]))

    rules = contextual_rules(lexicon, engine, trans, tag_totals, plain, word_table)
    with open(os.path.join(out, "rules.txt"), "w", encoding="utf-8") as f:
        for line in rules:
            f.write(line + "\n")

    # WordNet's multi-word adverbs, their words forced to Adv where the
    # lexicon knows each word as an adverb: "of course" and "a lot" stay a
    # preposition and a noun, a determiner and a noun.
    def adverb(w):
        return any(t in ("rb", "rbr", "rbs") for t in lexicon.get(w, {}))
    with open(os.path.join(out, "lexical.txt"), "w", encoding="utf-8") as f:
        for lemma in sorted(wn.index["adv"]):
            parts = lemma.split("_")
            if 2 <= len(parts) <= 3 and all(re.match(r"^[a-z]+$", p) for p in parts) \
                    and all(adverb(p) for p in parts):
                f.write("%s,%s:-\n" % ("/".join(parts), "/".join(["Adv"] * len(parts))))

    with open(os.path.join(out, "contractions.txt"), "w", encoding="utf-8") as f:
        stems = {"do": "do", "does": "does", "did": "did", "is": "is", "are": "are", "was": "was",
                 "were": "were", "have": "have", "has": "has", "had": "had", "could": "could",
                 "would": "would", "should": "should", "might": "might", "must": "must",
                 "need": "need", "ca": "ca", "wo": "wo", "sha": "sha", "ai": "ai"}
        for stem in sorted(stems):
            for form in (stem, stem.capitalize()):
                f.write("%sn't:%s/n't:%d\n" % (form, form, len(form)))

    with open(os.path.join(out, "concepts.txt"), "w", encoding="utf-8") as f:
        patterns = [":Det/:N", ":Det/:Npl", ":Det/:A/:N", ":Det/:A/:Npl", ":A/:N", ":A/:Npl",
                    ":N/:N", ":N/:Npl", ":Det/:N/:N", ":PossDet/:N", ":PossDet/:Npl",
                    ":PossDet/:A/:N", ":A/:A/:N", ":Det/:A/:N/:N", ":PN/:PN", ":PN/:PN/:PN"]
        for n, p in enumerate(patterns):
            f.write("%s,%d\n" % (p, n))

    with open(os.path.join(out, "syntax.txt"), "w", encoding="utf-8") as f:
        for role, tags in ROLES.items():
            for t in tags.split():
                f.write(":%s ##/%s\n" % (t, role))

    with open(os.path.join(out, "compounds.txt"), "w", encoding="utf-8") as f:
        for lemma in sorted(wn.index["noun"]):
            parts = lemma.split("_")
            if 2 <= len(parts) <= 3 and all(re.match(r"^[a-z]+$", p) for p in parts):
                f.write("%s:0::N\n" % " ".join(parts))

    with open(os.path.join(out, "recipe.txt"), "w") as f:
        # en_tokens.txt with its character classes (make_en_tokens.py).
        f.write("tokenizer_rules=%s\n" % os.path.join(os.path.abspath(out), "tokens.txt"))
        f.write("contractions=contractions.txt\n")
        f.write("dic=dic.txt\nrules=rules.txt\nlexical=lexical.txt\nconcepts=concepts.txt\n")
        f.write("syntax=syntax.txt\nencoding=85\n")
        f.write("tag_mapping=%s\n" % os.path.join(HERE, "en_tag_map.txt"))


if __name__ == "__main__":
    main()
