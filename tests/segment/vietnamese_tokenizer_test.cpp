// The Vietnamese tokenizer: fewest-piece paths over all dictionary matches,
// unknown bytes, part descriptions, chunks; its builder, stream forms,
// readers, both adapters and the direct tagging path.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_strings.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "fst/edit_fso.h"
#include "fst/fsobject.h"
#include "fst/layouts/mul_dir_4.h"
#include "segment/segment_common.h"
#include "segment/u_tokenizer_loader.h"
#include "segment/vietnamese_tag_result.h"
#include "segment/vietnamese_tkzo.h"
#include "segment_fixtures.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

using seg_test::str;
using seg_test::u;

class VietnameseTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = quv_test::scratch_dir("vietnamese"); }
  void TearDown() override {
    if (tk != nullptr) rm_tokenizer_o(tk, 0);
    std::filesystem::remove_all(dir);
  }
  std::string at(const char *name) const { return (dir / name).string(); }
  void write(const char *name, const std::string &text) const { std::ofstream(dir / name, std::ios::binary) << text; }
  // The tokenizer of the dictionary lines ("word,tag"), template lines and
  // expression lines.
  tokenizer_o *build(const std::string &dictionary, const std::string &templates = "",
                     const std::string &expressions = "") {
    if (tk != nullptr) rm_tokenizer_o(tk, 0);
    write("dic.txt", dictionary);
    write("templ.txt", templates);
    write("re.txt", expressions);
    vietnamese_tkzo *rec = build_vietnamese_tkzo(at("dic.txt").c_str(), templates.empty() ? nullptr : at("templ.txt").c_str(),
                                                 expressions.empty() ? nullptr : at("re.txt").c_str(), dir.c_str());
    EXPECT_NE(rec, nullptr);
    tk = vietnamese_tkzo_to_tokenizer_o(rec);
    return tk;
  }

 public:
  struct Word {
    int start, end;
    std::string word, info;
    bool operator==(const Word &o) const {
      return start == o.start && end == o.end && word == o.word && info == o.info;
    }
  };
  // Each word with its info string ("?" for unknown bytes).
  std::vector<Word> words(const std::string &text) const {
    std::vector<Word> out;
    token *t = tk->getToken(tk);
    for (token *x = tk->first_token(tk, t, text.c_str()); x != nullptr; x = tk->next_token(tk, t, text.c_str()))
      out.push_back({x->start, x->end, x->word->buffer,
                     x->type == VIETNAMESE_NO_INFO ? "?" : get_info_o_vietnamese_tkzo(tk, x->type)});
    tk->rmToken(tk, t, 0);
    return out;
  }

 protected:
  std::filesystem::path dir;
  tokenizer_o *tk = nullptr;
};

std::ostream &operator<<(std::ostream &os, const VietnameseTest::Word &w) {
  return os << "{" << w.start << "," << w.end << ",\"" << w.word << "\"," << w.info << "}";
}

using W = VietnameseTest::Word;

TEST_F(VietnameseTest, TwoSyllablesOfAnEntryAreOneWord) {
  build("xin,V\nxin chao,INTJ\nchao,V\n");
  EXPECT_EQ(words("xin chao ban"), (std::vector<W>{{0, 7, "xin chao", "INTJ"}, {8, 11, " ban", "?"}}));
}

TEST_F(VietnameseTest, UncoveredBytesMergeIntoOneUnknownWord) {
  build("ab,N\n");
  EXPECT_EQ(words("xyzab"), (std::vector<W>{{0, 2, "xyz", "?"}, {3, 4, "ab", "N"}}));
}

TEST_F(VietnameseTest, FewestPiecesWinOverTheLongestFirstMatch) {
  build("abc,A\nab,B\ncde,C\n");
  EXPECT_EQ(words("abcde"), (std::vector<W>{{0, 1, "ab", "B"}, {2, 4, "cde", "C"}}));
  // Equal counts: the lower node is settled first, so ab + cd keeps ab.
  build("abc,A\nab,B\ncd,C\n");
  EXPECT_EQ(words("abcd"), (std::vector<W>{{0, 1, "ab", "B"}, {2, 3, "cd", "C"}}));
}

