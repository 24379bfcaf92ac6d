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
    """The msgstr texts, the header entry (an msgid of nothing) left out."""
    out, field, msgid, msgstr = [], None, [], []

    def close():
        if field == 'msgstr' and ''.join(msgid):
            out.append(''.join(msgstr))

    for line in text.splitlines():
        if line.startswith('msgid ') or line.startswith('msgctxt '):
            if field == 'msgstr':
                close()
                msgid, msgstr = [], []
            field = 'msgid' if line.startswith('msgid ') else 'msgctxt'
            if field == 'msgid':
                msgid.append(unescape(line[line.index('"') + 1:-1]))
        elif line.startswith('msgid_plural'):
            field = 'plural'
        elif line.startswith('msgstr'):
            if field == 'msgstr':
                close()
                msgstr = []
            field = 'msgstr'
            msgstr.append(unescape(line[line.index('"') + 1:-1]))
        elif line.startswith('"'):
            part = unescape(line.strip()[1:-1])
            if field == 'msgid':
                msgid.append(part)
            elif field == 'msgstr':
                msgstr.append(part)
    close()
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


def decode(raw):
    """A catalogue in its own character set (its header's charset=)."""
    try:
        return raw.decode('utf-8')
    except UnicodeDecodeError:
        at = raw.find(b'charset=')
        name = raw[at + 8:at + 40].split(b'\\')[0].split(b'"')[0].strip().decode('ascii') if at >= 0 else 'latin-1'
        return raw.decode(name, errors='replace')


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
            raw = subprocess.run(['msgunfmt', mo], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                 check=True).stdout
            po = decode(raw)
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
