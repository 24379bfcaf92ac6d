#!/usr/bin/env python3
"""Runs the checked examples of a Markdown file against a built quv, so that
the documentation cannot drift from what works.

    doc_examples_test.py SOURCE_DIR QUV_ROOT FILE.md

A fenced block is checked when the line above its fence is one of:

    <!-- check: run -->     shell commands, run by bash as they stand
    <!-- check: quv -->     a quv program, run as `quv --work work PROGRAM`
    <!-- check: stdout -->  what the run or quv block before it writes to
                            standard output (trailing blanks and blank lines
                            at either end aside)
    <!-- check: log -->     lines that standard error of the block before it
                            holds, in this order

All run and quv blocks of a file run in order in one bash process, so a `cd`
or a file made by one block holds for the next. They start in a stand-in for
the top folder of the source tree, holding build/root (the tree under test),
resources and examples, with HOME set to an empty folder.

Exit status 0 when every block ran and matched, 1 otherwise, 77 (skipped)
when a block needs the sqlite3 program and it is not installed.
"""
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

MARK = re.compile(r"^<!--\s*check:\s*(run|quv|stdout|log)\s*-->\s*$")
FENCE = re.compile(r"^(```+|~~~+)")


class Block:
    def __init__(self, kind, line, text):
        self.kind, self.line, self.text = kind, line, text


def checked_blocks(path):
    """The marked fenced blocks of a Markdown file, in order."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    blocks, i = [], 0
    while i < len(lines):
        m = MARK.match(lines[i])
        if not m:
            i += 1
            continue
        j = i + 1
        while j < len(lines) and not lines[j].strip():
            j += 1
        fence = FENCE.match(lines[j]) if j < len(lines) else None
        if not fence:
            raise SystemExit(f"{path}:{i + 1}: a check marker is not followed by a fenced block")
        end = j + 1
        while end < len(lines) and not lines[end].startswith(fence.group(1)):
            end += 1
        if end == len(lines):
            raise SystemExit(f"{path}:{j + 1}: the fenced block is not closed")
        blocks.append(Block(m.group(1), j + 1, "\n".join(lines[j + 1:end]) + "\n"))
        i = end + 1
    return blocks


def normalised(text):
    """Lines without trailing blanks, without blank lines at either end."""
    lines = [l.rstrip() for l in text.split("\n")]
    while lines and not lines[0]:
        lines.pop(0)
    while lines and not lines[-1]:
        lines.pop()
    return lines


def stand_in_tree(top, source, root):
    """A folder that looks like the top of the source tree after a build."""
    os.makedirs(os.path.join(top, "build"))
    os.symlink(root, os.path.join(top, "build", "root"))
    for name in ("resources", "examples"):
        os.symlink(os.path.join(source, name), os.path.join(top, name))


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    source, root, doc = (os.path.abspath(a) for a in argv[1:])
    blocks = checked_blocks(doc)
    runs = [b for b in blocks if b.kind in ("run", "quv")]
    if not runs or not any(b.kind == "stdout" for b in blocks):
        print(f"{doc}: no checked examples found (markers <!-- check: run --> and "
              "<!-- check: stdout -->)", file=sys.stderr)
        return 1
    if any("sqlite3 " in b.text for b in runs) and not shutil.which("sqlite3"):
        print("the sqlite3 program is not installed; the examples that use it cannot run",
              file=sys.stderr)
        return 77

    quv = os.path.join(root, "bin", "quv")
    with tempfile.TemporaryDirectory(prefix="quv-doc-examples-") as tmp:
        top, home, out = (os.path.join(tmp, d) for d in ("src", "home", "out"))
        os.makedirs(home)
        os.makedirs(out)
        stand_in_tree(top, source, root)
        # One script: each block's output into files of its own; the number
        # of the last block that ended tells where a failure happened.
        script = ["set -e"]
        for n, b in enumerate(runs):
            body = b.text
            if b.kind == "quv":
                program = os.path.join(out, f"{n}.quv")
                with open(program, "w", encoding="utf-8") as f:
                    f.write(b.text)
                body = f"'{quv}' --work work '{program}'\n"
            script.append("{\n" + body + f"}} >'{out}/{n}.stdout' 2>'{out}/{n}.stderr'")
            script.append(f"echo {n} >'{out}/last'")
        env = dict(os.environ, HOME=home)
        proc = subprocess.run(["bash", "-c", "\n".join(script)], cwd=top, env=env,
                              stdin=subprocess.DEVNULL, timeout=300)
        last = -1
        if os.path.exists(os.path.join(out, "last")):
            last = int(open(os.path.join(out, "last")).read())

        def output(n, stream):
            with open(os.path.join(out, f"{n}.{stream}"), encoding="utf-8",
                      errors="replace") as f:
                return f.read()

        if proc.returncode != 0:
            n = last + 1
            print(f"{doc}:{runs[n].line}: the block failed (exit status {proc.returncode})",
                  file=sys.stderr)
            print("--- its standard error:\n" + output(n, "stderr"), file=sys.stderr)
            return 1

        failures = 0
        n = -1
        for b in blocks:
            if b.kind in ("run", "quv"):
                n += 1
                continue
            if n < 0:
                print(f"{doc}:{b.line}: a {b.kind} check comes before any block to run",
                      file=sys.stderr)
                return 1
            if b.kind == "stdout":
                want, got = normalised(b.text), normalised(output(n, "stdout"))
                if want != got:
                    failures += 1
                    print(f"{doc}:{b.line}: standard output differs:", file=sys.stderr)
                    sys.stderr.writelines(l + "\n" for l in difflib.unified_diff(
                        want, got, "documented", "actual", lineterm=""))
            else:
                got = normalised(output(n, "stderr"))
                at = 0
                for line in normalised(b.text):
                    while at < len(got) and got[at] != line:
                        at += 1
                    if at == len(got):
                        failures += 1
                        print(f"{doc}:{b.line}: the log lacks (in this order) the line\n  "
                              f"{line}\n--- the log:\n" + "\n".join(got), file=sys.stderr)
                        break
                    at += 1
        if failures:
            return 1
        print(f"{doc}: {len(runs)} blocks ran, every output matched")
        return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
