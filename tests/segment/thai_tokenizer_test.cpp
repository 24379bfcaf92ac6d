// The Thai tokenizer: sentences at punctuation, longest matches cut by
// their templates, unknown runs, the validator's joins, the unknown-word
// file, its file form, reader and builder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_strings.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "fst/fso_io.h"
#include "segment/thai_tkzo.h"
#include "segment/u_tokenizer_loader.h"
#include "segment_fixtures.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

using seg_test::str;
using seg_test::u;
using seg_test::word_automaton;

// Five Thai consonants standing for A B C D E.
const std::u16string A = u"\u0E01", B = u"\u0E02", C = u"\u0E03", D = u"\u0E04", E = u"\u0E05";

struct Word {
  std::u16string text;
  std::string templ;
};

// A tokenizer over the words (each with its own template) and the
// punctuation strings; validator flags as given (all zero by default).
thai_utkzo *tokenizer(const std::vector<Word> &words, const std::vector<std::u16string> &punct = {u" "}) {
  thai_utkzo *tk = init_thai_utkzo();
  tk->templates = init_d_strings(8);
  std::vector<std::pair<std::u16string, int>> typed;
  for (const Word &w : words) {
    set_at_d_strings(tk->templates, static_cast<uint32_t>(tk->nb_templates), w.templ.c_str());
    typed.push_back({w.text, ++tk->nb_templates});
  }
  tk->dictionary = word_automaton(typed);
  tk->dictionary->ref_count = 1;
  std::vector<std::pair<std::u16string, int>> marks;
  for (const auto &p : punct) marks.push_back({p, 5});
  tk->splitter = init_thai_sent_utkzo();
  tk->splitter->fso = word_automaton(marks);
  tk->splitter->fso->ref_count = 1;
  tk->validator = init_thai_validator();
  return tk;
}

struct Piece {
  int start, end, unknown;
  bool operator==(const Piece &o) const { return start == o.start && end == o.end && unknown == o.unknown; }
};
std::ostream &operator<<(std::ostream &os, const Piece &p) {
  return os << "{" << p.start << "," << p.end << "," << p.unknown << "}";
}

std::vector<Piece> pieces(thai_utkzo *tk, const std::u16string &text) {
  thai_utoken_data *data = init_thai_utoken_data();
  const int32_t n = tokenize_all_thai_utkzo(tk, data, u(text));
  std::vector<Piece> out;
  for (int32_t k = 0; k < n; ++k) {
    const auto i = static_cast<uint32_t>(k);
    out.push_back({get_at_dl_tab(data->starts, i), get_at_dl_tab(data->ends, i), get_at_dl_tab(data->unknown, i)});
  }
  rm_thai_utoken_data(data);
  return out;
}

std::vector<std::u16string> words(u_tokenizer_o *tk, const std::u16string &text) {
  std::vector<std::u16string> out;
  utoken *token = get_token_u_tokenizer_o(tk);
  for (utoken *t = first_token_u_tokenizer_o(tk, token, u(text)); t != nullptr;
       t = next_token_u_tokenizer_o(tk, token, u(text))) {
    EXPECT_EQ(str(t->text), text.substr(t->start, t->end - t->start + 1));
    out.push_back(str(t->text));
  }
  rm_token_u_tokenizer_o(tk, token, 0);
  return out;
}

TEST(ThaiPieces, TemplateCutsTheMatchIntoSubWords) {
  thai_utkzo *tk = tokenizer({{A + B + C + D + E, "2/3"}});
  EXPECT_EQ(pieces(tk, A + B + C + D + E), (std::vector<Piece>{{0, 1, 0}, {2, 4, 0}}));
  rm_thai_utkzo(tk, 0);
}

TEST(ThaiPieces, UnknownUnitsFormOneRunBetweenMatches) {
  thai_utkzo *tk = tokenizer({{A + B, "2"}});
  EXPECT_EQ(pieces(tk, C + D + E + A + B + C),
            (std::vector<Piece>{{0, 2, 1}, {3, 4, 0}, {5, 5, 1}}));
  rm_thai_utkzo(tk, 0);
}

TEST(ThaiPieces, TheLongestMatchWins) {
  thai_utkzo *tk = tokenizer({{A, "1"}, {A + B + C, "3"}, {A + B, "1/1"}});
  EXPECT_EQ(pieces(tk, A + B + C + A + B), (std::vector<Piece>{{0, 2, 0}, {3, 3, 0}, {4, 4, 0}}));
  rm_thai_utkzo(tk, 0);
}

struct TemplateError {
  const char *name;
  std::string templ;
  std::string message;
};

