// The fact-extraction object: building from configuration keys and their
// three messages, the configuration text, tokenizers and resource lookups,
// set objects, and the graph's alphabet for plain and set objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "concepts/tx/concepts.h"
#include "concepts/tx/tx_data.h"
#include "foundation/at_val.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/alph_set.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/hash_string_alph_o.h"
#include "thesaurus/classed_tokenizer.h"
#include "thesaurus/file_helpers.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_engine.h"
#include "thesaurus/lei/lei_fst_rules.h"
#include "thesaurus/lei/lei_history.h"
#include "thesaurus/lei/lei_hooks.h"
#include "thesaurus/lei/ssem_db.h"
#include "thesaurus/lei/tei.h"
#include "thesaurus/lei/tei_fso.h"
#include "thesaurus/lei/lei_files.h"
#include "thesaurus/light_concepts/light_concepts.h"
#include "thesaurus/light_concepts/light_concepts_builder.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/classifier.h"
#include "tokenize/sent_info.h"
#include "tokenize/huf_hash_string.h"
#include "tokenize/tokenizer_o.h"

namespace {

std::vector<std::string> g_reports;
void record(int32_t, const char *text) { g_reports.emplace_back(text); }

struct Files : ::testing::Test {
  thesaurus_test::ScratchDir dir;
  std::string at(const std::string &n) const { return dir.path() + "/" + n; }
  void SetUp() override {
    set_pcatch(record);
    g_reports.clear();
    thesaurus_test::write_file(at("db.txt"), "CONCEPT:PERSON\nCONCEPT:ORG\nRELTYPE:EMPLOYS:ORG:PERSON\n");
    ssem_db *db = build_ssem_db(at("db.txt").c_str());
    save_ssem_db(at("db.ssem").c_str(), db);
    rm_ssem_db(db, 0);
    FSOBJECT *rules = build_lei_rules_fso("EMPLOYS: X=ORG-0 hired Y=PERSON-1\n", nullptr);
    save_fso(at("rules.fso").c_str(), rules);
    rm_fsobject(rules);
    FSOBJECT *two = build_lei_rules_fso("NAME: Mr X=LAST-0\n", nullptr);
    save_fso(at("nh.fso").c_str(), two);
    rm_fsobject(two);
    thesaurus_test::write_file(at("names.txt"), "bob,robert\n");
    set_trace_build_classifier(0);
    classifier *cl = build_classifier_with_strings(at("names.txt").c_str(), 0, ',', 0);
    save_classifier(at("names.cl").c_str(), cl);
    rm_classifier(cl, 0);
    thesaurus_test::write_file(at("plain.txt"), "not an automaton");
  }
  void TearDown() override {
    unset_pcatch();
    lei_hook_table.build_from_gram = nullptr;
  }
  lei *built(const std::vector<std::pair<std::string, std::string>> &keys) {
    lei_config c{nullptr, init_at_val()};
    for (const auto &[k, v] : keys) set_info_at_val(c.keys, k.c_str(), at(v).c_str());
    lei *o = build_lei(&c);
    rm_at_val(c.keys, 0);
    return o;
  }
};

TEST_F(Files, WithoutKeysTheObjectIsEmpty) {
  lei *o = built({});
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(get_tkzo_lei(o), nullptr);
  EXPECT_EQ(has_taggger_lei(o), 0);
  EXPECT_EQ(get_alph_lei(o), nullptr);
  EXPECT_EQ(o->fst_rules, nullptr);
  EXPECT_EQ(o->history, nullptr);
  EXPECT_TRUE(g_reports.empty());
  rm_lei(o, 0);
}

struct Build {
  const char *name;
  std::vector<std::pair<std::string, std::string>> keys;
  std::vector<std::string> reports;
  bool rules, rules_know_predicate, history, first_names, history_rules;
};

class Building : public Files, public ::testing::WithParamInterface<Build> {};

TEST_P(Building, KeysBuildTheirPartsAndOnlyTheThreeMessagesAreReported) {
  const Build &b = GetParam();
  lei *o = built(b.keys);
  std::vector<std::string> reports;
  for (const std::string &r : g_reports)
    if (r.rfind("Unable to open", 0) == 0 || r.rfind("A semantic", 0) == 0 || r.rfind("Unable to build", 0) == 0)
      reports.push_back(r.rfind("Unable to open", 0) == 0 ? "Unable to open" : r);
  EXPECT_EQ(reports, b.reports);
  EXPECT_EQ(o->fst_rules != nullptr, b.rules);
  if (o->fst_rules != nullptr) {
    const uint32_t N = o->fst_rules->nb_outputs;
    bool known = false;
    for (uint32_t k = 0; k < N; ++k)  // argument outputs carry a predicate label
      known = known || (get_at_dl_tab(o->fst_rules->predicate_label, k) != 0 &&
                        get_at_dl_tab(o->fst_rules->predicate_id, k) == 0);
    EXPECT_EQ(known, b.rules_know_predicate);
  }
  EXPECT_EQ(o->history != nullptr, b.history);
  if (o->history != nullptr) {
    ASSERT_NE(o->history->person, nullptr);
    EXPECT_EQ(o->history->person->first_names != nullptr, b.first_names);
    EXPECT_EQ(o->history->person->rules != nullptr, b.history_rules);
  }
  rm_lei(o, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Building,
    ::testing::Values(
        Build{"GramThatDoesNotOpen", {{"GRAM", "none.gram"}}, {"Unable to open"}, false, false, false, false, false},
        Build{"GramWithoutItsCompiler", {{"GRAM", "db.txt"}}, {}, false, false, false, false, false},
        Build{"RulesWithoutDatabase",
              {{"FSRULES", "rules.fso"}},
              {"A semantic SSEM_DB needs to be specified when FSRULES is used"},
              true, false, false, false, false},
        Build{"RulesWithAnUnloadableDatabase",
              {{"SSEMDB", "db.txt"}, {"FSRULES", "rules.fso"}},
              {"A semantic SSEM_DB needs to be specified when FSRULES is used"},
              true, false, false, false, false},
        Build{"RulesWithDatabase", {{"SSEMDB", "db.ssem"}, {"FSRULES", "rules.fso"}}, {}, true, true, false, false, false},
        Build{"RulesOfAnotherShapeDoNotLoad", {{"SSEMDB", "db.ssem"}, {"FSRULES", "names.cl"}}, {}, false, false, false,
              false, false},
        Build{"FirstNamesAlone", {{"DERIVED_FIRSTNAMES", "names.cl"}}, {}, false, false, true, true, false},
        Build{"HistoryRulesWithoutDatabase",
              {{"NH_HISTORY_RULES", "nh.fso"}},
              {"Unable to build NH_HISTORY_RULES before SSEM_DB is loaded"},
              false, false, true, false, false},
        Build{"HistoryRulesWithDatabase",
              {{"SSEMDB", "db.ssem"}, {"DERIVED_FIRSTNAMES", "names.cl"}, {"NH_HISTORY_RULES", "nh.fso"}},
              {}, false, false, true, true, true},
        Build{"FilesThatDoNotLoad",
              {{"TOKENIZER", "plain.txt"}, {"SENTENCE_TOKENIZER", "plain.txt"}, {"MDIC", "plain.txt"},
               {"CONCEPTS", "plain.txt"}, {"HNTAGGER", "plain.txt"}, {"DERIVED_FIRSTNAMES", "plain.txt"},
               {"NH_HISTORY_RULES", "plain.txt"}},
              {}, false, false, false, false, false}),
    [](const ::testing::TestParamInfo<Build> &i) { return std::string(i.param.name); });

lei *g_gram_object = nullptr;
lei *gram_hook(FILE *) { return g_gram_object; }

TEST_F(Files, TheTaggingRuleTextIsCompiledThroughItsHook) {
  g_gram_object = init_lei();
  g_gram_object->rule_alph = init_default_alph_o(10);
  lei_hook_table.build_from_gram = gram_hook;
  lei *o = built({{"GRAM", "db.txt"}, {"SSEMDB", "db.ssem"}});
  EXPECT_EQ(o, g_gram_object);
  EXPECT_EQ(get_alph_lei(o), o->rule_alph);
  EXPECT_NE(o->db, nullptr);
  rm_lei(o, 0);
}

// ---------------------------------------------------------------- configuration text

TEST_F(Files, TheConfigurationTextGivesKeysAndPathsBesideIt) {
  thesaurus_test::write_file(at("lei.cfg"), "# fact extraction\n\n  SSEMDB = db.ssem  \r\nFSRULES=/abs/rules.fso\n");
  lei_config *c = load_lei_config(at("lei.cfg").c_str());
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(get_info_value_at_val("SSEMDB", c->keys), at("db.ssem").c_str());
  EXPECT_STREQ(get_info_value_at_val("FSRULES", c->keys), "/abs/rules.fso");
  EXPECT_EQ(nb_attributes_at_val(c->keys), 2u);
  rm_lei_config(c);
}

struct BadConfig {
  const char *name;
  std::string text;
  const char *report;
};

class ConfigurationText : public Files, public ::testing::WithParamInterface<BadConfig> {};

TEST_P(ConfigurationText, AFaultyLineIsReportedAndNothingIsBuilt) {
  thesaurus_test::write_file(at("lei.cfg"), GetParam().text);
  EXPECT_EQ(load_lei_config(at("lei.cfg").c_str()), nullptr);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0], at("lei.cfg") + GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigurationText,
    ::testing::Values(BadConfig{"NoEquals", "SSEMDB=db\nFSRULES\n", ": line 2 is not KEY=path."},
                      BadConfig{"NoKey", " = x\n", ": line 1 is not KEY=path."},
                      BadConfig{"NoPath", "SSEMDB=  \n", ": line 1 is not KEY=path."},
                      BadConfig{"ZeroByte", std::string("SSEMDB=a\0b\n", 11), ": line 1 is not KEY=path."}),
    [](const ::testing::TestParamInfo<BadConfig> &i) { return std::string(i.param.name); });

TEST_F(Files, AConfigurationThatDoesNotOpenIsReported) {
  EXPECT_EQ(load_lei_config(at("none.cfg").c_str()), nullptr);
  EXPECT_EQ(g_reports, std::vector<std::string>{"Unable to open " + at("none.cfg") + "."});
}

// ---------------------------------------------------------------- character-set tokenizer and light concepts

struct OwnKeys {
  const char *name;
  std::string text;                 // the configuration file
  std::vector<std::string> words;   // "Ab1cd e" as the object's tokenizer cuts it
  int32_t light_concepts;           // -1 for none
  std::vector<std::string> reports; // paths in the scratch folder by name
};

class ConfigurationKeys : public Files, public ::testing::WithParamInterface<OwnKeys> {
 protected:
  void SetUp() override {
    Files::SetUp();
    thesaurus_test::write_file(at("lc.conf"), "CLASSIFIER:FIRST:John\nCLASSIFIER:FIRST:Mary\nCLASSIFIER:CAP:Smith\n");
    tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z]"));
    light_concepts *lc = build_from_conf_light_concepts(at("lc.conf").c_str(), tk);
    ASSERT_NE(lc, nullptr);
    ASSERT_EQ(save_light_concepts(at("names.lc").c_str(), lc), 1);
    rm_light_concepts(lc, 0);
  }
};

