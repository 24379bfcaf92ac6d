#!/usr/bin/env python3
"""The lists of the default English entity rules, one entry a line.

make_lists.py PROPERNAMES_GZ ISO_4217_JSON CURRENCY_GZ ISO_3166_JSON TAGGER_DIC OUT_DIR
writes OUT_DIR/firstnames.txt and OUT_DIR/commonnames.txt (the proper names,
split by the English tagger's dictionary TAGGER_DIC, the "word,:TAG,..."
text make_english.py writes), OUT_DIR/currency_codes.txt (the three-letter
codes of both tables, sorted, once each) and OUT_DIR/countries.txt (the
countries' names and common names, sorted, once each).

A proper name that the dictionary knows as a common word too ("Mark",
"Will", "May", "Page": its own or its lower-case form has a reading other
than PN) goes to commonnames.txt, the rest to firstnames.txt. A name whose
first reading is a closed-class word ("The", "Those", "No", "Per": a
determiner, preposition, conjunction, pronoun, particle, interjection or
adverb) goes to neither: such a word starts no name.
"""
import gzip
import json
import os
import sys

# The tagger's closed-class tags (resources/morphology/en_tag_table.txt).
CLOSED = {"Det", "PossDet", "PreDet", "WDet", "Prep", "C", "Ptl", "Int", "Adv", "Pro", "PossPro",
          "RelPro", "RPro", "WPro", "WPossPro"}


def read_dictionary(path):
    """Each word of the tagger's dictionary text with its tags in order."""
    tags = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            word, _, rest = line.rstrip("\n").partition(",")
            if word:
                tags[word] = [t[1:] for t in rest.split(",") if t.startswith(":")]
    return tags


def split_names(names, tags):
    """The names that are no common word, and those that are."""
    plain, common = [], []
    for name in names:
        own, lower = tags.get(name, []), tags.get(name.lower(), [])
        if not [t for t in own + lower if t != "PN"]:
            plain.append(name)
            continue
        first = own[0] if own and own[0] != "PN" else (lower[0] if lower else None)
        if first not in CLOSED:
            common.append(name)
    return plain, common


def main(names_gz, iso_json, currency_gz, countries_json, dictionary, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with gzip.open(names_gz, "rt", encoding="utf-8", errors="replace") as f:
        names = sorted({line.strip() for line in f if line.strip()})
    codes = set()
    with open(iso_json, encoding="utf-8") as f:
        for row in json.load(f).get("4217", []):
            if len(row.get("alpha_3", "")) == 3:
                codes.add(row["alpha_3"])
    with gzip.open(currency_gz, "rt", encoding="utf-8", errors="replace") as f:
        for line in f:
            field = line.split(":", 1)[0].strip()
            if not line.startswith("#") and len(field) == 3 and field.isalpha() and field.isupper():
                codes.add(field)
    countries = set()
    with open(countries_json, encoding="utf-8") as f:
        for row in json.load(f).get("3166-1", []):
            for key in ("name", "common_name"):
                # A name with a comma ("Korea, Republic of") is not written
                # so in running text.
                if row.get(key) and "," not in row[key]:
                    countries.add(row[key])
    with open(os.path.join(out_dir, "countries.txt"), "w", encoding="utf-8") as f:
        f.write("".join(c + "\n" for c in sorted(countries)))
    plain, common = split_names(names, read_dictionary(dictionary))
    with open(os.path.join(out_dir, "firstnames.txt"), "w", encoding="utf-8") as f:
        f.write("".join(n + "\n" for n in plain))
    with open(os.path.join(out_dir, "commonnames.txt"), "w", encoding="utf-8") as f:
        f.write("".join(n + "\n" for n in common))
    with open(os.path.join(out_dir, "currency_codes.txt"), "w", encoding="utf-8") as f:
        f.write("".join(c + "\n" for c in sorted(codes)))


if __name__ == "__main__":
    main(*sys.argv[1:7])