const TemplateError kTemplateErrors[] = {
    {"ShortOfTheMatch", "2/2", "Error in type\n"},
    {"PastTheMatch", "3/3", "Error in type\n"},
    {"ZeroPart", "0/5", "num must be non-zero\n"},
};

class ThaiTemplateError : public ::testing::TestWithParam<TemplateError> {};

// The sentence with the faulty word yields nothing; the next one is cut.
TEST_P(ThaiTemplateError, DropsItsSentenceOnly) {
  RecordingHooks hooks;
  thai_utkzo *tk = tokenizer({{A + B + C + D + E, GetParam().templ}, {A, "1"}});
  EXPECT_EQ(pieces(tk, A + B + C + D + E + u" " + A), (std::vector<Piece>{{6, 6, 0}}));
  EXPECT_TRUE(hooks.saw(GetParam().message));
  rm_thai_utkzo(tk, 0);
}

INSTANTIATE_TEST_SUITE_P(Templates, ThaiTemplateError, ::testing::ValuesIn(kTemplateErrors),
                         [](const auto &info) { return std::string(info.param.name); });

struct Sentence {
  int start, end;
  bool operator==(const Sentence &o) const { return start == o.start && end == o.end; }
};
std::ostream &operator<<(std::ostream &os, const Sentence &s) { return os << "[" << s.start << "," << s.end << "]"; }

struct SentenceCase {
  const char *name;
  std::u16string text;
  std::vector<Sentence> sentences;
};

// Punctuation strings "." and ".-.": a walk over ".-" reads past its last
// final state.
const SentenceCase kSentences[] = {
    {"EndsWithoutPunctuation", u"ab.cd", {{0, 2}, {3, 4}}},
    {"LongestPunctuation", u"a.-.b", {{0, 3}, {4, 4}}},
    {"UnitsReadPastTheLastFinalStateStartTheNext", u"a.-b", {{0, 1}, {2, 3}}},
    {"EndsOnPunctuation", u"ab.", {{0, 2}}},
    {"PunctuationOnly", u"..", {{0, 0}, {1, 1}}},
    {"Empty", u"", {}},
};

class ThaiSentences : public ::testing::TestWithParam<SentenceCase> {};

TEST_P(ThaiSentences, CoverTheText) {
  thai_sent_utkzo *s = init_thai_sent_utkzo();
  s->fso = word_automaton({{u".", 5}, {u".-.", 5}});
  thai_sent_utoken *walk = init_thai_sent_utoken();
  const std::u16string &text = GetParam().text;
  std::vector<Sentence> got;
  for (thai_sent_utoken *w = first_sent_thai_sent_utkzo(s, walk, u(text)); w != nullptr;
       w = next_sent_thai_sent_utkzo(s, walk, u(text)))
    got.push_back({w->start, w->end});
  EXPECT_EQ(got, GetParam().sentences);
  rm_thai_sent_utoken(walk);
  rm_thai_sent_utkzo(s);
}

INSTANTIATE_TEST_SUITE_P(Texts, ThaiSentences, ::testing::ValuesIn(kSentences),
                         [](const auto &info) { return std::string(info.param.name); });

// The word ABCDE cut 2/3; the validator decides whether AB and CDE meet.
struct JoinCase {
  const char *name;
  int32_t b_flags, c_flags;
  std::vector<std::u16string> words;
};

const JoinCase kJoins[] = {
    {"BEndsAndCBegins", THAI_ENDS, THAI_BEGINS, {A + B, C + D + E}},
    {"BCannotEnd", 0, THAI_BEGINS, {A + B + C + D + E}},
    {"CCannotBegin", THAI_ENDS, THAI_INSIDE, {A + B + C + D + E}},
};

class ThaiJoins : public ::testing::TestWithParam<JoinCase> {};

TEST_P(ThaiJoins, FollowTheValidator) {
  thai_utkzo *rec = tokenizer({{A + B + C + D + E, "2/3"}});
  rec->validator->flags[0x02] = GetParam().b_flags;
  rec->validator->flags[0x03] = GetParam().c_flags;
  u_tokenizer_o *tk = thai_utkzo_to_u_tokenizer_o(rec);
  EXPECT_EQ(words(tk, A + B + C + D + E), GetParam().words);
  rm_u_tokenizer_o(tk, 0);
}

