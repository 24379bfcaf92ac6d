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
COMPOUNDEND, ONLYINCOMPOUND of AFF). TAG is N for a capitalised stem,
else W.
"""
import re
import subprocess
import sys
import tempfile

SENTINEL = "qqqsentinelqqq"


def compound_flags(aff):
    flags = {}
    with open(aff, encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and parts[0] in (
                    "COMPOUNDBEGIN", "COMPOUNDMIDDLE", "COMPOUNDEND", "ONLYINCOMPOUND"):
                flags[parts[0]] = parts[1]
    return flags


def main():
    dic, aff, out = sys.argv[1:4]
    flags = compound_flags(aff)
    begin = {flags.get("COMPOUNDBEGIN"), flags.get("COMPOUNDMIDDLE")} - {None}
    end = {flags.get("COMPOUNDEND"), flags.get("COMPOUNDMIDDLE")} - {None}
    only = flags.get("ONLYINCOMPOUND")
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
    with tempfile.NamedTemporaryFile("w", suffix=".dic", encoding="utf-8", delete=False) as t:
        t.write("%d\n" % (2 * len(stems)))
        for stem, fl in stems:
            t.write(stem + ("/" + fl if fl else "") + "\n" + SENTINEL + "\n")
        temp = t.name
    run = subprocess.run(["unmunch", temp, aff], capture_output=True)
    lines = run.stdout.decode("utf-8", errors="replace").splitlines()
    index = 0
    written = set()
    with open(out, "w", encoding="utf-8") as o:
        for stem, _ in stems:
            tag = "N" if stem[:1].isupper() else "W"
            root = stem.lower()
            while index < len(lines) and lines[index] != SENTINEL:
                text = lines[index].rstrip("|")
                index += 1
                form, _, fl = text.partition("/")
                form = re.sub(r"0$", "", form).lower()
                if not form or "," in form or form.startswith("-") or form.endswith("-"):
                    continue
                entries = []
                if only is None or only not in fl:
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
            index += 1  # the sentinel


if __name__ == "__main__":
    main()
