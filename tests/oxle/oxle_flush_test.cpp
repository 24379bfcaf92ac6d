// The result flush of a chunk: which concept and fact items reach the
// chunk result under each match type, with and without the longest-match
// shortcut, the output-label filter (blocking in type 3 only), removed and
// argument items, fact arguments and duplicate predicates, concept roots;
// and where the driver cuts a text into chunks.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hash_long.h"
#include "fst/alph_o.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_context.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox/ox_match.h"
#include "oxle/ox/ox_result.h"
#include "oxle/ti/ti.h"
#include "oxle/ti/ti_build.h"
#include "oxletool_compile.h"

namespace {

// "Ann met Bob in New York": words 0 to 5, over rules naming the labels.
struct Flush {
  ox *rules = compile_oxle_text(
      "tokenizer charset [A-Za-z]\nlist CITY: x\nlist PLACE: y\nlist PERSON: z\nlist MEET: w\n"
      "list WHO: v\n",
      "/");
  ox_engine *e = init_ox_engine();
  ox_context *context = init_ox_context();
  ox_result *r = init_ox_result();
  Flush() {
    clear_ox_engine(e);
    set_input_string_ti(e->ti, "Ann met Bob in New York");
    sync_alph_ti(e->ti, get_alph_ox(rules));
    tokenize_ti(e->ti, rules);
  }
  ~Flush() {
    rm_ox_result(r, 0);
    rm_ox_context(context, 0);
    rm_ox_engine(e, rules, 0);
    rm_ox(rules, 0);
  }
  Flush(const Flush &) = delete;
  uint32_t label(const char *name) { return inAddString_alph_o(e->ti->alph, name); }
  uint32_t item(const char *name, uint32_t start, uint32_t end, uint32_t priority = 10,
                int32_t kind = TI_KIND_CONCEPT) {
    ti_item *it = get_ti_item(e->ti);
    it->label = label(name);
    it->start = start;
    it->end = end;
    it->priority = priority;
    it->kind = kind;
    add_item_ti(e->ti, it);
    return it->id;
  }
  void only(const std::vector<const char *> &labels) {
    rules->restrict_output_labels = 1;
    rules->output_labels = init_hash_long(10);
    for (const char *name : labels) add_elt_hash_long(rules->output_labels, label(name), 1);
  }
  std::string run(int32_t type, int32_t longest = 0) {
    context->match_type = type;
    context->longest_match_type = longest;
    clear_ox_result(r);
    flush_results_ox(r, e->ti, rules, context, e);
    d_string *out = init_d_string(100);
    to_lrt_string_ox_result(out, r, "t", rules);
    std::string s = out->buffer;
    free_d_string(out);
    return s;
  }
};

struct Case {
  const char *name;
  std::function<std::string(Flush &)> run;
  std::string expected;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class FlushSelection : public testing::TestWithParam<Case> {};

TEST_P(FlushSelection, SelectsTheExpectedItems) {
  Flush f;
  EXPECT_EQ(GetParam().run(f), GetParam().expected);
}

// Two CITY items over "New York" of equal priority, a PLACE over "York",
// a PERSON over "Ann met Bob" of priority 5.
void overlapping(Flush &f) {
  f.item("CITY", 4, 6);
  f.item("CITY", 4, 6);
  f.item("PLACE", 5, 6, 20);
  f.item("PERSON", 0, 3, 5);
}

const std::vector<Case> selection_cases = {
    {"type_0_every_item_in_id_order",
     [](Flush &f) { overlapping(f); return f.run(0); },
     "t:CITY:New York:15-22\nt:CITY:New York:15-22\nt:PLACE:York:19-22\nt:PERSON:Ann met Bob:0-10\n"},
    {"type_1_longest_first",
     [](Flush &f) { overlapping(f); return f.run(1); },
     "t:PERSON:Ann met Bob:0-10\nt:CITY:New York:15-22\n"},
    {"type_1_same_span_shortcut",
     [](Flush &f) { overlapping(f); return f.run(1, 1); },
     "t:PERSON:Ann met Bob:0-10\nt:CITY:New York:15-22\nt:CITY:New York:15-22\n"},
    {"type_2_priority_first",
     [](Flush &f) { overlapping(f); return f.run(2); },
     "t:PLACE:York:19-22\nt:PERSON:Ann met Bob:0-10\n"},
    {"type_2_same_span_and_priority_both_out",
     [](Flush &f) { f.item("CITY", 4, 6); f.item("CITY", 4, 6); return f.run(2, 1); },
     "t:CITY:New York:15-22\nt:CITY:New York:15-22\n"},
    {"type_2_without_shortcut_only_the_first",
     [](Flush &f) { f.item("CITY", 4, 6); f.item("CITY", 4, 6); return f.run(2, 0); },
     "t:CITY:New York:15-22\n"},
    {"type_3_priority_then_shortest",
     [](Flush &f) { f.item("CITY", 4, 6); f.item("PLACE", 5, 6); return f.run(3); },
     "t:PLACE:York:19-22\n"},
    {"type_3_a_filtered_item_blocks_its_words",
     [](Flush &f) { f.item("PLACE", 5, 6, 20); f.item("CITY", 4, 6); f.only({"CITY"}); return f.run(3); },
     ""},
    {"type_2_a_filtered_item_blocks_nothing",
     [](Flush &f) { f.item("PLACE", 5, 6, 20); f.item("CITY", 4, 6); f.only({"CITY"}); return f.run(2); },
     "t:CITY:New York:15-22\n"},
    {"type_1_a_filtered_item_blocks_nothing",
     [](Flush &f) { f.item("PLACE", 3, 6); f.item("CITY", 4, 6); f.only({"CITY"}); return f.run(1); },
     "t:CITY:New York:15-22\n"},
    {"type_0_filtered",
     [](Flush &f) { overlapping(f); f.only({"PLACE"}); return f.run(0); },
     "t:PLACE:York:19-22\n"},
    {"another_type_outputs_nothing",
     [](Flush &f) { overlapping(f); return f.run(5); },
     ""},
    {"removed_argument_and_plain_items_never_out",
     [](Flush &f) {
       remove_item_ti(f.e->ti, f.item("CITY", 4, 6), nullptr);
       f.item("WHO", 2, 3, 10, TI_KIND_FACT_ARGUMENT);
       f.item("PLACE", 5, 6, 10, TI_KIND_PLAIN);
       return f.run(0) + "|" + f.run(1);
     },
     "|"},
    {"an_empty_label_is_skipped_in_type_0",
     [](Flush &f) { f.item("", 0, 1); f.item("CITY", 4, 6); return f.run(0); },
     "t:CITY:New York:15-22\n"},
    // Each key of the orders decides between two overlapping items.
    {"type_2_equal_priority_the_longer",
     [](Flush &f) { f.item("PLACE", 5, 6); f.item("CITY", 4, 6); return f.run(2); },
     "t:CITY:New York:15-22\n"},
    {"type_2_equal_priority_and_length_the_earlier",
     [](Flush &f) { f.item("CITY", 4, 6); f.item("PLACE", 3, 5); return f.run(2); },
     "t:PLACE:in New:12-17\n"},
    {"type_2_equal_span_and_priority_the_first_made",
     [](Flush &f) { f.item("PLACE", 4, 6); f.item("CITY", 4, 6); return f.run(2); },
     "t:PLACE:New York:15-22\n"},
    {"type_1_equal_length_the_heavier",
     [](Flush &f) { f.item("CITY", 4, 6); f.item("PLACE", 3, 5, 20); return f.run(1); },
     "t:PLACE:in New:12-17\n"},
    {"type_1_equal_length_and_priority_the_earlier",
     [](Flush &f) { f.item("CITY", 4, 6); f.item("PLACE", 3, 5); return f.run(1); },
     "t:PLACE:in New:12-17\n"},
    {"type_3_equal_priority_and_length_the_earlier",
     [](Flush &f) { f.item("CITY", 4, 6); f.item("PLACE", 3, 5); return f.run(3); },
     "t:PLACE:in New:12-17\n"},
    {"type_3_equal_span_and_priority_the_first_made",
     [](Flush &f) { f.item("PLACE", 4, 6); f.item("CITY", 4, 6); return f.run(3); },
     "t:PLACE:New York:15-22\n"},
    {"priorities_at_both_ends_of_their_range",
     [](Flush &f) {
       f.item("PERSON", 0, 3, 0);
       f.item("PLACE", 2, 4, 0xFFFFFFFEu);
       f.item("CITY", 3, 5, 0xFFFFFFFFu);
       return f.run(2) + "|" + f.run(1);
     },
     "t:CITY:in New:12-17\nt:PERSON:Ann met Bob:0-10\n|t:PERSON:Ann met Bob:0-10\nt:CITY:in New:12-17\n"},
    // Items that do not overlap come out in the order of their type.
    {"type_2_outputs_by_priority_length_and_start",
     [](Flush &f) {
       f.item("WHO", 3, 4, 5);
       f.item("PERSON", 0, 1, 5);
       f.item("CITY", 4, 6, 5);
       f.item("PLACE", 2, 3, 30);
       return f.run(2);
     },
     "t:PLACE:Bob:8-10\nt:CITY:New York:15-22\nt:PERSON:Ann:0-2\nt:WHO:in:12-13\n"},
    {"type_1_outputs_by_length_priority_and_start",
     [](Flush &f) {
       f.item("WHO", 3, 4, 5);
       f.item("PERSON", 0, 1, 5);
       f.item("CITY", 4, 6, 5);
       f.item("PLACE", 2, 3, 30);
       return f.run(1);
     },
     "t:CITY:New York:15-22\nt:PLACE:Bob:8-10\nt:PERSON:Ann:0-2\nt:WHO:in:12-13\n"},
    {"type_3_outputs_by_priority_shortness_and_start",
     [](Flush &f) {
       f.item("CITY", 4, 6, 5);
       f.item("WHO", 3, 4, 5);
       f.item("PERSON", 0, 1, 5);
       return f.run(3);
     },
     "t:PERSON:Ann:0-2\nt:WHO:in:12-13\nt:CITY:New York:15-22\n"},
};

INSTANTIATE_TEST_SUITE_P(Types, FlushSelection, testing::ValuesIn(selection_cases),
                         [](const testing::TestParamInfo<Case> &info) { return info.param.name; });

// A chunk of 70,000 words whose items have the largest priorities: the
// selection and its order are those of a small chunk.
TEST(FlushSelectionLarge, ManyWordsAndTheLargestPriorities) {
  Flush f;
  std::string text;
  for (int k = 0; k < 70000; ++k) text += k ? " a" : "a";
  clear_ox_engine(f.e);
  set_input_string_ti(f.e->ti, text.c_str());
  sync_alph_ti(f.e->ti, get_alph_ox(f.rules));
  tokenize_ti(f.e->ti, f.rules);
  ASSERT_EQ(f.e->ti->nb_words, 70000u);
  f.item("CITY", 69990, 69992, 0xFFFFFFFFu);
  f.item("PLACE", 69991, 69993, 0xFFFFFFFFu);
  f.item("PERSON", 0, 2, 1);
  f.item("WHO", 5, 69000, 0);
  const auto labels = [&](int32_t type) {
    std::string out;
    const std::string lines = f.run(type);
    for (size_t at = 0; at < lines.size(); at = lines.find('\n', at) + 1)
      out += lines.substr(at + 2, lines.find(':', at + 2) - at - 2) + " ";
    return out;
  };
  EXPECT_EQ(labels(1), "WHO CITY PERSON ");
  EXPECT_EQ(labels(2), "CITY PERSON WHO ");
  EXPECT_EQ(labels(3), "CITY PERSON WHO ");
}

// A MEET fact over "Ann met Bob" with its two WHO arguments, in the given order.
void meeting(Flush &f, bool reversed) {
  const uint32_t fact = f.item("MEET", 0, 3, 10, TI_KIND_FACT);
  const uint32_t ann = f.item("WHO", 0, 1, 0, TI_KIND_FACT_ARGUMENT);
  const uint32_t bob = f.item("WHO", 2, 3, 0, TI_KIND_FACT_ARGUMENT);
  add_rel_ti(f.e->ti, TI_REL_PREDICATE_ARG, fact, reversed ? bob : ann);
  add_rel_ti(f.e->ti, TI_REL_PREDICATE_ARG, fact, reversed ? ann : bob);
}

TEST(FlushFacts, AFactCarriesItsArgumentsInRelationOrder) {
  Flush f;
  meeting(f, true);
  EXPECT_EQ(f.run(0),
            "1 facts:\n\n-----------------\nFACT 0: [0(0)-3(10)] /MEET/: Ann met Bob\n2 ARGS:\n"
            "ARG 0 [WHO] : Bob\nARG 1 [WHO] : Ann\n\n-----------------\n");
}

TEST(FlushFacts, DuplicatePredicatesAreDroppedWithinTheChunk) {
  for (int32_t remove : {0, 1}) {
    Flush f;
    meeting(f, false);
    meeting(f, true);
    f.context->remove_duplicate_predicates = remove;
    f.run(0);
    EXPECT_EQ(get_nb_facts_ox_result(f.r), remove ? 1u : 2u) << remove;
  }
}

TEST(FlushConcepts, ARootConceptOfATokenizedChunkJoinsEmptyRoots) {
  Flush f;
  f.item("CITY", 4, 6);
  f.context->concept_roots = init_hash_long(10);
  add_elt_hash_long(f.context->concept_roots, f.label("CITY"), 1);
  f.run(0);
  d_string *out = init_d_string(10);
  ASSERT_EQ(get_concept_match_root_ox_result(out, 0, f.r, f.rules), 1u);
  EXPECT_STREQ(out->buffer, "#");
  free_d_string(out);
}

TEST(FlushConcepts, AnExportReferenceGivesTheReferencedItemsText) {
  Flush f;
  const uint32_t bob = f.item("PERSON", 2, 3);
  const uint32_t him = f.item("PERSON", 0, 1);
  add_elt_hash_long(f.e->export_refs, him, bob);
  f.context->export_labels = 1;
  f.run(0);
  d_string *out = init_d_string(10);
  ASSERT_EQ(get_concept_export_ox_result(out, 1, f.r, f.rules), 1u);
  EXPECT_STREQ(out->buffer, "Bob");
  free_d_string(out);
}

TEST(ChunkCut, ChunksEndAfterABlankElseAtACharacterBoundaryAndCoverTheText) {
  struct Row {
    const char *name;
    std::string text;
    uint32_t size;
    std::vector<std::string> chunks;
  };
  const std::vector<Row> rows = {
      {"size 4 cuts abcde in two", "abcde", 4, {"abcd", "e"}},
      {"exactly the size is one chunk", "abcd", 4, {"abcd"}},
      {"size 0 is the whole text", "ab cd ef", 0, {"ab cd ef"}},
      {"the empty text", "", 4, {""}},
      {"after the last blank", "ab cd ef", 6, {"ab cd ", "ef"}},
      {"after a tab or a line end", "ab\tcd\nefgh", 7, {"ab\tcd\n", "efgh"}},
      {"a character is not split", "ab\xc3\xa9\xc3\xa9", 4, {"ab\xc3\xa9", "\xc3\xa9"}},
      {"three-byte characters", "\xe2\x82\xac\xe2\x82\xac", 4, {"\xe2\x82\xac", "\xe2\x82\xac"}},
      {"bytes that are no characters", "\x80\x80\x80\x80\x80", 2, {"\x80\x80", "\x80\x80", "\x80"}},
  };
  for (const Row &row : rows) {
    std::vector<std::string> got;
    const auto length = static_cast<uint32_t>(row.text.size());
    uint32_t offset = 0;
    do {
      const uint32_t n = chunk_length_ox(row.text.c_str(), offset, length, row.size);
      got.push_back(row.text.substr(offset, n));
      offset += n;
    } while (offset < length);
    EXPECT_EQ(got, row.chunks) << row.name;
  }
}

}  // namespace
