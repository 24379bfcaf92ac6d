// The identifier's text modes: the full identifier's verdicts (evidence,
// short texts, hits, ambiguity, language switches, segments), its ranking
// helpers, and short texts through the identifier's own tokenizer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/tables.h"
#include "morphology/lid.h"
#include "support/recording_hook.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

tokenizer_o *regset(const char *set) {
  return charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize(set));
}

const std::vector<std::string> kEnglish = {"the",   "cat",   "sat",   "on",    "mat",   "dog",  "ran",
                                           "far",   "away",  "and",   "house", "tree",  "green", "apple",
                                           "water", "light", "river", "stone", "cloud", "bird"};
const std::vector<std::string> kFrench = {"le",  "chat",  "sur", "tapis", "chien", "maison",
                                          "arbre", "vert", "pomme", "eau", "nuit", "jour"};
const std::vector<std::string> kSpanish = {"el",    "gato",  "perro", "casa",   "arbol", "verde",
                                           "agua",  "luz",   "rio",   "piedra", "nube",  "sol"};

language_id *three_languages() {
  const int32_t ids[] = {2, 3, 4};
  return build_language_id_from_words(3, ids, {kEnglish, kFrench, kSpanish});
}

// n words of the list, in turn, separated by blanks.
std::string words(const std::vector<std::string> &list, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += (i ? " " : "") + list[i % list.size()];
  return out;
}

struct Verdict {
  int32_t id, status, script, switched, second;
  int32_t table[8];
  int32_t segments;
  std::vector<int32_t> flags, offsets;
};

struct Identify {
  language_id *lid;
  tokenizer_o *a;
  tokenizer_o *b = nullptr;
  int32_t keep = 0, window = 6, segment_mode = 0, limit = 3;
  float ratio = 1.0f;

  Verdict run(const std::string &text) const {
    Verdict v{};
    dl_tab *flags = init_dl_tab(4), *offsets = init_dl_tab(8);
    v.id = which_lang_fast_text_language_id(text.c_str(), lid, a, b, nullptr, limit, ratio, 100000000,
                                            &v.script, &v.status, keep, window, &v.switched, &v.second,
                                            v.table, segment_mode, &v.segments, flags, offsets, nullptr);
    for (int32_t i = 0; segment_mode && i < v.segments; ++i) {
      v.flags.push_back(get_at_dl_tab(flags, static_cast<uint32_t>(i)));
      v.offsets.push_back(get_at_dl_tab(offsets, static_cast<uint32_t>(2 * i)));
      v.offsets.push_back(get_at_dl_tab(offsets, static_cast<uint32_t>(2 * i + 1)));
    }
    free_dl_tab(flags);
    free_dl_tab(offsets);
    return v;
  }
};

class FastIdentifier : public testing::Test {
 protected:
  void SetUp() override {
    lid = three_languages();
    a = regset("[a-z]");
  }
  void TearDown() override {
    rm_tokenizer_o(a, 0);
    rm_language_id(lid, 0);
  }
  language_id *lid = nullptr;
  tokenizer_o *a = nullptr;
};

struct VerdictCase {
  const char *name;
  std::string text;
  int32_t id, status;
};

TEST_F(FastIdentifier, Verdicts) {
  const VerdictCase cases[] = {
      {"ClearText", words(kEnglish, 30), 2, 0},
      {"NumbersAreNoWords", "12 345 6789 10 2024 77 8 9 10 11 12 13", 0, 1},
      {"UnknownWordsOnly", words({"zzz", "qqq", "xxyz"}, 30), 0, 1},
      {"ShortTextWithoutRival", words(kFrench, 3), 3, 0},
      {"ShortTextWithTooFewHits", words(kFrench, 1) + " zzz qqq zzz qqq", 3, 0},
      {"TooFewHits", words(kSpanish, 2) + " " + words({"zzz", "qqq", "xxyz"}, 30), 0, 3},
      {"TwoLanguagesAlike", words(kFrench, 12) + " " + words(kSpanish, 12), 0, 4},
  };
  Identify run{lid, a};
  for (const VerdictCase &c : cases) {
    const Verdict v = run.run(c.text);
    EXPECT_EQ(v.id, c.id) << c.name;
    EXPECT_EQ(v.status, c.status) << c.name;
  }
}

