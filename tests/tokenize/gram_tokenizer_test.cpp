#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13.h"
#include "support/recording_hook.h"
#include "support/test_names.h"
#include "tokenize/gram_tokenizer.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"
#include "tokenize_helpers.h"

namespace {

std::string grammar(const std::string &language, bool abbreviations = true) {
  return rule_test_grammar(language, abbreviations);
}

tokenizer_o *gram(const std::string &text) { return gram_from_text(text); }

struct GramCase {
  std::string text;
  std::vector<std::string> tokens;
  std::string language = "ENGLISH";
  bool glue = false;
};

class GramWalks : public testing::TestWithParam<GramCase> {};

TEST_P(GramWalks, Tokens) {
  const GramCase &c = GetParam();
  tokenizer_o *tk = gram(grammar(c.language));
  if (c.glue) set_glue_dashes_gram_tokenizer(static_cast<gram_tokenizer *>(tk->impl));
  EXPECT_EQ(words(tk, c.text.c_str()), c.tokens);
  rm_tokenizer_o(tk, 0);
}

const GramCase gram_cases[] = {
    {"Hello world.", {"Hello", "world", "."}},
    {"don't stop", {"don't", "stop"}},
    {"John's car", {"John", "'s", "car"}},
    {"I'll go", {"I", "'", "ll", "go"}, "FRENCH"},
    {"I'll go", {"I'll", "go"}},
    {"Mr. Smith", {"Mr.", "Smith"}},
    {"e.g. this", {"e.g.", "this"}},
    {"Dr. Who", {"Dr", ".", "Who"}},
    {"U.S.A. is", {"U.S.A.", "is"}},
    {"see http://ex.com/a_b;c?x=1 now", {"see", "http://ex.com/a_b;c?x=1", "now"}},
    {"www.example.org.", {"www.example.org."}},
    {"wwwexample/a?b=1.", {"wwwexample/a?b=1", "."}},
    {"w/ o", {"w/", "o"}},
    {"and/or", {"and/or"}},
    {"1,000.50 3/4 '98", {"1,000.50", "3/4", "'98"}},
    {"12a", {"12", "a"}},
    {"1.a", {"1", ".", "a"}},
    {"x...y", {"x", "...", "y"}},
    {"Wait!?", {"Wait", "!", "?"}},
    {"well-known", {"well", "-", "known"}},
    {"well-known", {"well-known"}, "ENGLISH", true},
    {"co-op-", {"co-op", "-"}, "ENGLISH", true},
    {"a|b", {"a", "|", "b"}},
    {"caf\xc3\xa9 ok", {"caf", "ok"}},
    {"", {}},
    {"  \t ", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, GramWalks, testing::ValuesIn(gram_cases),
                         [](const auto &info) {
                           std::string name = quv_test::case_name(info.param.text);
                           if (info.param.glue) name += "_glued";
                           if (info.param.language != "ENGLISH") name += "_french";
                           return name;
                         });

TEST(GramTokenizer, FlagsTypesAndCaseClasses) {
  tokenizer_o *tk = gram(grammar("ENGLISH"));
  token *t = tk->getToken(tk);
  struct Expect {
    const char *word;
    int type, case_class, sentence_end, hyphen;
  };
  auto check = [&](const char *text, std::vector<Expect> expected) {
    size_t i = 0;
    for (token *r = tk->first_token(tk, t, text); r; r = tk->next_token(tk, t, text), ++i) {
      ASSERT_LT(i, expected.size()) << text;
      EXPECT_STREQ(t->word->buffer, expected[i].word);
      EXPECT_EQ(t->type, expected[i].type) << expected[i].word;
      EXPECT_EQ(t->case_class, expected[i].case_class) << expected[i].word;
      EXPECT_EQ(t->sentence_end, expected[i].sentence_end) << expected[i].word;
      EXPECT_EQ(t->hyphen, expected[i].hyphen) << expected[i].word;
      EXPECT_EQ(t->ordinal, static_cast<int>(i));
      EXPECT_EQ(t->word_start, static_cast<int>(i));
    }
    EXPECT_EQ(i, expected.size()) << text;
  };
  check("Hello world. 42 - wwwx/y 'S",
        {{"Hello", 1, 7, 0, 0}, {"world", 1, 7, 0, 0}, {".", 1, 5, 1, 0}, {"42", 1, 3, 0, 0},
         {"-", 1, 5, 0, 0}, {"wwwx/y", 8, 7, 0, 0}, {"'S", 1, 5, 0, 0}});
  set_glue_dashes_gram_tokenizer(static_cast<gram_tokenizer *>(tk->impl));
  check("well-known", {{"well-known", 1, 7, 0, 1}});
  tk->rmToken(tk, t, 0);
  rm_tokenizer_o(tk, 0);
}

TEST(GramTokenizer, CaseSemanticClassifiesWords) {
  tokenizer_o *tk = gram(grammar("ENGLISH"));
  case_semantic *cs = init_case_semantic();
  tk->setCaseSemantic(tk, cs);
  EXPECT_EQ(tk->caseSemantic(tk), cs);
  token *t = tk->getToken(tk);
  std::vector<int> classes;
  // A case semantic without letters calls every word lower case.
  const char *text = "ABC Abc abc 12 .";
  for (token *r = tk->first_token(tk, t, text); r; r = tk->next_token(tk, t, text))
    classes.push_back(t->case_class);
  EXPECT_EQ(classes, (std::vector<int>{2, 2, 2, 3, 5}));
  tk->rmToken(tk, t, 0);
  rm_tokenizer_o(tk, 0);
}

TEST(GramTokenizer, LimitsCutWordsButNotDashRuns) {
  tokenizer_o *tk = gram(grammar("ENGLISH"));
  token *t = tk->getToken(tk);
  ASSERT_NE(first_token_length_tokenizer_o(tk, t, "Hello world", 3), nullptr);
  EXPECT_STREQ(t->word->buffer, "Hel");
  EXPECT_EQ(next_token_length_tokenizer_o(tk, t, "Hello world", 3), nullptr);
  ASSERT_NE(first_token_length_tokenizer_o(tk, t, "--x", 1), nullptr);
  EXPECT_STREQ(t->word->buffer, "--");
  EXPECT_EQ(next_token_length_tokenizer_o(tk, t, "", 1), nullptr);
  tk->rmToken(tk, t, 0);
  rm_tokenizer_o(tk, 0);
}

TEST(GramTokenizer, ExpandedUtf8AndSpaceBytes) {
  tokenizer_o *tk = gram(grammar("ENGLISH"));
  auto *g = static_cast<gram_tokenizer *>(tk->impl);
  expand_utf8_gram_tokenizer(g);
  EXPECT_EQ(words(tk, "caf\xc3\xa9 ok"), (std::vector<std::string>{"caf\xc3\xa9", "ok"}));
  EXPECT_EQ(g->alpha[253], 0);
  set_is_space_gram_tokenizer(g, 'o');
  EXPECT_EQ(words(tk, "book"), (std::vector<std::string>{"b", "k"}));
  rm_tokenizer_o(tk, 0);
}

TEST(GramTokenizer, WithoutAbbreviationFileTheOtherRulesHold) {
  tokenizer_o *tk = gram(grammar("ENGLISH", false));
  ASSERT_NE(static_cast<gram_tokenizer *>(tk->impl)->abbreviations, nullptr);
  EXPECT_EQ(words(tk, "Mr. Smith e.g. x"),
            (std::vector<std::string>{"Mr", ".", "Smith", "e.g.", "x"}));
  rm_tokenizer_o(tk, 0);
}

// The abbreviations in the direct-access layout answer as the editable ones
// do, in the walk and once the tokenizer is saved and loaded again.
TEST(GramTokenizer, ReadsDirectAccessAbbreviationFiles) {
  AT_L13 *aut = init_at_l13(10);
  add_state_atl13(aut);
  add_path_tree_atl13(aut, 0, "Mr.", 1);
  add_path_tree_atl13(aut, 0, "e.g.", 1);
  AT_DIR_13 *dir = at_l13_to_at_dir_13(aut, nullptr, 0);
  rm_at_l13(aut, 0);
  ASSERT_NE(dir, nullptr);
  TempFile abbreviations;
  FILE *out = std::fopen(abbreviations.path.c_str(), "wb");
  write_file_type(out, KX_FAMILY_ENGINE, AT_DIR_13_TYPE);
  ASSERT_EQ(write_at_dir_13(out, dir), 1);
  std::fclose(out);
  rm_at_dir_13(dir, 0);
  RecordingHooks hooks;
  tokenizer_o *tk = gram("ALPHABETIC=[a-zA-Z]\nSEPERATOR=[-.,;:!?'\"()]\nDIGIT=[0-9]\n"
                         "LANGUAGE=ENGLISH\nABREV=" + abbreviations.path + "\n");
  EXPECT_EQ(hooks.count(), 0u);
  FSOBJECT *a = static_cast<gram_tokenizer *>(tk->impl)->abbreviations;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->type, FSO_TYPE_AT_DIR_13);
  const std::vector<std::string> expected{"Mr.", "Smith", "e.g.", "Dr", ".", "x"};
  EXPECT_EQ(words(tk, "Mr. Smith e.g. Dr. x"), expected);
  TempFile saved;
  ASSERT_EQ(save_tokenizer_o(saved.path.c_str(), tk), 1);
  tokenizer_o *back = load_tokenizer_o(saved.path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(words(back, "Mr. Smith e.g. Dr. x"), expected);
  rm_tokenizer_o(back, 0);
  rm_tokenizer_o(tk, 0);
}

// The same abbreviations in both layouts: the direct-access tables are read
// in place by the walks, the editable automaton through its transitions.
struct AbbreviationLayouts {
  TempFile editable, direct;
  AbbreviationLayouts() {
    AT_L13 *aut = init_at_l13(40);
    add_state_atl13(aut);
    for (const char *a : {"Mr.", "Mrs.", "e.g.", "i.e.", "etc.", "St.", "U.S.", "vs", "a.m."})
      add_path_tree_atl13(aut, 0, a, 1);
    add_path_tree_atl13(aut, 0, "Xo.", 0);  // final with type 0: no abbreviation
    save_at_l13(editable.path.c_str(), aut);
    AT_DIR_13 *dir = at_l13_to_at_dir_13(aut, nullptr, 0);
    rm_at_l13(aut, 0);
    FILE *out = std::fopen(direct.path.c_str(), "wb");
    write_file_type(out, KX_FAMILY_ENGINE, AT_DIR_13_TYPE);
    write_at_dir_13(out, dir);
    std::fclose(out);
    rm_at_dir_13(dir, 0);
  }
  static tokenizer_o *tokenizer(const std::string &path) {
    return gram("ALPHABETIC=[a-zA-Z\\x80-\\xff]\nSEPERATOR=[-.,;:!?'\"()]\nDIGIT=[0-9]\n"
                "LANGUAGE=ENGLISH\nABREV=" + path + "\n");
  }
};

// The sentences of a text, each with its bounds. The sentence record
// releases its tokenizer with itself: it gets a reference of its own, so
// the caller's stays.
std::vector<std::string> sentences_of(tokenizer_o *tk, const std::string &text) {
  tk->ref_count++;
  sentence_tkzo *rec = build_sentence_tkzo(tk);
  sentence_token *s = get_token_sentence_tkzo(rec);
  std::vector<std::string> out;
  for (sentence_token *r = first_token_sentence_tkzo(s, text.c_str(), rec, nullptr); r;
       r = next_token_sentence_tkzo(s, text.c_str(), rec, nullptr))
    out.push_back(std::to_string(s->start) + "-" + std::to_string(s->end) + " " + get_buff_sentence_token(s));
  rm_token_sentence_tkzo(s, rec, 0);
  rm_sentence_tkzo(rec, 0);
  return out;
}

struct AbbreviationText {
  const char *name;
  std::string text;
};

class GramAbbreviationTables : public testing::TestWithParam<AbbreviationText> {};

TEST_P(GramAbbreviationTables, CutAsTheEditableAutomaton) {
  static AbbreviationLayouts files;
  tokenizer_o *editable = AbbreviationLayouts::tokenizer(files.editable.path);
  tokenizer_o *direct = AbbreviationLayouts::tokenizer(files.direct.path);
  ASSERT_EQ(static_cast<gram_tokenizer *>(direct->impl)->abbreviations->type, FSO_TYPE_AT_DIR_13);
  ASSERT_NE(static_cast<gram_tokenizer *>(editable->impl)->abbreviations->type, FSO_TYPE_AT_DIR_13);
  const std::string &text = GetParam().text;
  EXPECT_EQ(words(direct, text.c_str()), words(editable, text.c_str()));
  EXPECT_EQ(sentences_of(direct, text), sentences_of(editable, text));
  rm_tokenizer_o(direct, 0);
  rm_tokenizer_o(editable, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, GramAbbreviationTables,
    testing::Values(AbbreviationText{"titles", "Mr. Smith and Mrs. Jones met St. John. Then left."},
                    AbbreviationText{"prefixes_only", "Mr Mrs. Mrx. M. e.g i.e. etcetera. etc."},
                    AbbreviationText{"dotted", "the U.S. army at 9 a.m. vs. them."},
                    AbbreviationText{"type_zero_final", "Xo. Xo Xon. end."},
                    AbbreviationText{"at_text_end", "ends with etc."},
                    AbbreviationText{"utf8", "caf\xc3\xa9 Mr. \xc3\x89t\xc3\xa9. fin"},
                    AbbreviationText{"empty", ""},
                    // The tables' marks are bytes no transition reads.
                    AbbreviationText{"every_byte_after_words", [] {
                                       std::string text;
                                       for (int b = 1; b < 256; ++b)
                                         for (const char *w : {"etc.", "Mr.", "vs", "e.g", "U"})
                                           text += std::string(w) + static_cast<char>(b) + " x. ";
                                       return text;
                                     }()}),
    quv_test::named_by<&AbbreviationText::name>);

// The sentence walks read the abbreviations unfolded, made at the first
// walk and kept in the record: walks in threads at once, each with its own
// cursor over one record, cut as a single walk does.
TEST(ThreadsGramAbbreviationTables, SentenceWalksAtOnceCutAsOne) {
  static AbbreviationLayouts files;
  const std::string text = "Mr. Smith and Mrs. Jones met St. John. Then left, e.g. at 9 a.m. vs. them. End.";
  tokenizer_o *alone = AbbreviationLayouts::tokenizer(files.direct.path);
  const std::vector<std::string> expected = sentences_of(alone, text);
  rm_tokenizer_o(alone, 0);
  tokenizer_o *shared = AbbreviationLayouts::tokenizer(files.direct.path);
  shared->ref_count++;
  sentence_tkzo *rec = build_sentence_tkzo(shared);
  std::vector<std::vector<std::string>> got(8);
  std::vector<std::thread> threads;
  for (auto &out : got)
    threads.emplace_back([&] {
      sentence_token *s = get_token_sentence_tkzo(rec);
      for (sentence_token *r = first_token_sentence_tkzo(s, text.c_str(), rec, nullptr); r;
           r = next_token_sentence_tkzo(s, text.c_str(), rec, nullptr))
        out.push_back(std::to_string(s->start) + "-" + std::to_string(s->end) + " " + get_buff_sentence_token(s));
      rm_token_sentence_tkzo(s, rec, 0);
    });
  for (std::thread &t : threads) t.join();
  for (const auto &out : got) EXPECT_EQ(out, expected);
  rm_sentence_tkzo(rec, 0);
  rm_tokenizer_o(shared, 0);
}

TEST(GramTokenizer, UnopenableAndUnknownFilesAreReported) {
  RecordingHooks hooks;
  tokenizer_o *tk = gram("ABREV=/nonexistent/abbrev\nCASE_SEMANTIC=/nonexistent/cs\n");
  ASSERT_EQ(hooks.count(), 2u);
  EXPECT_NE(hooks.reports()[0].text.find("] error 0.\nI can't open /nonexistent/abbrev.\n"),
            std::string::npos);
  EXPECT_NE(hooks.reports()[1].text.find("I can't open /nonexistent/cs.\n"), std::string::npos);
  rm_tokenizer_o(tk, 0);
  hooks.clear();
  TempFile other(std::string("\x01\0\0\0\x07\0\0\0", 8));
  tk = gram("ABREV=" + other.path + "\n");
  EXPECT_TRUE(hooks.count() == 1 &&
              hooks.reports()[0].text.find("Unknown file type in " + other.path + ".\n") !=
                  std::string::npos);
  rm_tokenizer_o(tk, 0);
}

TEST(GramTokenizerFile, VersionsByDateAndRoundTrip) {
  tokenizer_o *tk = gram(grammar("ENGLISH"));
  set_glue_dashes_gram_tokenizer(static_cast<gram_tokenizer *>(tk->impl));
  for (int32_t date : {0, 20040304}) {
    set_kx_write_time_stamp(date);
    TempFile file;
    ASSERT_EQ(save_tokenizer_o(file.path.c_str(), tk), 1);
    set_kx_write_time_stamp(0);
    std::string bytes = file.read();
    EXPECT_EQ(kx_get_le32(reinterpret_cast<const unsigned char *>(bytes.data()) + 16),
              date ? 1u : 2u);
    tokenizer_o *back = load_tokenizer_o(file.path.c_str());
    ASSERT_NE(back, nullptr);
    auto *g = static_cast<gram_tokenizer *>(back->impl);
    EXPECT_EQ(g->language, 2);
    EXPECT_EQ(g->glue_dashes, date ? 0 : 1);
    EXPECT_EQ(words(back, "Mr. Smith don't"), (std::vector<std::string>{"Mr.", "Smith", "don't"}));
    rm_tokenizer_o(back, 0);
  }
  rm_tokenizer_o(tk, 0);
}

TEST(GramTokenizerFile, UnknownVersionAndTruncatedBodies) {
  RecordingHooks hooks;
  for (const std::vector<int32_t> &ints :
       {std::vector<int32_t>{243359, 243359, 3}, std::vector<int32_t>{243359, 243359, 2, 0}}) {
    hooks.clear();
    std::string body(8 + 4 * ints.size(), '\0');
    kx_put_le32(reinterpret_cast<unsigned char *>(&body[0]), 1);
    kx_put_le32(reinterpret_cast<unsigned char *>(&body[4]), 8872393);
    for (size_t i = 0; i < ints.size(); ++i)
      kx_put_le32(reinterpret_cast<unsigned char *>(&body[8 + 4 * i]),
                  static_cast<uint32_t>(ints[i]));
    TempFile f(body);
    EXPECT_EQ(load_tokenizer_o(f.path.c_str()), nullptr);
    ASSERT_EQ(hooks.count(), 1u);
    EXPECT_NE(hooks.reports()[0].text.find("read_gram_tokenizer] error 0.\nUnknown input version.\n"),
              std::string::npos);
  }
}

TEST(GramTokenizer, ImagesAreNotOffered) {
  RecordingHooks hooks;
  tokenizer_o *tk = gram(grammar("ENGLISH"));
  TempFile f;
  FILE *out = std::fopen(f.path.c_str(), "wb");
  serialize_to_file_tokenizer_o(out, tk);
  std::fclose(out);
  EXPECT_TRUE(hooks.saw("Direct-to-file serialization is not available for this type of tokenizer."));
  EXPECT_EQ(f.read().size(), 0u);
  rm_tokenizer_o(tk, 0);
}

}  // namespace
