// The dictionary classifier: its file in the seven versions the write date
// selects, the sections a classifier without some members writes, the
// getters, and extraction (pattern sets over the framed word string, the
// entry automaton over the text with its survivor and whole-word rules, the
// templates); damaged and cut files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_long.h"
#include "foundation/static_d_strings.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "grammar/treg/treg.h"
#include "oxle/ox_classifier/ox_classifier.h"
#include "oxle_support.h"
#include "support/recording_hook.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/fpat.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"

namespace {

using oxle_test::Bytes;
using oxle_test::bytes_of;
using oxle_test::le32;
using oxle_test::read_from;
using oxle_test::cells;
using oxle_test::names;
using oxle_test::rows;
using oxle_test::text_block;
constexpr uint32_t ABSENT = 100000000;

struct Date {
  explicit Date(int32_t d) { set_kx_write_time_stamp(d); }
  ~Date() { set_kx_write_time_stamp(0); }
};

Bytes file_of(ox_classifier *c) {
  return bytes_of([&](FILE *f) { EXPECT_EQ(write_ox_classifier(f, c), 1); });
}

// A pattern set of words with their values (counted from 1).
fpat *patterns(const std::vector<std::string> &words, bool with_info = false) {
  AT_L13 *aut = init_at_l13(10);
  add_state_atl13(aut);
  for (size_t i = 0; i < words.size(); ++i)
    add_path_tree_atl13(aut, 0, words[i].c_str(), static_cast<int32_t>(i + 1));
  fpat *f = build_from_acyclic_at_l13_fpat(at_l13_to_fsobject(aut));
  ++f->ref_count;
  if (with_info) {
    // Texts "info0", "info1", ... for the patterns in order.
    std::string pool;
    f->info = init_fpat_info();
    f->info->huffman = 0;
    // No numbers, yet an array: the info writer hands it to fwrite.
    f->info->nums = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t)));
    f->info->text_count = static_cast<uint32_t>(words.size());
    f->info->text_offsets = static_cast<int32_t *>(kx_alloc(sizeof(int32_t) * words.size()));
    for (size_t i = 0; i < words.size(); ++i) {
      f->info->text_offsets[i] = static_cast<int32_t>(pool.size());
      pool += "info" + std::to_string(i);
      pool.push_back('\0');
    }
    f->info->pool_len = static_cast<uint32_t>(pool.size());
    f->info->pool = static_cast<char *>(kx_alloc(pool.size()));
    std::memcpy(f->info->pool, pool.data(), pool.size());
  }
  return f;
}

// An entry automaton: expression i gives output i + 1, the earlier winning.
FSOBJECT *automaton_of(const std::vector<std::string> &expressions) {
  FSOBJECT *all = nullptr;
  for (size_t i = expressions.size(); i-- > 0;) {
    FSOBJECT *one = regex_to_fso_treg(expressions[i].c_str(), nullptr, nullptr, nullptr);
    for (uint32_t s = 0; s < one->nb_states; ++s)
      if (one->stateType(one, s)) one->setStateType(one, s, static_cast<int32_t>(i + 1));
    all = one;  // single expression in these tests; it comes with its reference
  }
  return all;
}

