"""The Latin-1 case semantic text: the case-type line, then a line per
upper-case letter of ISO-8859-1 (the letter, then its lower case), ended by
an empty line. Written in ISO-8859-1."""
import sys

lines = ["CASE_STANDARD"]
for code in range(0x41, 0xDF):
    c = chr(code)
    if c.isupper() and len(c.lower()) == 1 and ord(c.lower()) <= 0xFF:
        lines.append(c + c.lower())
with open(sys.argv[1], "w", encoding="latin-1", newline="\n") as f:
    f.write("\n".join(lines) + "\n\n")
