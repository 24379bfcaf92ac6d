#!/usr/bin/python3
"""The reference roles of the Chinese and Japanese role checks.

cjk_reference_roles.py jieba|mecab LINES REFERENCE SOURCE...

Reads the texts of the sources: a folder holds manual pages (every ".gz"
file below it that is no link: request lines dropped, font and character
escapes removed), a ".mo" file is a translation catalogue (its
translations, through msgunfmt), any other file a fortune file (the "%"
separators left out, terminal colour escapes removed). Writes to LINES
every line that is whole UTF-8 and not blank, and to REFERENCE, per line,
the words of jieba's part-of-speech cutter (python3-jieba) or of MeCab
(mecab, mecab-ipadic-utf8) as "start TAB end TAB role TAB tag" (byte
offsets into the line, end inclusive; the tag jieba's, or MeCab's first
part-of-speech fields), blank words left out, then an empty line.

A word's role comes from its characters first (ROLE_BY_CHARACTERS), then
from the written table beside this script (jieba_roles.txt: jieba's tag;
mecab_roles.txt: the first line whose fields lead MeCab's part of speech);
"-" when neither names one. Both files appear only once written whole.
"""
import gzip
import logging
import os
import re
import subprocess
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ESCAPE = re.compile(r"\x1b\[[0-9;]*m")
LATIN_WORD = re.compile(r"[A-Za-z0-9]*[A-Za-z][A-Za-z0-9]*")


def role_by_characters(word):
    """Punct for punctuation and symbols only, Num for digits (with "." or
    ","), Noun for a word of Latin letters and digits, Prop when its first
    character is a capital; else None."""
    categories = [unicodedata.category(c) for c in word]
    if all(c[0] in "PS" for c in categories):
        return "Punct"
    if "Nd" in categories and all(c == "Nd" or ch in ".," for c, ch in zip(categories, word)):
        return "Num"
    if LATIN_WORD.fullmatch(word):
        return "Prop" if "A" <= word[0] <= "Z" else "Noun"
    return None


def read_table(name):
    """The written table: (leading fields, role) in file order."""
    rows = []
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields, role = line.split("\t")
            rows.append((fields.split(","), role))
    return rows


def role_of(word, fields, table):
    role = role_by_characters(word)
    if role:
        return role
    for leading, named in table:
        if fields[:len(leading)] == leading:
            return named
    return "-"


def page_lines(path):
    """The running text of a manual page, as bytes lines."""
    out = []
    with gzip.open(path) as f:
        data = f.read()
    for line in data.split(b"\n"):
        if not line or line[:1] in (b".", b"'"):
            continue
        clean, i = bytearray(), 0
        while i < len(line):
            c = line[i:i + 1]
            i += 1
            if c != b"\\":
                clean += c
                continue
            if i >= len(line):
                break
            e = line[i:i + 1]
            i += 1
            if e == b"f":
                i += 1          # \fB
            elif e == b"(":
                i += 2          # \(em
            elif e == b"-":
                clean += b"-"
            elif e == b"*":
                i += 1
        out.append(bytes(clean))
    return out


def source_lines(source):
    if os.path.isdir(source):
        pages = []
        for folder, _, files in os.walk(source):
            for name in files:
                path = os.path.join(folder, name)
                if name.endswith(".gz") and not os.path.islink(path):
                    pages.append(path)
        for path in sorted(pages):
            yield from page_lines(path)
    elif source.endswith(".mo"):
        sys.path.insert(0, os.path.join(HERE, "..", "segment"))
        from reference_words import decode, po_strings
        raw = subprocess.run(["msgunfmt", source], stdout=subprocess.PIPE, check=True).stdout
        for text in po_strings(decode(raw)):
            for line in text.split("\n"):
                yield line.encode("utf-8")
    else:
        with open(source, "rb") as f:
            for line in f.read().split(b"\n"):
                if line.strip() != b"%":
                    yield ESCAPE.sub("", line.decode("utf-8", "replace")).encode("utf-8")


def texts(sources):
    lines = []
    for source in sources:
        for raw in source_lines(source):
            try:
                line = raw.decode("utf-8")
            except UnicodeDecodeError:
                continue
            line = line.replace("\r", "")
            if line.strip() and "\ufffd" not in line:
                lines.append(line)
    return lines


def jieba_words(lines):
    import jieba
    import jieba.posseg
    jieba.setLogLevel(logging.ERROR)
    table = read_table("jieba_roles.txt")
    for line in lines:
        words, at = [], 0
        for pair in jieba.posseg.cut(line):
            size = len(pair.word.encode("utf-8"))
            if pair.word.strip():
                words.append((at, at + size - 1, role_of(pair.word, [pair.flag], table), pair.flag))
            at += size
        yield words


def mecab_words(lines):
    table = read_table("mecab_roles.txt")
    res = subprocess.run(["mecab"], input="".join(l + "\n" for l in lines).encode("utf-8"),
                         stdout=subprocess.PIPE, check=True)
    analyses = iter(res.stdout.decode("utf-8", "replace").split("\n"))
    for line in lines:
        data, words, at = line.encode("utf-8"), [], 0
        for row in analyses:
            if row == "EOS":
                break
            surface, _, features = row.partition("\t")
            word = surface.encode("utf-8")
            start = data.find(word, at)
            if not surface or start < 0:
                continue
            at = start + len(word)
            fields = features.split(",")[:4]
            words.append((start, at - 1, role_of(surface, fields, table), ",".join(fields[:2])))
        yield words


def write(path, text):
    with open(path + ".tmp", "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def main():
    if len(sys.argv) < 5 or sys.argv[1] not in ("jieba", "mecab"):
        sys.exit("usage: cjk_reference_roles.py jieba|mecab LINES REFERENCE SOURCE...")
    lines = texts(sys.argv[4:])
    cut = jieba_words if sys.argv[1] == "jieba" else mecab_words
    out = []
    for words in cut(lines):
        out.extend("%d\t%d\t%s\t%s\n" % w for w in words)
        out.append("\n")
    write(sys.argv[2], "".join(l + "\n" for l in lines))
    write(sys.argv[3], "".join(out))


if __name__ == "__main__":
    main()
