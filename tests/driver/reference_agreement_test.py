#!/usr/bin/env python3
"""tools/reference_agreement.py: WordNet's lemmas, the tag mapping, and the
figures and exit status over a small KEY and its text."""
import csv
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("QUV_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
TOOL = os.path.join(SOURCE, "tools", "reference_agreement.py")
sys.path.insert(0, os.path.join(SOURCE, "tools"))
import reference_agreement as ra  # noqa: E402

WORDNET = "/usr/share/wordnet"
TAGS = "/usr/share/perl5/Lingua/EN/Tagger/tags.yml"


def have_tagger():
    return subprocess.run(["perl", "-MLingua::EN::Tagger", "-e", "1"],
                          capture_output=True).returncode == 0


@unittest.skipUnless(os.path.exists(os.path.join(WORDNET, "index.noun")), "wordnet-base missing")
class Lemmas(unittest.TestCase):
    def test_morphy_over_the_index_and_exception_files(self):
        wordnet = ra.WordNet(WORDNET)
        cases = [
            ("dogs", "noun", "dog"), ("leaves", "noun", "leaf"), ("women", "noun", "woman"),
            ("flies", "noun", "fly"), ("boxes", "noun", "box"), ("dog", "noun", "dog"),
            ("went", "verb", "go"), ("running", "verb", "run"), ("barked", "verb", "bark"),
            ("hoped", "verb", "hope"), ("bigger", "adj", "big"), ("nicest", "adj", "nice"),
            ("New York", "noun", "new york"), ("Dogs", "noun", "dog"),
            ("physics", "noun", "physic"), ("xyzzyq", "noun", None), ("s", "noun", "s"),
            ("xyzzyqs", "noun", None),
        ]
        for word, pos, lemma in cases:
            with self.subTest(word=word, pos=pos):
                self.assertEqual(wordnet.lemma(word, pos), lemma)

    def test_an_unreadable_folder_is_an_input_error(self):
        with self.assertRaises(ra.InputError):
            ra.WordNet("/nonexistent")


class Mapping(unittest.TestCase):
    @unittest.skipUnless(os.path.exists(TAGS), "liblingua-en-tagger-perl missing")
    def test_every_tagger_tag_has_a_class_or_is_left_out(self):
        with open(TAGS, encoding="utf-8") as f:
            tags = {line.split(":")[0].strip() for line in f
                    if line.strip() and not line.startswith("-") and not line.startswith(" ")}
        self.assertGreater(len(tags), 30)
        self.assertEqual(tags - set(ra.TAGGER_CLASSES) - ra.TAGGER_LEFT_OUT, set())

    def test_classes_join_proper_nouns_and_auxiliaries(self):
        self.assertEqual(ra.ROLE_CLASSES["Prop"], ra.ROLE_CLASSES["Noun"])
        self.assertEqual(ra.ROLE_CLASSES["Aux"], ra.ROLE_CLASSES["Verb"])
        self.assertNotIn("Punct", ra.ROLE_CLASSES)
        self.assertEqual(set(ra.TAGGER_CLASSES.values()) - set(ra.ROLE_CLASSES.values()), set())


@unittest.skipUnless(have_tagger() and os.path.exists(os.path.join(WORDNET, "index.noun")),
                     "Lingua::EN::Tagger or wordnet-base missing")
class Figures(unittest.TestCase):
    KEY = [
        # Term, Role, Freq, Key, Parent, _ispar
        ("the", "Det", 1, 1, "", ""),
        ("dogs", "Noun", 1, 2, 3, "."),
        ("dog", "Noun", 1, 3, "", "+"),
        ("barked", "Verb", 1, 4, 5, "."),
        ("bark", "Verb", 1, 5, "", "+"),
        ("loudly", "Adv", 1, 6, "", ""),
        (".", "Punct", 1, 7, "", ""),
    ]

    def run_tool(self, key_rows, text="The dogs barked loudly."):
        with tempfile.TemporaryDirectory() as d:
            key = os.path.join(d, "key.csv")
            with open(key, "w", newline="", encoding="utf-8") as f:
                w = csv.writer(f)
                w.writerow(["Term", "Role", "Attribute", "Freq", "numdocs", "Keep", "Key",
                            "Parent", "Parent_id", "_ispar"])
                for term, role, freq, k, parent, ispar in key_rows:
                    w.writerow([term, role, "Alpha", freq, 1, "Y", k, parent, k, ispar])
            texts = os.path.join(d, "docs.csv")
            with open(texts, "w", newline="", encoding="utf-8") as f:
                csv.writer(f).writerows([["TEXT"], [text]])
            done = subprocess.run([sys.executable, TOOL, "--key", key, "--texts", texts],
                                  capture_output=True, text=True)
            return done.returncode, done.stdout + done.stderr

    def test_agreeing_roles_and_stems_meet_the_goals(self):
        rc, out = self.run_tool(self.KEY)
        self.assertEqual(rc, 0, out)
        self.assertIn("roles: 4 of 4 agree, 100.00%", out)
        self.assertIn("stems: 2 of 2 agree", out)
        self.assertIn("inflected stems: 2 of 2 agree", out)

    def test_a_differing_role_and_stem_miss_their_goals(self):
        rows = [r for r in self.KEY if r[0] != "bark"]
        rows = [("loudly", "Adj", 1, 6, "", "") if r[0] == "loudly" else r for r in rows]
        rc, out = self.run_tool(rows)
        self.assertEqual(rc, 1, out)
        self.assertIn("roles: 3 of 4 agree, 75.00%", out)
        # Without its parent's row the stem of "barked" is the term itself.
        self.assertIn("stems: 1 of 2 agree", out)
        self.assertIn("stem differs: barked (Verb): ours barked, WordNet bark", out)

    def test_a_key_without_roles_has_nothing_to_compare(self):
        rc, out = self.run_tool([(t, "", f, k, "", "") for t, _, f, k, _, _ in self.KEY])
        self.assertEqual(rc, 1, out)
        self.assertIn("roles: nothing to compare", out)
        self.assertIn("stems: nothing to compare", out)

    def test_unreadable_input_exits_with_2(self):
        done = subprocess.run([sys.executable, TOOL, "--key", "/nonexistent.csv",
                               "--texts", "/nonexistent.csv"], capture_output=True, text=True)
        self.assertEqual(done.returncode, 2)
        self.assertIn("reference_agreement: /nonexistent.csv", done.stderr)


if __name__ == "__main__":
    unittest.main()
