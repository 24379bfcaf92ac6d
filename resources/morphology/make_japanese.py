#!/usr/bin/env python3
"""The Japanese tagger's texts and the Japanese dictionary text from
mecab-ipadic's entries.

make_japanese.py IPADIC_DIR OUT_DIR [UNICODE_DATA]

IPADIC_DIR holds IPAdic's *.csv (surface, ids, cost, four part-of-speech
fields, conjugation type and form, base form, readings; EUC-JP or UTF-8).
OUT_DIR receives:
- dic.txt and recipe.txt, the dictionary-only rule tagger that tags the
  blank-joined words of the Japanese tokenizer (jp.utkzo): per surface form
  one entry per distinct (base form, tag), the base form as root, the parts
  of speech turned into the tagger's tags by ja_tag_table.txt, the entries
  in the order of their lowest cost, so that the likeliest comes first; the
  contracted verb forms (CONTRACTED) only for a word that has no other
  reading;
- forms.txt, every reading as "surface,base:TAG" lines for morphtool
  mdic;
- tag_mapping.txt, ja_tag_mapping.txt with the tags of the tagger's classes
  of unknown words taken from IPAdic's unknown-word table (unk.def): per
  character class the part of speech of its cheapest entry (of a
  capitalised word, its cheapest proper noun), through the same table
  (UNKNOWN_CLASSES says which class gives which).
The quotation marks of make_chinese.QUOTATION_MARKS are "PUC" alone, the
tag by which the Unicode tagger finds quotations.
"""
import glob
import os
import sys

from make_chinese import QUOTATION_MARKS, read_categories, tokenizer_rules, write, write_tagger_texts

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "dictionaries"))
from make_text_dictionaries import read_text  # noqa: E402


def read_table(path=os.path.join(HERE, "ja_tag_table.txt")):
    """The written table: (leading fields, tag) in file order."""
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#") or "\t" not in line:
                continue
            fields, tag = line.split("\t", 1)
            rows.append((fields.split(","), tag.strip()))
    return rows


def tag_of(parts, table):
    """The tag of a word's part-of-speech fields, or None."""
    for fields, tag in table:
        if parts[:len(fields)] == fields:
            return tag
    return None


# The tagger's built-in classes of unknown words, the character class of
# unk.def whose words they hold and the leading part-of-speech fields of the
# entries that count (None: all): lower-case words are letters (ALPHA; kana
# and ideographs fall into this class too, and their classes' cheapest
# entries agree with ALPHA's), capitalised words the proper nouns among
# ALPHA's entries, as a capitalised word the dictionary lacks is a name to
# the English tagger too, numbers, dates and times digits. Punctuation
# keeps ja_tag_mapping.txt's tag: unk.def files ASCII symbols under a noun,
# while the dictionary's own symbol entries (記号) are symbols.
UNKNOWN_CLASSES = (("inc", "ALPHA", None), ("PN", "ALPHA", ["名詞", "固有名詞"]),
                   ("digit", "NUMERIC", None), ("date", "NUMERIC", None), ("time", "NUMERIC", None))


def costed(line, fields):
    """The fields of an IPAdic line and its word cost (the fourth field),
    or (None, 0) for a line of fewer fields or no number there."""
    f = line.split(",")
    if len(f) < fields:
        return None, 0
    try:
        return f, int(f[3])
    except ValueError:
        return None, 0


def unknown_tags(folder, table):
    """Per built-in class of UNKNOWN_CLASSES, the tag of the cheapest entry
    of its character class in unk.def whose fields begin as it asks."""
    best = {}
    for line in read_text(os.path.join(folder, "unk.def")).splitlines():
        f, cost = costed(line, 8)
        if f is None:
            continue
        tag = tag_of(f[4:8], table)
        for name, cls, fields in UNKNOWN_CLASSES:
            if tag is None or f[0] != cls or (fields and f[4:4 + len(fields)] != fields):
                continue
            if name not in best or cost < best[name][0]:
                best[name] = (cost, tag)
    return {name: tag for name, (_, tag) in best.items()}


