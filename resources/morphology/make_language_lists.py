#!/usr/bin/env python3
"""The language identifier "languages.lid" from word lists.

Usage: make_language_lists.py MORPHTOOL OUT WORK_DIR ID:ENCODING:PATH...

Each list is lower-cased and written twice into a temporary folder under
WORK_DIR: in ISO-8859-1 under ID (words that encoding cannot hold are left
out) and in UTF-8 under ID + 142, one word a line, repeats removed; then
`morphtool lid OUT ...` builds the identifier and the lists are removed.
"""
import os
import subprocess
import sys
import tempfile

UTF8_OFFSET = 142


def main():
    morphtool, out, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=work) as lists:
        args = []
        for spec in sys.argv[4:]:
            lang_id, encoding, path = spec.split(":", 2)
            words = set()
            with open(path, "rb") as f:
                for raw in f:
                    word = raw.rstrip(b"\r\n").decode(encoding, errors="replace").strip()
                    if word and "\ufffd" not in word:
                        words.add(word.lower())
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
