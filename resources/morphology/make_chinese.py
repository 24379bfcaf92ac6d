#!/usr/bin/env python3
"""The Chinese tagger's texts and the Chinese dictionary text from jieba's
dictionary.

make_chinese.py DICT OUT_DIR UNICODE_DATA

DICT is python3-jieba's dict.txt (word, count, tag a line), UNICODE_DATA
the Unicode character database's UnicodeData.txt (unicode-data), which
gives the characters' categories. OUT_DIR receives:
- dic.txt and recipe.txt, the dictionary-only rule tagger that tags the
  blank-joined words of the Chinese tokenizer (zh.utkzo): every word with
  jieba's tag through the written table zh_tag_table.txt (a tag it does
  not list upper-cased: "n" gives "N", "nr" "NR", "vn" "VN"), the word
  itself as root;
- forms.txt, the same words as "word,word:TAG" lines for morphtool mdic;
- tokens.txt, the tagger's tokenizer rules: zh_word_tokens.txt with the
  rules of the characters beyond ASCII put in place of its line
  UNICODE_RULES, each character by its Unicode category: punctuation and
  symbols a token of punctuation each, runs of digits numbers, separators
  (the ideographic space) blanks; any other character (letters of every
  script) stays in a word.
A word listed twice keeps its last tag, as jieba's part-of-speech cutter
reads the file. A word made only of punctuation and symbols (by its
characters' Unicode categories) is tagged "W", the punctuation tag of the
Chinese tag mapper, and so is every such character of the Basic
Multilingual Plane's punctuation blocks that the dictionary lacks. The
opening and closing quotation marks (QUOTATION_MARKS) are "PUC", the tag by
which the Unicode tagger finds quotations.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

PUNCT_BLOCKS = [(0x2000, 0x206F), (0x3000, 0x303F), (0xFE30, 0xFE4F), (0xFF00, 0xFF65)]
# U+300A, U+300B, U+201C and U+201D: the marks that open and close a
# quotation, which the Unicode tagger makes a noun phrase.
QUOTATION_MARKS = "\u300a\u300b\u201c\u201d"


# The tag of punctuation and symbols, which the Chinese tag mapper reads as
# such.
PUNCTUATION = "W"


def read_categories(path):
    """The general category of every assigned code point, from
    UnicodeData.txt (a "<..., First>" and "<..., Last>" pair stands for the
    code points between them)."""
    categories = {}
    first = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split(";")
            if len(fields) < 3:
                continue
            code, name, category = int(fields[0], 16), fields[1], fields[2]
            if name.endswith(", First>"):
                first = code
                continue
            start = first if name.endswith(", Last>") and first is not None else code
            first = None
            for c in range(start, code + 1):
                categories[c] = category
    if len(categories) < 100000:
        sys.exit("%s: not a Unicode character database" % path)
    return categories


def punctuation(word, categories):
    """Whether every character of the word is punctuation or a symbol."""
    return all(categories.get(ord(c), "Cn")[0] in "PS" for c in word)


def read_table(path=os.path.join(HERE, "zh_tag_table.txt")):
    """The written table: jieba's tag to the tagger's tag."""
    table = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 2 or not fields[0] or not fields[1]:
                sys.exit("%s:%d: not a tag, a tab and a tag" % (path, number))
            table[fields[0]] = fields[1]
    return table


# The line of zh_word_tokens.txt that the rules of the characters beyond
# ASCII take the place of.
UNICODE_RULES = "# the rules of the characters beyond ASCII (make_chinese.py)"


def code_point_ranges(categories, test):
    """The ranges (first, last) of the code points from U+0080 up, but the
    surrogates, whose Unicode category passes TEST."""
    ranges = []
    for code in sorted(categories):
        if code < 0x80 or 0xD800 <= code <= 0xDFFF or not test(categories[code]):
            continue
        if ranges and ranges[-1][1] == code - 1:
            ranges[-1][1] = code
        else:
            ranges.append([code, code])
    return ranges


def utf8_sequences(first, last):
    """The UTF-8 encodings of the code points first..last as sequences of
    byte ranges, each position a (low, high) pair."""
    for bound in (0x7F, 0x7FF, 0xFFFF):
        if first <= bound < last:
            return utf8_sequences(first, bound) + utf8_sequences(bound + 1, last)
    for i in range(1, 4):
        mask = (1 << (6 * i)) - 1
        if first & ~mask != last & ~mask:
            if first & mask:
                return utf8_sequences(first, first | mask) + utf8_sequences((first | mask) + 1, last)
            if last & mask != mask:
                return utf8_sequences(first, (last & ~mask) - 1) + utf8_sequences(last & ~mask, last)
    low, high = chr(first).encode("utf-8"), chr(last).encode("utf-8")
    return [list(zip(low, high))]


def utf8_expression(ranges):
    """A rule expression matching one character of the ranges."""
    parts = []
    for first, last in ranges:
        for sequence in utf8_sequences(first, last):
            parts.append("".join("\\x%02x" % lo if lo == hi else "[\\x%02x-\\x%02x]" % (lo, hi)
                                 for lo, hi in sequence))
    return "(?:%s)" % "|".join(parts)


def unicode_rules(categories):
    """The tokenizer rules of the characters beyond ASCII, by category."""
    def rule(test):
        return utf8_expression(code_point_ranges(categories, test))
    return ["%s+,5\n" % rule(lambda c: c[0] in "PS"),
            "%s+,4\n" % rule(lambda c: c == "Nd"),
            "%s+,1\n" % rule(lambda c: c[0] == "Z")]


def tokenizer_rules(categories, path=os.path.join(HERE, "zh_word_tokens.txt")):
    """The lines of zh_word_tokens.txt with UNICODE_RULES replaced."""
    with open(path, encoding="utf-8") as f:
        lines = f.readlines()
    if UNICODE_RULES + "\n" not in lines:
        sys.exit("%s: no line %s" % (path, UNICODE_RULES))
    at = lines.index(UNICODE_RULES + "\n")
    return lines[:at] + unicode_rules(categories) + lines[at + 1:]


def usable(word):
    # The tagger's dictionary text splits a line at its first comma; blanks
    # never reach it (the tokenizer cuts there).
    return word and not any(c in word for c in ", \t\r\n:")


def read_dictionary(path, table, categories):
    tags = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) < 3 or not usable(parts[0]):
                continue
            word, tag = parts[0], parts[2]
            tags[word] = PUNCTUATION if punctuation(word, categories) else table.get(tag, tag.upper())
    for lo, hi in PUNCT_BLOCKS:
        for code in range(lo, hi + 1):
            c = chr(code)
            if punctuation(c, categories) and usable(c) and c not in tags:
                tags[c] = PUNCTUATION
    for c in QUOTATION_MARKS:
        tags[c] = "PUC"
    return tags


def write(path, lines):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.writelines(lines)
    os.replace(tmp, path)


def write_tagger_texts(out, dic, forms, tokens, mapping, rules=None):
    """OUT's dic.txt and forms.txt (the lines given) and the recipe of a
    tagger of UTF-8 texts over TOKENS, MAPPING and, when given, the
    grammatical RULES, files beside this script (or the paths given)."""
    write(os.path.join(out, "dic.txt"), dic)
    write(os.path.join(out, "forms.txt"), forms)
    write(os.path.join(out, "recipe.txt"), [
        "tokenizer_rules=%s\n" % os.path.join(HERE, tokens),
        "dic=dic.txt\n",
        "tag_mapping=%s\n" % os.path.join(HERE, mapping),
        "encoding=85\n"] + (["rules=%s\n" % os.path.join(HERE, rules)] if rules else []))


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make_chinese.py DICT OUT_DIR UNICODE_DATA")
    dict_path, out, unicode_data = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    categories = read_categories(unicode_data)
    tags = read_dictionary(dict_path, read_table(), categories)
    words = sorted(tags)
    tokens = os.path.abspath(os.path.join(out, "tokens.txt"))
    write(tokens, tokenizer_rules(categories))
    write_tagger_texts(out, ["%s,:%s\n" % (w, tags[w]) for w in words],
                       ["%s,%s:%s\n" % (w, w, tags[w]) for w in words],
                       tokens, "zh_tag_mapping.txt")
    print("zh tagger texts: %d words" % len(words))


if __name__ == "__main__":
    main()
