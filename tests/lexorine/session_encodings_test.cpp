// The same documents give the same terms in every session encoding: a
// session in a code page or a double-byte encoding finds the words of a
// UTF-8 session, written in its own encoding, and KEY and OUT agree on them.
#include <iconv.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "documents_fixture.h"
#include "host/national_routines.h"
#include "lexorine/doc_fold.h"
#include "lexorine/parse_options.h"
#include "lexorine/term_case.h"

namespace {

// Converts between UTF-8 and an encoding by its iconv name; every test
// text is representable in the encodings it is run in.
std::string convert(const std::string &text, const char *from, const char *to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no converter>";
  std::string in = text, out(text.size() * 4 + 16, '\0');
  char *ip = in.data(), *op = out.data();
  size_t il = in.size(), ol = out.size();
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return "<not convertible>";
  out.resize(out.size() - ol);
  return out;
}

struct EncodingCase {
  const char *name;
  const char *session;  // as --encoding takes it
  const char *iconv;    // the same encoding for the test's own conversions
  const char *text;     // UTF-8
};

void PrintTo(const EncodingCase &c, std::ostream *os) { *os << c.name; }

class SessionEncodings : public Documents, public ::testing::WithParamInterface<EncodingCase> {
 protected:
  // Term -> "Freq/numdocs" of a KEY data set, the terms converted to UTF-8,
  // after checking that every OUT row's term is its KEY row's term.
  std::map<std::string, std::string> terms(const std::string &key, const std::string &out,
                                           const char *iconvName) {
    std::map<std::string, std::string> byNumber, result;
    for (Row &r : rows(key)) {
      if (r["_ispar"] == "+") continue;
      byNumber[r["Key"]] = r["Term"];
      std::string term = iconvName ? convert(r["Term"], iconvName, "UTF-8") : r["Term"];
      result[term] = r["Freq"] + "/" + r["numdocs"];
    }
    for (Row &r : rows(out))
      EXPECT_EQ(r["_TERM_"], byNumber[r["_TERMNUM_"]]) << "OUT and KEY disagree on term "
                                                       << r["_TERMNUM_"];
    return result;
  }
};

TEST_P(SessionEncodings, FindTheTermsOfAUtf8Session) {
  const EncodingCase &c = GetParam();
  auto step = [&](const std::string &s) {
    return run("proc lexorine data=d" + s + " out=o" + s + " key=k" + s + " addterm language=dutch; var text; run;");
  };
  table("work.du", "text char(200), id num", {{c.text, "1"}, {c.text, "2"}});
  ASSERT_EQ(step("u"), 0);
  auto expected = terms("work.ku", "work.ou", nullptr);
  ASSERT_FALSE(expected.empty());

  session_->set_encoding(c.session);
  std::string local = convert(c.text, "UTF-8", c.iconv);
  table("work.ds", "text char(200), id num", {{local, "1"}, {local, "2"}});
  ASSERT_EQ(step("s"), 0);
  EXPECT_EQ(terms("work.ks", "work.os", c.iconv), expected);
  EXPECT_EQ(count(710, 953), 0) << "every character converts";
}

// Accented words in the Western code pages; in the double-byte encodings,
// characters whose second byte is an ASCII capital beside the character
// whose second byte is that letter's small form (乙 A4 41 and 兀 A4 61 in
// Big5, ア 83 41 and ヂ 83 61 in Shift-JIS, and so on), and ASCII capitals
// next to them, which are lowered.
const char kWestern[] = "Caf\xC3\xA9 na\xC3\xAFve \xC3\xA9t\xC3\xA9 \xC3\xBC" "ber Stra\xC3\x9F" "e, "
                        "D\xC3\xA9j\xC3\xA0 \xC3\x89T\xC3\x89 \xC2\xAB" "cr\xC3\xA8me\xC2\xBB caf\xC3\xA9.";
const char kEuro[] = "Preis 5\xE2\x82\xAC \xC5\x92uvre \xC5\x93uvre";
const char kBig5[] = "\xE4\xB9\x99 \xE5\x85\x80 \xE4\xBD\xA0\xE5\xA5\xBD \xE4\xBD\xA0\xE5\xA5\xBD "
                     "ABC\xE4\xB9\x99 abc\xE5\x85\x80";
const char kShiftJis[] = "\xE3\x82\xA2 \xE3\x83\x82 \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 "
                         "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 Data\xE3\x82\xA2";
const char kGbk[] = "\xE7\x99\x86 \xE7\x99\xAE \xE4\xBD\xA0\xE5\xA5\xBD \xE4\xB8\xAD\xE5\x9B\xBD "
                    "Xy\xE7\x99\x86";
const char kKorean[] = "\xEC\xBA\x9A \xEC\xBA\xBB \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 Seoul";

INSTANTIATE_TEST_SUITE_P(
    Lexorine, SessionEncodings,
    ::testing::Values(EncodingCase{"latin1", "latin1", "ISO-8859-1", kWestern},
                      EncodingCase{"wlatin1", "wlatin1", "CP1252", kWestern},
                      EncodingCase{"cp_1252", "cp_1252", "CP1252", kWestern},
                      EncodingCase{"cp_1252_euro", "cp_1252", "CP1252", kEuro},
                      EncodingCase{"latin9", "latin9", "ISO-8859-15", kWestern},
                      EncodingCase{"latin9_euro", "latin9", "ISO-8859-15", kEuro},
                      EncodingCase{"big5", "big5", "BIG5", kBig5},
                      EncodingCase{"shift_jis", "shift-jis", "CP932", kShiftJis},
                      EncodingCase{"gbk", "gbk", "GBK", kGbk},
                      EncodingCase{"euc_kr", "euc-kr", "CP949", kKorean},
                      EncodingCase{"euc_jp", "euc-jp", "EUC-JP", kShiftJis}),
    [](const ::testing::TestParamInfo<EncodingCase> &i) { return std::string(i.param.name); });

// A list is folded like the documents: in Big5, IGNORE= with 乙 (A4 41)
// drops 乙 and leaves 兀 (A4 61).
// The same through the quv program: --encoding, a CSV file in the
// session's encoding read by IMPORT, and the KEY terms printed.
TEST_P(SessionEncodings, FindTheirWordsThroughQuv) {
  const EncodingCase &c = GetParam();
  const std::string csv = (dir_ / "docs.csv").string();
  std::ofstream(csv, std::ios::binary) << "id,text\n1,\"" << convert(c.text, "UTF-8", c.iconv)
                                       << "\"\n";
  const std::string program = (dir_ / "p.quv").string();
  std::ofstream(program) << "proc import datafile='" << csv << "' out=d dbms=csv; run;\n"
                         << "proc lexorine data=d out=o key=k language=dutch; var text id; run;\n"
                         << "proc print data=k(keep=Term Freq); run;\n";
  const std::string command = std::string(QUV_BUILD_ROOT) + "/bin/quv --work " + dir_.string() +
                              " --encoding " + c.session + " " + program + " 2>&1";
  FILE *p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  std::array<char, 4096> buffer;
  while (size_t n = fread(buffer.data(), 1, buffer.size(), p)) output.append(buffer.data(), n);
  int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

  table("work.du", "text char(200), id num", {{c.text, "1"}});
  ASSERT_EQ(run("proc lexorine data=du out=ou key=ku addterm language=dutch; var text; run;"), 0);
  for (const auto &[term, counts] : terms("work.ku", "work.ou", nullptr)) {
    const std::string local = convert(term, "UTF-8", c.iconv);
    EXPECT_NE(output.find(" " + local + " "), std::string::npos)
        << term << " is not printed:\n" << output;
  }
}

// OUT's and OUTOFFSET's offsets and lengths count the document's own bytes
// in the session's encoding, not those of its UTF-8 form: "été été xyz" in
// Latin-1 has the second été at 4, not 6.
struct OffsetCase {
  const char *name;
  const char *session;  // as --encoding takes it
  const char *iconv;
  const char *language;
  const char *text;  // UTF-8
  // The terms (UTF-8) with the offset of each occurrence and their length.
  std::vector<std::tuple<std::string, std::vector<int>, int>> terms;
};
void PrintTo(const OffsetCase &c, std::ostream *os) { *os << c.name; }

class SessionOffsets : public Documents, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(SessionOffsets, CountTheDocumentsOwnBytes) {
  const OffsetCase &c = GetParam();
  session_->set_encoding(c.session);
  table("work.d", "text char(200), id num", {{convert(c.text, "UTF-8", c.iconv), "1"}});
  for (const char *tagging : {"yes", "no"}) {
    const std::string options = std::string(" tagging=") + tagging + " language=" + c.language + "; var text id; run;";
    ASSERT_EQ(run("proc lexorine data=d out=o key=k outoffset=of" + options), 0);
    std::map<std::string, std::string> keyOf;
    for (Row &r : rows("work.k"))
      if (r["_ispar"] != "+") keyOf[convert(r["Term"], c.iconv, "UTF-8")] = r["Key"];
    // key -> offset, length of its first occurrence
    std::map<std::string, std::pair<std::string, std::string>> first;
    for (Row &r : rows("work.of")) {
      auto [at, made] = first.emplace(r["_TERMNUM_"], std::make_pair(r["_OFFSET_"], r["_LENGTH_"]));
      if (!made && std::stoi(r["_OFFSET_"]) < std::stoi(at->second.first)) at->second = {r["_OFFSET_"], r["_LENGTH_"]};
    }
    ASSERT_EQ(run("proc lexorine data=d out=o2 key=k2 addoffset" + options), 0);
    std::map<std::string, std::vector<int>> all;
    for (Row &r : rows("work.o2")) all[r["_TERMNUM_"]].push_back(std::stoi(r["_OFFSET_"]));
    for (const auto &[term, offsets, length] : c.terms) {
      ASSERT_EQ(keyOf.count(term), 1u) << term << ", tagging=" << tagging;
      const std::string &key = keyOf[term];
      EXPECT_EQ(first[key], std::make_pair(std::to_string(offsets.front()), std::to_string(length)))
          << term << ", tagging=" << tagging << " (OUTOFFSET)";
      std::vector<int> got = all[keyOf[term]];
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, offsets) << term << ", tagging=" << tagging << " (OUT)";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lexorine, SessionOffsets,
    ::testing::Values(
        OffsetCase{"latin1", "latin1", "ISO-8859-1", "english", "\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9 xyz",
                   {{"\xC3\xA9t\xC3\xA9", {0, 4}, 3}, {"xyz", {8}, 3}}},
        OffsetCase{"cp1252_german", "cp_1252", "CP1252", "german",
                   "\xC3\x9C" "ber H\xC3\xA4user \xE2\x80\x9E" "Stra\xC3\x9F" "e\xE2\x80\x9C 5\xE2\x82\xAC",
                   {{"h\xC3\xA4user", {5}, 6}, {"stra\xC3\x9F" "e", {13}, 6}}},
        OffsetCase{"gbk", "gbk", "GBK", "chinese", "\xE4\xBB\xB7\xE6\xA0\xBC \xE4\xBB\xB7\xE6\xA0\xBC xyz",
                   {{"\xE4\xBB\xB7\xE6\xA0\xBC", {0, 5}, 4}, {"xyz", {10}, 3}}},
        OffsetCase{"big5", "big5", "BIG5", "chinese", "\xE5\x8C\x97\xE4\xBA\xAC abc \xE5\x8C\x97\xE4\xBA\xAC",
                   {{"\xE5\x8C\x97\xE4\xBA\xAC", {0, 9}, 4}, {"abc", {5}, 3}}},
        OffsetCase{"shift_jis", "shift-jis", "CP932", "japanese",
                   "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 xyz \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88",
                   {{"\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", {0, 11}, 6}, {"xyz", {7}, 3}}},
        OffsetCase{"euc_kr", "euc-kr", "CP949", "korean", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 abc",
                   {{"abc", {7}, 3}}}),
    [](const ::testing::TestParamInfo<OffsetCase> &i) { return std::string(i.param.name); });

TEST(SessionOffsetMap, GivesTheDocumentsOffsetOfEachByte) {
  // "\xE9t\xE9 x" of Latin-1 as the engine reads it: C3 A9 74 C3 A9 20 78.
  docFold fold;
  fold.sessionOffsets = {0, -1, 1, 2, -3, 3, 4, 5};
  struct {
    int32_t offset;
    bool end;
    int32_t document;
  } const cases[] = {{0, false, 0}, {2, false, 1}, {3, false, 2}, {5, true, 3}, {6, false, 4}, {7, true, 5},
                     // Inside a character: its start, and past it for an end.
                     {1, false, 0}, {1, true, 1}, {4, true, 3},
                     // Past the text: its end.
                     {9, false, 5}};
  for (const auto &c : cases)
    EXPECT_EQ(fold.documentOffset(c.offset, c.end), c.document) << c.offset << (c.end ? " end" : "");
}

using SessionLists = Documents;

TEST_F(SessionLists, InADoubleByteSessionMatchCharactersWhole) {
  session_->set_encoding("big5");
  table("work.ign", "term char(8)", {{"\xA4\x41"}});
  table("work.docs", "text char(40), id num", {{"\xA4\x41 \xA4\x61 ABC", "1"}});
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k ignore=ign language=dutch; var text; run;"), 0);
  auto key = keyRows();
  EXPECT_EQ(key.count("\xA4\x41"), 0u);
  EXPECT_EQ(key.count("\xA4\x61"), 1u);
  EXPECT_EQ(key.count("abc"), 1u);
}

// The simple parser lowers its UTF-8 words by the Unicode case mapping in a
// double-byte session too, before they are converted: full-width Ａ and
// Greek capitals in Big5 are the UTF-8 session's ａ and σοφια.
TEST_F(SessionLists, InADoubleByteSessionPlainWordsAreLoweredAsInUtf8) {
  session_->set_encoding("big5");
  table("work.docs", "text char(40), id num",
        {{"\xA2\xCF \xA3\x55\xA3\x52\xA3\x58\xA3\x4C\xA3\x44", "1"}});
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k language=dutch; var text; run;"), 0);
  auto key = keyRows();
  EXPECT_EQ(key.count("\xA2\xE9"), 1u) << "a";
  EXPECT_EQ(key.count("\xA3\x6D\xA3\x6A\xA3\x70\xA3\x64\xA3\x5C"), 1u) << "sofia";
  EXPECT_EQ(key.count("\xA2\xCF"), 0u);
}

struct FoldCase {
  const char *name;
  int32_t encoding;
  std::string text, folded;
};
void PrintTo(const FoldCase &c, std::ostream *os) { *os << c.name; }

class TermKeyFolding : public LexorineHost, public ::testing::WithParamInterface<FoldCase> {};

// The fold of each encoding made ready as a step makes it, from the
// engine's case mapping of the build's tree.
TEST_P(TermKeyFolding, LowersByTheEngineCaseMappingButNeverASecondByte) {
  parseOptions options;
  initParseOptions(&options);
  options.sessionEncoding = GetParam().encoding;
  ASSERT_EQ(readyTermCase(&options), 0);
  std::string text = GetParam().text;
  lowerTermText(GetParam().encoding, text.data(), static_cast<int32_t>(text.size()));
  EXPECT_EQ(text, GetParam().folded);
}

INSTANTIATE_TEST_SUITE_P(
    Lexorine, TermKeyFolding,
    ::testing::Values(
        FoldCase{"unknown_encoding", 0, "ABC\xA4\x41", "abc\xA4\x61"},
        // UTF-8: Änderung ÄNDERUNGEN Écrire À, Greek, Cyrillic, full-width.
        FoldCase{"utf8", QUV_ENC_UTF8, "Caf\xC3\x89 XY", "caf\xC3\xA9 xy"},
        FoldCase{"utf8_german_french", QUV_ENC_UTF8,
                 "\xC3\x84nderung \xC3\x84NDERUNGEN \xC3\x89" "crire \xC3\x80",
                 "\xC3\xA4nderung \xC3\xA4nderungen \xC3\xA9" "crire \xC3\xA0"},
        FoldCase{"utf8_greek_cyrillic", QUV_ENC_UTF8,
                 "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x8A\xCE\x91 \xD0\x9F\xD0\xA0\xD0\x98",
                 "\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1 \xD0\xBF\xD1\x80\xD0\xB8"},
        FoldCase{"utf8_full_width", QUV_ENC_UTF8, "\xEF\xBC\xA1\xEF\xBC\xBA", "\xEF\xBD\x81\xEF\xBD\x9A"},
        // Characters whose lower-case form has another length stay: İ (2
        // bytes, i 1), ẞ (3 bytes, ß 2), the Kelvin sign; so does Ⱥ (2 bytes,
        // ⱥ 3), and what is beyond U+FFFF (Deseret 𐐀).
        FoldCase{"utf8_other_lengths_stay", QUV_ENC_UTF8,
                 "\xC4\xB0I \xE1\xBA\x9E \xE2\x84\xAA \xC8\xBA \xF0\x90\x90\x80",
                 "\xC4\xB0i \xE1\xBA\x9E \xE2\x84\xAA \xC8\xBA \xF0\x90\x90\x80"},
        // Bytes that are not UTF-8 stay, the ASCII after them is lowered; a
        // character cut at the text's end is not read past it.
        FoldCase{"utf8_not_utf8_bytes", QUV_ENC_UTF8, "CAF\xC9 \xC3X \xE0\x80\x80Y \xC3",
                 "caf\xC9 \xC3x \xE0\x80\x80y \xC3"},
        FoldCase{"cp1252", QUV_ENC_CP1252, "\xC9T\xC9", "\xE9t\xE9"},
        // Š Œ Ž Ÿ of cp1252; Þ of Latin-1; Š and Ÿ of latin9 at its own
        // places; × ß ÿ stay (ÿ's capital is not in Latin-1).
        FoldCase{"cp1252_beyond_latin1", QUV_ENC_CP1252, "\x8A\x8C\x8E\x9F\xD7", "\x9A\x9C\x9E\xFF\xD7"},
        FoldCase{"latin1", QUV_ENC_LATIN1, "\xDE\xC0\xDF\xFF\x8A", "\xFE\xE0\xDF\xFF\x8A"},
        FoldCase{"latin9", QUV_ENC_LATIN9, "\xA6\xBE\xBC", "\xA8\xFF\xBD"},
        FoldCase{"us_ascii", QUV_ENC_ASCII, "AZ\xC9", "az\xC9"},
        FoldCase{"big5", QUV_ENC_BIG5, "AB\xA4\x41\xA4\x61Z", "ab\xA4\x41\xA4\x61z"},
        FoldCase{"big5_lead_at_end", QUV_ENC_BIG5, "AB\xA4", "ab\xA4"},
        FoldCase{"shift_jis", QUV_ENC_SHIFT_JIS, "\x83\x41\x83\x58X", "\x83\x41\x83\x58x"},
        // Half-width katakana are single bytes: the letter after one folds.
        FoldCase{"shift_jis_halfwidth", QUV_ENC_SHIFT_JIS, "\xB1\x41", "\xB1\x61"},
        FoldCase{"gbk", QUV_ENC_GBK, "\xB0\x41Q", "\xB0\x41q"},
        FoldCase{"korean", QUV_ENC_EUC_KR, "\xB0\x41\xC7\xD1K", "\xB0\x41\xC7\xD1k"},
        // EUC: every byte of a character is above ASCII.
        FoldCase{"euc_jp", QUV_ENC_EUC_JP, "\x8F\xA1\xA1\x41", "\x8F\xA1\xA1\x61"}),
    [](const ::testing::TestParamInfo<FoldCase> &i) { return std::string(i.param.name); });

}  // namespace