// A classifier with every member the newest version stores.
ox_classifier *full_classifier() {
  ox_classifier *c = init_ox_classifier();
  c->tokenizer = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-z]"));
  add_count_tokenizer_o(c->tokenizer);
  c->sentence_tokenizer = build_sentence_tkzo(c->tokenizer);
  ++c->sentence_tokenizer->ref_count;
  c->concept_patterns = patterns({"/ab/", "/cd/"}, true);
  c->entry_patterns = patterns({"/ef/"});
  c->lower_concept_patterns = patterns({"/gh/"});
  c->lower_entry_patterns = patterns({"/ij/"});
  c->entry_automaton = automaton_of({"(k)l"});
  c->cis_flag = 1;
  c->cis_concepts = init_hash_long(10);
  add_elt_hash_long(c->cis_concepts, 44, 1);
  c->cis_suffix = strdup_d_string("_ci");
  c->nb_concept_names = 2;
  c->concept_names = names({"one", "two"});
  c->nb_concept_sets = 2;
  c->concept_set_sizes = cells({1, 2});
  c->concept_sets = rows({{0}, {0, 1}});
  c->concept_pattern_sets = {2, cells({1, 0})};
  c->lower_concept_pattern_sets = {1, cells({0})};
  c->nb_entry_sets = 1;
  c->entry_set_sizes = cells({2});
  c->entry_sets = rows({{0, 1}});
  c->nb_entries = 2;
  c->entry_concepts = cells({1, 0});
  c->entry_nb_exports = cells({1, 0});
  c->entry_export_starts = cells({0, 0});
  // One export record: concept 0, text at 0, two groups of 1 and 2 strings.
  c->nb_export_words = 5;
  c->exports = cells({0, 0, 2, 1, 2});
  const std::string texts("a\0b\0c\0", 6);
  c->export_text_size = static_cast<uint32_t>(texts.size());
  c->export_text = static_cast<char *>(kx_alloc(texts.size()));
  std::memcpy(c->export_text, texts.data(), texts.size());
  c->entry_pattern_sets = {1, cells({0})};
  c->lower_entry_pattern_sets = {1, cells({0})};
  c->entry_coref = cells({0, static_cast<int32_t>(ABSENT)});
  c->coref_text_size = 2;
  c->coref_text = text_block("1");
  c->paragraph_tokenizer = build_sentence_tkzo(c->tokenizer);
  ++c->paragraph_tokenizer->ref_count;
  c->case_semantic = init_case_semantic();
  ++c->case_semantic->ref_count;
  c->priorities = init_hash_long(10);
  add_elt_hash_long(c->priorities, 43, 25);
  c->nb_template_offsets = 1;
  c->template_offsets = cells({0});
  c->template_text_size = 6;
  c->template_text = text_block("0:$1,");
  prepare_ox_classifier(c);
  return c;
}

std::string map_text(const ox_set_map &m) {
  if (m.count == ABSENT) return "absent";
  std::string out = std::to_string(m.count) + ":";
  for (uint32_t i = 0; i < m.count; ++i) out += std::to_string(m.values[i]) + ",";
  return out;
}

// What a classifier holds, as text.
std::string summary(const ox_classifier *c) {
  std::string out;
  auto add = [&](const std::string &s) { out += s + " "; };
  auto has = [&](const void *p) { add(p ? "y" : "n"); };
  for (const void *p : {static_cast<const void *>(c->tokenizer), static_cast<const void *>(c->sentence_tokenizer),
                        static_cast<const void *>(c->concept_patterns), static_cast<const void *>(c->entry_patterns),
                        static_cast<const void *>(c->lower_concept_patterns),
                        static_cast<const void *>(c->lower_entry_patterns),
                        static_cast<const void *>(c->entry_automaton), static_cast<const void *>(c->paragraph_tokenizer),
                        static_cast<const void *>(c->case_semantic), static_cast<const void *>(c->priorities)})
    has(p);
  add(std::to_string(c->nb_concept_names) + "/" + std::to_string(c->nb_concept_sets) + "/" +
      std::to_string(c->nb_entry_sets) + "/" + std::to_string(c->nb_entries));
  for (uint32_t i = 0; i < c->nb_concept_names; ++i) add(get_at_static_d_strings(i, c->concept_names));
  for (const ox_set_map *m : {&c->concept_pattern_sets, &c->entry_pattern_sets,
                              &c->lower_concept_pattern_sets, &c->lower_entry_pattern_sets})
    add(map_text(*m));
  for (uint32_t i = 0; i < c->nb_export_words; ++i) add(std::to_string(c->exports[i]));
  add(c->cis_flag ? std::string(c->cis_suffix->buffer) : "-");
  add(std::to_string(c->coref_text_size) + (c->entry_coref ? "c" : "-"));
  add(c->template_text ? std::string(c->template_text) : "-");
  add(std::to_string(get_concept_priority_ox_classifier(c, 43)));
  return out;
}

struct VersionCase {
  int32_t date;
  int32_t version;
};

class ClassifierVersions : public testing::TestWithParam<VersionCase> {};

