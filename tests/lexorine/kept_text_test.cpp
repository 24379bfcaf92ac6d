// No character of a document is lost or broken on its way to the terms:
// each text, in each language it is run in, with TAGGING on and off, gives
// the listed terms at the listed bytes of the document (OUTOFFSET's
// _OFFSET_ and _LENGTH_).
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "documents_fixture.h"

namespace {

struct Occurrence {
  std::string term;
  int offset, length;
  bool operator<(const Occurrence &o) const {
    return std::tie(offset, term, length) < std::tie(o.offset, o.term, o.length);
  }
};

struct KeptCase {
  const char *name;
  std::vector<const char *> languages;
  std::string text;  // UTF-8
  std::vector<Occurrence> expected;
  std::vector<std::string> punct = {};  // terms whose role is Punct when tagged
};
void PrintTo(const KeptCase &c, std::ostream *os) { *os << c.name; }

class KeptText : public Documents, public ::testing::WithParamInterface<KeptCase> {
 protected:
  std::set<Occurrence> occurrences(const char *language, const char *tagging) {
    const std::string step = std::string("proc lexorine data=d out=o key=k outoffset=of tagging=") + tagging +
                             " language=" + language + "; var text id; run;";
    EXPECT_EQ(run(step), 0) << step;
    std::map<std::string, std::string> termOf;
    for (Row &r : rows("work.k"))
      if (r["_ispar"] != "+") termOf[r["Key"]] = r["Term"];
    roles_.clear();
    for (Row &r : rows("work.k"))
      if (r["_ispar"] != "+") roles_[r["Term"]] = r["Role"];
    std::set<Occurrence> out;
    for (Row &r : rows("work.of"))
      out.insert({termOf[r["_TERMNUM_"]], std::stoi(r["_OFFSET_"]), std::stoi(r["_LENGTH_"])});
    return out;
  }
  std::map<std::string, std::string> roles_;
};

TEST_P(KeptText, EveryCharacterReachesATermAtItsBytes) {
  const KeptCase &c = GetParam();
  table("work.d", "text char(200), id num", {{c.text, "1"}});
  for (const char *language : c.languages) {
    for (const char *tagging : {"yes", "no"}) {
      const std::set<Occurrence> got = occurrences(language, tagging);
      for (const Occurrence &e : c.expected)
        EXPECT_EQ(got.count(e), 1u) << language << ", tagging=" << tagging << ": no term " << e.term << " at "
                                    << e.offset << " (" << e.length << " bytes)";
      if (std::string(tagging) == "yes") {
        for (const std::string &p : c.punct) EXPECT_EQ(roles_[p], "Punct") << language << ": " << p;
      }
      for (const Occurrence &g : got) {
        // Every term is whole UTF-8: no byte of a cut character.
        size_t k = 0;
        while (k < g.term.size()) {
          const auto b = static_cast<unsigned char>(g.term[k]);
          const size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
          ASSERT_NE(n, 0u) << language << ", tagging=" << tagging << ": term at " << g.offset << " is not UTF-8";
          ASSERT_LE(k + n, g.term.size()) << language << ": term at " << g.offset << " ends inside a character";
          k += n;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, KeptText,
    ::testing::Values(
        // 😀 and 𠀀 are two UCS-2 units each: one term of four bytes.
        KeptCase{"CharactersBeyondTheBasicPlane",
                 {"chinese", "japanese"},
                 "\xE6\x88\x91\xE4\xBB\xAC\xF0\x9F\x98\x80\xE5\x8C\x97\xE4\xBA\xAC \xF0\x9F\x98\x80 \xF0\xA0\x80\x80",
                 {{"\xF0\x9F\x98\x80", 6, 4}, {"\xE5\x8C\x97\xE4\xBA\xAC", 10, 6}, {"\xF0\x9F\x98\x80", 17, 4},
                  {"\xF0\xA0\x80\x80", 22, 4}},
                 {"\xF0\x9F\x98\x80"}},
        // Marks and symbols beyond ASCII are punctuation terms, full-width
        // digits a number.
        KeptCase{"SymbolsBeyondAscii",
                 {"chinese", "japanese"},
                 "\xE5\x8C\x97\xE4\xBA\xAC\xE2\x80\x94\xE2\x82\xAC \xC2\xA7",
                 {{"\xE2\x80\x94", 6, 3}, {"\xE2\x82\xAC", 9, 3}, {"\xC2\xA7", 13, 2}},
                 {"\xE2\x80\x94", "\xE2\x82\xAC", "\xC2\xA7"}},
        // Latin-1 letters stay in their word, "_" and the ASCII symbols are
        // punctuation terms.
        KeptCase{"LatinLettersAndSymbols",
                 {"chinese", "japanese"},
                 "\xE4\xBB\xB7\xE6\xA0\xBCx86_64 caf\xC3\xA9 $=[]/#<>*~_\\",
                 {{"x86", 6, 3}, {"_", 9, 1}, {"64", 10, 2}, {"caf\xC3\xA9", 13, 5}, {"$", 19, 1}, {"=", 20, 1},
                  {"[", 21, 1}, {"]", 22, 1}, {"/", 23, 1}, {"#", 24, 1}, {"<", 25, 1}, {">", 26, 1},
                  {"*", 27, 1}, {"~", 28, 1}, {"_", 29, 1}, {"\\", 30, 1}},
                 {"_", "$", "=", "[", "]", "/", "#", "<", ">", "*", "~", "\\"}},
        // Words of other scripts are words in English too; marks and symbols
        // beyond ASCII are punctuation terms.
        KeptCase{"OtherScriptsAndSymbolsInEnglish",
                 {"english"},
                 "\xE4\xBB\xB7\xE6\xA0\xBC is \xC2\xAB" "caf\xC3\xA9\xC2\xBB \xE2\x80\x94 5\xE2\x82\xAC \xF0\x9F\x98\x80",
                 {{"\xE4\xBB\xB7\xE6\xA0\xBC", 0, 6}, {"\xC2\xAB", 10, 2}, {"caf\xC3\xA9", 12, 5}, {"\xC2\xBB", 17, 2},
                  {"\xE2\x80\x94", 20, 3}, {"5", 24, 1}, {"\xE2\x82\xAC", 25, 3}, {"\xF0\x9F\x98\x80", 29, 4}},
                 {"\xC2\xAB", "\xC2\xBB", "\xE2\x80\x94", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}},
        // A byte that is not UTF-8 is a term of its own, at its byte.
        KeptCase{"ByteThatIsNotUtf8InEnglish", {"english"}, "caf\xE9 ok", {{"caf", 0, 3}, {"\xEF\xBF\xBD", 3, 1}, {"ok", 5, 2}}}),
    [](const ::testing::TestParamInfo<KeptCase> &i) { return std::string(i.param.name); });

}  // namespace