std::vector<std::string> words_of(tokenizer_o *tk, const char *text) {
  std::vector<std::string> out;
  if (tk == nullptr) return out;
  sent_info *si = init_sent_info();
  const uint32_t n = tokenize_to_sent_info(si, text, tk);
  for (uint32_t i = 0; i < n; ++i) out.emplace_back(si_word(si, i));
  rm_sent_info(si, tk, 0);
  return out;
}

TEST_P(ConfigurationKeys, BuildTheirPartsOrReportWhyNot) {
  const OwnKeys &k = GetParam();
  thesaurus_test::write_file(at("lei.cfg"), k.text);
  lei_config *c = load_lei_config(at("lei.cfg").c_str());
  ASSERT_NE(c, nullptr);
  lei *o = build_lei(c);
  rm_lei_config(c);
  ASSERT_NE(o, nullptr);
  std::vector<std::string> reports;
  for (std::string r : g_reports) {
    if (const size_t at = r.find(dir.path() + "/"); at != std::string::npos) r.erase(at, dir.path().size() + 1);
    reports.push_back(r);
  }
  EXPECT_EQ(reports, k.reports);
  EXPECT_EQ(words_of(get_tkzo_lei(o), "Ab1cd e"), k.words);
  EXPECT_EQ(o->light == nullptr ? -1 : o->light->nb_concepts, k.light_concepts);
  // Both are kept with the object's file.
  ASSERT_EQ(save_lei(at("o.lei").c_str(), o), 1);
  rm_lei(o, 0);
  lei *back = load_lei(at("o.lei").c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(words_of(get_tkzo_lei(back), "Ab1cd e"), k.words);
  EXPECT_EQ(back->light == nullptr ? -1 : back->light->nb_concepts, k.light_concepts);
  rm_lei(back, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ConfigurationKeys,
    ::testing::Values(
        OwnKeys{"CharacterSet", "TOKENIZER=charset:[A-Za-z]\n", {"Ab", "cd", "e"}, -1, {}},
        // The set is not a path in the configuration's folder.
        OwnKeys{"CharacterSetWithDigits", "TOKENIZER = charset:[a-z0-9]\n", {"b1cd", "e"}, -1, {}},
        OwnKeys{"UnbracketedSet", "TOKENIZER=charset:A-Z\n", {}, -1, {"Not a character set: A-Z"}},
        OwnKeys{"UnclosedSet", "TOKENIZER=charset:[A-Z\n", {}, -1, {"Not a character set: [A-Z"}},
        OwnKeys{"EmptySet", "TOKENIZER=charset:[]\n", {}, -1, {"Not a character set: []"}},
        OwnKeys{"LightConcepts", "LIGHT_CONCEPTS=names.lc\n", {}, 2, {}},
        OwnKeys{"LightConceptsAndCharacterSet", "LIGHT_CONCEPTS=names.lc\nTOKENIZER=charset:[A-Za-z]\n",
                {"Ab", "cd", "e"}, 2, {}},
        OwnKeys{"LightConceptsThatDoNotOpen", "LIGHT_CONCEPTS=none.lc\n", {}, -1, {"Unable to open none.lc."}},
        OwnKeys{"LightConceptsOfAnotherFile", "LIGHT_CONCEPTS=plain.txt\n", {}, -1,
                {"Incorrect file type in plain.txt."}}),
    [](const ::testing::TestParamInfo<OwnKeys> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- tokenizers and lookups

TEST(FactObject, ATokenizerGoesToTheObjectAndItsConcepts) {
  tokenizer_o *tk = thesaurus_test::classed_tokenizer();
  lei *o = init_lei();
  EXPECT_EQ(set_tkzo_lei(o, tk), 0);  // no concepts
  EXPECT_EQ(get_tkzo_lei(o), tk);
  tx_data *data = init_tx_data();
  o->concept_defs = init_concepts_from_data(data);
  EXPECT_EQ(set_tkzo_lei(o, tk), 1);
  EXPECT_EQ(data->tokenizer, tk);
  // Without its own, the object finds the concepts' text data's tokenizer.
  rm_tokenizer_o(o->tokenizer, 0);
  o->tokenizer = nullptr;
  EXPECT_EQ(get_tkzo_lei(o), tk);
  EXPECT_EQ(has_taggger_lei(o), 0);
  EXPECT_EQ(get_hntagger_lei(o), nullptr);
  EXPECT_EQ(get_uhtagger_lei(o), nullptr);
  EXPECT_EQ(get_utkzo_lei(o), nullptr);
  EXPECT_EQ(get_uhtagger_lei(nullptr), nullptr);
  rm_lei(o, 0);
  rm_tokenizer_o(tk, 0);
}

TEST(FactObject, ReleaseActsForTheOwnerOnly) {
  lei *o = init_lei();
  set_threadid_lei(o, 4);
  rm_lei(o, 0);
  EXPECT_EQ(o->owner_tag, 4);  // still there
  rm_lei(o, 4);
}

// A set object of the members, sharing an alphabet set over the first
// member's alphabet.
lei *set_of(const std::vector<lei *> &members, ALPH_O *primary) {
  lei *o = init_lei();
  o->set = init_lei_set();
  for (lei *m : members) set_at_dp_tab(o->set->members, o->set->nb_members++, m);
  alph_set *s = init_alph_set();
  set_primary_alph_alph_set(s, primary);
  add_secondary_alph_alph_set(s, hash_string_to_alph_o(init_hash_string(100, 0)));
  o->set->alph = alph_set_to_alph_o(s);
  return o;
}

TEST(FactObject, ASetFindsItsTokenizerDatabaseAndAlphabetsThroughItsMembers) {
  tokenizer_o *tk = thesaurus_test::classed_tokenizer();
  lei *first = init_lei(), *second = init_lei();
  d_string *name = init_d_string(8);
  first->db = parse_predicate_to_ssem_db(name, "A(X)");
  second->db = parse_predicate_to_ssem_db(name, "B(Y)");
  free_d_string(name);
  first->fst_rules = fso_to_lei_fst_rules(build_lei_rules_fso("A: x=X-0\n", nullptr), nullptr, nullptr);
  ALPH_O *primary = first->fst_rules->fso->getAlph(first->fst_rules->fso, 0);
  lei *o = set_of({first, second}, primary);
  EXPECT_EQ(get_tkzo_lei(o), nullptr);
  first->tokenizer = tk;
  EXPECT_EQ(get_tkzo_lei(o), tk);
  first->tokenizer = nullptr;
  EXPECT_EQ(get_ssemdb_lei(o, 1), second->db);
  EXPECT_EQ(get_ssemdb_lei(o, 0), first->db);
  EXPECT_EQ(get_ssemdb_lei(o, 2), nullptr);
  EXPECT_EQ(get_ssemdb_lei(first, 7), first->db);
  EXPECT_EQ(get_alph_lei(o), o->set->alph);
  ALPH_O *bands[4];
  EXPECT_EQ(get_alphs_lei(bands, o), 1);
  EXPECT_EQ(bands[0], o->set->alph);
  EXPECT_EQ(bands[1], o->set->alph);
  EXPECT_EQ(bands[2], first->fst_rules->fso->getAlph(first->fst_rules->fso, 2));
  EXPECT_EQ(bands[3], first->fst_rules->fso->getAlph(first->fst_rules->fso, 3));
  EXPECT_EQ(get_alphs_lei(bands, first), 1);
  EXPECT_EQ(bands[0], primary);
  rm_lei(o, 0);
  rm_tokenizer_o(tk, 0);
}

TEST(FactObject, AGraphKeepsOneAlphabetSetAndSwitchesItsPrimary) {
  lei_engine *e = init_lei_engine();
  ALPH_O *a1 = init_default_alph_o(10), *a2 = init_default_alph_o(10);
  inAddString_alph_o(a1, "one");
  inAddString_alph_o(a2, "two");
  lei *s1 = set_of({}, a1), *s2 = set_of({}, a2);
  tei *g = e->graph;
  sync_tei_lei(g, s1, e);
  ASSERT_NE(g->alph, nullptr);
  ASSERT_EQ(g->alph->kind, ALPH_KIND_ALPH_SET);
  ALPH_O *graph_alph = g->alph;
  auto primary = [&] { return get_at_dp_tab(static_cast<alph_set *>(g->alph->inner)->alphs, 0); };
  EXPECT_EQ(primary(), s1->set->alph);
  const uint32_t extra = inAddString_alph_o(g->alph, "extra");
  EXPECT_NE(extra, 100000000u);
  sync_tei_lei(g, s2, e);
  EXPECT_EQ(g->alph, graph_alph);
  EXPECT_EQ(primary(), s2->set->alph);
  // The strings added for the first object are forgotten.
  EXPECT_EQ(inString_alph_o(g->alph, "extra", nullptr), 100000000u);
  EXPECT_NE(g->store->alph[1], nullptr);
  rm_lei_engine(e, nullptr, 0);
  rm_lei(s1, 0);
  rm_lei(s2, 0);
}

TEST(FactObject, AGraphWithAPlainAlphabetRefusesASetObject) {
  set_pcatch(record);
  g_reports.clear();
  lei_engine *e = init_lei_engine();
  lei *plain = init_lei();
  plain->rule_alph = init_default_alph_o(10);
  sync_tei_lei(e->graph, plain, e);
  ALPH_O *copy = e->graph->alph;
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, plain->rule_alph);
  lei *s = set_of({}, init_default_alph_o(10));
  sync_tei_lei(e->graph, s, e);
  EXPECT_EQ(g_reports, std::vector<std::string>{"Incorrect Mixture of alphabets"});
  EXPECT_EQ(e->graph->alph, copy);
  rm_lei_engine(e, nullptr, 0);
  rm_lei(plain, 0);
  rm_lei(s, 0);
  unset_pcatch();
}

}  // namespace