TEST_P(ClassifierVersions, TheDateSelectsTheVersionAndItReadsBack) {
  EXPECT_EQ(version_for_date_ox_classifier(GetParam().date), GetParam().version);
  Date date(GetParam().date);
  ox_classifier *c = full_classifier();
  const Bytes file = file_of(c);
  EXPECT_EQ(le32(file, 0), 9283749);
  EXPECT_EQ(le32(file, 4), GetParam().version);
  ox_classifier *back = read_from(file, read_ox_classifier);
  ASSERT_NE(back, nullptr);
  // Written again and read, it holds the same (a string's stored room grows
  // by a byte on each read, so the bytes themselves may differ).
  ox_classifier *again = read_from(file_of(back), read_ox_classifier);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(summary(again), summary(back));
  rm_ox_classifier(again, 0);
  const int32_t v = GetParam().version;
  if (v <= 3) {
    EXPECT_EQ(file_of(back), file);
  } else {
    EXPECT_STREQ(back->cis_suffix->buffer, "_ci");
  }
  EXPECT_EQ(back->nb_entries, 2u);
  EXPECT_EQ(back->lower_concept_patterns != nullptr, v >= 4);
  EXPECT_EQ(back->cis_flag, v >= 4 ? 1u : 0u);
  EXPECT_EQ(back->case_semantic != nullptr, v >= 4);
  EXPECT_EQ(back->entry_coref != nullptr, v >= 5);
  EXPECT_EQ(back->priorities != nullptr, v >= 6);
  EXPECT_EQ(back->nb_template_offsets, v == 7 ? 1u : 0u);
  EXPECT_EQ(back->concept_pattern_sets.count, v >= 2 ? 2u : ABSENT);
  dl_tab *record = init_dl_tab(8);
  EXPECT_EQ(get_export_concept_id_ox_classifier(back, 0, 0, record), 0u);
  EXPECT_EQ(get_at_dl_tab(record, 4), 2);
  EXPECT_STREQ(get_export_string_ox_classifier(back, 0, 0), "a");
  free_dl_tab(record);
  rm_ox_classifier(back, 0);
  rm_ox_classifier(c, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, ClassifierVersions,
    testing::Values(VersionCase{20090302, 1}, VersionCase{20090303, 2}, VersionCase{20090514, 2},
                    VersionCase{20090515, 3}, VersionCase{20100104, 3}, VersionCase{20100105, 4},
                    VersionCase{20100324, 4}, VersionCase{20100325, 5}, VersionCase{20100505, 5},
                    VersionCase{20100506, 6}, VersionCase{20100510, 6}, VersionCase{20100511, 7},
                    VersionCase{0, 7}),
    [](const auto &info) { return "date_" + std::to_string(info.param.date); });

std::vector<int32_t> words_after_header(const Bytes &file) {
  std::vector<int32_t> out;
  for (size_t at = 8; at + 4 <= file.size(); at += 4) out.push_back(le32(file, at));
  return out;
}

TEST(ClassifierSections, NoPatternsNoAutomatonWriteNoConceptSection) {
  ox_classifier *c = init_ox_classifier();
  // Fields 3 to 11 absent, then fields 14 to 20 absent.
  EXPECT_EQ(words_after_header(file_of(c)), std::vector<int32_t>(16, 100000000));
  rm_ox_classifier(c, 0);
}

TEST(ClassifierSections, ConceptPatternsAloneWriteNoEntrySection) {
  ox_classifier *c = init_ox_classifier();
  c->concept_patterns = patterns({"/ab/"});
  c->nb_concept_names = 1;
  c->concept_names = names({"one"});
  const Bytes fpat_bytes = bytes_of([&](FILE *f) { write_fpat(f, c->concept_patterns); });
  const Bytes names_bytes = bytes_of([&](FILE *f) { write_static_d_strings(f, c->concept_names); });
  const Bytes file = file_of(c);
  // tokenizer, sentences, tagger; the pattern set; then automaton, entry and
  // lower-case patterns and case-insensitive concepts absent.
  size_t at = 8 + 12 + 4 + fpat_bytes.size();
  for (int k = 0; k < 5; ++k, at += 4) EXPECT_EQ(le32(file, at), 100000000) << k;
  EXPECT_EQ(le32(file, at), 1);  // the concept names
  at += 4 + names_bytes.size();
  EXPECT_EQ(le32(file, at), 0);  // no concept sets, and no entry section
  at += 4;
  std::vector<int32_t> tail;
  for (; at + 4 <= file.size(); at += 4) tail.push_back(le32(file, at));
  EXPECT_EQ(tail, std::vector<int32_t>(7, 100000000));
  ox_classifier *back = read_from(file, read_ox_classifier);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nb_entries, 0u);
  rm_ox_classifier(back, 0);
  rm_ox_classifier(c, 0);
}

