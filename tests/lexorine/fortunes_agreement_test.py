#!/usr/bin/env python3
"""Every fortune of Debian's fortunes package through quv's LEXORINE with
TAGGING=YES STEMMING=YES: its roles against Lingua::EN::Tagger's tags and
its stems against WordNet's lemmas, by tools/reference_agreement.py.

    fortunes_agreement_test.py SOURCE_DIR QUV_ROOT
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

SOURCE, ROOT = sys.argv[1], sys.argv[2]
WORDNET = "/usr/share/wordnet"

# The goals: roles agree on 90% of the words both sides tag; stems equal
# WordNet's lemma for 97% of the nouns, verbs and adjectives it knows and
# for 90% of those it inflects. All three are met (about 95.8%, 99.8% and
# 99.6%): the English tagger's lexicon holds WordNet's inflected forms with
# their lemmas as roots, so a plural such as "aberrations" or "acres" gets
# its lemma as stem. The stem figures are held at floors just under what
# they are; what is left are parent chains ("bounds" -> "bound" -> "bind")
# and WordNet's odd lemmas ("boss" -> "bos").
ROLES_GOAL = 0.90
STEMS_FLOOR = 0.99         # goal 0.97
INFLECTED_FLOOR = 0.99     # goal 0.90


def reference_tools_missing():
    if not os.path.exists(os.path.join(WORDNET, "index.noun")):
        return "wordnet-base is not installed"
    if subprocess.run(["perl", "-MLingua::EN::Tagger", "-e", "1"], capture_output=True).returncode:
        return "liblingua-en-tagger-perl is not installed"
    if not os.path.isdir("/usr/share/games/fortunes"):
        return "fortunes is not installed"
    if not os.path.exists(os.path.join(ROOT, "misc", "zxine", "en.utf8.std.htagger")):
        return "the English tagger file is not built"
    return None


class FortunesAgreement(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.figures = {}
        missing = reference_tools_missing()
        if missing:
            raise unittest.SkipTest(missing)
        cls.dir = tempfile.TemporaryDirectory(prefix="fortunes-agreement")
        d = cls.dir.name
        docs, key = os.path.join(d, "docs.csv"), os.path.join(d, "key.csv")
        subprocess.run([sys.executable, os.path.join(SOURCE, "tests", "zxutil", "fortunes_subset.py"),
                        os.path.join(SOURCE, "examples"), docs, "1"], check=True)
        program = ("proc import datafile='%s' out=work.docs dbms=csv; run;\n"
                   "proc lexorine data=work.docs out=work.out key=work.key tagging=yes "
                   "stemming=yes; var text _document_; run;\n"
                   "proc export data=work.key outfile='%s'; run;\n" % (docs, key))
        run = subprocess.run([os.path.join(ROOT, "bin", "quv"), "-e", program],
                             capture_output=True, text=True)
        if run.returncode != 0:
            raise AssertionError("quv failed:\n" + run.stderr[-3000:])
        # Goals of 0 so that the figures come back whatever they are.
        tool = subprocess.run([sys.executable, os.path.join(SOURCE, "tools", "reference_agreement.py"),
                               "--key", key, "--texts", docs, "--min-roles", "0", "--min-stems", "0",
                               "--min-inflected", "0", "--show", "0"],
                              capture_output=True, text=True)
        cls.output = tool.stdout + tool.stderr
        if tool.returncode != 0:
            raise AssertionError("reference_agreement.py failed:\n" + cls.output)
        for name in ("roles", "stems", "inflected stems"):
            m = re.search(r"^%s: (\d+) of (\d+) agree" % name, cls.output, re.M)
            if m and int(m.group(2)) > 0:
                cls.figures[name] = int(m.group(1)) / int(m.group(2))

    @classmethod
    def tearDownClass(cls):
        if hasattr(cls, "dir"):
            cls.dir.cleanup()

    def figure(self, name):
        self.assertIn(name, self.figures, self.output)
        return self.figures[name]

    def test_roles_agree_with_the_reference_tagger(self):
        self.assertGreaterEqual(self.figure("roles"), ROLES_GOAL, self.output)

    def test_stems_equal_wordnets_lemmas(self):
        self.assertGreaterEqual(self.figure("stems"), STEMS_FLOOR, self.output)
        self.assertGreaterEqual(self.figure("inflected stems"), INFLECTED_FLOOR, self.output)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
