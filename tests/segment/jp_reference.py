#!/usr/bin/env python3
"""Reference cuts for the Japanese and sentence real-data checks.

  jp_reference.py mecab            each standard-input line cut by MeCab
                                   (mecab -Owakati over mecab-ipadic-utf8)
  jp_reference.py icu-sentences L  each line's sentence breaks by ICU's
                                   sentence BreakIterator for locale L

One output line per input line: MeCab's words as START:END pairs of UTF-16
indexes (END inclusive), or ICU's break positions (UTF-16 indexes), blank
separated.
"""
import subprocess
import sys


def utf16_index(text, i):
    return sum(2 if ord(c) > 0xFFFF else 1 for c in text[:i])


def mecab(lines):
    data = ''.join(l + '\n' for l in lines).encode('utf-8')
    out = subprocess.run(['mecab', '-Owakati'], input=data, stdout=subprocess.PIPE, check=True).stdout
    cuts = out.decode('utf-8').split('\n')
    for line, cut in zip(lines, cuts):
        spans, pos = [], 0
        for w in cut.split(' '):
            if not w:
                continue
            k = line.find(w, pos)
            if k < 0:
                continue
            a, b = utf16_index(line, k), utf16_index(line, k + len(w))
            spans.append('%d:%d' % (a, b - 1))
            pos = k + len(w)
        print(' '.join(spans))


def icu_sentences(lines, locale):
    import icu
    bi = icu.BreakIterator.createSentenceInstance(icu.Locale(locale))
    for line in lines:
        bi.setText(icu.UnicodeString(line))
        print(' '.join(str(b) for b in bi))


def main():
    lines = sys.stdin.read().split('\n')
    if lines and lines[-1] == '':
        lines.pop()
    if sys.argv[1] == 'mecab':
        mecab(lines)
    elif sys.argv[1] == 'icu-sentences':
        icu_sentences(lines, sys.argv[2])
    return 0


if __name__ == '__main__':
    sys.exit(main())
