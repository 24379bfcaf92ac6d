#!/usr/bin/env python3
"""Dumps every visible data set of a quv library (an SQLite file) as text:
its variables, then its observations in stored order, numbers as exact
decimal doubles and character values escaped. Two libraries hold the same
data sets exactly when their dumps are equal, however SQLite stored the
values (as integers or reals, in pages of any size).

    dump-library.py LIBRARY.db [MEMBER ...]
"""
import sqlite3
import sys


def text(v):
    if v is None:
        return "."
    if isinstance(v, (bytes, bytearray, memoryview)):
        return bytes(v).decode("latin-1").encode("unicode_escape").decode("ascii")
    return repr(v)


def main():
    db = sqlite3.connect(sys.argv[1])
    wanted = {m.upper() for m in sys.argv[2:]}
    for ukey, member, tab in db.execute("SELECT ukey, member, tab FROM quv_members ORDER BY ukey"):
        if wanted and ukey not in wanted:
            continue
        print(f"== {member}")
        cols = list(db.execute(
            "SELECT varnum, name, type, length, position, label FROM quv_vars WHERE tab=? ORDER BY varnum",
            (tab,)))
        for c in cols:
            print("var", *c)
        names = ", ".join(f"c{c[0]}" for c in cols) or "NULL"
        for row in db.execute(f"SELECT {names} FROM t{tab} ORDER BY rowid"):
            out = []
            for c, v in zip(cols, row):
                if c[2] == 1 and v is not None:
                    v = float(v)
                    out.append(v.hex() if v != v or v in (float("inf"), float("-inf")) else repr(v))
                else:
                    out.append(text(v))
            print(" ".join(out))


if __name__ == "__main__":
    main()