def tag_mapping(folder, table, written=os.path.join(HERE, "ja_tag_mapping.txt")):
    """The lines of the tagger's tag mapping: the written lines but those of
    the unknown-word classes, then those from unk.def."""
    tags = unknown_tags(folder, table)
    missing = sorted({c for name, c, _ in UNKNOWN_CLASSES if name not in tags})
    if missing:
        sys.exit("make_japanese.py: unk.def has no entry of " + ", ".join(missing))
    ours = {name for name, _, _ in UNKNOWN_CLASSES}
    with open(written, encoding="utf-8") as f:
        lines = [l for l in f if l.split()[:1] and l.split()[0] not in ours]
    return lines + ["%s %s\n" % (name, tags[name]) for name, _, _ in UNKNOWN_CLASSES]


# IPAdic's contracted verb forms, which stand before ん in casual speech
# ("分かんない"): they give short words such as "と", "の" and "へ" a verb
# reading that written text hardly ever has, and a verb there would be the
# context of every rule on a verb.
CONTRACTED = ("体言接続特殊",)


def entry(word, root, tag):
    # Bytes cut from the end of the word and the text appended give the
    # root; a root the dictionary text cannot hold is the word itself.
    if "," in root or ":" in root:
        root = word
    common = 0
    while common < min(len(word), len(root)) and word[common] == root[common]:
        common += 1
    cut = len(word[common:].encode("utf-8"))
    return "%s%s:%s" % (cut if cut else "", root[common:], tag)


def usable(word):
    return word and "\ufffd" not in word and not any(c in word for c in ", \t\r\n:")


def readings(folder, table):
    """Per surface form, its (base form, tag) pairs with their lowest cost
    and whether every entry of the pair is a contracted form."""
    found = {}
    for path in sorted(glob.glob(os.path.join(folder, "*.csv"))):
        for line in read_text(path).splitlines():
            f, cost = costed(line, 11)
            if f is None or '"' in line or not usable(f[0]):
                continue
            tag = tag_of(f[4:8], table)
            if tag is None:
                continue
            base = f[10] if f[10] != "*" else f[0]
            contracted = f[9].startswith(CONTRACTED)
            pairs = found.setdefault(f[0], {})
            key = (base, tag)
            if key in pairs:
                cost = min(pairs[key][0], cost)
                contracted = contracted and pairs[key][1]
            pairs[key] = (cost, contracted)
    return found


def main():
    folder, out = sys.argv[1:3]
    # With the Unicode character database, the tokenizer's rules of the
    # characters beyond ASCII by category, as the Chinese tagger's.
    unicode_data = sys.argv[3] if len(sys.argv) > 3 else None
    os.makedirs(out, exist_ok=True)
    table = read_table()
    found = readings(folder, table)
    for c in QUOTATION_MARKS:
        found[c] = {(c, "PUC"): (0, False)}
    dic, forms = [], []
    for word in sorted(found):
        pairs = sorted(found[word].items(), key=lambda kv: (kv[1][0], kv[0]))
        tagged = [p for p in pairs if not p[1][1]] or pairs
        dic.append("%s,%s\n" % (word, ",".join(entry(word, b, t) for (b, t), _ in tagged)))
        for (base, tag), _ in pairs:
            forms.append("%s,%s:%s\n" % (word, base if usable(base) else word, tag))
    mapping = os.path.join(os.path.abspath(out), "tag_mapping.txt")
    write(mapping, tag_mapping(folder, table))
    tokens = "ja_word_tokens.txt"
    if unicode_data:
        tokens = os.path.abspath(os.path.join(out, "tokens.txt"))
        write(tokens, tokenizer_rules(read_categories(unicode_data),
                                      os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                   "ja_word_tokens.txt")))
    write_tagger_texts(out, dic, forms, tokens, mapping, "ja_rules.txt")
    print("ja tagger texts: %d words" % len(found))


if __name__ == "__main__":
    main()
