#!/usr/bin/python3
"""The reference cut of the Chinese checks.

jieba_tags.py LINES REFERENCE FORTUNE_FILE...

Writes to LINES every non-empty line of the fortune files (terminal colour
escapes removed, the "%" separators left out) and to REFERENCE, per line,
the cut of jieba's part-of-speech cutter (python3-jieba): a line
"start TAB end TAB tag TAB role" per word (byte offsets into the line, end
inclusive, the tag as jieba gives it, the role by the word's characters or
the written table of tests/support/cjk_reference_roles.py), blank words
left out, then an empty line. Both files appear only once written whole."""
import logging
import os
import re
import sys

import jieba
import jieba.posseg

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from cjk_reference_roles import read_table, role_of  # noqa: E402

ESCAPE = re.compile(r"\x1b\[[0-9;]*m")


def main():
    lines_path, ref_path = sys.argv[1:3]
    jieba.setLogLevel(logging.ERROR)
    lines = []
    for path in sys.argv[3:]:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                line = ESCAPE.sub("", line.rstrip("\n"))
                if line.strip() and line != "%":
                    lines.append(line)
    table = read_table("jieba_roles.txt")
    out = []
    for line in lines:
        at = 0
        for pair in jieba.posseg.cut(line):
            size = len(pair.word.encode("utf-8"))
            if pair.word.strip():
                out.append("%d\t%d\t%s\t%s\n" % (at, at + size - 1, pair.flag,
                                                  role_of(pair.word, [pair.flag], table)))
            at += size
        out.append("\n")
    for path, text in ((lines_path, "".join(l + "\n" for l in lines)), (ref_path, "".join(out))):
        with open(path + ".tmp", "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