INSTANTIATE_TEST_SUITE_P(Flags, ThaiJoins, ::testing::ValuesIn(kJoins),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ThaiTokens, NonThaiUnitsNeverJoinAndTheLastTokenEndsTheText) {
  thai_utkzo *rec = tokenizer({{A, "1"}, {u"x", "1"}});
  rec->validator->flags[0x01] = THAI_BEGINS | THAI_ENDS;
  u_tokenizer_o *tk = thai_utkzo_to_u_tokenizer_o(rec);
  // "1 " is one unknown piece; C may not begin a word, so it joins the A
  // before it, and the text's last token ends at C all the same.
  EXPECT_EQ(words(tk, u"x1 " + A + A + C), (std::vector<std::u16string>{u"x", u"1 ", A, A + C}));
  EXPECT_TRUE(words(tk, u"").empty());
  rm_u_tokenizer_o(tk, 0);
}

TEST(ThaiTokens, UnknownRunGoesToTheUnknownWordFileAsOneBigEndianLine) {
  const auto dir = quv_test::scratch_dir("thai_unknown");
  const std::string path = (dir / "unknown.txt").string();
  thai_utkzo *rec = tokenizer({{A + B, "2"}});
  for (int k = 1; k <= 5; ++k) rec->validator->flags[k] = THAI_BEGINS | THAI_ENDS;
  set_output_unknown_words_thai_utkzo(rec, path.c_str());
  u_tokenizer_o *tk = thai_utkzo_to_u_tokenizer_o(rec);
  EXPECT_EQ(words(tk, A + B + C + D + E), (std::vector<std::u16string>{A + B, C + D + E}));
  rm_u_tokenizer_o(tk, 0);  // closes the file
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, std::string("\x0E\x03\x0E\x04\x0E\x05\x00\x0A", 8));
  std::filesystem::remove_all(dir);
}

TEST(ThaiTokens, UnopenableUnknownWordFileIsReported) {
  RecordingHooks hooks;
  thai_utkzo *rec = tokenizer({});
  set_output_unknown_words_thai_utkzo(rec, "/nonexistent/folder/file");
  EXPECT_TRUE(hooks.saw("can't open output file for unknwon words\n"));
  EXPECT_EQ(rec->unknown_words, nullptr);
  rm_thai_utkzo(rec, 0);
}

TEST(ThaiValidator, MarksFirstInsideAndLastThaiUnits) {
  thai_validator *v = init_thai_validator();
  add_valid_word_thai_validator(v->flags, u(A + B + C));
  add_valid_word_thai_validator(v->flags, u(D));
  add_valid_word_thai_validator(v->flags, u(u"x" + E));
  EXPECT_EQ(v->flags[1], THAI_BEGINS);
  EXPECT_EQ(v->flags[2], THAI_INSIDE);
  EXPECT_EQ(v->flags[3], THAI_ENDS);
  EXPECT_EQ(v->flags[4], THAI_BEGINS | THAI_ENDS);
  EXPECT_EQ(v->flags[5], THAI_ENDS);
  EXPECT_EQ(is_valid_word_end_block_thai_validator(v->flags, 0x0E01), 0);
  EXPECT_EQ(is_valid_word_end_block_thai_validator(v->flags, 'x'), 1);
  EXPECT_EQ(is_valid_word_start_block_thai_validator(v->flags, 0x0E3C), 1);  // outside the letters
  rm_thai_validator(v);
}

TEST(ThaiAdapter, ASecondHolderOnlyDropsTheCount) {
  u_tokenizer_o *tk = thai_utkzo_to_u_tokenizer_o(tokenizer({}));
  tk->ref_count = 2;
  rm_u_tokenizer_o(tk, 5);  // not the owner: nothing
  EXPECT_EQ(tk->ref_count, 2u);
  rm_u_tokenizer_o(tk, 0);
  EXPECT_EQ(tk->ref_count, 1u);
  rm_u_tokenizer_o(tk, 0);
}

