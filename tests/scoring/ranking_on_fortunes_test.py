#!/usr/bin/env python3
"""Held-out fortunes ranked by quv's road beside scikit-learn's, by
tools/ranking_reference.py: LEXORINE (TAGGING=YES STEMMING=YES, the
language's stop list), ZXUTIL (log-entropy, SPSVD K=50) and ZXSCORE
against TfidfVectorizer and TruncatedSVD(50), each held-out fortune's five
nearest training fortunes by cosine, the share in its own collection.

The split is fixed: of each collection of the package (at least 20
fortunes) at most 150 fortunes spread evenly over it, every fifth held
out. German (fortunes-de), English (fortunes) and Chinese (fortunes-zh).

    ranking_on_fortunes_test.py SOURCE_DIR QUV_ROOT
"""
import os
import re
import subprocess
import sys
import unittest

SOURCE, ROOT = sys.argv[1], sys.argv[2]
FORTUNES = "/usr/share/games/fortunes"
TOOL = os.path.join(SOURCE, "tools", "ranking_reference.py")


def package_files(package, under):
    run = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True)
    return sorted(p for p in run.stdout.split()
                  if p.startswith(under + "/") and os.path.isfile(p) and not os.path.islink(p)
                  and not p.endswith((".dat", ".u8")))


def figures(language, stop_list, files):
    run = subprocess.run([sys.executable, TOOL, "--quv", os.path.join(ROOT, "bin", "quv"),
                          "--language", language, "--stop",
                          os.path.join(ROOT, "misc", "stoplists", stop_list), "--stages",
                          "--fortunes"] + files, capture_output=True, text=True)
    if run.returncode not in (0, 1):
        raise AssertionError("ranking_reference.py failed:\n" + run.stdout + run.stderr[-3000:])
    out = run.stdout
    got = {}
    for name, pattern in (("quv", r"^quv: ([0-9.]+)"), ("sklearn", r"^scikit-learn: ([0-9.]+)"),
                          ("numpy", r"^stage weights and factors: .*: ([0-9.]+)"),
                          ("training", r"^stage training scores: .*cosine ([0-9.]+)"),
                          ("held", r"^stage held-out scores: .*cosine ([0-9.]+)")):
        m = re.search(pattern, out, re.M)
        if not m:
            raise AssertionError("no %s figure in:\n%s%s" % (name, out, run.stderr[-3000:]))
        got[name] = float(m.group(1))
    got["output"] = out
    return got


class RankingOnFortunes(unittest.TestCase):
    cases = {}

    @classmethod
    def setUpClass(cls):
        if not os.path.isdir(FORTUNES) or not os.path.exists(os.path.join(ROOT, "bin", "quv")):
            raise unittest.SkipTest("needs the fortunes and the ready tree")
        try:
            import sklearn  # noqa: F401  (the peer, python3-sklearn)
        except ImportError:
            raise unittest.SkipTest("python3-sklearn is not installed")
        for name, language, stop, package, under in (
                ("german", "german", "german.csv", "fortunes-de", FORTUNES + "/de"),
                ("english", "english", "english.csv", "fortunes", FORTUNES),
                ("chinese", "chinese", "chinese.csv", "fortunes-zh", FORTUNES)):
            files = package_files(package, under)
            if name == "english":
                files = [f for f in files if os.path.dirname(f) == FORTUNES]
            if files and os.path.exists(os.path.join(ROOT, "misc", "stoplists", stop)):
                cls.cases[name] = figures(language, stop, files)

    def case(self, name):
        if name not in self.cases:
            self.skipTest("the %s fortunes or stop list are missing" % name)
        return self.cases[name]

    def test_the_road_scores_every_document_as_it_was_parsed_and_factored(self):
        # ZXSCORE gives a training fortune the direction of its SCORE DOCS
        # scores and a held-out one the projection of LEXORINE's counts; the
        # share is the one numpy's log-entropy and SVD give on OUT. A
        # held-out word new to KEY whose stem differs between two of its
        # occurrences (German lemmas are chosen in context) is one family to
        # the held-out LEXORINE step, from its first occurrence, and its own
        # stem's to each scoring call, which sees one document: close, not
        # the same.
        for name in sorted(self.cases):
            with self.subTest(name):
                c = self.case(name)
                self.assertGreater(c["training"], 0.999999, c["output"])
                self.assertGreater(c["held"], 0.99, c["output"])
                self.assertAlmostEqual(c["quv"], c["numpy"], delta=0.01, msg=c["output"])

    def test_german_ranks_at_least_as_well_as_scikit_learn(self):
        c = self.case("german")
        self.assertGreaterEqual(c["quv"], c["sklearn"], c["output"])

    def test_english_ranks_at_least_as_well_as_scikit_learn(self):
        c = self.case("english")
        self.assertGreaterEqual(c["quv"], c["sklearn"], c["output"])

    def test_chinese_keeps_its_share(self):
        # 0.82 against scikit-learn's 0.94 (docs/zxutil.md): fortunes-zh's
        # collections differ in their headers, which scikit-learn's tokens
        # keep glued to the colour codes ("33m作者", "32m题目"); the words of
        # the poems the "chinese" collection quotes are the words of tang300.
        c = self.case("chinese")
        self.assertGreaterEqual(c["quv"], 0.80, c["output"])

    @unittest.expectedFailure
    def test_chinese_ranks_at_least_as_well_as_scikit_learn(self):
        c = self.case("chinese")
        self.assertGreaterEqual(c["quv"], c["sklearn"], c["output"])


if __name__ == "__main__":
    result = unittest.main(argv=sys.argv[:1], verbosity=2, exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)
