#!/usr/bin/env python3
"""English dictionary text for morphtool mdic.

make_en_mdic.py WORDS LEXICON_DIR WORDNET_DIR ANALYSER OUT

WORDS is the English word list (one UTF-8 word a line), LEXICON_DIR the
English tagger's lexicon (words.yml), WORDNET_DIR the WordNet base,
ANALYSER the English lttoolbox analyser read with lt-proc. Every word of
the list and of the lexicon is analysed; each analysis becomes a line
"word,root:TAG" of OUT, TAG being one of the English tagger's tags:

  - the analyser's readings, their tags turned into the lexicon's tags and
    from there by en_tag_table.txt; a lemma WordNet does not hold for the
    reading's part of speech gives way to WordNet's base form of the word;
  - the lexicon's tags of a word, with the tagger's own roots (WordNet's
    base form, else the analyser's lemma, else the word);
  - for a listed word neither of them knows, WordNet's base forms;
  - the regular inflections of its nouns and verbs that the list lacks,
    where the analyser reads them as forms of the lemma.
"""
import os
import re
import subprocess
import sys

from make_english import WordNet, engine_tag, read_lexicon, read_table, regular_forms, wordnet_pos

# Bytes the analyser's stream format reserves: words holding one are left
# to the lexicon.
PLAIN = re.compile(r"^[^\s\^\$/<>{}\[\]@*#\\+~]+$")
READING = re.compile(r"^([^<]+)((?:<[^>]+>)+)$")


def lexicon_tag(tags):
    """The lexicon's tag of an analyser reading (its tag list), or None."""
    first, rest = tags[0], set(tags[1:])
    if first == "n":
        return "nns" if "pl" in rest else "nn"
    if first == "np":
        return "nnp"
    if first == "adj":
        if "comp" in rest:
            return "jjr"
        if "sup" in rest:
            return "jjs"
        return "prps" if "pos" in rest else "jj"
    if first in ("adv", "preadv"):
        return "rb"
    if first == "pr":
        return "in"
    if first in ("det", "predet"):
        return "prps" if "pos" in rest else "det"
    if first in ("prn", "rel"):
        return "prps" if "pos" in rest else "prp"
    if first in ("cnjcoo", "cnjsub", "cnjadv"):
        return "cc"
    if first == "ij":
        return "uh"
    if first == "num":
        return "cd"
    if first in ("vbmod", "vaux"):
        return "md"
    if first in ("vblex", "vbser", "vbhaver", "vbdo"):
        if "pp" in rest:
            return "vbn"
        if "past" in rest:
            return "vbd"
        if "ger" in rest or "pprs" in rest:
            return "vbg"
        if "subs" in rest:
            return "nn"
        if "pri" in rest and "p3" in rest and "sg" in rest:
            return "vbz"
        return "vbp" if "pri" in rest else "vb"
    return None


def readings(words, analyser):
    """Per word the analyser's (lemma, tag list) readings."""
    plain = [w for w in words if PLAIN.match(w)]
    res = subprocess.run(["lt-proc", analyser], input=("\n".join(plain) + "\n").encode("utf-8"),
                         stdout=subprocess.PIPE, check=True)
    out = {}
    for unit in re.findall(r"\^([^$]*)\$", res.stdout.decode("utf-8", "replace")):
        parts = unit.split("/")
        found = []
        for reading in parts[1:]:
            # A joined reading ("cat's": cat<n> + 's<gen>) counts by its first word.
            m = READING.match(reading.split("+")[0])
            if m and not reading.startswith("*"):
                found.append((m.group(1), re.findall(r"<([^>]+)>", m.group(2))))
        if found:
            out[parts[0]] = found
    return out


# Tags of inflected forms: their base form is found the way morphy finds
# it, the detachment rules before the word itself.
INFLECTED = {"Npl", "V3sg", "Vpt", "Vpp", "Ving", "Acomp", "Asup"}


def checked_root(word, lemma, tag, wn):
    """WordNet's base form of the word for the reading's part of speech where
    it has one (the analyser's lemmas are partly British: "sceptic" for
    "skeptic"), else the analyser's lemma. An inflected reading takes the
    base the rules give before the word itself: WordNet also lists some
    plurals as nouns of their own ("acres", "arts", "clams"), and their
    plural reading belongs to the singular."""
    base = wordnet_root(word, tag, wn)
    return base if base is not None else lemma


def wordnet_root(word, tag, wn):
    """WordNet's base form of the word for the tag's part of speech, or None."""
    pos = wordnet_pos(tag)
    if pos is None:
        return None
    base = wn.lemma(word, pos) if tag in INFLECTED else None
    if base is None or base == word.lower():
        base = wn.base(word, pos)
    return base.replace("_", " ") if base is not None else None