// A position inside a match where no match begins, with matches still
// ahead: it gets a one-byte edge, so the path still reaches the end.
TEST_F(VietnameseTest, CoveredPositionWithoutMatchStillReachesTheEnd) {
  build("abc,A\nbcde,B\nef,E\n");
  EXPECT_EQ(words("abcdef"), (std::vector<W>{{0, 2, "abc", "A"}, {3, 3, "d", "?"}, {4, 5, "ef", "E"}}));
}

// Unknown bytes merge only when the byte before lies in no match, also a
// match that starts where no path goes (inside "ab", so never walked for
// the path): "bcd" covers c and d, so c, d and e stay apart; the same with
// a match of unbounded length from an expression.
TEST_F(VietnameseTest, UnknownBytesStayApartAfterBytesOfAMatchOffThePath) {
  build("ab,A\nbcd,B\n");
  EXPECT_EQ(words("abcde"),
            (std::vector<W>{{0, 1, "ab", "A"}, {2, 2, "c", "?"}, {3, 3, "d", "?"}, {4, 4, "e", "?"}}));
  EXPECT_EQ(words("abxyz"), (std::vector<W>{{0, 1, "ab", "A"}, {2, 4, "xyz", "?"}}));
  build("ab,A\n", "", "bx+d,R\n");
  EXPECT_EQ(words("abxxdz"), (std::vector<W>{{0, 1, "ab", "A"}, {2, 2, "x", "?"}, {3, 3, "x", "?"},
                                             {4, 4, "d", "?"}, {5, 5, "z", "?"}}));
}

// The bounds kept beside the dictionary: its longest entry (none for a
// cycle) and the bytes its entries hold.
TEST_F(VietnameseTest, DictionaryBoundsComeWithTheTokenizer) {
  build("ab,A\nabcd,B\n");
  auto *rec = static_cast<vietnamese_tkzo *>(tk->impl);
  EXPECT_EQ(rec->longest_entry, 4);
  EXPECT_EQ(rec->byte_in_entries[static_cast<unsigned char>('c')], 1);
  EXPECT_EQ(rec->byte_in_entries[static_cast<unsigned char>('z')], 0);
  ASSERT_EQ(save_vietnamese_tkzo(at("b.tkzo").c_str(), rec), 1);
  vietnamese_tkzo *back = load_vietnamese_tkzo(at("b.tkzo").c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->longest_entry, 4);
  EXPECT_EQ(back->byte_in_entries[static_cast<unsigned char>('z')], 0);
  rm_vietnamese_tkzo(back, 0);
  build("ab,A\n", "", "bx+d,R\n");
  EXPECT_EQ(static_cast<vietnamese_tkzo *>(tk->impl)->longest_entry, 0);
}

TEST_F(VietnameseTest, PartDescriptionCutsTheEntry) {
  build("hoa,N\nlan,V\n", "abcdefg,3/4|N/V\n");
  EXPECT_EQ(words("abcdefg"), (std::vector<W>{{0, 2, "abc", "N"}, {3, 6, "defg", "V"}}));
}

struct PartError {
  const char *name;
  std::string info;
  std::string message;
};

const PartError kPartErrors[] = {
    {"MissingBar", "3/4", "wrong format, miss ,"},
    {"BadSeparator", "3-4|N/V", "wrong format, miss / or |"},
    {"TagCount", "3/4|N", "nb not match"},
};

class VietnamesePartError : public VietnameseTest, public ::testing::WithParamInterface<PartError> {};

