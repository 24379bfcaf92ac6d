#!/usr/bin/env python3
"""German dictionary text for morphtool mdic from a hunspell word list.

Usage: de_forms.py DIC AFF OUT

Every stem of DIC is expanded by unmunch (its forms, each with the flags
its affixes leave on it); a sentinel entry between two stems tells the
stems' forms apart. Lines of OUT are "form,stem:TAG", lower-cased:
  - a form that may stand alone:            form,stem:TAG
  - a form that may begin a compound:       form#,stem:TAG
  - a form that may end a compound:         !form,stem:TAG
    (flagged so, or a noun form that stands alone)
  - a form that may begin a compound also leads on from the second list
    to a further part:                      !form#,stem:TAG
    so that a compound of any number of parts walks first part, "#",
    middle parts each ended by "#", and a last part.
The compound flags are the list's own (COMPOUNDBEGIN, COMPOUNDMIDDLE,
COMPOUNDEND, ONLYINCOMPOUND of AFF). TAG is N for a capitalised stem or
a noun the list derives from a verb ("bedingung" of "bedingen"), else W.
The stem of a form is the list's stem, except for the nouns that the list
keeps under another stem, which get their own singular (`lemma_of`).

The expansion and the stems serve make_german.py too.
"""
import os
import re
import subprocess
import sys
import tempfile

SENTINEL = "qqqsentinelqqq"


def affix_rules(aff):
    """The suffix rules of AFF: flag -> [(strip, add, condition)], add without
    its continuation flags and the condition a compiled pattern on the
    stem's end."""
    rules = {}
    with open(aff, encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.split()
            if len(parts) < 5 or parts[0] != "SFX":
                continue
            flag, strip, add, cond = parts[1], parts[2], parts[3], parts[4]
            strip = "" if strip == "0" else strip
            add = add.partition("/")[0]
            add = "" if add == "0" else add
            rules.setdefault(flag, []).append((strip, add, re.compile("(?:%s)$" % cond)))
    return rules


def suffixed(stem, flags, rules):
    """form -> the suffix flags that make it from STEM (one suffix each)."""
    out = {}
    for flag in flags:
        for strip, add, cond in rules.get(flag, ()):
            if cond.search(stem) and stem.endswith(strip):
                form = stem[:len(stem) - len(strip)] + add
                out.setdefault(form, set()).add(flag)
    return out


# Nouns that igerman98 keeps under another stem: the "-ung" nouns of a verb
# (flag J: "bedingen" gives "bedingung", "bedingungen"), and the feminine
# nouns in "-e" written as the flag E form of an older form without it
# ("List/EPm" gives "Liste", "Listen"): a stem with the plural flags E and P
# and no genitive flags (S, T, and the umlaut and "-se" flags p, q, i, j,
# which a noun of that kind lacks).
def lemma_of(stem, flags, form, made_by):
    """The lemma of FORM, a form of STEM with FLAGS; MADE_BY is the set of
    suffix flags that make it (empty when it is no one-suffix form). The
    lemma takes the form's first letter's case."""
    lemma = stem
    low = form.lower()
    if "J" in made_by and (low.endswith("ung") or low.endswith("ungen")):
        lemma = form[:-2] if low.endswith("ungen") else form
    elif stem[:1].isupper() and "E" in flags and "P" in flags and \
            not set(flags) & set("STpqij") and low in (stem.lower() + "e", stem.lower() + "en"):
        lemma = stem + "e"
    if form[:1].isupper():
        return lemma[:1].upper() + lemma[1:]
    return lemma[:1].lower() + lemma[1:]


def read_stems(dic):
    stems = []
    with open(dic, encoding="utf-8", errors="replace") as f:
        next(f)  # the entry count
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            stem, _, fl = line.partition("/")
            if not stem or "," in stem:
                continue
            stems.append((stem, fl))
    return stems


def expand(dic, aff):
    """Every stem of DIC with its forms as unmunch gives them: a list of
    (stem, flags, [(form, flags left on it)]), forms with unmunch's compound
    marks ("0", "|") cleaned; forms with "-" at an end are left out."""
    stems = read_stems(dic)
    with tempfile.NamedTemporaryFile("w", suffix=".dic", encoding="utf-8", delete=False) as t:
        t.write("%d\n" % (2 * len(stems)))
        for stem, fl in stems:
            t.write(stem + ("/" + fl if fl else "") + "\n" + SENTINEL + "\n")
        temp = t.name
    try:
        run = subprocess.run(["unmunch", temp, aff], capture_output=True)
    finally:
        os.unlink(temp)
    lines = run.stdout.decode("utf-8", errors="replace").splitlines()
    index = 0
    out = []
    for stem, fl in stems:
        forms = []
        while index < len(lines) and lines[index] != SENTINEL:
            text = lines[index].rstrip("|")
            index += 1
            form, _, ffl = text.partition("/")
            form = re.sub(r"0$", "", form)
            if not form or "," in form or form.startswith("-") or form.endswith("-"):
                continue
            forms.append((form, ffl))
        index += 1  # the sentinel
        out.append((stem, fl, forms))
    return out


def compound_flags(aff):
    flags = {}
    with open(aff, encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and parts[0] in (
                    "COMPOUNDBEGIN", "COMPOUNDMIDDLE", "COMPOUNDEND", "ONLYINCOMPOUND",
                    "NEEDAFFIX"):
                flags[parts[0]] = parts[1]
    return flags


def main():
    dic, aff, out = sys.argv[1:4]
    flags = compound_flags(aff)
    begin = {flags.get("COMPOUNDBEGIN"), flags.get("COMPOUNDMIDDLE")} - {None}
    end = {flags.get("COMPOUNDEND"), flags.get("COMPOUNDMIDDLE")} - {None}
    only = flags.get("ONLYINCOMPOUND")
    rules = affix_rules(aff)
    written = set()
    with open(out, "w", encoding="utf-8") as o:
        for stem, stem_flags, forms in expand(dic, aff):
            made = suffixed(stem, stem_flags, rules)
            for form, fl in forms:
                made_by = made.get(form, set())
                root = lemma_of(stem, stem_flags, form, made_by).lower()
                tag = "N" if stem[:1].isupper() or "J" in made_by and root.endswith("ung") else "W"
                form = form.lower()
                entries = []
                # A noun the list derives from a verb stands alone, whatever
                # compound flags its stem carries ("unterbrechung" is one
                # word, not unter + brechung).
                if only is None or only not in fl or tag == "N" and "J" in made_by:
                    entries.append(form)
                if begin & set(fl):
                    entries.append(form + "#")
                    entries.append("!" + form + "#")
                # A noun that stands alone may also end a compound.
                if end & set(fl) or (tag == "N" and (only is None or only not in fl)):
                    entries.append("!" + form)
                for e in entries:
                    key = (e, root, tag)
                    if key not in written:
                        written.add(key)
                        o.write("%s,%s:%s\n" % (e, root, tag))


if __name__ == "__main__":
    main()
