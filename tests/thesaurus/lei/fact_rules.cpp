// Fact rules: expansion of the rule writer's outputs, compilation, matching
// over the item graph into fact and argument items, the rules file and its
// reader's checks, single-predicate rules and the rule-source text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "thesaurus/classed_tokenizer.h"
#include "thesaurus/file_helpers.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_engine.h"
#include "thesaurus/lei/lei_fst_rules.h"
#include "thesaurus/lei/ssem_db.h"
#include "thesaurus/lei/tei.h"
#include "tokenize/tokenizer_o.h"

namespace {

std::vector<std::string> g_reports;
void record(int32_t, const char *text) { g_reports.emplace_back(text); }

std::string text_of(ALPH_O *a, uint32_t n) {
  if (n >= 100000000) return "<none>";
  d_string *s = init_d_string(16);
  getDString_alph_o(a, s, n);
  std::string out = s->buffer == nullptr ? "" : s->buffer;
  free_d_string(s);
  return out;
}

// ---------------------------------------------------------------- expansion

struct Expansion {
  const char *output;
  const char *expanded;
  uint32_t marker, weight;
};

class Expand : public ::testing::TestWithParam<Expansion> {};

TEST_P(Expand, AnOutputBecomesAnArgumentOnlyWhenDigitsOrNothingFollowTheDash) {
  ALPH_O *shared = init_default_alph_o(10);
  ALPH_O *alphs[2] = {shared, init_default_alph_o(10)};
  FSOBJECT *src = init_fso_from_model(2, alphs, 1);
  src->addState(src);
  src->addState(src);
  src->setStateType(src, 1, 5);
  uint32_t labels[2] = {inAddString_alph_o(shared, "John"), inAddString_alph_o(alphs[1], GetParam().output)};
  src->addTrans(src, 0, labels, 1);
  FSOBJECT *x = expand_fso_lei_build(src, "EMPLOYS");
  ASSERT_NE(x, nullptr);
  ASSERT_TRUE(is_rule_shape_lei_fst_rules(x));
  EXPECT_EQ(x->getAlph(x, 0), shared);
  EXPECT_NE(inString_alph_o(shared, "EMPLOYS", nullptr), 100000000u);
  EXPECT_EQ(x->stateType(x, 1), 5);
  void *c = x->getTransX(x);
  ASSERT_NE(x->firstTransX(x, c, 0), nullptr);
  uint32_t out[4];
  x->labelsX(x, out, c);
  EXPECT_EQ(text_of(shared, out[0]), "John");
  EXPECT_EQ(text_of(x->getAlph(x, 1), out[1]), GetParam().expanded);
  EXPECT_EQ(out[2], GetParam().marker);
  EXPECT_EQ(out[3], GetParam().weight);
  EXPECT_EQ(x->arrStateX(x, c), 1u);
  x->freeTransX(x, c);
  rm_fsobject(x);
  rm_fsobject(src);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, Expand,
    ::testing::Values(Expansion{"PERSON-1", "PERSON|1|EMPLOYS", 7, 100}, Expansion{"PERSON-", "PERSON||EMPLOYS", 7, 100},
                      Expansion{"PERSON-1x", "PERSON-1x", 0, 0}, Expansion{"ORG", "ORG", 0, 0},
                      Expansion{"ORG-2b", "ORG-2b", 0, 0}, Expansion{"A-B-3", "A-B-3", 0, 0},
                      Expansion{"-12", "|12|EMPLOYS", 7, 100}),
    [](const ::testing::TestParamInfo<Expansion> &i) {
      std::string n;
      for (const char *p = i.param.output; *p; ++p)
        n += (isalnum(static_cast<unsigned char>(*p)) ? std::string(1, *p) : std::string("_"));
      return "Output_" + n;
    });

struct Label {
  const char *name;
  const char *text;
  int32_t ok;
  const char *concept_name;
  uint32_t number;
  const char *predicate;
};

class ParseLabel : public ::testing::TestWithParam<Label> {};

TEST_P(ParseLabel, ArgumentTextsSplitIntoConceptNumberAndPredicate) {
  d_string *name = init_d_string(8), *pred = init_d_string(8);
  uint32_t n = 99;
  EXPECT_EQ(parse_lei_fs_label(name, &n, pred, GetParam().text), GetParam().ok);
  if (GetParam().ok) {
    EXPECT_STREQ(name->buffer, GetParam().concept_name);
    EXPECT_EQ(n, GetParam().number);
    EXPECT_STREQ(pred->buffer, GetParam().predicate);
  }
  free_d_string(name);
  free_d_string(pred);
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseLabel,
                         ::testing::Values(Label{"Numbered", "PERSON|1|EMPLOYS", 1, "PERSON", 1, "EMPLOYS"},
                                           Label{"NoNumberIsZero", "PERSON||EMPLOYS", 1, "PERSON", 0, "EMPLOYS"},
                                           Label{"PredicateKeepsBars", "A|2|P|Q", 1, "A", 2, "P|Q"},
                                           Label{"NoBar", "ORG", 0, "", 0, ""},
                                           Label{"OneBar", "A|1", 0, "", 0, ""},
                                           Label{"NotDecimal", "A|x|P", 0, "", 0, ""}),
                         [](const ::testing::TestParamInfo<Label> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- matching

struct Rules : ::testing::Test {
  lei_engine *e = init_lei_engine();
  lei *o = init_lei();
  tokenizer_o *tk = thesaurus_test::classed_tokenizer();
  void TearDown() override {
    rm_lei_engine(e, nullptr, 0);
    rm_lei(o, 0);
    rm_tokenizer_o(tk, 0);
    unset_pcatch();
  }
  // Rules compiled from rule text against the database (or none).
  void compile(const char *text, ssem_db *db = nullptr) {
    d_string *err = init_d_string(16);
    FSOBJECT *fso = build_lei_rules_fso(text, err);
    ASSERT_NE(fso, nullptr) << err->buffer;
    free_d_string(err);
    o->db = db;
    if (db != nullptr) db->ref_count = 1;
    o->fst_rules = fso_to_lei_fst_rules(fso, db, nullptr);  // the rules' automaton now
    o->fst_rules->ref_count = 1;
  }
  ALPH_O *alph() { return o->fst_rules->fso->getAlph(o->fst_rules->fso, 0); }
  tei *sentence(const char *text) {
    tei *g = e->graph;
    release_tei(g, e);
    set_string_tei(g, text);
    set_alph_tei(g, alph(), e);
    tokenize_tei(g, tk);
    return g;
  }
  std::vector<uint32_t> items_of_kind(tei *g, int32_t kind) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < g->nb_items; ++i)
      if (get_item_tei(g, i)->kind == kind) out.push_back(i);
    return out;
  }
};

TEST_F(Rules, AGraphWithoutARulesLanguageGetsNoItem) {
  compile("EMPLOYS: X=PER-0 Y=O\n");
  tei *g = sentence("Y X Z");
  EXPECT_EQ(apply_fso_rules_lei(g, o, 0, e), 1);
  EXPECT_EQ(e->fs_matches->nb_matches, 0u);
  EXPECT_EQ(g->nb_items, 3u);
}

TEST_F(Rules, AMatchAddsAFactItsArgumentAndTheirRelations) {
  compile("EMPLOYS: X=PER-0 Y=O\n");
  tei *g = sentence("X Y");
  apply_fso_rules_lei(g, o, 0, e);
  const auto facts = items_of_kind(g, ITEM_FACT), args = items_of_kind(g, ITEM_FACT_ARG);
  ASSERT_EQ(facts.size(), 1u);
  ASSERT_EQ(args.size(), 1u);
  const tei_item *f = get_item_tei(g, facts[0]), *a = get_item_tei(g, args[0]);
  EXPECT_EQ(f->weight, 1000);
  EXPECT_EQ(f->range->start, 0u);
  EXPECT_EQ(f->range->end, 2u);
  EXPECT_EQ(text_of(g->alph, f->predicate_label), "EMPLOYS");
  EXPECT_EQ(f->label, f->predicate_label);
  EXPECT_EQ(f->predicate_id, 100000000u);  // no database
  EXPECT_EQ(a->weight, 100);
  EXPECT_EQ(a->argument, 0u);
  EXPECT_EQ(text_of(g->alph, a->label), "PER");
  EXPECT_EQ(a->range->start, 0u);
  EXPECT_EQ(a->range->end, 1u);
  // fact -> argument -> the X word item
  std::vector<std::tuple<uint32_t, uint32_t, int32_t>> rels;
  for (uint32_t r = 0; r < g->rel->nb_rels; ++r) {
    uint32_t s = 0, t = 0;
    int32_t ty = 0;
    get_rel_info_tei(&s, &t, &ty, r, g);
    rels.emplace_back(s, t, ty);
  }
  EXPECT_EQ(rels, (std::vector<std::tuple<uint32_t, uint32_t, int32_t>>{{args[0], 0, FACT_DEP}, {facts[0], args[0], FACT_DEP}}));
}

TEST_F(Rules, AShortRuleAndItsContinuationMatchOnceEachShorterFirst) {
  // Both rules start at state 0, where two spans begin: the search from
  // state 0 runs once, not once per span.
  compile("P: X=A-1\nP: X=A-1 Y=B-2\n");
  tei *g = sentence("X Y");
  apply_fso_rules_lei(g, o, 0, e);
  const lei_fs_matches *m = e->fs_matches;
  ASSERT_EQ(m->nb_matches, 2u);
  EXPECT_EQ(get_at_dl_tab(m->nb_elements, 0), 1);
  EXPECT_EQ(get_at_dl_tab(m->nb_elements, 1), 2);
  EXPECT_EQ(get_at_dl_tab(m->end, 0), 1);
  EXPECT_EQ(get_at_dl_tab(m->end, 1), 2);
  EXPECT_EQ(items_of_kind(g, ITEM_FACT).size(), 2u);
  EXPECT_EQ(items_of_kind(g, ITEM_FACT_ARG).size(), 3u);
}

TEST_F(Rules, AMatchWithoutADecodableArgumentNamesNoPredicate) {
  d_string *name = init_d_string(8);
  compile("EMPLOYS: X=ORG-2b Y\nEMPLOYS: Z=PER-1\n", parse_predicate_to_ssem_db(name, "EMPLOYS(PER)"));
  free_d_string(name);
  tei *g = sentence("X Y Z");
  apply_fso_rules_lei(g, o, 0, e);
  const auto facts = items_of_kind(g, ITEM_FACT);
  ASSERT_EQ(facts.size(), 2u);
  // Predicate 0 is the database's first predicate: a fact without argument
  // must not claim it.
  EXPECT_EQ(get_item_tei(g, facts[0])->predicate_id, 100000000u);
  EXPECT_EQ(get_item_tei(g, facts[0])->predicate_label, 100000000u);
  EXPECT_EQ(get_item_tei(g, facts[1])->predicate_id, 0u);
  EXPECT_EQ(items_of_kind(g, ITEM_FACT_ARG).size(), 1u);
}

TEST_F(Rules, FactsCarryTheirRuleSetAndTheDatabasesPredicate) {
  d_string *name = init_d_string(8);
  ssem_db *db = parse_predicate_to_ssem_db(name, "EMPLOYS(PER,ORG)");
  free_d_string(name);
  compile("EMPLOYS: X=PER-0 hired Y=ORG-1\nOTHER: Y=ORG-0\n", db);
  uint32_t c = 0, n = 0, pl = 0, pid = 0;
  const lei_fst_rules *r = o->fst_rules;
  ASSERT_GT(r->nb_outputs, 0u);
  EXPECT_EQ(get_output_info_lei_fst_rules(&c, &n, &pl, &pid, r->nb_outputs, r), 0);
  EXPECT_EQ(get_output_info_lei_fst_rules(&c, &n, &pl, &pid, 100000000, r), 0);
  tei *g = sentence("X hired Y");
  apply_fso_rules_lei(g, o, 3, e);
  std::vector<std::pair<std::string, uint32_t>> facts;
  for (uint32_t f : items_of_kind(g, ITEM_FACT)) {
    facts.emplace_back(text_of(g->alph, get_item_tei(g, f)->predicate_label), get_item_tei(g, f)->predicate_id);
    EXPECT_EQ(get_item_tei(g, f)->rule_set, 3u);
  }
  EXPECT_EQ(facts, (std::vector<std::pair<std::string, uint32_t>>{{"EMPLOYS", 0}, {"OTHER", 100000000}}));
}

// Where the searches start: each state a rule's first word leaves, once,
// in ascending order, whatever order its transitions came in.
struct Starts {
  const char *name;
  std::string text;
  // Items added after the words: from, to, and the word whose label they take.
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> extra;
  std::vector<int32_t> match_starts;
};

struct SearchStarts : Rules, ::testing::WithParamInterface<Starts> {};

TEST_P(SearchStarts, EachStartStateIsSearchedOnceInAscendingOrder) {
  compile("P: X=A-1 Y=B-2\n");
  tei *g = sentence(GetParam().text.c_str());
  for (const auto &[from, to, word] : GetParam().extra) {
    tei_item *it = get_new_item_tei(g);
    ASSERT_NE(it, nullptr);
    it->kind = ITEM_CONCEPT;
    it->label = get_item_tei(g, word)->label;
    it->weight = 1;
    set_fixed_range_tei_item(it, from, to);
    ASSERT_NE(add_item_tei(g, it), TEI_NONE);
  }
  apply_fso_rules_lei(g, o, 0, e);
  const lei_fs_matches *m = e->fs_matches;
  std::vector<int32_t> starts;
  for (uint32_t k = 0; k < m->nb_matches; ++k) starts.push_back(get_at_dl_tab(m->start, k));
  EXPECT_EQ(starts, GetParam().match_starts);
}

std::string pairs(uint32_t n) {
  std::string out;
  for (uint32_t i = 0; i < n; ++i) out += i == 0 ? "X Y" : " X Y";
  return out;
}
std::vector<int32_t> every_other(uint32_t n) {
  std::vector<int32_t> out;
  for (uint32_t i = 0; i < n; ++i) out.push_back(static_cast<int32_t>(2 * i));
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Graphs, SearchStarts,
    ::testing::Values(Starts{"WordsOnly", "Z X Y X Y", {}, {1, 3}},
                      // An X added later from state 0 starts a search there,
                      // before the one from state 2.
                      Starts{"LaterTransitionFromAnEarlierState", "Y Y X Y", {{0, 1, 2}}, {0, 2}},
                      // Two X from state 0: one search, which follows both.
                      Starts{"TwoStartsFromOneState", "X Y", {{0, 1, 0}}, {0, 0}},
                      Starts{"NoRuleWord", "Z Y Z", {}, {}},
                      // More start states than a sentence usually has.
                      Starts{"ThirtyTwoStates", pairs(32), {}, every_other(32)},
                      Starts{"FortyStates", pairs(40), {}, every_other(40)},
                      Starts{"FortyStatesAndOneAddedFirst", "Y Y " + pairs(40), {{0, 1, 2}},
                             [] {
                               std::vector<int32_t> v{0};
                               for (int32_t s : every_other(40)) v.push_back(s + 2);
                               return v;
                             }()}),
    [](const ::testing::TestParamInfo<Starts> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- files

std::string rules_bytes(lei_fst_rules *r) {
  char *buf = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&buf, &size);
  write_lei_fst_rules(f, r);
  p_fclose(f);
  std::string out(buf, size);
  free(buf);
  return out;
}

lei_fst_rules *rules_from(const std::string &bytes) {
  FILE *f = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
  lei_fst_rules *r = read_lei_fst_rules(f);
  p_fclose(f);
  return r;
}

TEST_F(Rules, ARulesFileIsRewrittenByteForByteAndMatchesAsBefore) {
  compile("EMPLOYS: X=PER-0 Y=O\nP: X=A-1 Y=B-2\n");
  const std::string bytes = rules_bytes(o->fst_rules);
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(bytes.substr(0, 12), std::string("\x5b\x5b\x00\x00\x01\x00\x00\x00\x62\xfa\x6d\x01", 12));
  // A file read and written again keeps its bytes. (The first file of fresh
  // rules differs: it carries the start patterns' automata in the layout
  // they were built in, a file read back in their read layout.)
  lei_fst_rules *first = rules_from(bytes);
  ASSERT_NE(first, nullptr);
  const std::string file = rules_bytes(first);
  rm_lei_fst_rules(first, 0);
  lei_fst_rules *back = rules_from(file);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(rules_bytes(back) == file);
  rm_lei_fst_rules(o->fst_rules, 0);
  o->fst_rules = back;
  back->ref_count = 1;
  tei *g = sentence("X Y");
  apply_fso_rules_lei(g, o, 0, e);
  EXPECT_EQ(items_of_kind(g, ITEM_FACT).size(), 2u);
}

TEST_F(Rules, TheReaderRefusesWhatTheFileDoesNotBearOut) {
  set_pcatch(record);
  compile("EMPLOYS: X=PER-0 Y=O\n");
  const std::string good = rules_bytes(o->fst_rules);
  std::string bad_type = good, bad_version = good;
  bad_type[0] = 0;
  bad_version[4] = 2;
  g_reports.clear();
  EXPECT_EQ(rules_from(bad_type), nullptr);
  EXPECT_EQ(g_reports, std::vector<std::string>{"Unknown file type"});
  g_reports.clear();
  EXPECT_EQ(rules_from(bad_version), nullptr);
  EXPECT_EQ(g_reports, std::vector<std::string>{"Unknown version"});
  for (size_t n = 8; n < good.size(); ++n)
    EXPECT_EQ(rules_from(good.substr(0, n)), nullptr) << "cut at " << n;
  // N is the count that follows the transducer, five tables from the end.
  const uint32_t N = o->fst_rules->nb_outputs;
  size_t tail = 0;
  for (const dl_tab *t : {o->fst_rules->concept_label, o->fst_rules->arg_number, o->fst_rules->predicate_label,
                          o->fst_rules->predicate_id})
    tail += 4 + 4 * t->size;
  const size_t at_n = good.size() - tail - 4;
  ASSERT_EQ(static_cast<uint32_t>(static_cast<unsigned char>(good[at_n])), N);
  std::string big_n = good;
  big_n[at_n + 2] = 1;  // beyond every table
  EXPECT_EQ(rules_from(big_n), nullptr);
  // A concept label beyond the alphabet.
  std::string far = good;
  const size_t o0 = at_n + 4 + 4 + 4 * (N - 1);  // last concept-label cell
  far[o0 + 3] = 0x7f;
  EXPECT_EQ(rules_from(far), nullptr);
}

TEST_F(Rules, AnExpandedFileCarriesTheAutomatonHeader) {
  set_pcatch(record);
  thesaurus_test::ScratchDir dir;
  const std::string in = dir.path() + "/in.fso", out = dir.path() + "/out.fso";
  ALPH_O *shared = init_default_alph_o(10);
  ALPH_O *alphs[2] = {shared, init_default_alph_o(10)};
  FSOBJECT *src = init_fso_from_model(2, alphs, 1);
  src->addState(src);
  src->addState(src);
  src->setStateType(src, 1, 5);
  uint32_t labels[2] = {inAddString_alph_o(shared, "X"), inAddString_alph_o(alphs[1], "PER-1")};
  src->addTrans(src, 0, labels, 1);
  ASSERT_EQ(save_fso(in.c_str(), src), 1);
  rm_fsobject(src);
  EXPECT_EQ(expand_fso_to_lei_fso(out.c_str(), (dir.path() + "/none").c_str(), "P"), nullptr);
  EXPECT_STREQ(expand_fso_to_lei_fso(out.c_str(), in.c_str(), "EMPLOYS"), out.c_str());
  const std::string bytes = thesaurus_test::file_bytes(out);
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x6a\x00\x00\x00\x1f\x02\x00\x00", 8));
  FSOBJECT *back = load_fsobject(out.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(is_rule_shape_lei_fst_rules(back));
  rm_fsobject(back);
}

// ---------------------------------------------------------------- one predicate

TEST_F(Rules, AModelBecomesRulesForOneDeclaredPredicate) {
  ALPH_O *a0 = init_default_alph_o(10), *a1 = init_default_alph_o(10);
  ALPH_O *alphs[2] = {a0, a1};
  FSOBJECT *model = init_fso_from_model(2, alphs, 1);
  for (int i = 0; i < 3; ++i) model->addState(model);
  model->setStateType(model, 2, 5);
  uint32_t l1[2] = {inAddString_alph_o(a0, "WHO"), inAddString_alph_o(a1, "PERSON-0")};
  uint32_t l2[2] = {inAddString_alph_o(a0, "hired"), inAddString_alph_o(a1, "O")};
  model->addTrans(model, 0, l1, 1);
  model->addTrans(model, 1, l2, 2);
  lei *base = init_lei();
  EXPECT_EQ(build_from_model_lei(o, model, "WHO=john", "HIRES(PERSON)", base), 1);
  rm_fsobject(model);
  rm_lei(base, 0);
  ASSERT_NE(o->db, nullptr);
  ASSERT_NE(o->fst_rules, nullptr);
  EXPECT_EQ(get_predicate_id_ssem_db("HIRES", o->db), 0u);
  for (const char *text : {"john hired", "John hired", "JOHN hired"}) {
    tei *g = sentence(text);
    apply_fso_rules_lei(g, o, 0, e);
    const auto facts = items_of_kind(g, ITEM_FACT);
    ASSERT_EQ(facts.size(), 1u) << text;
    EXPECT_EQ(get_item_tei(g, facts[0])->predicate_id, 0u) << text;
  }
}

// ---------------------------------------------------------------- rule text

struct BadText {
  const char *name;
  const char *text;
  const char *complaint;
};

class RuleText : public ::testing::TestWithParam<BadText> {};

TEST_P(RuleText, AFaultyLineIsNamedAndNothingIsBuilt) {
  d_string *err = init_d_string(16);
  EXPECT_EQ(build_lei_rules_fso(GetParam().text, err), nullptr);
  EXPECT_STREQ(err->buffer, GetParam().complaint);
  free_d_string(err);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RuleText,
    ::testing::Values(BadText{"Empty", "", "no rule"}, BadText{"BlankLinesOnly", "\n  \n", "no rule"},
                      BadText{"NoPredicate", "X Y\n", "line 1: a rule starts with PREDICATE:"},
                      BadText{"BareColon", ": X\n", "line 1: a rule starts with PREDICATE:"},
                      BadText{"NoElement", "P: X\nQ:\n", "line 2: a rule has at least one element"},
                      BadText{"EmptyOutput", "P: X=\n", "line 1: an element's output after '=' is empty"},
                      BadText{"BarInPredicate", "P|Q: X\n", "line 1: a predicate name holds no '|'"}),
    [](const ::testing::TestParamInfo<BadText> &i) { return std::string(i.param.name); });

}  // namespace
