#!/usr/bin/env python3
"""The English tokenizer rules with the classes of the characters beyond
ASCII, by their Unicode category.

make_en_tokens.py UNICODE_DATA OUT

Writes en_tokens.txt (beside this script) to OUT with its markers
replaced: @WORD@ by one character that makes words (letters, marks and
digits of any script, the format characters such as the soft hyphen, and
the code points not assigned yet),
@PUNCT@ by one punctuation mark or symbol, @BLANK@ by one separator (the
spaces of other scripts, as the no-break space) or control character.
Every character of the text is so a word's, a punctuation term's or a
blank's, as the ASCII ones are.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from make_chinese import code_point_ranges, read_categories, utf8_sequences  # noqa: E402


def byte_class(lo, hi):
    return "\\x%02x" % lo if lo == hi else "[\\x%02x-\\x%02x]" % (lo, hi)


def factored(sequences):
    """One expression of the byte-range sequences, the sequences that
    share their first range written once before what follows it, so that
    the automaton compiled from it stays small."""
    if all(len(sequence) == 1 for sequence in sequences):
        ranges = sorted(sequence[0] for sequence in sequences)
        if len(ranges) == 1:
            return byte_class(*ranges[0])
        return "[%s]" % "".join("\\x%02x" % lo if lo == hi else "\\x%02x-\\x%02x" % (lo, hi)
                                for lo, hi in ranges)
    groups = {}
    for sequence in sequences:
        groups.setdefault(sequence[0], []).append(sequence[1:])
    parts = []
    for (lo, hi), rests in sorted(groups.items()):
        rests = [r for r in rests if r]
        parts.append(byte_class(lo, hi) + (factored(rests) if rests else ""))
    return parts[0] if len(parts) == 1 else "(?:%s)" % "|".join(parts)


def expression(ranges):
    """A rule expression matching one character of the ranges."""
    sequences = []
    for first, last in ranges:
        sequences.extend(utf8_sequences(first, last))
    return factored(sequences)


def classes(categories):
    # Code points the database leaves unassigned count as word characters:
    # they join the ranges of the letters around them into fewer, wider
    # ones, which keeps the word rule within the automaton's bounds.
    every = {c: categories.get(c, "Cn") for c in range(0x80, 0x110000)}

    def rule(test):
        return expression(code_point_ranges(every, test))
    return {"@WORD@": rule(lambda c: c[0] in "LMN" or c in ("Cf", "Cn")),
            "@PUNCT@": rule(lambda c: c[0] in "PS"),
            "@BLANK@": rule(lambda c: c[0] == "Z" or c in ("Cc", "Co"))}


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_en_tokens.py UNICODE_DATA OUT")
    replaced = classes(read_categories(sys.argv[1]))
    with open(os.path.join(HERE, "en_tokens.txt"), encoding="utf-8") as f:
        text = f.read()
    for marker, expression in replaced.items():
        if marker not in text:
            sys.exit("en_tokens.txt: no %s" % marker)
        text = text.replace(marker, expression)
    tmp = sys.argv[2] + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, sys.argv[2])


if __name__ == "__main__":
    main()
