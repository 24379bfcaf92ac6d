#!/usr/bin/env python3
"""The stop lists of French, German, Chinese and Japanese that the build
makes from the tagger dictionaries (resources/stoplists/make_stoplist.py):
each is in the ready tree, holds its dictionary's closed-class words and
no open-class word of it, and a LEXORINE step given it with STOP= marks
the function words of a text Keep=N and its content words Keep=Y.

    stop_lists_test.py QUV_ROOT BUILD_DIR
"""
import csv
import os
import subprocess
import sys
import tempfile
import unittest

ROOT, BUILD = sys.argv[1], sys.argv[2]
MORPHOLOGY = os.path.join(BUILD, "resources", "morphology")

# name, engine language, dictionary text, the dictionary's tags of
# determiners, pronouns, prepositions, conjunctions and particles, tags of
# open classes, a text, its function words, its content words.
LISTS = [
    ("french", "french", "fr/dic.txt", {"DET", "PRO", "PREP", "PREPDET", "CONJ"}, {"N", "A", "PN"},
     "Le chat est sur la table et il mange une pomme avec nous, mais elle dort.",
     "le est sur la et il une avec nous mais elle", "chat table mange pomme dort"),
    ("german", "german", "de/dic.txt", {"DET", "PRO", "PREP", "PREPDET", "CONJ"}, {"N", "A"},
     "Der Hund läuft mit einer Katze durch den Garten, aber er findet sie.",
     "der mit einer durch den aber er sie", "hund läuft katze garten findet"),
    ("chinese", "chinese", "zh_cjk/dic.txt",
     {"R", "RR", "RZ", "RG", "P", "C", "CC", "U", "UJ", "UL", "UZ", "UG", "UV", "UD", "Y"},
     {"N", "NS", "NR", "A", "V", "VN"},
     "我的电脑在桌子上，但是它运行得很慢。", "我 的 在 但是 它 得", "电脑 桌子 运行"),
    ("japanese", "japanese", "jp_cjk/dic.txt", {"P", "AX", "DM", "CN", "DN"}, {"N", "K", "AJ"},
     "私は東京でこの新しい電車に乗りました。", "私 は で この に", "東京 新しい 電車"),
]


def dictionary(path):
    """word -> the tags of its readings, in order, over all its lines."""
    words = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            word, _, rest = line.rstrip("\n").partition(",")
            tags = [r.rsplit(":", 1)[1].split(";")[0] for r in rest.split(",") if ":" in r]
            if word and tags:
                words.setdefault(word, []).extend(tags)
    return words


def stop_list(name):
    with open(os.path.join(ROOT, "misc", "stoplists", name + ".csv"), encoding="utf-8") as f:
        rows = list(csv.reader(f))
    return rows[0], {r[0] for r in rows[1:]}


class StopLists(unittest.TestCase):
    def test_each_list_is_in_the_ready_tree_with_its_header(self):
        for name, *_ in LISTS:
            with self.subTest(name):
                header, words = stop_list(name)
                self.assertEqual(header, ["term"])
                self.assertGreater(len(words), 50)
                self.assertEqual(words, {w.lower() for w in words})

    def test_closed_class_words_of_the_dictionary_are_in_the_list(self):
        for name, _, dic, closed, _, _, function, _ in LISTS:
            with self.subTest(name):
                _, words = stop_list(name)
                entries = dictionary(os.path.join(MORPHOLOGY, dic))
                missing = sorted(w for w, tags in entries.items()
                                 if all(t in closed for t in tags) and " " not in w
                                 and w.lower() not in words)
                self.assertEqual(missing[:20], [])
                self.assertEqual(sorted(set(function.split()) - words), [])

    def test_open_class_words_of_the_dictionary_are_not(self):
        for name, _, dic, closed, open_tags, _, _, content in LISTS:
            with self.subTest(name):
                _, words = stop_list(name)
                entries = dictionary(os.path.join(MORPHOLOGY, dic))
                # Every 50th word whose every reading is of an open class (but
                # for a capitalised homograph of a function word, "Wegen", which
                # the list, compared lower-cased, cannot tell apart), and the
                # sample text's content words.
                def homograph(w):
                    return w != w.lower() and any(t in closed for t in entries.get(w.lower(), ()))
                sample = [w for w, tags in sorted(entries.items())
                          if all(t in open_tags for t in tags) and not homograph(w)][::50]
                self.assertGreater(len(sample), 100)
                self.assertEqual(sorted(w for w in sample if w.lower() in words)[:20], [])
                self.assertEqual(sorted(set(content.split()) & words), [])

    def test_lexorine_with_the_list_marks_function_words_keep_n(self):
        for name, language, _, _, _, text, function, content in LISTS:
            with self.subTest(name), tempfile.TemporaryDirectory(prefix="stop-lists") as d:
                docs, key = os.path.join(d, "docs.csv"), os.path.join(d, "key.csv")
                with open(docs, "w", newline="", encoding="utf-8") as f:
                    csv.writer(f).writerows([["id", "text"], [1, text]])
                program = ("proc import datafile='%s' out=work.docs dbms=csv; run;\n"
                           "proc import datafile='%s' out=work.stop dbms=csv; run;\n"
                           "proc lexorine data=work.docs out=work.out key=work.key stop=work.stop "
                           "language=%s; var text id; run;\n"
                           "proc export data=work.key outfile='%s'; run;\n"
                           % (docs, os.path.join(ROOT, "misc", "stoplists", name + ".csv"), language, key))
                run = subprocess.run([os.path.join(ROOT, "bin", "quv"), "-e", program],
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode, 0, run.stderr[-2000:])
                with open(key, encoding="utf-8") as f:
                    keep = {r["Term"]: r["Keep"] for r in csv.DictReader(f)}
                for w in function.split():
                    self.assertEqual(keep.get(w), "N", (w, keep))
                for w in content.split():
                    self.assertEqual(keep.get(w), "Y", (w, keep))


if __name__ == "__main__":
    missing = [n for n, _, dic, *_ in LISTS if not os.path.exists(os.path.join(MORPHOLOGY, dic))]
    if missing:
        print("SKIP: the tagger dictionaries of %s are not made" % ", ".join(missing))
        sys.exit(0)
    unittest.main(argv=sys.argv[:1], verbosity=2)