void write_text(const std::filesystem::path &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string utf8(const std::u16string &s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

class ThaiBuild : public ::testing::Test {
 protected:
  void SetUp() override { dir = quv_test::scratch_dir("thai_build"); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string at(const char *name) { return (dir / name).string(); }
  std::filesystem::path dir;
};

TEST_F(ThaiBuild, BuiltFileLoadsThroughTheUnicodeLoader) {
  write_text(dir / "words.txt", utf8(A + B) + "\n" + utf8(C + D + E) + "\n" + utf8(A + B) + "\n");
  write_text(dir / "templates.txt", utf8(A + B + u"/" + C + D + E) + "\n");
  write_text(dir / "punct.txt", " \n.\n");
  ASSERT_EQ(build_utf8_thai_utkzo(at("th.utkzo").c_str(), at("words.txt").c_str(), at("punct.txt").c_str(),
                                  at("templates.txt").c_str(), dir.c_str(), nullptr),
            1);
  u_tokenizer_o *tk = load_u_tokenizer_o(at("th.utkzo").c_str());
  ASSERT_NE(tk, nullptr);
  EXPECT_EQ(tk->kind, static_cast<uint32_t>(THAI_UTKZO_KIND));
  auto *rec = static_cast<thai_utkzo *>(tk->object);
  EXPECT_EQ(rec->nb_templates, 3);  // "2", "2/3" and "3"
  EXPECT_EQ(rec->validator->flags[2], THAI_ENDS | THAI_INSIDE);  // AB and ABCDE
  // ABCDE is cut 2/3, and B may end a word, C begin one.
  EXPECT_EQ(words(tk, A + B + C + D + E + u"." + C + D + E),
            (std::vector<std::u16string>{A + B, C + D + E, u".", C + D + E}));
  rm_u_tokenizer_o(tk, 0);
}

TEST_F(ThaiBuild, UnopenableWordListStopsTheBuild) {
  RecordingHooks hooks;
  EXPECT_EQ(build_utf8_thai_utkzo(at("th.utkzo").c_str(), at("missing.txt").c_str(), at("punct.txt").c_str(),
                                  nullptr, dir.c_str(), nullptr),
            0);
  EXPECT_TRUE(hooks.saw("Cannot open template file\n"));
  EXPECT_FALSE(std::filesystem::exists(dir / "th.utkzo"));
}

TEST_F(ThaiBuild, PlainBuilderNeedsBothLists) {
  RecordingHooks hooks;
  EXPECT_EQ(build_thai_utkzo(at("th.utkzo").c_str(), nullptr, at("punct.txt").c_str()), 0);
  EXPECT_TRUE(hooks.saw("punc and dictinoary are requiered to build thai dicitonary"));
}

// A body written by the tokenizer, to be damaged by the cases below.
std::string saved_body() {
  thai_utkzo *tk = tokenizer({{A + B, "2"}, {C, "1"}});
  FILE *f = std::tmpfile();
  write_thai_utkzo(tk, f);
  std::string bytes(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
  rm_thai_utkzo(tk, 0);
  return bytes;
}

thai_utkzo *read_bytes(const std::string &bytes) {
  FILE *f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  thai_utkzo *tk = read_thai_utkzo(f);
  std::fclose(f);
  return tk;
}

TEST(ThaiFile, BodyReadsBackToTheSameTokens) {
  thai_utkzo *tk = read_bytes(saved_body());
  ASSERT_NE(tk, nullptr);
  EXPECT_EQ(pieces(tk, A + B + C), (std::vector<Piece>{{0, 1, 0}, {2, 2, 0}}));
  rm_thai_utkzo(tk, 0);
}

// Where the template count and the table start: after both automata and
// the 1024 validator bytes.
size_t templates_offset(const std::string &body) {
  FILE *f = std::tmpfile();
  std::fwrite(body.data(), 1, body.size(), f);
  std::rewind(f);
  FSOBJECT *a = read_fsobject(f);
  FSOBJECT *b = read_fsobject(f);
  const auto at = static_cast<size_t>(std::ftell(f)) + 1024;
  a->rmO(a, 0);
  b->rmO(b, 0);
  std::fclose(f);
  return at;
}

std::string with_count(std::string body, int32_t count) {
  const size_t at = templates_offset(body);
  for (int k = 0; k < 4; ++k) body[at + k] = static_cast<char>((static_cast<uint32_t>(count) >> (8 * k)) & 0xFF);
  return body;
}

struct BadBody {
  const char *name;
  std::string (*make)();
};

const BadBody kBadBodies[] = {
    {"Empty", [] { return std::string(); }},
    {"CutInTheValidator", [] { std::string b = saved_body(); return b.substr(0, templates_offset(b) - 10); }},
    {"CutBeforeTheCount", [] { std::string b = saved_body(); return b.substr(0, templates_offset(b) + 2); }},
    {"CutInTheTemplates", [] { std::string b = saved_body(); return b.substr(0, b.size() - 3); }},
    {"NegativeCount", [] { return with_count(saved_body(), -1); }},
    {"CountBeyondTheTable", [] { return with_count(saved_body(), 3); }},
    {"TemplateNotNumbers", [] {
       std::string b = saved_body();
       b[b.rfind('2')] = 'x';
       return b;
     }},
};

class ThaiBadFile : public ::testing::TestWithParam<BadBody> {};

TEST_P(ThaiBadFile, AnswersNoneWithItsMessage) {
  RecordingHooks hooks;
  EXPECT_EQ(read_bytes(GetParam().make()), nullptr);
  EXPECT_TRUE(hooks.saw("Bad thai_utkzo in file."));
}

INSTANTIATE_TEST_SUITE_P(Bodies, ThaiBadFile, ::testing::ValuesIn(kBadBodies),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
