"""Reference values from python3's unicodedata for the Unicode tests.

  unicode_reference.py database   one line per BMP code point:
      code category combining decomposition upper lower
  unicode_reference.py forms      one line per BMP code point with a
      canonical decomposition: code NFD NFC
  unicode_reference.py latin1     one line per byte: byte lower upper
      upper-without-accents stripped

Code points and strings are hexadecimal, units joined by '.'; '-' stands
for none (no canonical decomposition, or a case mapping that is not one
character, or a result that is not one Latin-1 character).
"""
import sys
import unicodedata


def units(text):
    return ".".join("%04X" % ord(c) for c in text)


def canonical(ch):
    d = unicodedata.decomposition(ch)
    if not d or d.startswith("<"):
        return None
    return "".join(chr(int(t, 16)) for t in d.split())


def one(text):
    return units(text) if len(text) == 1 else "-"


def stripped(text):
    return "".join(c for c in unicodedata.normalize("NFD", text)
                   if unicodedata.category(c) != "Mn")


def latin1(text):
    return "%02X" % ord(text) if len(text) == 1 and ord(text) < 256 else "-"


def main():
    out = []
    mode = sys.argv[1]
    if mode == "database":
        for c in range(0x10000):
            ch = chr(c)
            d = canonical(ch)
            out.append("%04X %s %d %s %s %s" % (
                c, unicodedata.category(ch), unicodedata.combining(ch),
                units(d) if d else "-", one(ch.upper()), one(ch.lower())))
    elif mode == "forms":
        for c in range(0x10000):
            ch = chr(c)
            if 0xD800 <= c <= 0xDFFF or canonical(ch) is None:
                continue
            out.append("%04X %s %s" % (c, units(unicodedata.normalize("NFD", ch)),
                                       units(unicodedata.normalize("NFC", ch))))
    elif mode == "latin1":
        for b in range(256):
            ch = chr(b)
            upper = ch.upper()
            # Upper case without accents concerns lower-case letters only: an
            # upper-case letter keeps its accent.
            bare = stripped(upper) if upper != ch else ch
            out.append("%02X %s %s %s %s" % (b, latin1(ch.lower()), latin1(upper),
                                             latin1(bare), latin1(stripped(ch))))
    else:
        sys.exit("unknown mode " + mode)
    sys.stdout.write("\n".join(out) + "\n")


main()
