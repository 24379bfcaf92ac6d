#!/usr/bin/env python3
"""Writes a single-byte code-page table in the text form the byte-map loader
reads ("0xBB<TAB>0xCCCC<TAB># name", one byte a line, undefined bytes
without a code) from a charmap of the C library (gzip-compressed)."""

import gzip
import re
import sys

ENTRY = re.compile(r"^<U([0-9A-Fa-f]{4,8})>\s+(\S+)\s*(.*)$")


def read_charmap(path):
    comment, escape = "%", "/"
    mapping = {}
    in_map = False
    with gzip.open(path, "rt", encoding="ascii", errors="replace") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if line.startswith("<comment_char>"):
                comment = line.split()[1]
            elif line.startswith("<escape_char>"):
                escape = line.split()[1]
            elif line.startswith("CHARMAP"):
                in_map = True
            elif line.startswith("END CHARMAP"):
                break
            elif not line.startswith(comment):
                # A few charmaps (MAC-CENTRALEUROPE) have no CHARMAP line.
                m = ENTRY.match(line)
                if not m:
                    continue
                code = int(m.group(1), 16)
                byte_text = m.group(2)
                prefix = escape + "x"
                # Single-byte pages only: one escaped byte, codes of the BMP.
                if not byte_text.startswith(prefix) or len(byte_text) != 4 or code > 0xFFFF:
                    continue
                byte = int(byte_text[2:], 16)
                mapping.setdefault(byte, (code, m.group(3).strip()))
    return mapping


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: charmap_to_table.py CHARMAP.gz OUT.txt")
    source, target = sys.argv[1], sys.argv[2]
    mapping = read_charmap(source)
    if not mapping:
        sys.exit("%s: no single-byte mappings" % source)
    name = source.rsplit("/", 1)[-1].removesuffix(".gz")
    with open(target, "w", encoding="ascii", newline="\n") as out:
        out.write("#\n#    Name:     %s to Unicode table\n" % name)
        out.write("#    Format:   byte (hex), tab, UCS-2 code (hex), tab, # name\n#\n")
        for byte in range(256):
            if byte in mapping:
                code, label = mapping[byte]
                out.write("0x%02X\t0x%04X\t#%s\n" % (byte, code, label))
            else:
                out.write("0x%02X\t\t#UNDEFINED\n" % byte)


if __name__ == "__main__":
    main()