TEST_F(FastIdentifier, ResultTable) {
  Identify run{lid, a};
  const Verdict v = run.run(words(kFrench, 20) + " " + words(kSpanish, 5));
  EXPECT_EQ(v.id, 3);
  EXPECT_EQ(v.table[0], 2);  // best and second
  EXPECT_EQ(v.table[1], 25);
  EXPECT_EQ(std::vector<int32_t>(v.table + 2, v.table + 6), (std::vector<int32_t>{3, 20, 4, 5}));
}

// A short text whose encoding choice leaves the second language ahead of
// the best: the lead is negative, not a huge unsigned number, so the text
// is rejected instead of given to the best.
TEST(FastIdentifierEncodings, NegativeLeadRejectsAShortText) {
  const int32_t ids[] = {3, 15, 145};
  language_id *lid = build_language_id_from_words(
      3, ids,
      {{"abc", "bad", "cab", "dab", "fad"},
       {"abc", "bad", "cab", "dab", "fad", "gab"},
       {"nop", "rst", "tun", "vow", "sun", "ton", "out"}});
  // The first tokenizer sees only the words of a to m.
  tokenizer_o *a = regset("[a-m]"), *b = regset("[a-z]");
  Identify run{lid, a, b};
  const Verdict v = run.run("abc bad cab dab fad gab nop rst tun vow sun ton out");
  EXPECT_EQ(std::vector<int32_t>(v.table + 2, v.table + 6), (std::vector<int32_t>{3, 5, 15, 6}));
  EXPECT_EQ(v.id, 0);
  EXPECT_EQ(v.status, 2);
  rm_tokenizer_o(a, 0);
  rm_tokenizer_o(b, 0);
  rm_language_id(lid, 0);
}

TEST_F(FastIdentifier, SwitchesAndSegments) {
  Identify run{lid, a};
  run.keep = 1;
  run.segment_mode = 1;
  // French as the second language switches at once.
  const std::string en_fr = words(kEnglish, 20) + " " + words(kFrench, 10);
  Verdict v = run.run(en_fr);
  EXPECT_EQ(v.id, 2);
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.switched, 1);
  EXPECT_EQ(v.second, 3);
  const int32_t french_start = static_cast<int32_t>(words(kEnglish, 20).size()) + 1;
  EXPECT_EQ(v.flags, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(v.offsets, (std::vector<int32_t>{0, french_start - 2, french_start,
                                             static_cast<int32_t>(en_fr.size()) - 1}));
  // Another second language needs windows decisive for each.
  const std::string en_es = words(kEnglish, 20) + " " + words(kSpanish, 12);
  v = run.run(en_es);
  EXPECT_EQ(v.id, 2);
  EXPECT_EQ(v.switched, 1);
  EXPECT_EQ(v.second, 4);
  EXPECT_EQ(v.segments, 2);
  // Mixed word by word, no window decides for Spanish.
  std::string mixed;
  for (size_t i = 0; i < 12; ++i) mixed += kEnglish[i] + " " + kEnglish[i + 1] + " " + kSpanish[i] + " ";
  v = run.run(mixed + words(kEnglish, 4));
  EXPECT_EQ(v.id, 2);
  EXPECT_EQ(v.switched, 0);
  EXPECT_EQ(v.segments, 1);
  EXPECT_EQ(v.offsets[0], 0);
  // Without the word lists nothing is analysed: one segment.
  run.keep = 0;
  v = run.run(en_fr);
  EXPECT_EQ(v.switched, 0);
  EXPECT_EQ(v.segments, 1);
  EXPECT_EQ(v.offsets, (std::vector<int32_t>{0, static_cast<int32_t>(en_fr.size())}));
}