TEST(ClassifierSections, AbsentMapsStayAbsent) {
  ox_classifier *c = full_classifier();
  kx_free(c->concept_pattern_sets.values);
  c->concept_pattern_sets = {ABSENT, nullptr};
  kx_free(c->entry_pattern_sets.values);
  c->entry_pattern_sets = {0, nullptr};  // empty: version 7 writes it as absent
  Bytes two;
  {
    Date date(20090401);
    two = file_of(c);
  }
  ox_classifier *back = read_from(two, read_ox_classifier);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->concept_pattern_sets.count, ABSENT);
  EXPECT_EQ(back->entry_pattern_sets.count, 0u);
  ox_classifier *seven = read_from(file_of(back), read_ox_classifier);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->concept_pattern_sets.count, ABSENT);
  EXPECT_EQ(seven->entry_pattern_sets.count, ABSENT);
  rm_ox_classifier(seven, 0);
  rm_ox_classifier(back, 0);
  rm_ox_classifier(c, 0);
}

TEST(ClassifierSections, NoEntriesGoStraightToTheEntryMaps) {
  ox_classifier *c = init_ox_classifier();
  c->entry_patterns = patterns({"/ef/"});
  c->entry_pattern_sets = {1, cells({0})};
  const Bytes file = file_of(c);
  ox_classifier *back = read_from(file, read_ox_classifier);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nb_entries, 0u);
  EXPECT_EQ(back->entry_pattern_sets.count, 1u);
  rm_ox_classifier(back, 0);
  rm_ox_classifier(c, 0);
}

TEST(ClassifierGetters, NeutralAnswersOutOfRange) {
  ox_classifier *c = full_classifier();
  EXPECT_EQ(get_concept_priority_ox_classifier(c, 43), 25u);
  EXPECT_EQ(get_concept_priority_ox_classifier(c, 44), 10u);
  EXPECT_EQ(get_nb_entries_for_entry_set_ox_classifier(c, 0), 2u);
  EXPECT_EQ(get_nb_entries_for_entry_set_ox_classifier(c, 1), 0u);
  EXPECT_EQ(get_nb_concepts_for_concept_set_ox_classifier(c, 2), 0u);
  EXPECT_EQ(nb_exports_ox_classifier(c, 5), 0u);
  EXPECT_STREQ(get_is_coref_export_ox_classifier(c, 0), "1");
  EXPECT_EQ(get_is_coref_export_ox_classifier(c, 1), nullptr);
  EXPECT_EQ(is_cis_concept_ox_classifier(c, 44), 1);
  EXPECT_EQ(is_cis_concept_ox_classifier(c, 43), 0);
  rm_ox_classifier(c, 0);
  ox_classifier *bare = init_ox_classifier();
  EXPECT_EQ(get_concept_priority_ox_classifier(bare, 43), 10u);
  rm_ox_classifier(bare, 0);
}

// A chunk with hand-made words: the framed word string's map and the text's
// character map as the lattice gives them.
struct Chunk {
  std::string text;
  std::vector<std::pair<int32_t, int32_t>> words;  // first and last byte
  std::string word_string;
  dl_tab *word_map = init_dl_tab(64), *char_map = init_dl_tab(64);
  dl_tab *starts = init_dl_tab(16), *ends = init_dl_tab(16), *sentences = init_dl_tab(16);
  Chunk(std::string t, std::vector<std::pair<int32_t, int32_t>> w) : text(std::move(t)), words(std::move(w)) {
    set_at_dl_tab(word_map, 0, 0);
    for (size_t k = 0; k < words.size(); ++k) {
      if (k) word_string += '/';
      const size_t b = word_string.size();
      word_string += text.substr(words[k].first, words[k].second - words[k].first + 1);
      for (size_t x = k ? b : 1; x <= word_string.size(); ++x)
        set_at_dl_tab(word_map, static_cast<uint32_t>(x), static_cast<int32_t>(k));
      set_at_dl_tab(starts, static_cast<uint32_t>(k), words[k].first);
      set_at_dl_tab(ends, static_cast<uint32_t>(k), words[k].second);
      set_at_dl_tab(sentences, static_cast<uint32_t>(k), 0);
    }
    for (size_t i = 0; i < text.size(); ++i) {
      int32_t w = static_cast<int32_t>(ABSENT);
      for (size_t k = 0; k < words.size(); ++k)
        if (static_cast<int32_t>(i) <= words[k].second) {
          w = static_cast<int32_t>(k);
          break;
        }
      set_at_dl_tab(char_map, static_cast<uint32_t>(i), w);
    }
  }
  ~Chunk() {
    for (dl_tab *t : {word_map, char_map, starts, ends, sentences}) free_dl_tab(t);
  }
  // With the maps; the same by spans (the word string's separators and the
  // words' own spans) must find the same.
  void extract(ox_classifier_results *r, const ox_classifier *c, ox_classifier_engine *e) const;
};

