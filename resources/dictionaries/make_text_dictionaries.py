#!/usr/bin/env python3
"""Text segmentation dictionaries from the word lists of Debian packages.

Writes dict_zh.txt, dict_zt.txt, dict_jp.txt and dict_kr.txt: UTF-16 in
little-endian order with a byte-order mark, one term per line. The builder
turns them into the binary dictionaries. Also writes zh.cmdic.txt, the list
of the Chinese shortest-path tokenizer (segtool cmdic): UTF-8 lines of word,
TAB, count, TAB, tag, for every jieba word made of units from U+0100 up
(one-character words too), counts capped at 899,999; and zh.utf8dic.txt,
the list of the Chinese UTF-8 dictionary tokenizer (segtool cdic): UTF-8
lines of word, comma, tag for every jieba word inside the BMP without a
blank, comma or backslash. And jp.jmdic.txt, the
list of the Japanese segmentation dictionary (segtool jmdic): UTF-8 lines of
IPAdic surface form, TAB, weight, TAB, information (ipadic_jmdic_rows).
--only limits the run to the named lists (zh, zt, jp, kr, cmdic, cutf8,
jmdic).

  simplified Chinese  python3-jieba   jieba/dict.txt (word, frequency, tag)
  traditional Chinese the same words through opencc -c s2t.json
  Japanese            mecab-ipadic    ipadic/*.csv surface forms (EUC-JP)
  Korean              libhangul-data  hanja/hanja.txt (reading:hanja:meaning)

Only terms of 2 to MAX_UNITS characters inside the Basic Multilingual Plane
are kept (a one-character term never changes a segmentation); jieba's words
need a frequency of at least 10; each list is capped (400,000 by default),
most frequent first where the source gives frequencies.
"""
import argparse
import glob
import os
import subprocess
import sys

MAX_UNITS = 16


def usable(term):
    return 2 <= len(term) <= MAX_UNITS and all(
        ord(c) < 0x10000 and c not in ' \t\r\n' for c in term)


def jieba_words(path, cap, min_freq):
    rows = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            parts = line.split()
            if not parts or not usable(parts[0]):
                continue
            freq = int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else 0
            # The rarest entries are mostly accidental strings ("学学习")
            # that would swallow the words around them.
            if freq >= min_freq:
                rows.append((-freq, parts[0]))
    rows.sort()
    return [w for _, w in rows[:cap]]


# A frequency at or above the weight scale (1,000,000) would make every word
# free; the cap keeps the most frequent words apart from one another.
CMDIC_MAX_COUNT = 899999


def jieba_entries(path):
    """(word, count, tag) of dict.txt, the first line of a word only."""
    seen = set()
    with open(path, encoding='utf-8') as f:
        for line in f:
            parts = line.split()
            if not parts or parts[0] in seen:
                continue
            seen.add(parts[0])
            count = int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else 0
            yield parts[0], count, parts[2] if len(parts) > 2 else ''


def jieba_cmdic_rows(path):
    # A unit below U+0100 starts a Latin run, which no dictionary word can
    # cross.
    return ['%s\t%d\t%s\n' % (word, min(count, CMDIC_MAX_COUNT), tag)
            for word, count, tag in jieba_entries(path)
            if all(0x100 <= ord(c) < 0x10000 for c in word)]


def jieba_utf8dic_rows(path):
    # The list splits a line at its last comma and reads backslashes as
    # escapes; a word without a tag gets "x", jieba's tag for the unknown.
    return ['%s,%s\n' % (word, tag or 'x') for word, _, tag in jieba_entries(path)
            if all(ord(c) < 0x10000 and c not in ' \t\r\n,\\' for c in word)]


def write_cmdic(path, rows):
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.writelines(rows)
    os.replace(tmp, path)
    print('%s: %d words' % (os.path.basename(path), len(rows)))


def to_traditional(words, opencc):
    text = '\n'.join(words) + '\n'
    out = subprocess.run([opencc, '-c', 's2t.json'], input=text.encode('utf-8'),
                         stdout=subprocess.PIPE, check=True).stdout.decode('utf-8')
    seen, result = set(), []
    for w in out.split('\n'):
        if usable(w) and w not in seen:
            seen.add(w)
            result.append(w)
    return result


def read_text(path):
    data = open(path, 'rb').read()
    try:
        return data.decode('utf-8')
    except UnicodeDecodeError:
        return data.decode('euc_jp', errors='replace')


def ipadic_words(folder, cap):
    seen, result = set(), []
    for path in sorted(glob.glob(os.path.join(folder, '*.csv'))):
        for line in read_text(path).splitlines():
            surface = line.split(',', 1)[0]
            if usable(surface) and '\ufffd' not in surface and surface not in seen:
                seen.add(surface)
                result.append(surface)
    return result[:cap]