TEST_P(VietnamesePartError, IsReportedAndTheOtherWordsStay) {
  RecordingHooks hooks;
  build("N,N\nV,V\nxy,X\n", "abcdefg," + GetParam().info + "\n");
  EXPECT_EQ(words("xyabcdefg"), (std::vector<W>{{0, 1, "xy", "X"}}));
  EXPECT_TRUE(hooks.saw(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(Infos, VietnamesePartError, ::testing::ValuesIn(kPartErrors),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(VietnameseTest, FullStopsBeforeABlankEndChunks) {
  build("chao.,X\n. T,Y\n");
  // ". T" would span the chunk boundary: the second chunk starts with the
  // blank, so it never matches.
  EXPECT_EQ(words("Xin chao. Tam biet."),
            (std::vector<W>{{0, 3, "Xin ", "?"}, {4, 8, "chao.", "X"}, {9, 18, " Tam biet.", "?"}}));
  EXPECT_TRUE(words("").empty());
}

TEST_F(VietnameseTest, LinesOfOneWordCollectTheirTagsAndEachTagIsIndexed) {
  build("ban,N\nban,V\n");
  EXPECT_EQ(words("ban"), (std::vector<W>{{0, 2, "ban", "N,V"}}));
  auto *rec = static_cast<vietnamese_tkzo *>(tk->impl);
  EXPECT_NE(info_number_vietnamese_tkzo(rec, "N"), VIETNAMESE_NO_INFO);
  EXPECT_NE(info_number_vietnamese_tkzo(rec, "V"), VIETNAMESE_NO_INFO);
  EXPECT_EQ(std::string(get_info_vietnamese_tkzo(rec, 1000)), get_info_vietnamese_tkzo(rec, 0));
}

TEST_F(VietnameseTest, BuilderSkipsBadLines) {
  RecordingHooks hooks;
  build("nocomma\nok,N\n", "", "nocomma\n(ab,X\n[0-9]+,NUM\n");
  EXPECT_TRUE(hooks.saw("can't parse the line in dictionary: nocomma\n"));
  EXPECT_TRUE(hooks.saw("can't parse the line in regex: nocomma\n"));
  EXPECT_TRUE(hooks.saw("can't parse the line in regex: (ab,X\n"));
  EXPECT_EQ(words("ok 12"), (std::vector<W>{{0, 1, "ok", "N"}, {2, 2, " ", "?"}, {3, 4, "12", "NUM"}}));
  EXPECT_EQ(build_vietnamese_tkzo(at("dic.txt").c_str(), nullptr, at("missing.txt").c_str(), dir.c_str()), nullptr);
}

// Expression lines: every match of an expression is an entry with its info,
// beside the dictionary's words.
struct ExpressionCase {
  const char *name, *dictionary, *expressions, *text;
  std::vector<VietnameseTest::Word> words;
};

const ExpressionCase kExpressionCases[] = {
    {"MatchIsOneWordWithItsInfo", "xin,V\n", "[0-9]+,NUM\n", "xin 2024",
     {{0, 2, "xin", "V"}, {3, 3, " ", "?"}, {4, 7, "2024", "NUM"}}},
    {"EachExpressionKeepsItsOwnInfo", "", "[0-9]+,NUM\n[a-z]+@[a-z]+,MAIL\n", "ab@cd 42",
     {{0, 4, "ab@cd", "MAIL"}, {5, 5, " ", "?"}, {6, 7, "42", "NUM"}}},
    {"DictionaryWordKeepsItsInfo", "123,W\n", "[0-9]+,NUM\n", "123 1234",
     {{0, 2, "123", "W"}, {3, 3, " ", "?"}, {4, 7, "1234", "NUM"}}},
    // A match may start inside another word's match: two pieces beat three.
    {"FewestPiecesOverWordsAndMatches", "ngay,N\nngay 1,X\n", "[0-9]+ thang,D\n", "ngay 12 thang",
     {{0, 5, "ngay 1", "X"}, {6, 12, "2 thang", "D"}}},
    {"PartDescriptionCutsTheMatch", "", "so[0-9][0-9][0-9],2/3|N/NUM\n", "so123",
     {{0, 1, "so", "N"}, {2, 4, "123", "NUM"}}},
    {"MultiByteLettersInTheExpression", "", "đ[a-z]+,N\n", "đi",
     {{0, 2, "đi", "N"}}},
};

class VietnameseExpression : public VietnameseTest, public ::testing::WithParamInterface<ExpressionCase> {};

TEST_P(VietnameseExpression, Tokenizes) {
  const ExpressionCase &c = GetParam();
  ASSERT_NE(build(c.dictionary, "", c.expressions), nullptr);
  EXPECT_EQ(words(c.text), c.words);
}

INSTANTIATE_TEST_SUITE_P(Lists, VietnameseExpression, ::testing::ValuesIn(kExpressionCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(VietnameseTest, ExpressionTagsOfAPartDescriptionAreIndexedAndSaved) {
  build("xin,V\n", "", "so[0-9][0-9][0-9],2/3|N/NUM\n");
  auto *rec = static_cast<vietnamese_tkzo *>(tk->impl);
  EXPECT_NE(info_number_vietnamese_tkzo(rec, "N"), VIETNAMESE_NO_INFO);
  EXPECT_NE(info_number_vietnamese_tkzo(rec, "NUM"), VIETNAMESE_NO_INFO);
  ASSERT_EQ(save_vietnamese_tkzo(at("re.tkzo").c_str(), rec), 1);
  vietnamese_tkzo *back = load_vietnamese_tkzo(at("re.tkzo").c_str());
  ASSERT_NE(back, nullptr);
  vietnamese_token_data *data = init_vietnamese_token_data();
  EXPECT_EQ(tokenize_all_vietnamese_tkzo(back, data, "xin so456"), 4);
  EXPECT_EQ(get_at_dl_tab(data->infos, 3), info_number_vietnamese_tkzo(back, "NUM"));
  free_vietnamese_token_data(data);
  rm_vietnamese_tkzo(back, 0);
}

TEST_F(VietnameseTest, SavedTokenizerLoadsAsAByteTokenizer) {
  build("xin chao,INTJ\n");
  ASSERT_EQ(save_tokenizer_o_vietnamese_tkzo(tk, at("vi.tkzo").c_str()), 1);
  // What a universal reader does: the header, the kind, the read slot.
  FILE *f = std::fopen(at("vi.tkzo").c_str(), "rb");
  int32_t family = 0;
  EXPECT_EQ(read_file_type(f, &family), TKZ_FILE_TYPE);
  EXPECT_EQ(kx_read_int32_t(f), VIETNAMESE_TKZO_KIND);
  tokenizer_o *back = init_tokenizer_o_vietnamese_tkzo();
  ASSERT_NE(back->read(back, f), nullptr);
  EXPECT_EQ(kx_stream_bytes_left(f), 0);
  std::fclose(f);
  std::swap(back, tk);
  EXPECT_EQ(words("xin chao"), (std::vector<W>{{0, 7, "xin chao", "INTJ"}}));
  rm_tokenizer_o(back, 0);
}

// A saved and read dictionary is walked on its direct layout's cells, with
// the part-description marks kept beside the infos; an editable copy of
// it through the object's slots, the info strings read for every word.
// Texts of known and unknown syllables, entries of several syllables and
// of parts, matches starting inside syllables, long runs without blanks
// and full stops, each met twice with one token kept across them all:
// both give the same words.
TEST_F(VietnameseTest, DirectWalkAgreesWithTheSlotWalk) {
  build("xin,V\nxin chao,INTJ\nchao,V\nban,N\nao,X\nan,Y\nhoc sinh,N\nsinh,V\nhoc,V\n"
        "\xC4\x83n c\xC6\xA1m,V\n\xC4\x83n,V\nab cd ef gh,Q\ncd ef,R\nnhanh,A\nanh,N\n",
        "nhanh anh,6/3|A/N\nban hoc,3/1/3|N/X/V\n");
  auto *rec = static_cast<vietnamese_tkzo *>(tk->impl);
  ASSERT_EQ(save_vietnamese_tkzo(at("m.tkzo").c_str(), rec), 1);
  kx_free(rec->info_is_parts);  // every info string read on this side
  rec->info_is_parts = nullptr;
  rec->nb_info_is_parts = 0;
  tokenizer_o *direct = vietnamese_tkzo_to_tokenizer_o(load_vietnamese_tkzo(at("m.tkzo").c_str()));
  ASSERT_EQ(static_cast<vietnamese_tkzo *>(direct->impl)->dictionary->type, MUL_DIR_4_TYPE);
  FSOBJECT *copy = consecutive_copy_fso(rec->dictionary);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->type, MUL_DIR_4_TYPE);
  hold_once(&copy->ref_count);
  rec->dictionary->rmO(rec->dictionary, 0);
  rec->dictionary = copy;
  const char *pieces[] = {"xin", "chao", "ban", "hoc", "sinh", "\xC4\x83n", "c\xC6\xA1m", "ab", "cd", "ef", "gh",
                          "nhanh", "anh", "xao", "zz", "abcdefghijklmnopqrst", "q.", "!", "7"};
  uint32_t seed = 54321;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  std::vector<std::string> texts;
  for (int k = 0; k < 60; ++k) {
    std::string text;
    const uint32_t count = 1 + next(30);
    for (uint32_t w = 0; w < count; ++w) {
      text += pieces[next(std::size(pieces))];
      if (next(5) != 0) text += next(6) == 0 ? "  " : " ";
    }
    texts.push_back(text);
    texts.push_back(text);
  }
  token *t = direct->getToken(direct);
  for (const std::string &text : texts) {
    const std::vector<W> want = words(text);
    std::vector<W> got;
    for (token *x = direct->first_token(direct, t, text.c_str()); x != nullptr;
         x = direct->next_token(direct, t, text.c_str()))
      got.push_back({x->start, x->end, x->word->buffer,
                     x->type == VIETNAMESE_NO_INFO ? "?" : get_info_o_vietnamese_tkzo(direct, x->type)});
    ASSERT_EQ(got, want) << text;
  }
  direct->rmToken(direct, t, 0);
  rm_tokenizer_o(direct, 0);
}

// Every token of a tokenizer over the text: span, bytes and type number.
std::vector<std::tuple<int, int, std::string, int>> all_tokens(tokenizer_o *tk, const std::string &text) {
  std::vector<std::tuple<int, int, std::string, int>> out;
  token *t = tk->getToken(tk);
  for (token *x = tk->first_token(tk, t, text.c_str()); x != nullptr; x = tk->next_token(tk, t, text.c_str()))
    out.emplace_back(x->start, x->end, x->word->buffer, x->type);
  tk->rmToken(tk, t, 0);
  return out;
}

// The words of a piece of text (non-blank bytes and their blanks) are kept
// and reused: against each chunk walked whole (memo number 0), with entries
// and an expression running over blanks into later pieces, part
// descriptions, unknown runs across pieces, pieces longer than the memo's
// key and pieces alike but for one word of it, full stops; texts met twice, two tokenizers in turn over the same
// texts, and enough distinct pieces to grow the memo and empty it.
TEST_F(VietnameseTest, RememberedPiecesGiveTheWordsOfWholeChunks) {
  build("chao ban,X\nsinh,Y\nzz,Z\nab,W\n");
  tokenizer_o *other = tk;
  tk = nullptr;
  build("xin,V\nxin chao,INTJ\nchao,V\nban,N\nao,X\nhoc sinh,N\nsinh,V\nhoc,V\n\xC4\x83n c\xC6\xA1m,V\n\xC4\x83n,V\n"
        "ab cd ef gh,Q\ncd ef,R\nnhanh,A\nanh,N\n",
        "nhanh anh,6/3|A/N\nban hoc,3/1/3|N/X/V\n", "k +m,E\n");
  const char *pieces[] = {"xin", "chao", "ban", "hoc", "sinh", "\xC4\x83n", "c\xC6\xA1m", "ab", "cd", "ef", "gh",
                          "nhanh", "anh", "zz", "k", "m", "xk", "abcdefghijklmnopqrstuvwxyzabcdefghij", "q.", "!",
                          "7", "%s:", "abcdefghijklmnopqrstuvwxyzab", "abcdefghijklmnopqrstuvwxyzcd",
                          "cdefghijklmnopqrstuvwxyzab", "ab1defghijklmnopqrstuvwxyzab"};
  const char *blanks[] = {" ", " ", " ", "  ", "   ", "", ". "};
  uint32_t seed = 2024;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  std::vector<std::string> texts;
  for (int k = 0; k < 300; ++k) {
    std::string text;
    const uint32_t count = 1 + next(25);
    for (uint32_t w = 0; w < count; ++w) {
      text += pieces[next(std::size(pieces))];
      text += blanks[next(std::size(blanks))];
    }
    texts.push_back(text);
    texts.push_back(text);
  }
  for (int k = 0; k < 500; ++k) {
    std::string text;
    for (int w = 0; w < 100; ++w) text += std::string(w % 3 == 0 ? "xin" : "u") + std::to_string(k * 100 + w) + " ";
    texts.push_back(text);
  }
  auto whole = [](tokenizer_o *t, const std::string &text) {
    auto *rec = static_cast<vietnamese_tkzo *>(t->impl);
    const uint64_t memo = rec->memo_serial;
    rec->memo_serial = 0;
    auto out = all_tokens(t, text);
    rec->memo_serial = memo;
    return out;
  };
  for (const std::string &text : texts) {
    ASSERT_EQ(all_tokens(tk, text), whole(tk, text)) << text;
    ASSERT_EQ(all_tokens(other, text), whole(other, text)) << text;
  }
  rm_tokenizer_o(other, 0);
}

std::vector<std::pair<uint32_t, uint32_t>> spans(u_tokenizer_o *u_tk, const std::u16string &text,
                                                  std::vector<std::u16string> *infos = nullptr) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  utoken *token = get_token_u_tokenizer_o(u_tk);
  for (utoken *t = first_token_u_tokenizer_o(u_tk, token, u(text)); t != nullptr;
       t = next_token_u_tokenizer_o(u_tk, token, u(text))) {
    EXPECT_EQ(str(t->text), text.substr(t->start, t->end - t->start + 1));
    out.push_back({t->start, t->end});
    if (infos != nullptr) infos->push_back(str(t->info));
  }
  rm_token_u_tokenizer_o(u_tk, token, 0);
  return out;
}

TEST_F(VietnameseTest, UnicodeAdapterGivesUcs2SpansOverTwoByteLetters) {
  build("\xC4\x83n c\xC6\xA1m,V\n");  // "ăn cơm"
  u_tokenizer_o *u_tk = vietnamese_tkzo_to_u_tokenizer_o(tk);
  tk = nullptr;  // the Unicode tokenizer holds it now
  std::vector<std::u16string> infos;
  EXPECT_EQ(spans(u_tk, u"\u0103n c\u01A1m \U0001F600", &infos),
            (std::vector<std::pair<uint32_t, uint32_t>>{{0, 5}, {6, 8}}));
  EXPECT_EQ(infos, (std::vector<std::u16string>{u"V", u"V"}));  // unknown words take the first info
  rm_u_tokenizer_o(u_tk, 0);
}

TEST_F(VietnameseTest, SavedUnicodeTokenizerLoadsThroughTheUnicodeLoader) {
  build("ab,N\n");
  u_tokenizer_o *u_tk = vietnamese_tkzo_to_u_tokenizer_o(tk);
  tk = nullptr;
  ASSERT_EQ(save_u_tokenizer_o_vietnamese_tkzo(u_tk, at("vi.utkzo").c_str()), 1);
  rm_u_tokenizer_o(u_tk, 0);
  u_tokenizer_o *back = load_u_tokenizer_o(at("vi.utkzo").c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->kind, static_cast<uint32_t>(VIETNAMESE_UTKZO_KIND));
  EXPECT_EQ(spans(back, u"xab"), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {1, 2}}));
  rm_u_tokenizer_o(back, 0);
}

TEST_F(VietnameseTest, DirectTaggingFillsTheResult) {
  build("xin chao,INTJ\nxin chao,X\n");
  u_htagger_result *result = init_direct_u_htagger_result();
  EXPECT_EQ(tag_string_o_vietnamese_tkzo(result, "", tk, nullptr), 0);
  EXPECT_EQ(result->word_count, 0);
  EXPECT_EQ(result->direct, 1);
  ASSERT_EQ(tag_string_o_vietnamese_tkzo(result, "xin chao!", tk, nullptr), 2);
  EXPECT_EQ(get_at_dl_tab(result->starts, 0), 0);
  EXPECT_EQ(get_at_dl_tab(result->ends, 0), 7);
  EXPECT_STREQ(get_at_d_strings(nullptr, result->direct_tags, 0), "INTJ");  // up to the first comma
  EXPECT_STREQ(get_at_d_strings(nullptr, result->direct_words, 0), "xin chao");
  EXPECT_STREQ(get_at_d_strings(nullptr, result->direct_words, 1), "!");
  rm_direct_u_htagger_result(result);
}

// The body of a small tokenizer, to be damaged by the cases below.
std::string body_of(tokenizer_o *tk) {
  FILE *f = std::tmpfile();
  write_vietnamese_tkzo(f, static_cast<vietnamese_tkzo *>(tk->impl));
  std::string bytes(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
  return bytes;
}

FILE *stream_of(const std::string &bytes) {
  FILE *f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

std::string le(int32_t v) {
  std::string s(4, '\0');
  for (int k = 0; k < 4; ++k) s[k] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF);
  return s;
}

struct BadStream {
  const char *name;
  std::string (*make)(const std::string &body);
  std::string message;
};

const BadStream kBadBodies[] = {
    {"Empty", [](const std::string &) { return std::string(); }, "Bad vietnamese_tkzo in file."},
    {"OtherVersion", [](const std::string &b) { return le(2) + b.substr(4); }, "Unknown version (2)\n"},
    {"NegativeCount", [](const std::string &b) { return b.substr(0, 4) + le(-1) + b.substr(8); },
     "Bad vietnamese_tkzo in file."},
    {"CountBeyondTheTable", [](const std::string &b) { return b.substr(0, 4) + le(50) + b.substr(8); },
     "Bad vietnamese_tkzo in file."},
    {"CutInTheIndex", [](const std::string &b) { return b.substr(0, b.size() - 6); }, "Bad vietnamese_tkzo in file."},
    {"CutInTheDictionary", [](const std::string &b) { return b.substr(0, b.size() / 2); },
     "Bad vietnamese_tkzo in file."},
};

class VietnameseBadBody : public VietnameseTest, public ::testing::WithParamInterface<BadStream> {};

TEST_P(VietnameseBadBody, AnswersNoneWithItsMessage) {
  build("ab,N\ncd,V\n");
  RecordingHooks hooks;
  FILE *f = stream_of(GetParam().make(body_of(tk)));
  EXPECT_EQ(read_vietnamese_tkzo(f), nullptr);
  std::fclose(f);
  EXPECT_TRUE(hooks.saw(GetParam().message)) << GetParam().message;
}

INSTANTIATE_TEST_SUITE_P(Bodies, VietnameseBadBody, ::testing::ValuesIn(kBadBodies),
                         [](const auto &info) { return std::string(info.param.name); });

// The adapters answer none rather than an object without implementation.
TEST_F(VietnameseTest, StreamOfAnotherVersionOrCodeGivesNoObject) {
  build("ab,N\n");
  RecordingHooks hooks;
  FILE *f = stream_of(le(VIETNAMESE_TKZO_KIND) + le(2) + body_of(tk));
  tokenizer_o *b = init_tokenizer_o_vietnamese_tkzo();
  EXPECT_EQ(b->read(b, f), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown version (2)\n"));
  free_tokenizer_o_record(b);
  std::fclose(f);
  write("bad.utkzo", le(VIETNAMESE_UTKZO_KIND) + le(12345) + le(VIETNAMESE_TKZO_KIND) + le(1) + body_of(tk));
  EXPECT_EQ(load_u_tokenizer_o(at("bad.utkzo").c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect file type (12345)\n"));
}

TEST_F(VietnameseTest, CopiedTokenWalksOnFromTheSameWord) {
  build("ab,N\ncd,V\n");
  const char *text = "abcdab";
  token *t = tk->getToken(tk);
  token *copy = tk->getToken(tk);
  ASSERT_NE(tk->first_token(tk, t, text), nullptr);
  tk->cpToken(tk, copy, t);
  token *x = tk->next_token(tk, copy, text);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->start, 2);
  EXPECT_EQ(x->end, 3);
  tk->rmToken(tk, copy, 0);
  tk->rmToken(tk, t, 0);
}

// A token copied over one that last walked a longer text hands out the
// words of the copy's text reading only that text (a sanitizer build shows
// a read past its end).
TEST_F(VietnameseTest, CopyOverATokenOfALongerTextReadsOnlyTheShortText) {
  build("ab,N\ncd,V\n");
  const std::string long_text(200, 'x');
  const std::unique_ptr<char[]> text(new char[7]);
  std::memcpy(text.get(), "abcdab", 7);
  token *t = tk->getToken(tk);
  token *copy = tk->getToken(tk);
  ASSERT_NE(tk->first_token(tk, copy, long_text.c_str()), nullptr);
  ASSERT_NE(tk->first_token(tk, t, text.get()), nullptr);
  tk->cpToken(tk, copy, t);
  std::vector<std::string> got;
  for (token *x = tk->next_token(tk, copy, text.get()); x != nullptr; x = tk->next_token(tk, copy, text.get()))
    got.push_back(x->word->buffer);
  EXPECT_EQ(got, (std::vector<std::string>{"cd", "ab"}));
  tk->rmToken(tk, copy, 0);
  tk->rmToken(tk, t, 0);
}

}  // namespace