struct Found {
  uint32_t set, first, last, start, end;
  std::string info;
  bool operator==(const Found &o) const {
    return set == o.set && first == o.first && last == o.last && start == o.start &&
           end == o.end && info == o.info;
  }
};

void PrintTo(const Found &f, std::ostream *os) {
  *os << f.set << ":" << f.first << "-" << f.last << "@" << f.start << "-" << f.end << " " << f.info;
}

std::vector<Found> entry_matches(const ox_classifier_results *r) {
  std::vector<Found> out;
  for (uint32_t i = 0; i < r->nb_entry_set_matches; ++i)
    out.push_back({get_entry_set_id_ox_classifier_result(r, i),
                   static_cast<uint32_t>(get_at_dl_tab(r->entry_set_start_words, i)),
                   static_cast<uint32_t>(get_at_dl_tab(r->entry_set_end_words, i)),
                   static_cast<uint32_t>(get_at_dl_tab(r->entry_set_char_starts, i)),
                   static_cast<uint32_t>(get_at_dl_tab(r->entry_set_char_ends, i)),
                   get_entry_set_info_ox_classifier_result(nullptr, r, i)});
  return out;
}

std::vector<Found> concept_matches(const ox_classifier_results *r) {
  std::vector<Found> out;
  for (uint32_t i = 0; i < r->nb_concept_set_matches; ++i)
    out.push_back({get_concept_set_id_ox_classifier_result(r, i),
                   static_cast<uint32_t>(get_at_dl_tab(r->concept_set_start_words, i)),
                   static_cast<uint32_t>(get_at_dl_tab(r->concept_set_end_words, i)),
                   static_cast<uint32_t>(get_at_dl_tab(r->concept_set_char_starts, i)),
                   static_cast<uint32_t>(get_at_dl_tab(r->concept_set_char_ends, i)),
                   get_concept_set_info_ox_classifier_result(nullptr, r, i)});
  return out;
}

void Chunk::extract(ox_classifier_results *r, const ox_classifier *c, ox_classifier_engine *e) const {
  extract_ox_classifier(r, text.c_str(), word_string.c_str(), word_map, char_map,
                        word_string.c_str(), word_map, starts, ends, sentences,
                        static_cast<uint32_t>(words.size()), c, e);
  std::vector<int32_t> separators;
  for (size_t i = 0; i < word_string.size(); ++i)
    if (word_string[i] == '/') separators.push_back(static_cast<int32_t>(i));
  const ox_word_spans spans{separators.data(), static_cast<uint32_t>(separators.size())};
  ox_classifier_results *by_spans = init_ox_classifier_results();
  extract_ox_classifier(by_spans, text.c_str(), word_string.c_str(), nullptr, nullptr,
                        word_string.c_str(), word_map, starts, ends, sentences,
                        static_cast<uint32_t>(words.size()), c, e, &spans);
  EXPECT_EQ(entry_matches(by_spans), entry_matches(r));
  EXPECT_EQ(concept_matches(by_spans), concept_matches(r));
  rm_ox_classifier_results(by_spans, 0);
}

struct Extraction : testing::Test {
  ox_classifier *c = init_ox_classifier();
  ox_classifier_results *r = init_ox_classifier_results();
  ox_classifier_engine *e = init_ox_classifier_engine();
  ~Extraction() override {
    rm_ox_classifier(c, 0);
    rm_ox_classifier_results(r, 0);
    rm_ox_classifier_engine(e, 0);
  }
  void with_automaton(const std::string &expression) {
    c->entry_automaton = automaton_of({expression});
    prepare_ox_classifier(c);
  }
};

TEST_F(Extraction, ASeparatorAloneIsNoConceptButAnEntry) {
  c->concept_patterns = patterns({"/"});
  c->entry_patterns = patterns({"/"});
  Chunk chunk("ab cd ef", {{0, 1}, {3, 4}, {6, 7}});
  chunk.extract(r, c, e);
  EXPECT_EQ(concept_matches(r), std::vector<Found>{});
  // The separators between the words: first word after, last word before.
  EXPECT_EQ(entry_matches(r), (std::vector<Found>{{0, 1, 0, 3, 1, ""}, {0, 2, 1, 6, 4, ""}}));
}

