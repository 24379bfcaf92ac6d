#!/usr/bin/env python3
"""The language identifier "languages.lid" from word lists.

Usage: make_language_lists.py MORPHTOOL OUT WORK_DIR [--unmunch=PROGRAM] ID:SOURCE:PATH...

SOURCE is the encoding of a list of one word a line, or "hunspell": then
PATH.dic and PATH.aff are a spelling dictionary whose words are expanded
through its affix rules by PROGRAM (hunspell's `unmunch`), in the encoding
the SET line of PATH.aff names. Sources of one ID are merged.

Each language's words are lower-cased and written twice into a temporary
folder under WORK_DIR: in ISO-8859-1 under ID (words that encoding cannot
hold are left out) and in UTF-8 under ID + 142, one word a line, repeats
removed; then `morphtool lid OUT ...` builds the identifier and the lists
are removed.
"""
import os
import subprocess
import sys
import tempfile

UTF8_OFFSET = 142


def add_words(words, lines, encoding):
    for raw in lines:
        word = raw.rstrip(b"\r\n").decode(encoding, errors="replace").strip()
        if word and "\ufffd" not in word:
            words.add(word.lower())


def affix_encoding(aff):
    with open(aff, "rb") as f:
        for raw in f:
            parts = raw.split()
            if len(parts) >= 2 and parts[0] == b"SET":
                return parts[1].decode("ascii")
    return "iso-8859-1"  # hunspell's own default without a SET line


def add_hunspell_words(words, unmunch, base):
    """The dictionary's stems with every form its affix rules give them."""
    dic, aff = base + ".dic", base + ".aff"
    encoding = affix_encoding(aff)
    run = subprocess.run([unmunch, dic, aff], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if run.returncode != 0 or not run.stdout:
        sys.exit("make_language_lists.py: %s gave no words for %s" % (unmunch, dic))
    add_words(words, run.stdout.splitlines(), encoding)


def main():
    morphtool, out, work = sys.argv[1:4]
    unmunch = "unmunch"
    languages = {}  # id -> words, in the order first named
    for spec in sys.argv[4:]:
        if spec.startswith("--unmunch="):
            unmunch = spec.split("=", 1)[1]
            continue
        lang_id, source, path = spec.split(":", 2)
        words = languages.setdefault(lang_id, set())
        if source == "hunspell":
            add_hunspell_words(words, unmunch, path)
        else:
            with open(path, "rb") as f:
                add_words(words, f, source)
    os.makedirs(work, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=work) as lists:
        args = []
        for lang_id, words in languages.items():
            ordered = sorted(words)
            latin1 = os.path.join(lists, lang_id + ".latin1")
            utf8 = os.path.join(lists, lang_id + ".utf8")
            with open(utf8, "wb") as f:
                f.write("".join(w + "\n" for w in ordered).encode("utf-8"))
            with open(latin1, "wb") as f:
                for w in ordered:
                    try:
                        f.write((w + "\n").encode("iso-8859-1"))
                    except UnicodeEncodeError:
                        pass
            args += [lang_id + "=" + latin1, str(int(lang_id) + UTF8_OFFSET) + "=" + utf8]
        sys.exit(subprocess.call([morphtool, "lid", out] + args))


if __name__ == "__main__":
    main()
