#!/usr/bin/env python3
"""The Chinese tagger's texts and the Chinese dictionary text from jieba's
dictionary.

make_chinese.py DICT OUT_DIR

DICT is python3-jieba's dict.txt (word, count, tag a line). OUT_DIR
receives:
- dic.txt and recipe.txt, the dictionary-only rule tagger that tags the
  blank-joined words of the Chinese tokenizer (zh.utkzo): every word with
  jieba's tag upper-cased ("n" gives "N", "nr" "NR", "vn" "VN"), the word
  itself as root;
- forms.txt, the same words as "word,word:TAG" lines for morphtool mdic.
A word listed twice keeps its last tag, as jieba's part-of-speech cutter
reads the file. A word made only of characters that jieba's cutter never
puts in a word (punctuation and symbols) is tagged "X", jieba's tag for
them, and so is every such character of the Basic Multilingual Plane's
punctuation blocks that the dictionary lacks. The opening and closing
quotation marks (QUOTATION_MARKS) are "PUC", the tag by which the Unicode
tagger finds quotations.
"""
import os
import re
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))

# What jieba's cutter joins into words; any other character is a word of
# its own tagged "x".
WORD_CHARS = re.compile(r"^[\u4E00-\u9FD5a-zA-Z0-9+#&._]+$")
PUNCT_BLOCKS = [(0x2000, 0x206F), (0x3000, 0x303F), (0xFE30, 0xFE4F), (0xFF00, 0xFF65)]
# U+300A, U+300B, U+201C and U+201D: the marks that open and close a
# quotation, which the Unicode tagger makes a noun phrase.
QUOTATION_MARKS = "\u300a\u300b\u201c\u201d"


def usable(word):
    # The tagger's dictionary text splits a line at its first comma; blanks
    # never reach it (the tokenizer cuts there).
    return word and not any(c in word for c in ", \t\r\n:")


def read_dictionary(path):
    tags = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) < 3 or not usable(parts[0]):
                continue
            word, tag = parts[0], parts[2].upper()
            tags[word] = tag if WORD_CHARS.match(word) else "X"
    for lo, hi in PUNCT_BLOCKS:
        for code in range(lo, hi + 1):
            c = chr(code)
            if unicodedata.category(c)[0] in "PS" and usable(c) and c not in tags:
                tags[c] = "X"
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
    grammatical RULES, files beside this script."""
    write(os.path.join(out, "dic.txt"), dic)
    write(os.path.join(out, "forms.txt"), forms)
    write(os.path.join(out, "recipe.txt"), [
        "tokenizer_rules=%s\n" % os.path.join(HERE, tokens),
        "dic=dic.txt\n",
        "tag_mapping=%s\n" % os.path.join(HERE, mapping),
        "encoding=85\n"] + (["rules=%s\n" % os.path.join(HERE, rules)] if rules else []))


def main():
    dict_path, out = sys.argv[1:3]
    os.makedirs(out, exist_ok=True)
    tags = read_dictionary(dict_path)
    words = sorted(tags)
    write_tagger_texts(out, ["%s,:%s\n" % (w, tags[w]) for w in words],
                       ["%s,%s:%s\n" % (w, w, tags[w]) for w in words],
                       "zh_word_tokens.txt", "zh_tag_mapping.txt")
    print("zh tagger texts: %d words" % len(words))


if __name__ == "__main__":
    main()
