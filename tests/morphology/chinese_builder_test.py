#!/usr/bin/env python3
"""resources/morphology/make_chinese.py: the tokenizer rules of the
characters beyond ASCII match exactly the characters of their Unicode
categories, and the written tag table refuses a line that is not a tag, a
tab and a tag."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("QUV_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
HERE = os.path.join(SOURCE, "resources", "morphology")
sys.path.insert(0, HERE)
import make_chinese as mc  # noqa: E402

UNICODE_DATA = "/usr/share/unicode/UnicodeData.txt"


def compiled(expression):
    """The rule expression as a Python expression over bytes."""
    return re.compile(re.sub(rb"\\x([0-9a-f]{2})", lambda m: re.escape(bytes([int(m.group(1), 16)])),
                             expression.encode("ascii")))


@unittest.skipUnless(os.path.exists(UNICODE_DATA), "unicode-data missing")
class UnicodeRules(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.categories = mc.read_categories(UNICODE_DATA)

    def test_each_rule_matches_one_character_of_its_categories_and_no_other(self):
        for name, test in (("punctuation and symbols", lambda c: c[0] in "PS"),
                           ("digits", lambda c: c == "Nd"), ("separators", lambda c: c[0] == "Z")):
            rule = compiled(mc.utf8_expression(mc.code_point_ranges(self.categories, test)))
            wrong = [hex(code) for code in range(0x80, 0x110000)
                     if not 0xD800 <= code <= 0xDFFF and
                     (rule.fullmatch(chr(code).encode("utf-8")) is not None) !=
                     (code in self.categories and test(self.categories[code]))]
            with self.subTest(rule=name):
                self.assertEqual(wrong[:10], [])

    def test_ranges_across_encoded_lengths_and_continuation_bytes(self):
        # U+07FF..U+0800 changes length, U+0FFF..U+1000 the second byte's
        # range, U+FFFF..U+10000 the length again.
        for first, last in ((0x7F0, 0x810), (0xFC0, 0x1040), (0xFFF0, 0x10010), (0x80, 0x10FFFF)):
            rule = compiled(mc.utf8_expression([[first, last]]))
            for code in (first - 1, first, (first + last) // 2, last, last + 1):
                if code < 0x80 or code > 0x10FFFF or 0xD800 <= code <= 0xDFFF:
                    continue
                with self.subTest(range=(hex(first), hex(last)), code=hex(code)):
                    self.assertEqual(rule.fullmatch(chr(code).encode("utf-8")) is not None,
                                     first <= code <= last)

    def test_the_rules_take_the_place_of_the_marked_line(self):
        lines = mc.tokenizer_rules(self.categories)
        self.assertNotIn(mc.UNICODE_RULES + "\n", lines)
        self.assertEqual(len(lines), 7)
        self.assertEqual(lines[-2], "[^ \\t\\r\\n]+,2\n")


class TagTable(unittest.TestCase):
    def test_the_shipped_table(self):
        table = mc.read_table()
        self.assertEqual(table["uj"], "U")
        self.assertNotIn("n", table)

    def test_a_line_without_two_fields_stops_the_build_with_its_number(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "table.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write("# a comment\nuj\tU\nul U\n")
            run = subprocess.run([sys.executable, "-c", "import make_chinese; make_chinese.read_table(%r)" % path],
                                 cwd=HERE, capture_output=True, text=True)
            self.assertNotEqual(run.returncode, 0)
            self.assertIn("table.txt:3: not a tag, a tab and a tag", run.stderr)


if __name__ == "__main__":
    unittest.main()
