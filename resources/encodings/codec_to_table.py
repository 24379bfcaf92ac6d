#!/usr/bin/env python3
"""Writes a single-byte code-page table in the text form the byte-map loader
reads ("0xBB<TAB>0xCCCC<TAB># name", one byte a line, undefined bytes
without a code) from one of Python's codecs, for the code pages the C
library has no charmap of (cp1006, mac_arabic, mac_greek, mac_turkish)."""

import codecs
import sys
import unicodedata


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: codec_to_table.py CODEC OUT.txt")
    codec, target = sys.argv[1], sys.argv[2]
    codecs.lookup(codec)
    with open(target, "w", encoding="ascii", newline="\n") as out:
        out.write("#\n#    Name:     %s to Unicode table (Python codec)\n" % codec)
        out.write("#    Format:   byte (hex), tab, UCS-2 code (hex), tab, # name\n#\n")
        for byte in range(256):
            try:
                text = bytes([byte]).decode(codec)
            except UnicodeDecodeError:
                text = ""
            if len(text) == 1 and ord(text) <= 0xFFFF and ord(text) != 0xFFFD:
                name = unicodedata.name(text, "<control>")
                out.write("0x%02X\t0x%04X\t#%s\n" % (byte, ord(text), name))
            else:
                out.write("0x%02X\t\t#UNDEFINED\n" % byte)


if __name__ == "__main__":
    main()
