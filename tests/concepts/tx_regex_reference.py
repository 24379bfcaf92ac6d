#!/usr/bin/python3
"""Reference of the concept pattern engine's regular-expression road, as
`txtool match` prints it with the default context.

Usage: tx_regex_reference.py LINES NAME=INFO=EXPRESSION...

Words are the runs of [A-Za-z0-9] (the saved tokenizer). From each start
byte the longest match of all expressions is a candidate, over the words
its first and last byte fall in. Candidates of one pattern that overlap in
words merge into the first (its bytes kept), then of overlapping
candidates the longest in words survives (the first at equal length).
"""
import re
import sys


def words_of(line):
    return [(m.start(), m.end() - 1) for m in re.finditer(rb"[A-Za-z0-9]+", line)]


def word_at(words, byte):
    # Bytes between words belong to the word before; -1 before the first.
    found = -1
    for k, (start, _) in enumerate(words):
        if start <= byte:
            found = k
        else:
            break
    return found


def candidates(line, patterns):
    out = []
    for s in range(len(line)):
        best = None
        for number, (name, info, expression) in enumerate(patterns):
            m = expression.match(line, s)
            if m and m.end() > s and (best is None or m.end() > best[1]):
                best = (number, m.end())
        if best is None:
            continue
        first, last = s, best[1] - 1
        out.append((best[0], first, last))
    return out


def select(line, patterns):
    words = words_of(line)
    records = []
    for serial, (pattern, first, last) in enumerate(candidates(line, patterns)):
        wf, wl = word_at(words, first), word_at(words, last)
        if wf < 0 or wl < 0:
            continue
        name, info, _ = patterns[pattern]
        records.append({"p": pattern, "f": wf, "l": wl, "serial": serial,
                        "bytes": (first, last), "removed": False,
                        "name": name, "info": info})
    return select_records(records)


def select_records(records):
    """The records (pattern p, words f to l, serial) kept by the default
    context's selection, in word order."""
    # Merge overlaps of one pattern (pattern, first ascending, last descending).
    records.sort(key=lambda r: (r["p"], r["f"], -r["l"], r["serial"]))
    cur = None
    for r in records:
        if cur is not None and r["p"] == cur["p"] and r["f"] <= cur["l"]:
            cur["l"] = max(cur["l"], r["l"])
            r["removed"] = True
        else:
            cur = r
    records.sort(key=lambda r: (r["f"], r["l"], r["p"], r["serial"]))
    live = [r for r in records if not r["removed"]]
    i = 0
    while i + 1 < len(live):
        if live[i]["l"] < live[i + 1]["f"]:
            i += 1
            continue
        winner = i
        length = live[i]["l"] - live[i]["f"] + 1
        last = live[i]["l"]
        j = i + 1
        while j < len(live) and live[j]["f"] <= last:
            n = live[j]["l"] - live[j]["f"] + 1
            if n > length:
                for k in range(winner, j):
                    live[k]["removed"] = True
                winner, length, last = j, n, live[j]["l"]
            else:
                live[j]["removed"] = True
            j += 1
        i = j
    return [r for r in records if not r["removed"]]


def write_result(out, line, kept):
    """One text line as `txtool match` prints it with its kept records."""
    out.write(line + b"\n")
    out.write(b"RESULT: %d matches.\n" % len(kept))
    for r in kept:
        first, last = r["bytes"]
        out.write(b"<%s>[%d(%d)-%d(%d)] /%s/ ANALYSIS={} INFO={%s}\n" % (
            r["name"].encode(), r["f"], first, r["l"], last, line[first:last + 1],
            r["info"].encode()))


def main():
    patterns = []
    for spec in sys.argv[2:]:
        name, info, expression = spec.split("=", 2)
        patterns.append((name, info, re.compile(expression.encode())))
    out = sys.stdout.buffer
    with open(sys.argv[1], "rb") as f:
        for raw in f:
            line = raw.rstrip(b"\r\n")
            write_result(out, line, select(line, patterns))


if __name__ == "__main__":
    main()
