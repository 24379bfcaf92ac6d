#!/usr/bin/env python3
"""The lists of the default English entity rules, one entry a line.

make_lists.py PROPERNAMES_GZ ISO_4217_JSON CURRENCY_GZ ISO_3166_JSON OUT_DIR
writes OUT_DIR/firstnames.txt (the proper names), OUT_DIR/currency_codes.txt
(the three-letter codes of both tables, sorted, once each) and
OUT_DIR/countries.txt (the countries' names and common names, sorted, once
each).
"""
import gzip
import json
import os
import sys


def main(names_gz, iso_json, currency_gz, countries_json, out_dir):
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
    with open(os.path.join(out_dir, "firstnames.txt"), "w", encoding="utf-8") as f:
        f.write("".join(n + "\n" for n in names))
    with open(os.path.join(out_dir, "currency_codes.txt"), "w", encoding="utf-8") as f:
        f.write("".join(c + "\n" for c in sorted(codes)))


if __name__ == "__main__":
    main(*sys.argv[1:6])