TEST_F(Extraction, WordPatternsGiveTheirSetsAndInfo) {
  c->concept_patterns = patterns({"/ab/cd/", "/cd/"}, true);
  c->concept_pattern_sets = {2, cells({5, 6})};
  Chunk chunk("ab cd ef", {{0, 1}, {3, 4}, {6, 7}});
  chunk.extract(r, c, e);
  // Both end at the same byte; the nearer start comes first.
  EXPECT_EQ(concept_matches(r), (std::vector<Found>{{6, 1, 1, 3, 4, "info1"}, {5, 0, 1, 0, 4, "info0"}}));
}

TEST_F(Extraction, AContainingMatchDropsTheContainedOne) {
  with_automaton("a bcdefghi jklm|bcdefghi");
  Chunk chunk("a bcdefghi jklm", {{0, 0}, {2, 9}, {11, 14}});
  chunk.extract(r, c, e);
  EXPECT_EQ(entry_matches(r), (std::vector<Found>{{0, 0, 2, 0, 14, ""}}));
}

TEST_F(Extraction, CrossingMatchesBothStayAndTheLaterContainsTheThird) {
  with_automaton("abcdefghij|fghijklmno|ghijklm");
  Chunk chunk("abcdefghijklmno", {{0, 4}, {5, 5}, {6, 9}, {10, 12}, {13, 14}});
  chunk.extract(r, c, e);
  EXPECT_EQ(entry_matches(r), (std::vector<Found>{{0, 0, 2, 0, 9, ""}, {0, 1, 4, 5, 14, ""}}));
}

// Matches over many words, and one far after the one before, find their
// first and last words as the maps give them.
TEST_F(Extraction, MatchesOverManyWordsAndFarApartFindTheirWords) {
  with_automaton("a|b c d e f g h i j k l m|y z");
  std::string text;
  std::vector<std::pair<int32_t, int32_t>> words;
  for (char ch = 'a'; ch <= 'z'; ++ch) {
    if (!text.empty()) text += ' ';
    words.emplace_back(static_cast<int32_t>(text.size()), static_cast<int32_t>(text.size()));
    text += ch;
  }
  Chunk chunk(text, words);
  chunk.extract(r, c, e);
  EXPECT_EQ(entry_matches(r),
            (std::vector<Found>{{0, 0, 0, 0, 0, ""}, {0, 1, 12, 2, 24, ""}, {0, 24, 25, 48, 50, ""}}));
}

TEST_F(Extraction, AMatchInsideAWordIsDropped) {
  with_automaton("abc");
  Chunk chunk("xabc abc", {{0, 3}, {5, 7}});
  chunk.extract(r, c, e);
  EXPECT_EQ(entry_matches(r), (std::vector<Found>{{0, 1, 1, 5, 7, ""}}));
}

TEST_F(Extraction, AMatchPastTheLastWordIsDropped) {
  with_automaton("c d");
  Chunk chunk("ab c d", {{0, 1}});  // "c d" lies after the last word
  chunk.extract(r, c, e);
  EXPECT_EQ(entry_matches(r), std::vector<Found>{});
}

TEST_F(Extraction, TemplatesFillInTheGroups) {
  with_automaton("(a)b");
  c->nb_template_offsets = 1;
  c->template_offsets = cells({0});
  c->template_text = text_block("3:$1-$2,4:x$");
  c->template_text_size = 13;
  Chunk chunk("ab", {{0, 1}});
  chunk.extract(r, c, e);
  EXPECT_EQ(entry_matches(r), (std::vector<Found>{{0, 0, 0, 0, 1, "3:a-$2,4:x$"}}));
}

TEST_F(Extraction, AGroupClosingAtTheEndOfTheTextCloses) {
  with_automaton("([a-z]+)");
  c->nb_template_offsets = 1;
  c->template_offsets = cells({0});
  c->template_text = text_block("0:$1");
  c->template_text_size = 5;
  Chunk chunk("xy", {{0, 1}});
  chunk.extract(r, c, e);
  EXPECT_EQ(entry_matches(r), (std::vector<Found>{{0, 0, 0, 0, 1, "0:xy"}}));
}

