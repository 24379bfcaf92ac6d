#!/usr/bin/env python3
"""Writes the text sources of the CJK tables from Debian's data:

  the C library's charmaps (package locales): SHIFT_JIS, WINDOWS-31J (CP932),
  EUC-JP, BIG5, GB2312, EUC-KR, CP949;
  the Unicode character database (package unicode-data): Unihan kFrequency
  and kSimplifiedVariant for the Chinese frequency lists;
  Korean translations (.mo files of packages grep, sed and tar) for the
  Korean frequency lists.

Written into OUTDIR:
  jpconv_jis2.tab  Shift-JIS code, JIS X 0208 code, UCS-2 code
  jpconv_sjs.tab   Shift-JIS code, UCS-2 code (ASCII, 0x5C is U+00A5 and
                   0x7E U+203E as the C library has them, half-width katakana)
  cp932.tab        CP932 code, UCS-2 code
  big5_uni.txt, gb_uni.txt, ksc_uni.txt
                   code, UCS-2 code (GB codes in their 7-bit form)
  big5enc.tab, gb2312.tab, jis0208.tab, sjs.tab, ksc5601.tab, ksx.tab
                   character sets of the language guess
  freq.B5, freq.GB (raw two-byte characters), freq.KSC, freq.KSX ("lead
                   trail " in decimal)
  cjkencdct.tab    ISO-2022 designations: 0 Chinese, 1 Japanese, 2 Korean

Codes that the C library's converters decode but never produce (marked
%IRREVERSIBLE% in the charmaps: 398 in CP932, 10 in Big5) are written
before the others, so that a table built from the text keeps the converter's
choice when it encodes.
"""

import bz2
import collections
import gzip
import os
import re
import struct
import sys

ENTRY = re.compile(r"^(%IRREVERSIBLE%)?<U([0-9A-Fa-f]{4,8})>\s+((?:/x[0-9a-fA-F]{2})+)\s*(.*)$")


def read_charmap(directory, name):
    """(code, unit, irreversible, label) for every one- and two-byte entry of
    the Basic Multilingual Plane."""
    entries = []
    path = os.path.join(directory, name + ".gz")
    with gzip.open(path, "rt", encoding="ascii", errors="replace") as f:
        in_map = False
        for line in f:
            if line.startswith("CHARMAP"):
                in_map = True
                continue
            if line.startswith("END CHARMAP"):
                break
            if not in_map:
                continue
            m = ENTRY.match(line.rstrip("\n"))
            if not m:
                continue
            unit = int(m.group(2), 16)
            data = bytes(int(x, 16) for x in m.group(3).split("/x")[1:])
            if unit > 0xFFFF or len(data) > 2:
                continue
            entries.append((int.from_bytes(data, "big"), len(data), unit, bool(m.group(1)),
                            m.group(4).strip()))
    if not entries:
        sys.exit("%s: no mappings" % path)
    return entries


def irreversible_first(entries):
    return [e for e in entries if e[3]] + [e for e in entries if not e[3]]


def hex_code(code, size):
    return "0x%02X" % code if size == 1 else "0x%04X" % code


def write_lines(path, header, lines):
    with open(path, "w", encoding="ascii", newline="\n") as out:
        for h in header:
            out.write("# %s\n" % h if h else "#\n")
        for line in lines:
            out.write(line + "\n")


def write_bytes(path, data):
    with open(path, "wb") as out:
        out.write(data)


def mo_translations(path):
    """The translated strings of a .mo file, when it is UTF-8."""
    with open(path, "rb") as f:
        data = f.read()
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">"
    _, count, _, table = struct.unpack(order + "4I", data[4:20])
    texts = []
    for i in range(count):
        length, offset = struct.unpack(order + "2I", data[table + 8 * i:table + 8 * i + 8])
        texts.append(data[offset:offset + length])
    if not texts or b"charset=UTF-8" not in texts[0]:
        return []
    return [t.decode("utf-8", "replace") for t in texts[1:]]