def ipadic_jmdic_rows(folder):
    """Rows of the Japanese segmentation dictionary: per surface form inside
    the BMP, 10000 minus its smallest cost (kept within 0 to 9999) and one
    entry per distinct (base form, part of speech): the cut count (units of
    the surface after its common prefix with the base form; above 9, or when
    the rest of the base would read as digits, cut 0 and no base text), the
    rest of the base form, ":" and the first two part-of-speech fields."""
    costs, entries = {}, {}
    for path in sorted(glob.glob(os.path.join(folder, '*.csv'))):
        for line in read_text(path).splitlines():
            f = line.split(',')
            if len(f) < 13 or '"' in line:
                continue
            surface, base = f[0], f[10] if f[10] != '*' else f[0]
            if not surface or '\ufffd' in line or '\t' in line or any(ord(c) > 0xFFFF for c in surface):
                continue
            try:
                cost = int(f[3])
            except ValueError:
                continue
            costs[surface] = min(costs.get(surface, cost), cost)
            common = 0
            while common < min(len(surface), len(base)) and surface[common] == base[common]:
                common += 1
            cut, rest = len(surface) - common, base[common:]
            if cut > 9 or rest[:1].isdigit():
                cut, rest = 0, ''
            entry = '%d%s:%s-%s' % (cut, rest, f[4], f[5])
            seen = entries.setdefault(surface, [])
            if entry not in seen:
                seen.append(entry)
    return [(w, max(0, min(9999, 10000 - costs[w])), ','.join(entries[w])) for w in sorted(costs)]


def write_jmdic(path, rows):
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        for word, weight, info in rows:
            f.write('%s\t%d\t%s\n' % (word, weight, info))
    os.replace(tmp, path)
    print('%s: %d words' % (os.path.basename(path), len(rows)))


def hanja_words(path, cap):
    seen, result = set(), []
    with open(path, encoding='utf-8') as f:
        for line in f:
            if line.startswith('#'):
                continue
            fields = line.rstrip('\n').split(':')
            for w in fields[:2]:
                if usable(w) and w not in seen:
                    seen.add(w)
                    result.append(w)
    return result[:cap]


def write(path, words):
    text = '\ufeff' + ''.join(w + '\n' for w in words)
    tmp = path + '.tmp'
    with open(tmp, 'wb') as f:
        f.write(text.encode('utf-16-le'))
    os.replace(tmp, path)
    print('%s: %d terms' % (os.path.basename(path), len(words)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--out-dir', required=True)
    ap.add_argument('--jieba', default='/usr/lib/python3/dist-packages/jieba/dict.txt')
    ap.add_argument('--ipadic', default='/usr/share/mecab/dic/ipadic')
    ap.add_argument('--hanja', default='/usr/share/libhangul/hanja/hanja.txt')
    ap.add_argument('--opencc', default='opencc')
    ap.add_argument('--cap', type=int, default=400000)
    ap.add_argument('--min-freq', type=int, default=10)
    ap.add_argument('--only', action='append', choices=['zh', 'zt', 'jp', 'kr', 'cmdic', 'cutf8', 'jmdic'])
    args = ap.parse_args()
    wanted = set(args.only or ['zh', 'zt', 'jp', 'kr', 'cmdic', 'cutf8', 'jmdic'])
    os.makedirs(args.out_dir, exist_ok=True)
    if wanted & {'zh', 'zt'}:
        zh = jieba_words(args.jieba, args.cap, args.min_freq)
        if 'zh' in wanted:
            write(os.path.join(args.out_dir, 'dict_zh.txt'), zh)
        if 'zt' in wanted:
            write(os.path.join(args.out_dir, 'dict_zt.txt'), to_traditional(zh, args.opencc))
    if 'jp' in wanted:
        write(os.path.join(args.out_dir, 'dict_jp.txt'), ipadic_words(args.ipadic, args.cap))
    if 'jmdic' in wanted:
        write_jmdic(os.path.join(args.out_dir, 'jp.jmdic.txt'), ipadic_jmdic_rows(args.ipadic))
    if 'kr' in wanted:
        write(os.path.join(args.out_dir, 'dict_kr.txt'), hanja_words(args.hanja, args.cap))
    if 'cmdic' in wanted:
        write_cmdic(os.path.join(args.out_dir, 'zh.cmdic.txt'), jieba_cmdic_rows(args.jieba))
    if 'cutf8' in wanted:
        write_cmdic(os.path.join(args.out_dir, 'zh.utf8dic.txt'), jieba_utf8dic_rows(args.jieba))
    return 0


if __name__ == '__main__':
    sys.exit(main())
