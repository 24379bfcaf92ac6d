// The text-item lattice: items and their indexes, the cursors the walker
// uses (by graph state, after an item, by label, by label and start), no-break
// positions, removal, the alphabet over the rule alphabet, the graph and the
// relations between items, and the displays.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/hash_string_alph_o.h"
#include "oxle/ti/ti.h"
#include "oxle/ti/ti_rows.h"
#include "support/recording_hook.h"

namespace {

constexpr uint32_t ABSENT = 100000000;

// A rule alphabet held as a rule object read from a file holds it (one
// reference): "#0" to "#42" stand for the operator codes.
ALPH_O *rule_alphabet(const std::vector<std::string> &extra = {}) {
  hash_string *names = init_hash_string(10, 0);
  set_id_mapping_hash_string(names);
  ALPH_O *a = hash_string_to_alph_o(names);
  add_count_alph_o(a);
  for (int i = 0; i < 43; ++i) inAddString_alph_o(a, ("#" + std::to_string(i)).c_str());
  for (const char *s : {"city", "fact", "arg"}) inAddString_alph_o(a, s);
  for (const std::string &s : extra) inAddString_alph_o(a, s.c_str());
  return a;
}

// One lattice over a rule alphabet, filled as the plain tokenizing builder
// fills it: a state per position, a word item per word.
struct Lattice {
  ALPH_O *rules = rule_alphabet();
  ti *l = init_ti();
  Lattice() { sync_alph_ti(l, rules); }
  ~Lattice() {
    rm_ti(l, nullptr, 0);
    rm_alph_o(rules, 0);
  }
  Lattice(const Lattice &) = delete;
  void words(const std::string &text, const std::vector<std::pair<int, int>> &spans) {
    clear_ti(l);
    set_input_string_ti(l, text.c_str());
    sync_alph_ti(l, rules);
    const auto n = static_cast<uint32_t>(spans.size());
    for (uint32_t j = 0; j <= n; ++j) {
      set_at_dl_tab(l->no_break, j, 0);
      set_at_dl_tab(l->position_counts, j, 0);
      add_primary_state_ti_graph(l, j);
    }
    l->nb_words = n;
    for (uint32_t j = 0; j < n; ++j) {
      const std::string w = text.substr(spans[j].first, spans[j].second - spans[j].first + 1);
      set_at_d_strings(l->words, j, w.c_str());
      set_at_dl_tab(l->word_start, j, spans[j].first);
      set_at_dl_tab(l->word_end, j, spans[j].second);
      item(w, j, j + 1);
    }
  }
  uint32_t label(const std::string &s) { return get_label_with_presence_ti(l, s.c_str()); }
  // Adds an item; its id, or ABSENT when refused.
  uint32_t item(const std::string &name, uint32_t start, uint32_t end, uint32_t priority = 0) {
    ti_item *it = get_ti_item(l);
    it->label = label(name);
    it->start = start;
    it->end = end;
    it->priority = priority;
    return add_item_ti(l, it) ? it->id : ABSENT;
  }
  std::string display() {
    testing::internal::CaptureStdout();
    display_ti_std(l);
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
};

std::string list(const std::function<uint32_t(ti_cursor *)> &first,
                 const std::function<uint32_t(ti_cursor *)> &next) {
  ti_cursor c;
  std::string out;
  for (uint32_t id = first(&c); id != ABSENT; id = next(&c)) out += std::to_string(id) + " ";
  return out;
}

// Items of a label from a walker position.
std::string with_label(Lattice &x, ti_state s, const std::string &name) {
  const uint32_t label = x.label(name);
  return list([&](ti_cursor *c) { return first_item_with_label_ti(x.l, c, &s, label); },
              [&](ti_cursor *c) { return next_item_with_label_ti(x.l, c); });
}

std::string with_label_at(Lattice &x, ti_state s, const std::string &name, uint32_t start) {
  const uint32_t label = x.label(name);
  return list(
      [&](ti_cursor *c) { return first_item_with_label_and_start_pos_ti(x.l, c, &s, label, start); },
      [&](ti_cursor *c) { return next_item_with_label_and_start_pos_ti(x.l, c); });
}

std::string leaving(Lattice &x, uint32_t state) {
  ti_state s{ABSENT, state};
  return list([&](ti_cursor *c) { return first_item_ti(x.l, c, &s); },
              [&](ti_cursor *c) { return next_item_ti(x.l, c); });
}

const ti_state anywhere{ABSENT, ABSENT};

struct Case {
  std::string name;
  std::function<std::string(Lattice &)> run;
  std::string expected;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class TextItemLattice : public testing::TestWithParam<Case> {};

TEST_P(TextItemLattice, Answers) {
  Lattice x;
  EXPECT_EQ(GetParam().run(x), GetParam().expected);
}

const Case lattice_cases[] = {
    {"empty_chunk_answers_at_once",
     [](Lattice &x) {
       x.words("", {});
       return std::to_string(x.l->graph->nb_states) + " " + std::to_string(x.l->nb_items) + " [" +
              with_label(x, anywhere, "city") + "][" + with_label(x, {ABSENT, 0}, "city") + "]";
     },
     "1 0 [][]"},
    {"by_graph_state_in_order_added",
     [](Lattice &x) {
       x.words("a b", {{0, 0}, {2, 2}});
       x.item("city", 0, 2);  // 2
       x.item("arg", 0, 1);   // 3
       x.item("city", 0, 1);  // 4
       return with_label(x, {ABSENT, 0}, "city") + "| " + leaving(x, 0);
     },
     "2 4 | 0 2 3 4 "},
    {"after_an_item_the_items_where_it_ends",
     [](Lattice &x) {
       x.words("a b c", {{0, 0}, {2, 2}, {4, 4}});
       x.item("city", 1, 3);  // 3
       x.item("city", 1, 2);  // 4
       x.item("city", 2, 3);  // 5: begins where 0 does not end
       return with_label(x, {0, ABSENT}, "city");
     },
     "3 4 "},
    {"anywhere_in_label_order",
     [](Lattice &x) {
       x.words("a b", {{0, 0}, {2, 2}});
       x.item("city", 1, 2);  // 2
       x.item("city", 0, 2);  // 3
       return with_label(x, anywhere, "city");
     },
     "2 3 "},
    {"start_cursor_same_by_either_row",
     [](Lattice &x) {
       x.words("a b c", {{0, 0}, {2, 2}, {4, 4}});
       x.item("city", 1, 2);  // 3
       x.item("city", 0, 1);  // 4
       x.item("city", 1, 3);  // 5
       // Label row (3 items) shorter than position row 1 (5 items).
       const std::string by_label = with_label_at(x, anywhere, "city", 1);
       for (int i = 0; i < 3; ++i) x.item("arg", 2, 3);  // 6, 7, 8
       // Label "arg" then has 9 items, position 2 only 6: its row is walked.
       for (int i = 0; i < 6; ++i) x.item("arg", 0, 1);
       return by_label + "| " + with_label_at(x, anywhere, "b", 1) + "| " +
              with_label_at(x, anywhere, "arg", 2) + "| " + with_label_at(x, {ABSENT, 1}, "city", 1);
     },
     "3 5 | 1 | 6 7 8 | 3 5 "},
    {"label_masks_hold_the_labels_the_cursors_find",
     [](Lattice &x) {
       x.words("a b c", {{0, 0}, {2, 2}, {4, 4}});
       x.item("city", 1, 3);  // 3
       x.item("arg", 2, 3);   // 4
       std::string out;
       const std::pair<std::string, ti_state> states[] = {
           {"state 1", {ABSENT, 1}},   {"after 0", {0, ABSENT}}, {"state 2", {ABSENT, 2}},
           {"after 4", {4, ABSENT}},   {"anywhere", anywhere}};
       for (const auto &[name, state] : states) {
         const uint64_t mask = label_mask_at_ti_state(x.l, &state);
         out += name + ":";
         for (const char *label : {"a", "b", "c", "city", "arg"}) {
           const bool bit = (mask >> (x.label(label) & 63)) & 1;
           // A label the cursors find there has its bit.
           if (!bit && with_label(x, state, label) != "") out += "(missing " + std::string(label) + ")";
           if (bit) out += std::string(" ") + label;
         }
         out += "|";
       }
       return out;
     },
     "state 1: b city|after 0: b city|state 2: c arg|after 4:|anywhere: a b c city arg|"},
    {"labels_present_in_first_met_order",
     [](Lattice &x) {
       x.words("", {});
       std::string out;
       for (const char *s : {"arg", "x", "city", "arg"}) x.label(s);
       ti_cursor c;
       for (uint32_t l = first_label_ti(x.l, &c); l != ABSENT; l = next_label_ti(x.l, &c))
         out += std::to_string(l) + " ";
       return out + std::to_string(nb_labels_at_ti_state(x.l, &anywhere));
     },
     "45 43 2"},
    {"if_missing_compares_label_span_priority",
     [](Lattice &x) {
       x.words("a b", {{0, 0}, {2, 2}});
       ti_item *same = get_ti_item(x.l);  // like word 1, another sentence and kind
       same->label = x.label("b");
       same->start = 1;
       same->end = 2;
       same->sentence = 4;
       same->kind = TI_KIND_CONCEPT;
       const uint32_t found = add_item_if_missing_ti(x.l, same);
       ti_item *other = get_ti_item(x.l);  // like word 0 but starting at 1
       other->label = x.label("a");
       other->start = 1;
       other->end = 2;
       const uint32_t added = add_item_if_missing_ti(x.l, other);
       ti_item *priority = get_ti_item(x.l);
       priority->label = x.label("b");
       priority->start = 1;
       priority->end = 2;
       priority->priority = 3;
       const uint32_t third = add_item_if_missing_ti(x.l, priority);
       return std::to_string(found) + " " + std::to_string(added) + " " + std::to_string(third) +
              " " + std::to_string(get_at_dl_tab(x.l->position_counts, 1));
     },
     "1 3 4 4"},
    {"no_break_refuses_items_inside_only",
     [](Lattice &x) {
       x.words("a b c d e", {{0, 0}, {2, 2}, {4, 4}, {6, 6}, {8, 8}});
       set_no_breakable_pos_ti(x.l, 2);
       set_no_breakable_pos_ti(x.l, 3);
       std::string out;
       for (const auto &[s, e] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 4}, {0, 5}, {2, 4}, {1, 3}, {3, 5}})
         out += x.item("city", s, e) == ABSENT ? "refused " : "kept ";
       return out + std::to_string(x.l->nb_items) + " " +
              std::to_string(get_item_at_ti(x.l, 7)->active);
     },
     "kept kept refused refused refused 10 0"},
    {"degrees_of_an_unanchored_state",
     [](Lattice &x) {
       x.words("a b c", {{0, 0}, {2, 2}, {4, 4}});
       x.item("city", 0, 2);
       ti_state zero{ABSENT, 0};
       return std::to_string(out_degree_ti(&anywhere, x.l)) + " " +
              std::to_string(nb_items_at_ti_state(x.l, &anywhere)) + " " +
              std::to_string(out_degree_ti(&zero, x.l)) + " " +
              std::to_string(nb_items_at_ti_state(x.l, &zero));
     },
     "3 100000000 2 2"},
    {"removal_leaves_every_index",
     [](Lattice &x) {
       x.words("a b", {{0, 0}, {2, 2}});
       const uint32_t first = x.item("city", 0, 2);
       x.item("city", 0, 1);
       remove_item_ti(x.l, first, nullptr);
       remove_item_ti(x.l, first, nullptr);  // no longer there: nothing
       return with_label(x, anywhere, "city") + "| " + with_label(x, {ABSENT, 0}, "city") + "| " +
              std::to_string(get_at_dl_tab(x.l->position_counts, 2)) + " " +
              std::to_string(get_item_at_ti(x.l, first)->active);
     },
     "3 | 3 | 1 1"},
    {"graph_lists_follow_removal",
     [](Lattice &x) {
       x.words("a", {{0, 0}});
       const uint32_t a = x.item("city", 0, 1), b = x.item("city", 0, 1), c = x.item("city", 0, 1);
       std::string out = leaving(x, 0) + "| ";
       remove_item_ti(x.l, 0, nullptr);
       remove_item_ti(x.l, c, nullptr);
       out += leaving(x, 0) + "| ";
       remove_item_ti(x.l, a, nullptr);
       remove_item_ti(x.l, b, nullptr);
       const ti_graph *g = x.l->graph;
       return out + leaving(x, 0) + "| " + std::to_string(get_at_dl_tab(g->first_transition, 0)) +
              " " + std::to_string(get_at_dl_tab(g->last_transition, 0)) + " " +
              std::to_string(get_at_dl_tab(g->out_degrees, 0));
     },
     "0 1 2 3 | 1 2 | | 100000000 100000000 0"},
    {"fact_arguments_in_recording_order",
     [](Lattice &x) {
       x.words("a b c", {{0, 0}, {2, 2}, {4, 4}});
       const uint32_t fact = x.item("fact", 0, 3);
       for (uint32_t arg : {2u, 0u, 1u}) add_rel_ti(x.l, TI_REL_PREDICATE_ARG, fact, arg);
       dl_tab *out = init_dl_tab(8);
       std::string text = std::to_string(get_rel_start_at_ti(out, fact, x.l)) + ":";
       for (uint32_t i = 0; i < 4; ++i) text += " " + std::to_string(get_at_dl_tab(out, i));
       uint32_t first = 9, second = 9, type = 9;
       get_rel_info_ti(&first, &second, &type, 1, x.l);
       text += " | " + std::to_string(first) + " " + std::to_string(second) + " " + std::to_string(type);
       get_rel_info_ti(&first, &second, &type, 7, x.l);
       text += " | " + std::to_string(first) + " " + std::to_string(second) + " " + std::to_string(type);
       const uint32_t starting = get_rel_start_at_ti(out, 0, x.l);
       text += " | " + std::to_string(starting) + " " + std::to_string(get_at_dl_tab(out, 0));
       const uint32_t ending = get_rel_end_at_ti(out, 0, x.l);
       text += " " + std::to_string(ending) + " " + std::to_string(get_at_dl_tab(out, 0));
       free_dl_tab(out);
       return text;
     },
     "3: 0 1 2 100000001 | 3 0 1 | 0 0 0 | 0 100000001 1 1"},
    {"cleared_lattice_keeps_no_relation_of_the_chunk_before",
     [](Lattice &x) {
       // Relations of items 3 and 4, then a chunk of one word: neither id is
       // an item again, so only the clearing can have emptied their rows.
       x.words("a b c", {{0, 0}, {2, 2}, {4, 4}});
       const uint32_t fact = x.item("fact", 0, 3);
       const uint32_t arg = x.item("arg", 1, 2);
       add_rel_ti(x.l, TI_REL_PREDICATE_ARG, fact, arg);
       x.words("a", {{0, 0}});
       dl_tab *out = init_dl_tab(8);
       const std::string text = std::to_string(x.l->rel->nb_relations) + " " +
                                std::to_string(get_rel_start_at_ti(out, fact, x.l)) + " " +
                                std::to_string(get_rel_end_at_ti(out, arg, x.l));
       free_dl_tab(out);
       return text;
     },
     "0 0 0"},
    {"rule_labels_stay_chunk_labels_move",
     [](Lattice &x) {
       x.words("x y", {{0, 0}, {2, 2}});
       const std::string first = std::to_string(x.label("city")) + " " + std::to_string(x.label("x")) +
                                 " " + std::to_string(x.label("y"));
       x.words("y", {{0, 0}});
       return first + " | " + std::to_string(x.label("city")) + " " + std::to_string(x.label("y"));
     },
     "43 46 47 | 43 46"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextItemLattice, testing::ValuesIn(lattice_cases),
                         [](const auto &info) { return info.param.name; });

std::vector<std::pair<int, int>> spans_of_words(int n) {
  std::vector<std::pair<int, int>> out;
  for (int k = 0; k < n; ++k) out.emplace_back(2 * k, 2 * k);
  return out;
}

// Rows start with a few cells and move when they fill: a label's row and a
// position's row that outgrow theirs, in turn, keep every item in the order
// added, removal takes one out of a moved row, and the next chunk starts
// with no rows.
TEST(TextItemLatticeRows, RowsThatOutgrowTheirCellsKeepEveryItemInOrder) {
  Lattice x;
  x.words("a b c", {{0, 0}, {2, 2}, {4, 4}});
  std::string cities, args;
  for (int i = 0; i < 40; ++i) {
    cities += std::to_string(x.item("city", 0, 1)) + " ";
    if (i < 20) args += std::to_string(x.item("arg", 1, 2)) + " ";
  }
  const uint32_t last = x.item("city", 2, 3);
  EXPECT_EQ(with_label(x, anywhere, "city"), cities + std::to_string(last) + " ");
  EXPECT_EQ(with_label_at(x, anywhere, "arg", 1), args);
  // Position 2 holds 23 items, fewer than the label's 41: its row is walked.
  EXPECT_EQ(with_label_at(x, anywhere, "city", 2), std::to_string(last) + " ");
  remove_item_ti(x.l, 5, nullptr);
  EXPECT_EQ(with_label_at(x, anywhere, "city", 0).substr(0, 8), "3 7 9 11");
  EXPECT_EQ(get_at_dl_tab(x.l->position_counts, 1), 2 + 39 + 20);
  x.words("a", {{0, 0}});
  EXPECT_EQ(with_label(x, anywhere, "city"), "");
  EXPECT_EQ(with_label(x, anywhere, "a"), "0 ");
}

// A chunk longer than the tables' first room (positions, states, item ids)
// makes them grow while items are added, and the same chunk again finds
// them grown (where items are written in place): each time, each item is
// found by its label, its start, its graph state and in the rows of its
// two ends, past the first room too.
class TextItemLatticeLong : public testing::TestWithParam<int> {};

TEST_P(TextItemLatticeLong, EveryItemIsFoundPastTheTablesFirstRoom) {
  Lattice x;
  constexpr int N = 1500;
  std::vector<uint32_t> cities;
  for (int pass = GetParam(); pass > 0; --pass) {
    // A chunk before the last has items of another span, leaving other ids
    // in the rows' cells.
    const int span = pass == 1 ? 2 : 3;
    x.words(std::string(2 * N - 1, 'x'), spans_of_words(N));
    cities.clear();
    for (int k = 0; k + span <= N; ++k) cities.push_back(x.item("city", k, k + span));
  }
  EXPECT_EQ(get_at_dl_tab(x.l->label_counts, x.label("x")), N);
  for (int k : {0, 700, 1023, 1024, 1025, 1400, N - 2}) {
    const std::string id = std::to_string(cities[k]);
    EXPECT_EQ(with_label_at(x, anywhere, "city", k), id + " ") << k;
    EXPECT_EQ(leaving(x, static_cast<uint32_t>(k)), std::to_string(k) + " " + id + " ") << k;
    if (k < 2) continue;
    // A position's row: the items that end there, then those that start
    // there, in the order added.
    const int32_t *row = ti_rows::row(&x.l->position_items, k);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(get_at_dl_tab(x.l->position_counts, k), 4);
    EXPECT_EQ(std::vector<int32_t>(row, row + 4),
              (std::vector<int32_t>{k - 1, k, static_cast<int32_t>(cities[k - 2]),
                                    static_cast<int32_t>(cities[k])}))
        << k;
  }
  EXPECT_EQ(leaving(x, N - 1), std::to_string(N - 1) + " ");
}

INSTANTIATE_TEST_SUITE_P(Chunks, TextItemLatticeLong, testing::Values(1, 2),
                         [](const auto &info) {
                           return info.param == 1 ? std::string("first_chunk")
                                                  : std::string("same_chunk_again");
                         });

TEST(TextItemLatticeAlphabet, ANewRuleAlphabetReplacesThePrimary) {
  Lattice x;
  ALPH_O *other = rule_alphabet({"extra"});
  EXPECT_EQ(sync_alph_ti(x.l, x.rules), 1);
  EXPECT_EQ(sync_alph_ti(x.l, other), 0);
  EXPECT_EQ(x.l->nb_rule_labels, 47u);
  EXPECT_EQ(x.label("extra"), 46u);
  EXPECT_EQ(x.label("x"), 47u);
  EXPECT_EQ(sync_alph_ti(x.l, x.rules), 0);
  EXPECT_EQ(x.l->nb_rule_labels, 46u);
  // The chunk's strings are numbered anew after the rule labels.
  EXPECT_EQ(x.label("x"), 46u);
  rm_alph_o(other, 0);
}

TEST(TextItemLatticeAlphabet, OnlyAnAlphabetSetServes) {
  Lattice x;
  ALPH_O *set = x.l->alph;
  x.l->alph = x.rules;
  RecordingHooks hooks;
  EXPECT_EQ(sync_alph_ti(x.l, x.rules), 0);
  EXPECT_TRUE(hooks.saw("Incorrect alphabet type in TI"));
  x.l->alph = set;
}

TEST(TextItemLatticeDisplay, RemovedItemsShowAsDeleted) {
  Lattice x;
  x.words("ab c", {{0, 1}, {3, 3}});
  const uint32_t city = x.item("city", 0, 2);
  set_no_breakable_pos_ti(x.l, 1);
  x.item("arg", 1, 2);  // refused: not shown
  remove_item_ti(x.l, city, nullptr);
  x.item("fact", 0, 2);
  EXPECT_EQ(x.display(),
            "TI (2 words), string:ab c\n"
            "TI: 5 items\n"
            "ITEM 0 [0-1] ab(46)\n"
            "ITEM 1 [1-2] c(47)\n"
            "<<DELETED>>ITEM 2 [0-2] city(43)\n"
            "ITEM 4 [0-2] fact(44)\n"
            "TI_GRAPH 3 states\n"
            "[0.0]:- ab(46) -> 1- fact(44) -> 2\n"
            "[1.0]:- c(47) -> 2\n"
            "[2.0]:\n");
}

TEST(TextItemLatticeWords, SpansOfTheText) {
  Lattice x;
  x.words("ab cd", {{0, 1}, {3, 4}});
  d_string *out = init_d_string(10);
  EXPECT_EQ(get_string_at_word_pos_ti(out, 0, 2, x.l), 1);
  EXPECT_STREQ(out->buffer, "ab cd");
  EXPECT_EQ(get_string_atpos_ti(out, 3, 2, x.l), 0);
  EXPECT_STREQ(out->buffer, "");
  EXPECT_EQ(get_word_end_ti(1, x.l), 4u);
  EXPECT_STREQ(id_to_std_ti_tel_tp(out, 1), "TI_REL_PREDICATE_ARG");
  EXPECT_STREQ(id_to_std_ti_tel_tp(out, 2), "UNKNOWN TYPE");
  free_d_string(out);
}

TEST(TextItemLatticeChecks, FewerItemsThanWordsIsReported) {
  Lattice x;
  x.words("", {});
  x.l->nb_words = 2;
  RecordingHooks hooks;
  EXPECT_EQ(assert_ti(x.l), 1);
  EXPECT_TRUE(hooks.saw("Insufficient number of items in TI"));
}

}  // namespace

namespace {

// What the walker and the builders can see of a lattice: the display, the
// items of each label anywhere and at each start, and from each state and
// after each item id below `ids`, the items, masks and degrees.
std::string observed(Lattice &x, const std::vector<std::string> &names, uint32_t ids) {
  std::string out = x.display();
  for (const std::string &name : names) {
    out += name + ": " + with_label(x, anywhere, name) + "|";
    for (uint32_t p = 0; p < 45; ++p) out += with_label_at(x, anywhere, name, p) + "|";
    for (uint32_t id = 0; id < ids; ++id) out += with_label(x, ti_state{id, ABSENT}, name) + "|";
  }
  for (uint32_t id = 0; id < ids; ++id) {
    const ti_state after{id, ABSENT};
    out += std::to_string(label_mask_at_ti_state(x.l, &after)) + " ";
  }
  for (uint32_t s = 0; s < 8; ++s) {
    const ti_state at{ABSENT, s};
    out += leaving(x, s) + std::to_string(label_mask_at_ti_state(x.l, &at)) + " " +
           std::to_string(out_degree_ti(&at, x.l)) + "|";
  }
  return out;
}

struct ClearCase {
  std::string name;
  std::function<void(Lattice &)> first;   // the chunk before
  std::function<void(Lattice &)> second;  // the chunk compared
};

void PrintTo(const ClearCase &c, std::ostream *os) { *os << c.name; }

// Three words, each a listed item.
void three_words(Lattice &x) { x.words("a b c", {{0, 0}, {2, 2}, {4, 4}}); }

// Three words under read labels that list only "city": the word items keep
// their ids but enter no index.
void three_unlisted_words(Lattice &x) {
  clear_ti(x.l);
  set_input_string_ti(x.l, "a b c");
  sync_alph_ti(x.l, x.rules);
  static std::vector<uint8_t> read;
  read.assign(x.l->nb_rule_labels, 0);
  read[x.label("city")] = 1;
  x.l->read_labels = read.data();
  x.l->nb_read_labels = static_cast<uint32_t>(read.size());
  for (uint32_t j = 0; j <= 3; ++j) {
    set_at_dl_tab(x.l->no_break, j, 0);
    set_at_dl_tab(x.l->position_counts, j, 0);
    add_primary_state_ti_graph(x.l, j);
  }
  x.l->nb_words = 3;
  for (uint32_t j = 0; j < 3; ++j) {
    ti_item *it = get_ti_item(x.l);
    it->label = x.label("fact");
    it->start = j;
    it->end = j + 1;
    add_plain_item_ti(x.l, it);
  }
  x.item("city", 1, 3);
}

std::vector<std::pair<int, int>> spans_of(int n) {
  std::vector<std::pair<int, int>> out;
  for (int k = 0; k < n; ++k) out.emplace_back(2 * k, 2 * k);
  return out;
}

const std::vector<ClearCase> clear_cases = {
    {"a_longer_chunk_of_other_words",
     [](Lattice &x) { x.words(std::string(59, 'x'), spans_of(30)); }, three_words},
    {"concepts_over_far_positions",
     [](Lattice &x) {
       x.words(std::string(59, 'x'), spans_of(30));
       for (int k = 0; k < 20; ++k) x.item("city", k, 25 + k % 5, k);
       x.item("arg", 4, 4);
     },
     three_words},
    // An item may end past the chunk's words: its row and arrival there.
    {"a_concept_past_the_words_then_more_words",
     [](Lattice &x) {
       three_words(x);
       x.item("city", 1, 30);
     },
     [](Lattice &x) { x.words(std::string(79, 'x'), spans_of(40)); }},
    {"more_words_then_a_concept_past_the_words",
     [](Lattice &x) { x.words(std::string(79, 'x'), spans_of(40)); },
     [](Lattice &x) {
       three_words(x);
       x.item("city", 1, 30);
     }},
    {"many_labels_and_a_removal",
     [](Lattice &x) {
       three_words(x);
       for (int k = 0; k < 40; ++k) x.item("l" + std::to_string(k), k % 3, 3);
       x.item("city", 0, 2);
       remove_item_ti(x.l, 4, nullptr);
     },
     three_words},
    {"an_item_id_past_the_count",
     [](Lattice &x) {
       three_words(x);
       ti_item *it = get_ti_item(x.l);
       it->id = 40;
       it->label = x.label("city");
       it->start = 0;
       it->end = 1;
       add_item_ti(x.l, it);
     },
     [](Lattice &x) {
       three_words(x);
       for (int k = 0; k < 40; ++k) x.item("arg", 2, 3);
     }},
    {"listed_items_then_unlisted_ones",
     [](Lattice &x) {
       three_words(x);
       for (int k = 0; k < 3; ++k) x.item("fact", k, k + 1);
     },
     three_unlisted_words},
};

class TextItemLatticeClearing : public testing::TestWithParam<ClearCase> {};

// A chunk built after another sees what it would see in a new lattice:
// clearing leaves no count, row, state or transition of the chunk before.
TEST_P(TextItemLatticeClearing, TheNextChunkSeesWhatANewLatticeSees) {
  const std::vector<std::string> names = {"a", "b", "c", "x", "city", "fact", "arg", "l3"};
  Lattice reused, fresh;
  GetParam().first(reused);
  GetParam().second(reused);
  GetParam().second(fresh);
  EXPECT_EQ(observed(reused, names, 45), observed(fresh, names, 45));
}

INSTANTIATE_TEST_SUITE_P(Histories, TextItemLatticeClearing, testing::ValuesIn(clear_cases),
                         [](const auto &info) { return info.param.name; });

}  // namespace
