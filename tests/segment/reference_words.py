#!/usr/bin/env python3
"""Reference word cuts for the segmenters' real-data checks.

  reference_words.py texts MO...   the translations (msgstr) of the catalogues
                                   through msgunfmt, one text a line
  reference_words.py jieba         each standard-input line cut by jieba
                                   (cut, HMM=False)
  reference_words.py icu LOCALE    each line cut by ICU's word BreakIterator

The cuts come out one line per input line: the words as START:END pairs of
UTF-16 indexes (END inclusive), separated by blanks.
"""
import subprocess
import sys


def po_strings(text):
    """The msgstr texts, the header entry (empty msgid) left out."""
    out, current, inside, header = [], [], False, False
    msgid = None
    for line in text.splitlines():
        if line.startswith('msgid '):
            msgid = line[6:].strip()
        if line.startswith('msgstr'):
            header = msgid == '""'
            msgid = None
            if inside:
                out.append(''.join(current))
            current, inside = [], True
            line = line[line.index('"'):]
            if header:
                current, inside = [], False
                continue
        elif not line.startswith('"'):
            if inside:
                out.append(''.join(current))
            current, inside = [], False
            continue
        if inside:
            current.append(unescape(line.strip()[1:-1]))
    if inside:
        out.append(''.join(current))
    return out


def unescape(s):
    res, i = [], 0
    while i < len(s):
        c = s[i]
        if c == '\\' and i + 1 < len(s):
            n = s[i + 1]
            res.append({'n': '\n', 't': '\t', '"': '"', '\\': '\\', 'r': ''}.get(n, n))
            i += 2
        else:
            res.append(c)
            i += 1
    return ''.join(res)


def units(s):
    return len(s.encode('utf-16-le')) // 2


def spans(words):
    pos, out = 0, []
    for w in words:
        n = units(w)
        if n:
            out.append('%d:%d' % (pos, pos + n - 1))
        pos += n
    return ' '.join(out)


def main():
    mode = sys.argv[1]
    if mode == 'texts':
        for mo in sys.argv[2:]:
            po = subprocess.run(['msgunfmt', mo], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                check=True).stdout.decode('utf-8')
            for s in po_strings(po):
                for line in s.split('\n'):
                    if line.strip():
                        print(line)
        return 0
    lines = sys.stdin.read().split('\n')
    if lines and lines[-1] == '':
        lines.pop()
    if mode == 'jieba':
        import jieba
        jieba.setLogLevel(60)
        for line in lines:
            print(spans(jieba.cut(line, HMM=False)))
    elif mode == 'icu':
        import icu
        bi = icu.BreakIterator.createWordInstance(icu.Locale(sys.argv[2]))
        for line in lines:
            bi.setText(line)
            u = line.encode('utf-16-le')
            words, prev = [], 0
            for b in bi:
                words.append(u[2 * prev:2 * b].decode('utf-16-le'))
                prev = b
            print(spans(words))
    return 0


if __name__ == '__main__':
    sys.exit(main())