// Allocations above 256 MB fail, as under a memory limit.
void *small_alloc(size_t n) { return n > (size_t{256} << 20) ? nullptr : std::malloc(n); }
void *small_realloc(void *p, size_t n) { return n > (size_t{256} << 20) ? nullptr : std::realloc(p, n); }
struct SmallMemory {
  SmallMemory() { set_extern_malloc(small_alloc, small_realloc, std::free); }
  ~SmallMemory() { reset_extern_malloc(); }
};

// The automaton's output sizes a table; one that memory cannot hold is the
// memory hook's message and no automaton match (the table was read past
// its end).
TEST_F(Extraction, AnOutputTooHighForMemoryIsAMessageAndNoMatch) {
  with_automaton("ab");
  for (uint32_t s = 0; s < c->entry_automaton->nb_states; ++s)
    if (c->entry_automaton->stateType(c->entry_automaton, s))
      c->entry_automaton->setStateType(c->entry_automaton, s, 0x20000000);
  prepare_ox_classifier(c);
  Chunk chunk("ab", {{0, 1}});
  RecordingHooks hooks;
  int32_t done = 0;
  {
    SmallMemory limit;
    done = extract_ox_classifier(r, chunk.text.c_str(), chunk.word_string.c_str(), chunk.word_map,
                                 chunk.char_map, chunk.word_string.c_str(), chunk.word_map,
                                 chunk.starts, chunk.ends, chunk.sentences, 1, c, e);
  }
  EXPECT_EQ(done, 0);
  EXPECT_EQ(entry_matches(r), std::vector<Found>{});
  ASSERT_FALSE(hooks.reports().empty());
  EXPECT_EQ(hooks.reports().front().level, KX_LEVEL_MEMORY);
}

TEST(ClassifierTemplates, PiecesAndReferences) {
  d_string *out = init_d_string(10);
  const int32_t groups[] = {0, 1, 3, 3};
  const char text[] = "ab x";
  for (const auto &[t, expected] : std::vector<std::pair<std::string, std::string>>{
           {"1:$1,2:$2", "1:ab,2:x"},
           {"1:$3", "1:$3"},
           {"$1:$1", "$1:ab"},
           {"1:$0 $12", "1:$0 $12"},
           {"no head", "no head"},
           {"1:a,b,", "1:a,b,"}}) {
    expand_template_ox_classifier(out, t.c_str(), text, 2, groups);
    EXPECT_EQ(std::string(out->buffer), expected) << t;
  }
  free_d_string(out);
}

// Damaged files: cut anywhere, or counts and numbers that do not agree.
TEST(ClassifierDamage, EveryCutGivesNone) {
  ox_classifier *c = full_classifier();
  const Bytes file = file_of(c);
  rm_ox_classifier(c, 0);
  RecordingHooks hooks;
  for (size_t n = 0; n < file.size(); n += 1)
    EXPECT_EQ(read_from(Bytes(file.begin(), file.begin() + static_cast<long>(n)), read_ox_classifier), nullptr) << n;
}

// Every final state of the entry automaton with this type.
void final_types(ox_classifier *c, int32_t type) {
  FSOBJECT *a = c->entry_automaton;
  for (uint32_t s = 0; s < a->nb_states; ++s)
    if (a->stateType(a, s)) a->setStateType(a, s, type);
}

struct Tamper {
  std::string name;
  std::function<void(ox_classifier *)> damage;
};

class ClassifierInconsistent : public testing::TestWithParam<Tamper> {};

TEST_P(ClassifierInconsistent, IsRefused) {
  ox_classifier *c = full_classifier();
  GetParam().damage(c);
  const Bytes file = file_of(c);
  rm_ox_classifier(c, 0);
  RecordingHooks hooks;
  EXPECT_EQ(read_from(file, read_ox_classifier), nullptr);
  EXPECT_TRUE(hooks.saw("Bad ox_classifier in file."));
}

void PrintTo(const Tamper &t, std::ostream *os) { *os << t.name; }

