// Oxle results: facts and concepts added against a chunk's lattice (byte
// spans, contexts by sentence, word and character concordance), merging a
// chunk into the whole text's result, sorting by offset, the getters out of
// range, clearing a result reused over documents, and the text displays.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/alph_o.h"
#include "fst/hash_string_alph_o.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_result.h"
#include "oxle/ti/ti.h"

namespace {

constexpr uint32_t ABSENT = 100000000;

// A lattice over "Ann met Bob. Then Bob left Paris today" (two sentences),
// and a rule object whose alphabet names the labels.
struct Chunk {
  ox *rules = init_ox();
  ti *l = init_ti();
  const std::string text = "Ann met Bob. Then Bob left Paris today";
  uint32_t person, city, meet, who;
  Chunk() {
    hash_string *names = init_hash_string(10, 0);
    set_id_mapping_hash_string(names);
    rules->alph = hash_string_to_alph_o(names);
    add_count_alph_o(rules->alph);  // the lattice's alphabet set releases one reference
    person = inAddString_alph_o(rules->alph, "PERSON");
    city = inAddString_alph_o(rules->alph, "CITY");
    meet = inAddString_alph_o(rules->alph, "MEET");
    who = inAddString_alph_o(rules->alph, "WHO");
    set_input_string_ti(l, text.c_str());
    sync_alph_ti(l, rules->alph);
    // Words: Ann met Bob . | Then Bob left Paris today
    const std::vector<std::pair<int, int>> spans = {{0, 2},   {4, 6},   {8, 10},  {11, 11}, {13, 16},
                                                    {18, 20}, {22, 25}, {27, 31}, {33, 37}};
    const std::vector<int> sentences = {0, 0, 0, 0, 1, 1, 1, 1, 1};
    for (uint32_t j = 0; j < spans.size(); ++j) {
      set_at_dl_tab(l->word_start, j, spans[j].first);
      set_at_dl_tab(l->word_end, j, spans[j].second);
      set_at_dl_tab(l->word_sentence, j, sentences[j]);
    }
    l->nb_words = static_cast<uint32_t>(spans.size());
  }
  ~Chunk() {
    rm_ti(l, rules, 0);
    rm_ox(rules, 0);
  }
  Chunk(const Chunk &) = delete;
  uint32_t info(const char *text) { return add_if_absent_hash_string_id(text, l->info_strings); }
};

std::string captured(const std::function<void()> &print) {
  testing::internal::CaptureStdout();
  print();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

std::string context_of(ox_result *r, uint32_t i) {
  d_string *out = init_d_string(10);
  get_fact_matching_string_with_concordance_ox_result(out, i, r);
  std::string s = out->buffer;
  free_d_string(out);
  return s;
}

TEST(OxleResultFacts, TheContextFollowsTheConcordanceSettings) {
  struct Row {
    const char *name;
    uint32_t first, end, words, chars;
    const char *context;
  };
  const std::vector<Row> rows = {
      {"sentence context from word 0", 0, 2, ABSENT, 0, "Ann met Bob."},
      {"sentence context ends with its sentence", 5, 6, ABSENT, 0, "Then Bob left Paris today"},
      {"sentence context over two sentences", 2, 5, ABSENT, 0, "Ann met Bob. Then Bob left Paris today"},
      {"word concordance 2 around words 1 to 3", 1, 3, 2, 0, "Ann met Bob. Then"},
      {"word concordance capped at the last word", 7, 9, 2, 0, "Bob left Paris today"},
      {"character concordance", 5, 6, 0, 3, "en Bob le"},
      {"character concordance capped at both ends", 0, 1, 0, 100, "Ann met Bob. Then Bob left Paris today"},
      {"no concordance: the match", 5, 7, 0, 0, "Bob left"},
  };
  for (const Row &row : rows) {
    Chunk c;
    ox_result *r = init_ox_result();
    EXPECT_EQ(add_fact_ox_result(r, c.meet, row.first, row.end, row.words, row.chars, c.l), 0u);
    EXPECT_EQ(context_of(r, 0), row.context) << row.name;
    rm_ox_result(r, 0);
  }
}

TEST(OxleResultFacts, AFactHoldsItsSpanTextAndArguments) {
  Chunk c;
  ox_result *r = init_ox_result();
  const uint32_t f = add_fact_ox_result(r, c.meet, 0, 3, 0, 0, c.l);
  EXPECT_EQ(add_fact_arg_ox_result(r, f, c.who, 0, 1, c.rules, c.l), 1u);
  EXPECT_EQ(add_fact_arg_ox_result(r, f, c.who, 2, 3, c.rules, c.l), 1u);
  uint32_t cs = 0, ce = 0, first = 0, end = 0;
  ASSERT_EQ(get_fact_pos_ox_result(&cs, &ce, &first, &end, 0, r), 1u);
  EXPECT_EQ(std::vector<uint32_t>({cs, ce, first, end}), std::vector<uint32_t>({0, 10, 0, 3}));
  EXPECT_EQ(get_fact_nb_args_ox_result(0, r), 2u);
  d_string *label = init_d_string(10), *text = init_d_string(10);
  ASSERT_EQ(get_fact_arg_ox_result(label, text, 0, 1, r, c.rules), 1u);
  EXPECT_STREQ(label->buffer, "WHO");
  EXPECT_STREQ(text->buffer, "Bob");
  ASSERT_EQ(get_fact_predicate_ox_result(label, 0, r, c.rules), 1u);
  EXPECT_STREQ(label->buffer, "MEET");
  ASSERT_EQ(get_fact_matching_string_ox_result(text, 0, r), 1u);
  EXPECT_STREQ(text->buffer, "Ann met Bob");
  free_d_string(label);
  free_d_string(text);
  rm_ox_result(r, 0);
}

TEST(OxleResultGetters, AnIndexOutOfRangeAnswersNeutrally) {
  Chunk c;
  ox_result *r = init_ox_result();
  const uint32_t f = add_fact_ox_result(r, c.meet, 0, 1, 0, 0, c.l);
  add_fact_arg_ox_result(r, f, c.who, 0, 1, c.rules, c.l);
  add_concept_ox_result(r, c.person, 0, 1, ABSENT, c.l);
  d_string *out = init_d_string(10), *text = init_d_string(10);
  strcpy_d_string(out, "kept");
  uint32_t v[4] = {7, 7, 7, 7};
  EXPECT_EQ(get_fact_predicate_ox_result(out, 1, r, c.rules), 0u);
  EXPECT_EQ(get_fact_pos_ox_result(&v[0], &v[1], &v[2], &v[3], 1, r), 0u);
  EXPECT_EQ(get_fact_matching_string_ox_result(out, 1, r), 0u);
  EXPECT_EQ(get_fact_matching_string_with_concordance_ox_result(out, 1, r), 0u);
  EXPECT_EQ(get_fact_nb_args_ox_result(1, r), ABSENT);
  EXPECT_EQ(get_fact_arg_ox_result(out, text, 0, 1, r, c.rules), 0u);
  EXPECT_EQ(get_concept_ox_result(out, 1, r, c.rules), 0u);
  EXPECT_EQ(get_concept_pos_ox_result(&v[0], &v[1], &v[2], &v[3], 1, r, c.rules), 0u);
  EXPECT_EQ(get_concept_matching_string_ox_result(out, 1, r, c.rules), 0u);
  EXPECT_EQ(get_concept_info_string_ox_result(out, 1, r, c.rules), 0u);
  // No root: 0 and out as it was; no export label: 0 and out emptied.
  EXPECT_EQ(get_concept_match_root_ox_result(out, 0, r, c.rules), 0u);
  EXPECT_STREQ(out->buffer, "kept");
  EXPECT_EQ(get_concept_export_ox_result(out, 0, r, c.rules), 0u);
  EXPECT_STREQ(out->buffer, "");
  EXPECT_EQ(std::vector<uint32_t>(v, v + 4), std::vector<uint32_t>({7, 7, 7, 7}));
  free_d_string(out);
  free_d_string(text);
  rm_ox_result(r, 0);
}

TEST(OxleResultConcepts, InfoRootAndExportLabelAreKeptPerConcept) {
  Chunk c;
  ox_result *r = init_ox_result();
  add_concept_ox_result(r, c.person, 0, 1, c.info("given name"), c.l);
  add_concept_with_root_ox_result(r, c.city, 7, 8, ABSENT, "paris", nullptr, c.l);
  add_concept_ox_result_with_export_labels(r, c.person, 5, 6, ABSENT, "Bob", c.l);
  d_string *out = init_d_string(10);
  ASSERT_EQ(get_concept_info_string_ox_result(out, 0, r, c.rules), 1u);
  EXPECT_STREQ(out->buffer, "given name");
  ASSERT_EQ(get_concept_match_root_ox_result(out, 1, r, c.rules), 1u);
  EXPECT_STREQ(out->buffer, "paris");
  ASSERT_EQ(get_concept_export_ox_result(out, 2, r, c.rules), 1u);
  EXPECT_STREQ(out->buffer, "Bob");
  ASSERT_EQ(get_concept_matching_string_ox_result(out, 1, r, c.rules), 1u);
  EXPECT_STREQ(out->buffer, "Paris");
  free_d_string(out);
  rm_ox_result(r, 0);
}

TEST(OxleResultMerge, AChunkShiftsByTheWordsAndBytesBeforeIt) {
  Chunk c;
  ox_result *whole = init_ox_result();
  whole->nb_words = 7;
  ox_result *chunk = init_ox_result();
  chunk->nb_words = 10;
  const uint32_t f = add_fact_ox_result(chunk, c.meet, 0, 3, 0, 0, c.l);
  add_fact_arg_ox_result(chunk, f, c.who, 2, 3, c.rules, c.l);
  add_concept_with_root_ox_result(chunk, c.city, 7, 8, c.info("capital"), "paris", "Paris", c.l);
  EXPECT_EQ(append_ox_result(whole, c.text.c_str(), 32768, chunk, c.rules), 1u);
  EXPECT_EQ(whole->nb_words, 17);
  uint32_t cs, ce, first, end;
  ASSERT_EQ(get_fact_pos_ox_result(&cs, &ce, &first, &end, 0, whole), 1u);
  EXPECT_EQ(std::vector<uint32_t>({cs, ce, first, end}),
            std::vector<uint32_t>({32768, 32778, 7, 10}));
  ASSERT_EQ(get_concept_pos_ox_result(&cs, &ce, &first, &end, 0, whole, c.rules), 1u);
  EXPECT_EQ(std::vector<uint32_t>({cs, ce, first, end}),
            std::vector<uint32_t>({32795, 32799, 14, 15}));
  d_string *out = init_d_string(10);
  std::string all;
  for (auto get : {get_concept_info_string_ox_result, get_concept_match_root_ox_result,
                   get_concept_export_ox_result}) {
    get(out, 0, whole, c.rules);
    all += std::string(out->buffer) + "|";
  }
  EXPECT_EQ(all, "capital|paris|Paris|");
  d_string *text = init_d_string(10);
  ASSERT_EQ(get_fact_arg_ox_result(out, text, 0, 0, whole, c.rules), 1u);
  EXPECT_STREQ(text->buffer, "Bob");
  EXPECT_EQ(get_at_dl2_tab(whole->arg_word_start, 0, 0), 9);
  free_d_string(out);
  free_d_string(text);
  rm_ox_result(chunk, 0);
  rm_ox_result(whole, 0);
}

TEST(OxleResultSort, ConceptsSortByStartThenEndAndFactsStay) {
  Chunk c;
  ox_result *r = init_ox_result();
  add_fact_ox_result(r, c.meet, 5, 6, 0, 0, c.l);
  add_fact_ox_result(r, c.meet, 0, 1, 0, 0, c.l);
  add_concept_ox_result(r, c.city, 7, 8, ABSENT, c.l);
  add_concept_ox_result(r, c.person, 0, 3, ABSENT, c.l);
  add_concept_ox_result(r, c.person, 0, 1, ABSENT, c.l);
  sort_by_offset_ox_result(r);
  std::string order;
  d_string *out = init_d_string(10);
  for (uint32_t i = 0; i < 3; ++i) {
    get_concept_matching_string_ox_result(out, i, r, c.rules);
    order += std::string(out->buffer) + "|";
  }
  EXPECT_EQ(order, "Ann|Ann met Bob|Paris|");
  get_fact_matching_string_ox_result(out, 0, r);
  EXPECT_STREQ(out->buffer, "Bob");
  // Without concepts the facts are sorted.
  r->nb_concepts = 0;
  sort_by_offset_ox_result(r);
  get_fact_matching_string_ox_result(out, 0, r);
  EXPECT_STREQ(out->buffer, "Ann");
  free_d_string(out);
  rm_ox_result(r, 0);
}

TEST(OxleResultClear, AClearedResultAnswersAsEmptyAndDoesNotGrow) {
  Chunk c;
  ox_result *r = init_ox_result();
  for (int document = 0; document < 50; ++document) {
    clear_ox_result(r);
    add_concept_ox_result_with_export_labels(r, c.person, 0, 1, ABSENT, "Ann", c.l);
    add_concept_with_root_ox_result(r, c.city, 7, 8, ABSENT, "paris", nullptr, c.l);
  }
  // Export labels and roots start again with each document.
  EXPECT_EQ(get_nb_strings_d_strings(r->export_strings), 1u);
  EXPECT_EQ(get_nb_strings_d_strings(r->root_strings), 1u);
  EXPECT_EQ(get_at_dl_tab(r->concept_export_index, 0), 0);
  d_string *out = init_d_string(10);
  ASSERT_EQ(get_concept_export_ox_result(out, 0, r, c.rules), 1u);
  EXPECT_STREQ(out->buffer, "Ann");
  clear_ox_result(r);
  EXPECT_EQ(get_nb_facts_ox_result(r), 0u);
  EXPECT_EQ(get_nb_concepts_ox_result(r), 0u);
  EXPECT_EQ(r->nb_words, 0);
  EXPECT_EQ(get_concept_ox_result(out, 0, r, c.rules), 0u);
  free_d_string(out);
  rm_ox_result(r, 0);
}

TEST(OxleResultRelease, OnlyTheOwnerReleasesAndACountAboveOneDecrements) {
  ox_result *r = init_ox_result();
  r->owner = 3;
  r->ref_count = 2;
  rm_ox_result(r, 0);
  EXPECT_EQ(r->ref_count, 2);
  rm_ox_result(r, 3);
  EXPECT_EQ(r->ref_count, 1);
  rm_ox_result(r, 3);  // freed: the sanitizer build sees a leak otherwise
}

// A result of one fact with two arguments and two concepts.
struct Shown : Chunk {
  ox_result *r = init_ox_result();
  Shown() {
    const uint32_t f = add_fact_ox_result(r, meet, 0, 3, 0, 0, l);
    add_fact_arg_ox_result(r, f, who, 0, 1, rules, l);
    add_fact_arg_ox_result(r, f, who, 2, 3, rules, l);
    add_concept_with_root_ox_result(r, person, 5, 6, info("male"), "bob", "Robert", l);
    add_concept_ox_result(r, city, 7, 8, ABSENT, l);
  }
  ~Shown() { rm_ox_result(r, 0); }
};

const char *fact_block =
    "1 facts:\n"
    "\n-----------------\n"
    "FACT 0: [0(0)-3(10)] /MEET/: Ann met Bob\n"
    "2 ARGS:\n"
    "ARG 0 [WHO] : Ann\n"
    "ARG 1 [WHO] : Bob\n"
    "\n-----------------\n";

TEST(OxleResultDisplay, EveryFormPrintsItsBlocksExactly) {
  struct Row {
    const char *name;
    std::function<void(Shown &)> print;
    std::string expected;
  };
  const std::string facts = fact_block;
  const std::string with_offset =
      "1 facts:\n\n-----------------\nFACT 0: [0(100)-3(110)] /MEET/: Ann met Bob\n"
      "CONTEXT: ......Ann met Bob......\n2 ARGS:\nARG 0 [WHO] : Ann\nARG 1 [WHO] : Bob\n"
      "\n-----------------\n";
  const std::vector<Row> rows = {
      {"plain", [](Shown &s) { display_ox_result_std(s.r, "doc", s.rules, nullptr, 0); },
       facts + "2 concepts\nCONCEPT 0: [5(18)-6(20)] /PERSON/: Bob\n"
               "CONCEPT 1: [7(27)-8(31)] /CITY/: Paris\n"},
      {"info", [](Shown &s) { display_ox_result_std_with_info(s.r, "doc", s.rules, "", 0); },
       facts + "2 concepts\nCONCEPT 0: [5(18)-6(20)] /PERSON/: Bob:INFO:{male}\n"
               "CONCEPT 1: [7(27)-8(31)] /CITY/: Paris:INFO:{}\n"},
      {"canonical", [](Shown &s) { display_ox_result_std_with_coref(s.r, "doc", s.rules, "", 0); },
       facts + "2 concepts\nCONCEPT 0: [5(18)-6(20)] /PERSON/: Bob:CANONICAL:{Robert}\n"
               "CONCEPT 1: [7(27)-8(31)] /CITY/: Paris:CANONICAL:{}\n"},
      {"root", [](Shown &s) { display_ox_result_std_with_root(s.r, "doc", s.rules); },
       facts + "2 concepts\nCONCEPT 0: [5(18)-6(20)] /PERSON/: Bob:ROOT:{bob}\n"
               "CONCEPT 1: [7(27)-8(31)] /CITY/: Paris:ROOT:{}\n"},
      {"offset and context",
       [](Shown &s) { display_ox_result_std_with_offset(s.r, "doc", 100, s.rules, "", 1); },
       with_offset + "2 concepts\nCONCEPT 0: [5(118)-6(120)] /PERSON/: Bob\n"
                     "CONCEPT 1: [7(127)-8(131)] /CITY/: Paris\n"},
      {"offset with info",
       [](Shown &s) { display_ox_result_std_with_offset_with_info(s.r, "doc", 1, s.rules, "", 0); },
       "1 facts:\n\n-----------------\nFACT 0: [0(1)-3(11)] /MEET/: Ann met Bob\n2 ARGS:\n"
       "ARG 0 [WHO] : Ann\nARG 1 [WHO] : Bob\n\n-----------------\n"
       "2 concepts\nCONCEPT 0: [5(19)-6(21)] /PERSON/: Bob:INFO:{male}\n"
       "CONCEPT 1: [7(28)-8(32)] /CITY/: Paris:INFO:{}\n"},
      {"-lrt lines never take the offset",
       [](Shown &s) { display_ox_result_std_with_offset(s.r, "doc", 100, s.rules, "-lrt", 0); },
       "1 facts:\n\n-----------------\nFACT 0: [0(100)-3(110)] /MEET/: Ann met Bob\n2 ARGS:\n"
       "ARG 0 [WHO] : Ann\nARG 1 [WHO] : Bob\n\n-----------------\n"
       "doc:PERSON:Bob:18-20\ndoc:CITY:Paris:27-31\n"},
  };
  for (const Row &row : rows) {
    Shown s;
    EXPECT_EQ(captured([&] { row.print(s); }), row.expected) << row.name;
  }
}

TEST(OxleResultDisplay, TheStreamFormsAndTheLineFormAgree) {
  Shown s;
  FILE *f = tmpfile();
  display_ox_result(f, s.r, "doc", s.rules, nullptr, 0);
  display_ox_result_with_root(f, s.r, "doc", s.rules);
  display_ox_result_with_info(f, s.r, "doc", s.rules, "-lrt", 0);
  rewind(f);
  std::string printed;
  for (int ch; (ch = fgetc(f)) != EOF;) printed += static_cast<char>(ch);
  fclose(f);
  const std::string facts = fact_block;
  EXPECT_EQ(printed, facts +
                         "2 concepts\nCONCEPT 0: [5(18)-6(20)] /PERSON/: Bob\n"
                         "CONCEPT 1: [7(27)-8(31)] /CITY/: Paris\n" +
                         facts +
                         "2 concepts\nCONCEPT 0: [5(18)-6(20)] /PERSON/: Bob:ROOT:{bob}\n"
                         "CONCEPT 1: [7(27)-8(31)] /CITY/: Paris:ROOT:{}\n" +
                         facts + "doc:PERSON:Bob:18-20\ndoc:CITY:Paris:27-31\n");
  d_string *out = init_d_string(10);
  strcpy_d_string(out, "old");
  to_lrt_string_ox_result(out, s.r, "doc", s.rules);
  EXPECT_EQ(std::string(out->buffer), facts + "doc:PERSON:Bob:18-20\ndoc:CITY:Paris:27-31\n");
  free_d_string(out);
}

TEST(OxleResultDisplay, AnEmptyResultPrintsOnlyTheConceptHeading) {
  Chunk c;
  ox_result *r = init_ox_result();
  EXPECT_EQ(captured([&] { display_ox_result_std(r, "doc", c.rules, nullptr, 1); }), "0 concepts\n");
  EXPECT_EQ(captured([&] { display_ox_result_std(r, "doc", c.rules, "-lrt", 1); }), "");
  d_string *out = init_d_string(10);
  to_lrt_string_ox_result(out, r, "doc", c.rules);
  EXPECT_STREQ(out->buffer, "");
  free_d_string(out);
  rm_ox_result(r, 0);
}

}  // namespace
