// Known entities into the lattice: the classifier's concept-set and
// entry-set hits as concept items (spans, priorities, info segments, the
// id mismatch), hits of the raw-text automaton added only when new, entry
// exports as dynamic paths, and the concepts object's concepts through the
// concepts service a test registers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hash_long.h"
#include "foundation/hash_string.h"
#include "fst/alph_o.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_context.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox/ox_match.h"
#include "oxle/ox/ox_services.h"
#include "oxle/ox/ox_trigset.h"
#include "oxle/ox/ox_trigset_result.h"
#include "oxle/ox_classifier/ox_classifier.h"
#include "oxle/ti/ti.h"
#include "oxle/ti/ti_build.h"
#include "thesaurus/light_concepts/light_concepts.h"
#include "oxle_support.h"
#include "oxletool_compile.h"
#include "support/recording_hook.h"

namespace {

using oxle_test::cells;
using oxle_test::names;
using oxle_test::rows;
constexpr uint32_t ABSENT = 100000000;
const char *kMismatch = "info id does not match with classifier id \n";

// A chunk tokenized by a compiled rule object, with an engine.
struct Chunk {
  ox *rules;
  ox_engine *e = init_ox_engine();
  ox_context *context = init_ox_context();
  explicit Chunk(const std::string &text,
                 const std::string &rule_text = "tokenizer charset [A-Za-z]\nlist CITY: New York\n") {
    rules = compile_oxle_text(rule_text, "/");
    clear_ox_engine(e);
    clear_trigset_match_result(e->match_result);
    set_input_string_ti(e->ti, text.c_str());
    sync_alph_ti(e->ti, get_alph_ox(rules));
    tokenize_ti(e->ti, rules);
  }
  ~Chunk() {
    rm_ox_engine(e, rules, 0);
    rm_ox_context(context, 0);
    rm_ox(rules, 0);
  }
  Chunk(const Chunk &) = delete;
  ti *l() { return e->ti; }
  // "label[start-end]pN" and the info of every concept item, in id order.
  std::string concepts() {
    std::string out;
    d_string *s = init_d_string(10);
    for (uint32_t id = 0; id < l()->nb_items; ++id) {
      const ti_item *it = get_item_at_ti(l(), id);
      if (it->kind != TI_KIND_CONCEPT || !it->active) continue;
      getDString_alph_o(l()->alph, s, it->label);
      out += std::string(s->buffer) + "[" + std::to_string(it->start) + "-" + std::to_string(it->end) +
             "]p" + std::to_string(it->priority);
      if (it->info != ABSENT) {
        get_elt_hash_string(s, it->info, l()->info_strings);
        out += "{" + std::string(s->buffer) + "}";
      }
      out += " ";
    }
    free_d_string(s);
    return out;
  }
};

TEST(ClassifierPass, AListEntryBecomesAConceptItemWithItsPriority) {
  Chunk c("I love New York", "tokenizer charset [A-Za-z]\nlist CITY: New York\npriority CITY 20\n");
  EXPECT_EQ(match_ox_classifier_ox(c.l(), c.rules, c.context, c.e), 0);
  EXPECT_EQ(c.concepts(), "CITY[2-4]p20 ");
}

// A classifier of ten concepts: set 0 holds concepts 7 and 9, set 1 only 7;
// entry set 0 holds entries 0 and 1 (of concepts 7 and 9).
ox_classifier *hand_classifier() {
  ox_classifier *c = init_ox_classifier();
  c->nb_concept_names = 10;
  c->concept_names = names({"c0", "c1", "c2", "c3", "c4", "c5", "c6", "PERSON", "c8", "TITLE"});
  c->nb_concept_sets = 2;
  c->concept_set_sizes = cells({2, 1});
  c->concept_sets = rows({{7, 9}, {7}});
  c->nb_entry_sets = 2;
  c->entry_set_sizes = cells({2, 1});
  c->entry_sets = rows({{0, 1}, {1}});
  c->nb_entries = 2;
  c->entry_concepts = cells({7, 9});
  c->entry_nb_exports = cells({0, 0});
  c->entry_export_starts = cells({0, 0});
  return c;
}

TEST(ClassifierPass, InfoSegmentsGoToTheirConceptsAndAMismatchIsReported) {
  struct Row {
    const char *name;
    bool entry_sets;
    uint32_t set;
    const char *info;
    std::string items;
    size_t messages;
  };
  const std::vector<Row> rows = {
      {"two concepts, two segments", false, 0, "7:PERSON,9:", "PERSON[3-6]p10{PERSON} TITLE[3-6]p10{} ", 0},
      {"no info at all", false, 0, "", "PERSON[3-6]p10 TITLE[3-6]p10 ", 0},
      {"a segment of another concept", false, 1, "8:PERSON", "PERSON[3-6]p10 ", 1},
      {"entries, two segments", true, 0, "0:Ann,1:", "PERSON[3-6]p10{Ann} TITLE[3-6]p10 ", 0},
      // No text is no segment: nothing to compare, nothing reported.
      {"an entry without info", true, 1, "", "TITLE[3-6]p10 ", 0},
      {"an entry's segment of another entry", true, 1, "0:Ann", "TITLE[3-6]p10 ", 1},
  };
  for (const Row &row : rows) {
    Chunk c("Ann met the old Bob today");
    ox_classifier *hand = hand_classifier();
    ox_classifier_results *r = init_ox_classifier_results();
    d_string *info = strdup_d_string(row.info);
    if (row.entry_sets)
      add_match_export_ox_classifier_results(r, row.set, 3, 5, 0, 0, 0, 0, info);
    else
      add_match_ox_classifier_results(r, row.set, 3, 5, 0, 0, 0, info);
    RecordingHooks hooks;
    add_ox_classifier_hits_ox(c.l(), c.rules, hand, r, c.e);
    EXPECT_EQ(c.concepts(), row.items) << row.name;
    size_t messages = 0;
    for (const auto &report : hooks.reports()) messages += report.text == kMismatch;
    EXPECT_EQ(messages, row.messages) << row.name;
    EXPECT_EQ(hooks.count(), row.messages) << row.name;
    free_d_string(info);
    rm_ox_classifier_results(r, 0);
    rm_ox_classifier(hand, 0);
  }
}

// Concepts whose ids are far apart and close alike in a chunk's hits keep
// each its own label, in whatever order the hits name them.
TEST(ClassifierPass, ConceptsOfManyKeepTheirOwnLabels) {
  std::vector<std::string> all;
  for (int i = 0; i < 200; ++i) all.push_back("k" + std::to_string(i));
  ox_classifier *c = init_ox_classifier();
  c->nb_concept_names = 200;
  c->concept_names = names(all);
  c->nb_concept_sets = 3;
  c->concept_set_sizes = cells({3, 3, 2});
  c->concept_sets = rows({{1, 65, 129}, {129, 1, 65}, {2, 1}});
  c->nb_entry_sets = 1;
  c->entry_set_sizes = cells({2});
  c->entry_sets = rows({{0, 1}});
  c->nb_entries = 2;
  c->entry_concepts = cells({193, 1});
  c->entry_nb_exports = cells({0, 0});
  c->entry_export_starts = cells({0, 0});
  Chunk chunk("Ann met the old Bob today");
  ox_classifier_results *r = init_ox_classifier_results();
  for (uint32_t set : {0u, 1u, 2u}) add_match_ox_classifier_results(r, set, 3, 3, 0, 0, 0, nullptr);
  add_match_export_ox_classifier_results(r, 0, 1, 1, 0, 0, 0, 0, nullptr);
  add_ox_classifier_hits_ox(chunk.l(), chunk.rules, c, r, chunk.e);
  EXPECT_EQ(chunk.concepts(),
            "k1[3-4]p10 k65[3-4]p10 k129[3-4]p10 k129[3-4]p10 k1[3-4]p10 k65[3-4]p10 "
            "k2[3-4]p10 k1[3-4]p10 k193[1-2]p10 k1[1-2]p10 ");
  rm_ox_classifier_results(r, 0);
  rm_ox_classifier(c, 0);
}

TEST(ClassifierPass, AnAutomatonHitAddsOnlyANewItemAndNoExportReference) {
  Chunk c("Ann met the old Bob today");
  ox_classifier *hand = hand_classifier();
  ox_classifier_results *r = init_ox_classifier_results();
  add_match_export_ox_classifier_results(r, 1, 3, 5, 0, 0, 0, 0, nullptr);  // the plain hit
  add_match_export_ox_classifier_results(r, 1, 3, 5, 0, 0, 0, 1, nullptr);  // the same again
  add_match_export_ox_classifier_results(r, 1, 1, 2, 0, 0, 0, 1, nullptr);  // a new one
  add_ox_classifier_hits_ox(c.l(), c.rules, hand, r, c.e);
  EXPECT_EQ(c.concepts(), "TITLE[3-6]p10 TITLE[1-3]p10 ");
  // The first item is its own export reference, the automaton's are not.
  uint32_t first = ABSENT, last = ABSENT;
  for (uint32_t id = 0; id < c.l()->nb_items; ++id)
    if (get_item_at_ti(c.l(), id)->kind == TI_KIND_CONCEPT && get_item_at_ti(c.l(), id)->active) {
      if (first == ABSENT) first = id;
      last = id;
    }
  EXPECT_EQ(get_info_hash_long(first, c.e->export_refs), first);
  EXPECT_EQ(get_info_hash_long(last, c.e->export_refs), ABSENT);
  rm_ox_classifier_results(r, 0);
  rm_ox_classifier(hand, 0);
}

TEST(ClassifierPass, AnExportGroupOfChunkWordsBecomesADynamicPath) {
  struct Row {
    const char *name;
    std::string strings;  // the group's strings, each NUL-terminated
    int32_t added;
  };
  const std::vector<Row> groups = {
      {"every string a word of the chunk", std::string("old\0Bob\0", 8), 1},
      {"a string the chunk lacks", std::string("old\0Robert\0", 11), 0},
  };
  for (const Row &row : groups) {
    Chunk c("Ann met the old Bob today");
    ox_classifier *hand = hand_classifier();
    // Entry 1 exports concept 9 ("TITLE") as one group of two strings; its
    // coreference flag is set.
    kx_free(hand->entry_nb_exports);
    hand->entry_nb_exports = cells({0, 1});
    hand->nb_export_words = 4;
    hand->exports = cells({9, 0, 1, 2});
    hand->export_text_size = static_cast<uint32_t>(row.strings.size());
    hand->export_text = static_cast<char *>(kx_alloc(row.strings.size()));
    std::memcpy(hand->export_text, row.strings.data(), row.strings.size());
    ox_classifier_results *r = init_ox_classifier_results();
    add_match_export_ox_classifier_results(r, 1, 0, 0, 0, 0, 0, 0, nullptr);
    add_ox_classifier_hits_ox(c.l(), c.rules, hand, r, c.e);
    EXPECT_EQ(c.e->match_result->dynamic_added, row.added) << row.name;
    // One state until a path is added: 2, 4, two words, 5, label, 3, 7, 29, priority.
    EXPECT_EQ(c.e->match_result->dynamic_trigset->nb_states, row.added ? 11u : 1u) << row.name;
    rm_ox_classifier_results(r, 0);
    rm_ox_classifier(hand, 0);
  }
}

// A concepts object of the test's own: the concepts it "finds" are fixed.
struct FakeConcept {
  std::string type;
  uint32_t first, last;
};
std::vector<FakeConcept> found;
hash_string *priorities = nullptr;
int saved_contexts = 0;

struct ConceptsService {
  ox_concepts_service kept = get_ox_services()->concepts_matching;
  ConceptsService() {
    ox_concepts_service &s = get_ox_services()->concepts_matching;
    s.init_result = [](void *) -> void * { return new int(0); };
    s.rm_result = [](void *r, int32_t) { delete static_cast<int *>(r); };
    s.init_engine = []() -> void * { return new int(0); };
    s.rm_engine = [](void *r, int32_t) { delete static_cast<int *>(r); };
    s.init_context = []() -> void * { return new int(0); };
    s.get_saved_context = [](void *) -> void * {
      ++saved_contexts;
      return new int(1);
    };
    s.rm_context = [](void *r, int32_t) { delete static_cast<int *>(r); };
    s.priorities = [](void *) { return priorities; };
    s.extract = [](void *, const char *, void *, void *, void *) {};
    s.nb_concepts = [](void *) { return static_cast<uint32_t>(found.size()); };
    s.get_type = [](d_string *out, uint32_t i, void *, void *) {
      strcpy_d_string(out, found[i].type.c_str());
      return 1;
    };
    s.get_word_pos = [](uint32_t *first, uint32_t *last, uint32_t i, void *) {
      *first = found[i].first;
      *last = found[i].last;
      return 1;
    };
  }
  ~ConceptsService() { get_ox_services()->concepts_matching = kept; }
};

TEST(ConceptsPass, ConceptsBecomeItemsWithPrioritiesOfAtLeastTen) {
  ConceptsService service;
  found = {{"PERSON", 0, 0}, {"CITY", 4, 4}, {"DATE", 5, 5}, {"LATE", 5, 6}};
  priorities = init_hash_string(10, 0);
  add_elt_hash_string(priorities, "PERSON", 4);
  add_elt_hash_string(priorities, "CITY", 20);
  saved_contexts = 0;
  Chunk c("Ann met the old Bob today");
  int concepts_object = 0;
  c.rules->concepts = &concepts_object;
  match_concepts_ox(c.l(), c.rules, c.context, c.e);
  // 4 is raised to 10, an absent type gets 10; the last lies past the words.
  EXPECT_EQ(c.concepts(), "PERSON[0-1]p10 CITY[4-5]p20 DATE[5-6]p10 ");
  // The context keeps the saved context of the first match.
  match_concepts_ox(c.l(), c.rules, c.context, c.e);
  EXPECT_EQ(saved_contexts, 1);
  EXPECT_NE(c.context->concepts_context, nullptr);
  free_hash_string(priorities);
  priorities = nullptr;
  // Without a priority table every concept gets 10.
  Chunk d("Ann met the old Bob today");
  d.rules->concepts = &concepts_object;
  found = {{"CITY", 4, 4}};
  match_concepts_ox(d.l(), d.rules, d.context, d.e);
  EXPECT_EQ(d.concepts(), "CITY[4-5]p10 ");
  c.rules->concepts = nullptr;
  d.rules->concepts = nullptr;
}

}  // namespace

namespace {

TEST(LightConceptsDisplay, OneLineAConceptInTheResultsOrder) {
  light_concepts_results *r = init_light_concepts_results();
  ::testing::internal::CaptureStdout();
  display_light_concepts_results(r);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  add_match_light_concepts_results(r, "YEAR", 3, 4, 12, 15);
  add_match_light_concepts_results(r, "CITY", 0, 2, 0, 7);
  ::testing::internal::CaptureStdout();
  display_light_concepts_results(r);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "char position [12-15], word position [3-4], concept=YEAR\n"
            "char position [0-7], word position [0-2], concept=CITY\n");
  rm_light_concepts_results(r, 0);
}

}  // namespace