def wordnet_readings(word, wn):
    """(base, tag) readings of a listed word that neither the analyser nor the
    lexicon knows, from WordNet's base forms: the tag from the part of speech
    and the ending the base form leaves."""
    out = []
    low = word.lower()
    for pos in ("noun", "verb", "adj", "adv"):
        base = wn.base(word, pos)
        if base is None:
            continue
        base = base.replace("_", " ")
        same = base == low
        if pos == "noun":
            tag = ("PN" if word[:1].isupper() else "N") if same else "Npl"
        elif pos == "verb":
            tag = "V" if same else next((t for e, t in (("ing", "Ving"), ("s", "V3sg"))
                                         if low.endswith(e)), "Vpt")
        elif pos == "adj":
            tag = "A" if same else ("Asup" if low.endswith("est") else "Acomp")
        else:
            tag = "Adv"
        out.append((base, tag))
    return out


# The tags an added inflection of a noun or verb may take.
INFLECTION_TAGS = {"n": {"Npl"}, "vblex": {"V3sg", "Vpt", "Vpp", "Ving"}}
# A past tense and a past participle share their place: a lemma that has
# either spelt already is given no other.
SLOT = {"Vpp": "Vpt"}


def added_inflections(lines, analyser, plain, word_table):
    """Lines for the regular inflections of the dictionary's nouns and verbs
    that it lacks ("caviars", "absinthes"): a candidate the analyser reads as
    an inflection of the same lemma, with that reading's tag, when the
    dictionary has no form of that lemma and tag yet. The analyser also
    reads misspellings ("acquited", "clutterred"); a lemma whose form of the
    tag is known already gets none of them."""
    known, slots, wanted = set(), set(), {}
    bases = []
    for l in lines:
        m = re.match(r"^(.+?),(.+):([^:]+)\n$", l)
        if m is None:
            continue
        known.add(m.group(1))
        slots.add((m.group(2), SLOT.get(m.group(3), m.group(3))))
        if m.group(1) == m.group(2) and m.group(3) in ("N", "V") and re.match(r"^[a-z]+$", m.group(2)):
            bases.append((m.group(2), "noun" if m.group(3) == "N" else "verb"))
    for lemma, pos in bases:
        for form, _ in regular_forms(lemma, pos):
            if form not in known:
                wanted.setdefault(form, set()).add((lemma, "n" if pos == "noun" else "vblex"))
    out = set()
    for form, found in readings(sorted(wanted), analyser).items():
        for lemma, tags in found:
            if (lemma, tags[0]) not in wanted[form]:
                continue
            lt = lexicon_tag(tags)
            tag = engine_tag(form, lt, plain, word_table) if lt is not None else None
            if tag in INFLECTION_TAGS[tags[0]] and (lemma, SLOT.get(tag, tag)) not in slots:
                out.add(line(form, lemma, tag))
    return out


def line(word, root, tag):
    if "," in root or ":" in root or not root:
        root = word
    return "%s,%s:%s\n" % (word, root, tag)


def main():
    words_path, lexicon_dir, wordnet_dir, analyser, out = sys.argv[1:6]
    plain, word_table = read_table()
    lexicon = read_lexicon(os.path.join(lexicon_dir, "words.yml"))
    wn = WordNet(wordnet_dir)
    with open(words_path, encoding="utf-8", errors="replace") as f:
        listed = {w.strip() for w in f if w.strip()}
    words = sorted(listed | set(lexicon))
    analysed = readings(words, analyser)
    lines = set()
    for word in words:
        for lemma, tags in analysed.get(word, []):
            lt = lexicon_tag(tags)
            if lt is None:
                continue
            tag = engine_tag(word, lt, plain, word_table)
            lines.add(line(word, checked_root(word, lemma, tag, wn), tag))
        for lt in lexicon.get(word, {}):
            tag = engine_tag(word, lt, plain, word_table)
            pos = wordnet_pos(tag)
            root = None
            if pos is not None:
                root = wordnet_root(word, tag, wn)
                if root is None:
                    root = next((lem for lem, tags in analysed.get(word, [])
                                 if lexicon_tag(tags) is not None and wordnet_pos(
                                     engine_tag(word, lexicon_tag(tags), plain, word_table)) == pos),
                                None)
            lines.add(line(word, root or word, tag))
        if word not in analysed and word not in lexicon:
            for base, tag in wordnet_readings(word, wn):
                lines.add(line(word, base, tag))
    lines |= added_inflections(lines, analyser, plain, word_table)
    with open(out, "w", encoding="utf-8") as f:
        f.writelines(sorted(lines))


if __name__ == "__main__":
    main()