TEST(FastIdentifierRanking, OneEncodingPerLanguage) {
  struct {
    std::vector<int32_t> counts, ids;
    int32_t words_a, words_b;
    std::vector<int32_t> kept_counts, kept_ids;
  } cases[] = {
      {{7, 6, 5}, {145, 15, 3}, 6, 13, {5, 6}, {3, 15}},      // 5 of 6 beats 7 of 13
      {{7, 6, 5}, {145, 15, 3}, 20, 13, {7, 6}, {145, 15}},   // 7 of 13 beats 5 of 20
      {{9, 8, 1}, {2, 3, 4}, 10, 10, {9, 8, 1}, {2, 3, 4}},   // no twins
      {{4, 4}, {2, 144}, 10, 10, {4}, {2}},                   // a tie keeps the earlier
  };
  for (auto &c : cases) {
    int32_t n = static_cast<int32_t>(c.counts.size());
    EXPECT_EQ(keep_one_encoding_per_lg_language_id(c.counts.data(), c.ids.data(), &n, c.words_a, c.words_b),
              static_cast<int32_t>(c.kept_ids.size()));
    EXPECT_EQ(std::vector<int32_t>(c.counts.begin(), c.counts.begin() + n), c.kept_counts);
    EXPECT_EQ(std::vector<int32_t>(c.ids.begin(), c.ids.begin() + n), c.kept_ids);
  }
  EXPECT_EQ(combine_language_ids(), 0);
}

TEST(FastIdentifierRanking, ShortTextVerdicts) {
  struct {
    int32_t words, hits, best, best_count, second, second_count;
    int32_t result, status;
  } cases[] = {
      {3, 3, 3, 1, 0, 0, 0, 2},    // fewer than half the hits
      {3, 3, 3, 3, 4, 3, 0, 2},    // a tie
      {3, 3, 3, 3, 2, 3, 2, 0},    // a tie with English: English
      {3, 3, 3, 3, 4, 1, 3, 0},
      {8, 8, 3, 7, 4, 1, 3, 0},    // enough hits, a clear lead
      {8, 8, 3, 7, 4, 5, 0, 2},    // a lead of 2
      {8, 8, 3, 5, 4, 6, 0, 2},    // the second ahead
      {8, 8, 21, 7, 4, 4, 0, 2},   // outside the Latin set, the second too close
      {8, 8, 21, 7, 4, 1, 21, 0},
      {30, 8, 3, 7, 4, 1, 0, 2},   // too few hits for the words
  };
  for (auto &c : cases) {
    int32_t status = 0;
    EXPECT_EQ(short_text_test_chlangid(&status, c.words, c.hits, c.best, c.best_count, c.second, 1.0f,
                                       c.second_count),
              c.result)
        << c.best << " " << c.best_count << " " << c.second_count;
    EXPECT_EQ(status, c.status) << c.best << " " << c.best_count << " " << c.second_count;
  }
}

TEST(ShortTextMode, OwnTokenizerAndPreferredIds) {
  language_id *lid = three_languages();
  const int32_t prefer_fr_es[] = {3, 4, 1}, prefer_none[] = {0, 5, 1}, prefer_es[] = {4, 1};
  {
    RecordingHooks hooks;
    EXPECT_EQ(get_lang_short_text_language_id("le chat", prefer_fr_es, lid), 0);
    EXPECT_TRUE(hooks.saw("No tokenizer defined for the language identifier\n"));
  }
  lid->tkzo = regset("[a-z]");
  EXPECT_EQ(get_lang_short_text_language_id("Le CHAT el gato casa", prefer_fr_es, lid), 4);
  EXPECT_EQ(get_lang_short_text_language_id("Le CHAT sur el", prefer_fr_es, lid), 3);
  EXPECT_EQ(get_lang_short_text_language_id("le chat", prefer_es, lid), 0);
  EXPECT_EQ(get_lang_short_text_language_id("zzz qqq", prefer_none, lid), 5);
  EXPECT_EQ(get_lang_short_text_language_id("", prefer_none, lid), 0);
  rm_language_id(lid, 0);  // the tokenizer goes with it
}

}  // namespace