def unihan_field(directory, filename, field):
    values = {}
    with bz2.open(os.path.join(directory, filename), "rt", encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 3 and parts[1] == field:
                values[int(parts[0][2:], 16)] = parts[2]
    return values


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: cjk_tables.py CHARMAPS_DIR UNICODE_DIR LOCALE_DIR OUTDIR")
    charmaps, unicode_dir, locale_dir, out = sys.argv[1:]
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)

    sjis = read_charmap(charmaps, "SHIFT_JIS")
    cp932 = read_charmap(charmaps, "WINDOWS-31J")
    eucjp = read_charmap(charmaps, "EUC-JP")
    big5 = read_charmap(charmaps, "BIG5")
    gb = read_charmap(charmaps, "GB2312")
    euckr = read_charmap(charmaps, "EUC-KR")
    cp949 = read_charmap(charmaps, "CP949")

    # --- Japanese mapping texts -------------------------------------------
    sjis_of_unit = {e[2]: e[0] for e in sjis if e[1] == 2}
    jis_lines = []
    for code, size, unit, _, label in sorted(eucjp):
        if size != 2 or code >> 8 < 0xA1 or code & 0xFF < 0xA1:
            continue  # JIS X 0208 only (no 0x8E half-width katakana)
        if unit not in sjis_of_unit:
            sys.exit("EUC-JP 0x%04X has no Shift-JIS code" % code)
        jis_lines.append("0x%04X\t0x%04X\t0x%04X\t# %s" % (sjis_of_unit[unit], code - 0x8080, unit, label))
    write_lines(p("jpconv_jis2.tab"),
                ["Shift-JIS, JIS X 0208 and UCS-2 codes of JIS X 0208",
                 "from the C library's charmaps SHIFT_JIS and EUC-JP"], jis_lines)
    write_lines(p("jpconv_sjs.tab"),
                ["Shift-JIS and UCS-2 codes from the C library's charmap SHIFT_JIS"],
                ["%s\t0x%04X\t# %s" % (hex_code(c, s), u, l) for c, s, u, _, l in sorted(sjis)])
    write_lines(p("cp932.tab"),
                ["CP932 and UCS-2 codes from the C library's charmap WINDOWS-31J;",
                 "codes the converter only decodes come first"],
                ["%s\t0x%04X\t# %s" % (hex_code(c, s), u, l)
                 for c, s, u, _, l in irreversible_first(sorted(cp932))])

    # --- Big5, GB and KSC mapping texts ------------------------------------
    def pairs_text(entries, offset):
        return ["0x%04X\t0x%04X\t# %s" % (c - offset, u, l)
                for c, s, u, _, l in irreversible_first(sorted(entries)) if s == 2]
    write_lines(p("big5_uni.txt"), [], pairs_text(big5, 0))
    write_lines(p("gb_uni.txt"), [], pairs_text(gb, 0x8080))
    write_lines(p("ksc_uni.txt"), [], pairs_text(euckr, 0))

    # --- Character sets of the language guess -----------------------------
    two = lambda entries: sorted({e[0] for e in entries if e[1] == 2})
    write_lines(p("big5enc.tab"), ["Big5 codes"], ["0x%04X" % c for c in two(big5)])
    write_lines(p("gb2312.tab"), ["GB 2312 codes, row-column form"],
                ["GB2312"] + ["0x%04X" % (c - 0x8080) for c in two(gb)])
    write_lines(p("jis0208.tab"), ["JIS X 0208 codes, row-column form"],
                ["JIS0208"] + [l.split("\t")[1] for l in jis_lines])
    write_lines(p("sjs.tab"), ["Shift-JIS two-byte codes"], ["0x%04X" % c for c in two(sjis)])
    korean = set(two(euckr))
    write_lines(p("ksc5601.tab"), ["KS C 5601 codes (EUC-KR)"], ["0x%04X" % c for c in sorted(korean)])
    extension = [c for c in two(cp949) if c not in korean]
    write_lines(p("ksx.tab"), ["CP949 codes that EUC-KR lacks"], ["0x%04X" % c for c in extension])

    # --- Frequency lists -----------------------------------------------------
    frequency = unihan_field(unicode_dir, "Unihan_DictionaryLikeData.txt.bz2", "kFrequency")
    simplified = unihan_field(unicode_dir, "Unihan_Variants.txt.bz2", "kSimplifiedVariant")
    frequent = sorted(u for u, v in frequency.items() if v in ("1", "2") and u <= 0xFFFF)
    frequent_simplified = set(frequent)
    for u in frequent:
        for variant in simplified.get(u, "").split():
            v = int(variant[2:].split("<")[0], 16)
            if v <= 0xFFFF:
                frequent_simplified.add(v)
    big5_of = {e[2]: e[0] for e in big5 if e[1] == 2 and not e[3]}
    gb_of = {e[2]: e[0] for e in gb if e[1] == 2}
    write_bytes(p("freq.B5"), b"".join(big5_of[u].to_bytes(2, "big") for u in frequent if u in big5_of))
    write_bytes(p("freq.GB"), b"".join(gb_of[u].to_bytes(2, "big")
                                      for u in sorted(frequent_simplified) if u in gb_of))

    counts = collections.Counter()
    for package in ("grep", "sed", "tar"):
        path = os.path.join(locale_dir, "ko", "LC_MESSAGES", package + ".mo")
        if os.path.exists(path):
            for text in mo_translations(path):
                counts.update(ch for ch in text if 0xAC00 <= ord(ch) <= 0xD7A3)
    euckr_of = {e[2]: e[0] for e in euckr if e[1] == 2}
    cp949_of = {e[2]: e[0] for e in cp949 if e[1] == 2}
    ranked = [ch for ch, _ in counts.most_common()]
    in_ksc = [euckr_of[ord(ch)] for ch in ranked if ord(ch) in euckr_of][:400]
    in_ksx = [cp949_of[ord(ch)] for ch in ranked if ord(ch) not in euckr_of and ord(ch) in cp949_of][:100]
    decimal = lambda codes: ["%d %d " % (c >> 8, c & 0xFF) for c in codes]
    write_lines(p("freq.KSC"), ["Frequent Hangul of Korean translations, KS C 5601 (lead trail)"],
                decimal(in_ksc))
    write_lines(p("freq.KSX"), ["Frequent Hangul of Korean translations that only CP949 holds"],
                decimal(in_ksx))

    # --- Escape sequences (without ESC) of the ISO-2022 encodings -----------
    designations = [("0", "$A"), ("0", "$)A"), ("0", "$)G"), ("0", "$*H"), ("0", "$+I"),
                    ("0", "$)E"), ("1", "$@"), ("1", "$B"), ("1", "$(D"), ("1", "$(O"),
                    ("1", "$(Q"), ("1", "(J"), ("1", "(I"), ("2", "$)C"), ("2", "$(C")]
    with open(p("cjkencdct.tab"), "w", encoding="ascii", newline="\n") as f:
        for digit, key in designations:
            f.write("%s %s\n" % (digit, key))


if __name__ == "__main__":
    main()