INSTANTIATE_TEST_SUITE_P(
    Fields, ClassifierInconsistent,
    testing::Values(
        Tamper{"entry_concept_past_the_names", [](ox_classifier *c) { c->entry_concepts[0] = 2; }},
        Tamper{"export_past_the_words", [](ox_classifier *c) { c->entry_export_starts[0] = 4; }},
        Tamper{"export_text_offset", [](ox_classifier *c) { c->exports[1] = 6; }},
        Tamper{"entry_set_size", [](ox_classifier *c) { c->entry_set_sizes[0] = 3; }},
        Tamper{"coref_offset", [](ox_classifier *c) { c->entry_coref[0] = 2; }},
        Tamper{"template_offset", [](ox_classifier *c) { c->template_offsets[0] = 6; }},
        // The final types of the entry automaton name entry sets from 1.
        Tamper{"final_type_past_the_entry_sets", [](ox_classifier *c) { final_types(c, 2); }},
        Tamper{"negative_final_type", [](ox_classifier *c) { final_types(c, -3); }},
        Tamper{"final_type_of_a_changed_word", [](ox_classifier *c) { final_types(c, 0x3b9aca01); }}),
    [](const auto &info) { return info.param.name; });

// The entry walker's walks from neighbouring starts share their steps once
// they meet in a state; each start's match must stay the one a walk from
// that start alone finds (the walker over the text from there on: no walk
// before it to meet).
struct WalkCase {
  std::string name, expression, text;
};

void PrintTo(const WalkCase &c, std::ostream *os) { *os << c.name; }

class EntryWalkerStarts : public testing::TestWithParam<WalkCase> {};

std::vector<std::string> walked(const ox_entry_walker *w, const std::string &text, dl_tab *scratch,
                                size_t from = 0, bool first_only = false) {
  dl_tab *positions = init_dl_tab(16), *outputs = init_dl_tab(16), *counts = init_dl_tab(16);
  const int32_t n = match_ox_entry_walker(w, text.c_str() + from, positions, outputs, counts,
                                          nullptr, scratch);
  std::vector<std::string> out;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t start = get_at_dl_tab(positions, 2 * k) + static_cast<int32_t>(from);
    if (first_only && start != static_cast<int32_t>(from)) break;
    out.push_back(std::to_string(start) + "-" +
                  std::to_string(get_at_dl_tab(positions, 2 * k + 1) + static_cast<int32_t>(from)) +
                  ":" + std::to_string(get_at_dl_tab(outputs, k)));
    if (first_only) break;
  }
  for (dl_tab *t : {positions, outputs, counts}) free_dl_tab(t);
  return out;
}

TEST_P(EntryWalkerStarts, EachStartKeepsTheMatchOfItsOwnWalk) {
  FSOBJECT *a = automaton_of({GetParam().expression});
  ox_entry_walker *w = build_ox_entry_walker(a);
  ASSERT_NE(w, nullptr);
  const std::string &text = GetParam().text;
  std::vector<std::string> alone;
  for (size_t i = 0; i < text.size(); ++i)
    for (const std::string &m : walked(w, text, nullptr, i, true)) alone.push_back(m);
  EXPECT_FALSE(alone.empty());
  dl_tab *scratch = init_dl_tab(4);
  EXPECT_EQ(walked(w, text, scratch), alone);
  // A warm work table, longer than the text, changes nothing.
  EXPECT_EQ(walked(w, text.substr(0, text.size() / 2), scratch),
            walked(w, text.substr(0, text.size() / 2), nullptr));
  EXPECT_EQ(walked(w, text, scratch), alone);
  free_dl_tab(scratch);
  free_ox_entry_walker(w);
  rm_fsobject(a);
}

INSTANTIATE_TEST_SUITE_P(
    Expressions, EntryWalkerStarts,
    testing::Values(
        // A letter loop that every start inside a word joins.
        WalkCase{"addresses", "[a-z][a-z.]*@[a-z]+([.][a-z]+)*",
                 "mail ab.cd@ef.gh or x@y, not @z; q.r@s.t.u and ww@w"},
        // An own match before the meeting, none after it.
        WalkCase{"short_words_and_a_loop", "ab|b[a-z]*q|[a-z]+@x",
                 "zab abq bbbq cab@x ab@y abab"},
        // Ends past the meeting byte, and a shorter one of its own.
        WalkCase{"nested_lengths", "a|aa|aaaa|ba+", "aaaaa baaa aab aaaaaaaaa"},
        // Walks that meet on the byte where both end.
        WalkCase{"meeting_on_the_last_byte", "[a-z]*b", "ab cab xxab abab b"},
        // Group moves inside the words.
        WalkCase{"groups", "(k)l+|kl(m)", "kllm klm kkll lkl"}),
    [](const testing::TestParamInfo<WalkCase> &i) { return i.param.name; });

}  // namespace
