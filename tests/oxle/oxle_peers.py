#!/usr/bin/python3
"""Peers of the rule-file tests and benchmarks, each an implementation of
its own of what the classifier is meant to find.

  lists FRAMED LIST...   the list entries' word patterns found by
                         pyahocorasick in the framed word string, kept as
                         the classifier keeps concept-set matches: one line
                         "set first last" per match; then "sets" and one
                         line per pattern with the lists it is in
  regex TEXT WORDS EXPR...  the expressions matched by Python's re at each
                         start byte (longest end, the first expression on a
                         tie), kept as the classifier keeps automaton
                         matches: survivors per expression, whole words only;
                         one line "set first last start end" per match
  time-lists FRAMED LIST...  seconds pyahocorasick takes to find every match

Word patterns: the words of an entry (runs of ASCII letters, digits and
bytes of 128 and above, as the tokenizer "charset [A-Za-z0-9]" cuts them),
joined and framed by '/'. WORDS holds the first and last byte of each word
of TEXT, one word a line.
"""
import re
import sys
import time

import ahocorasick

WORD = re.compile(rb'[A-Za-z0-9\x80-\xff]+')


def patterns(lists):
    """Each distinct word pattern in first-seen order, with its lists."""
    order, members = [], {}
    for number, path in enumerate(lists):
        with open(path, 'rb') as f:
            for line in f:
                entry = line.strip()
                if not entry:
                    continue
                p = b'/' + b'/'.join(WORD.findall(entry)) + b'/'
                if p not in members:
                    members[p] = []
                    order.append(p)
                if number not in members[p]:
                    members[p].append(number)
    return order, members


def automaton(order):
    a = ahocorasick.Automaton()
    for value, p in enumerate(order):
        a.add_word(p.decode('latin-1'), (value, len(p)))
    a.make_automaton()
    return a


def lists(framed_path, paths):
    order, members = patterns(paths)
    with open(framed_path, 'rb') as f:
        framed = f.read()
    # The word of each byte: the slashes from byte 1 up to it.
    word_of = [0] * len(framed)
    count = 0
    for x in range(1, len(framed)):
        if framed[x] == 0x2f:
            count += 1
        word_of[x] = count
    out = []
    closing = len(framed) - 1
    for end, (value, length) in automaton(order).iter(framed.decode('latin-1')):
        start = end - length + 1
        if end == 0 or start >= closing:
            continue
        first, last = word_of[start], word_of[end - 1]
        if last < first:
            continue
        out.append('%d %d %d' % (value, first, last))
    print('\n'.join(out))
    print('sets')
    for p in order:
        print(' '.join(str(n) for n in members[p]))


def regex_matches(text, starts, ends, expressions):
    """(line, first word, last word, first byte, last byte) of each match
    the classifier keeps, in start order; starts and ends: each word's
    first and last byte."""
    word_at = {}
    for k, (s, e) in enumerate(zip(starts, ends)):
        for x in range(s, e + 1):
            word_at[x] = k
    # From each start byte the longest match; the earlier expression on a tie.
    best = {}
    for line, expression in enumerate(expressions):
        ahead = re.compile(b'(?=(' + expression.encode() + b'))', re.S)
        for m in ahead.finditer(text):
            start, end = m.start(1), m.end(1) - 1
            if end < start:
                continue
            if start not in best or end > best[start][0]:
                best[start] = (end, line)
    matches = [(s, e, line) for s, (e, line) in sorted(best.items())]
    # Per expression its best match so far: one containing it drops it, one
    # it contains is dropped, equal or crossing ones stay.
    kept = [True] * len(matches)
    current = {}
    for k, (s, e, line) in enumerate(matches):
        if line not in current:
            current[line] = k
            continue
        b = current[line]
        bs, be = matches[b][0], matches[b][1]
        if (s, e) == (bs, be):
            continue
        if s <= bs and e >= be:
            kept[b] = False
            current[line] = k
        elif bs <= s and be >= e:
            kept[k] = False
        else:
            current[line] = k
    out = []
    for k, (s, e, line) in enumerate(matches):
        if not kept[k] or s not in word_at or e not in word_at:
            continue
        first, last = word_at[s], word_at[e]
        if s != starts[first] or e != ends[last]:
            continue
        out.append((line, first, last, s, e))
    return out


def regex(text_path, words_path, expressions):
    with open(text_path, 'rb') as f:
        text = f.read()
    starts, ends = [], []
    with open(words_path) as f:
        for line in f:
            s, e = line.split()
            starts.append(int(s))
            ends.append(int(e))
    for match in regex_matches(text, starts, ends, expressions):
        print('%d %d %d %d %d' % match)


def time_lists(framed_path, paths):
    order, _ = patterns(paths)
    a = automaton(order)
    with open(framed_path, 'rb') as f:
        framed = f.read().decode('latin-1')
    begin = time.perf_counter()
    found = sum(1 for _ in a.iter(framed))
    print('%.6f %d' % (time.perf_counter() - begin, found))


def main():
    mode = sys.argv[1]
    if mode == 'lists':
        lists(sys.argv[2], sys.argv[3:])
    elif mode == 'regex':
        regex(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif mode == 'time-lists':
        time_lists(sys.argv[2], sys.argv[3:])
    else:
        sys.exit('unknown mode ' + mode)


if __name__ == '__main__':
    main()
