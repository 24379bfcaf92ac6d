// Fact results: facts and arguments written from a graph, their readers,
// the XML form, the listing and templates filled with a fact's arguments.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/dt_engine.h"
#include "foundation/hooks.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "thesaurus/classed_tokenizer.h"
#include "thesaurus/lei/lei_context.h"
#include "thesaurus/lei/lei_result.h"
#include "thesaurus/lei/ssem_db.h"
#include "thesaurus/lei/tei.h"

namespace {

std::vector<std::pair<int32_t, std::string>> g_reports;
void record(int32_t level, const char *text) { g_reports.emplace_back(level, text); }

// A database of EMPLOYS(PERSON, COMPANY, CITY) and WORKS(PERSON, COMPANY)
// and a graph of one sentence.
struct Results : ::testing::Test {
  ssem_db *db = init_ssem_db();
  tei *g = init_tei();
  tokenizer_o *tk = thesaurus_test::classed_tokenizer();
  lei_result *r = init_lei_result();
  d_string *out = init_d_string(64);
  d_string *out2 = init_d_string(64);
  uint32_t employs = 0, works = 0;

  void SetUp() override {
    const uint32_t person = add_concept_ssem_db(db, "PERSON");
    const uint32_t company = add_concept_ssem_db(db, "COMPANY");
    const uint32_t city = add_concept_ssem_db(db, "CITY");
    const uint32_t three[] = {person, company, city};
    employs = add_predicate_ssem_db(db, "EMPLOYS", 3, three);
    works = add_predicate_ssem_db(db, "WORKS", 2, three);
    g->ref_count = 1;
    g->alph = init_default_alph_o(100);
    g->alph->ref_count = 1;
    text("John hired Acme <&\"> staff");
    g_reports.clear();
    set_pcatch(record);
  }
  void TearDown() override {
    unset_pcatch();
    free_d_string(out);
    free_d_string(out2);
    rm_lei_result(r, 0);
    rm_tei(g, nullptr, 0);
    rm_tokenizer_o(tk, 0);
    rm_ssem_db(db, 0);
  }
  void text(const char *t) {
    set_string_tei(g, t);
    tokenize_tei(g, tk);
  }
  uint32_t fact(uint32_t predicate, uint32_t first, uint32_t last) {
    return add_fact_db_lei_result(r, predicate, 0, first, last, db, g);
  }
  std::string xml(uint32_t f) {
    get_fact_xml_db_lei_result(out, f, r, db);
    return out->buffer;
  }
};

TEST_F(Results, AFactOfThreeArgumentsWithOnlyTheSecondFoundHasThreeArgElements) {
  const uint32_t f = fact(employs, 0, 2);
  ASSERT_EQ(add_fact_arg_lei_result(r, f, 1, 2, 2, nullptr, nullptr, g), 1);
  EXPECT_EQ(xml(f),
            "<FACT predicate=\"EMPLOYS\">\n"
            "<ARG argpos=\"0\" concept=\"PERSON\"></ARG>\n"
            "<ARG argpos=\"1\" concept=\"COMPANY\">Acme</ARG>\n"
            "<ARG argpos=\"2\" concept=\"CITY\"></ARG>\n"
            "</FACT>\n");
}

TEST_F(Results, XmlEscapesTheCharactersItReserves) {
  const uint32_t quoted = add_concept_ssem_db(db, "A&\"B\"");
  const uint32_t p = add_predicate_ssem_db(db, "R<S>", 1, &quoted);
  const uint32_t f = fact(p, 0, 3);
  add_fact_arg_lei_result(r, f, 0, 0, 0, "<&\">", nullptr, g);
  EXPECT_EQ(xml(f),
            "<FACT predicate=\"R&lt;S&gt;\">\n"
            "<ARG argpos=\"0\" concept=\"A&amp;&quot;B&quot;\">&lt;&amp;&quot;&gt;</ARG>\n"
            "</FACT>\n");
}

TEST_F(Results, AFactTakesItsBytesAndTextFromTheGraph) {
  const uint32_t f = fact(works, 1, 2);
  int32_t fb = -1, lb = -1, fw = -1, lw = -1;
  ASSERT_EQ(get_fact_pos_lei_result(&fb, &lb, &fw, &lw, f, r), 1);
  EXPECT_EQ(std::vector<int32_t>({fb, lb, fw, lw}), std::vector<int32_t>({5, 14, 1, 2}));
  ASSERT_EQ(get_fact_matching_string_lei_result(out, f, r), 1);
  EXPECT_STREQ(out->buffer, "hired Acme");
  EXPECT_EQ(get_fact_nb_args_lei_result(f, r, nullptr), 2u);
  ASSERT_EQ(get_fact_predicate_db_lei_result(out, f, r, db), 1);
  EXPECT_STREQ(out->buffer, "WORKS");
}

TEST_F(Results, ArgumentsFromTheGraphAndFromATextKeepTheirPositions) {
  const uint32_t f = fact(works, 0, 2);
  add_fact_arg_lei_result(r, f, 0, 0, 0, nullptr, nullptr, g);
  add_fact_arg_lei_result(r, f, 1, 2, 2, "ACME Inc.", nullptr, g);
  int32_t a = -1, b = -1;
  ASSERT_EQ(get_fact_arg_char_pos_lei_result(&a, &b, f, 0, r), 1);
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(0, 3));
  ASSERT_EQ(get_fact_arg_char_pos_lei_result(&a, &b, f, 1, r), 1);
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(LEI_RESULT_NO_POSITION, LEI_RESULT_NO_POSITION));
  get_fact_arg_pos_lei_result(&a, &b, f, 1, r);
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(2, 2));
  EXPECT_EQ(get_fact_arg_db_lei_result(out, out2, f, 1, r, db), 1);
  EXPECT_EQ(std::string(out->buffer) + "=" + out2->buffer, "COMPANY=ACME Inc.");
  ASSERT_EQ(update_fact_arg_matching_string_lei_result(r, f, 1, "Acme"), 1);
  get_fact_arg_db_lei_result(out, out2, f, 1, r, db);
  EXPECT_STREQ(out2->buffer, "Acme");
}

TEST_F(Results, PositionsBeyondTheFactOrItsArgumentsAreRefused) {
  const uint32_t f = fact(works, 0, 2);
  int32_t a = -7, b = -7;
  // The word reader answers for positions the fact has only.
  get_fact_arg_pos_lei_result(&a, &b, f, 2, r);
  get_fact_arg_pos_lei_result(&a, &b, f + 1, 0, r);
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(-7, -7));
  EXPECT_EQ(get_fact_arg_char_pos_lei_result(&a, &b, f, 2, r), 0);
  EXPECT_EQ(add_fact_arg_lei_result(r, f, 2, 0, 0, "x", nullptr, g), 0);
  EXPECT_EQ(add_fact_arg_lei_result(r, f, 0xFFFFFFFFu, 0, 0, "x", nullptr, g), 0);
  EXPECT_EQ(update_fact_arg_matching_string_lei_result(r, f, 2, "x"), 0);
  strcpy_d_string(out, "kept");
  strcpy_d_string(out2, "kept");
  EXPECT_EQ(get_fact_arg_db_lei_result(out, out2, f, 2, r, db), 0);
  EXPECT_EQ(std::string(out->buffer) + out2->buffer, "keptkept");
  EXPECT_EQ(get_fact_arg_db_lei_result(out, out2, f, 0, r, db), 0);  // not set
  EXPECT_EQ(std::string(out->buffer) + "|" + out2->buffer, "PERSON|");
}

TEST_F(Results, AfterAClearEveryReaderAnswersNothing) {
  const uint32_t f = fact(employs, 0, 2);
  add_fact_arg_lei_result(r, f, 0, 0, 0, nullptr, nullptr, g);
  clear_lei_result(r);
  int32_t n[4] = {};
  EXPECT_EQ(get_nb_facts_lei_result(r), 0u);
  EXPECT_EQ(get_fact_predicate_db_lei_result(out, 0, r, db), 0);
  EXPECT_EQ(get_fact_pos_lei_result(&n[0], &n[1], &n[2], &n[3], 0, r), 0);
  EXPECT_EQ(get_fact_matching_string_lei_result(out, 0, r), 0);
  EXPECT_EQ(get_fact_arg_db_lei_result(out, out2, 0, 0, r, db), 0);
  EXPECT_EQ(get_fact_arg_char_pos_lei_result(&n[0], &n[1], 0, 0, r), 0);
  EXPECT_EQ(get_fact_xml_db_lei_result(out, 0, r, db), 0);
  EXPECT_STREQ(out->buffer, "");
  EXPECT_EQ(get_fact_t2_lei_result(), 0);
}

TEST_F(Results, TheArgumentCountOfFactFIsNone) {
  fact(works, 0, 1);
  EXPECT_EQ(get_fact_nb_args_lei_result(1, r, nullptr), 100000000u);
}

TEST_F(Results, ALaterFactReusingARowStartsWithNoArgumentSet) {
  add_fact_arg_lei_result(r, fact(works, 0, 1), 0, 0, 0, "John", nullptr, g);
  clear_lei_result(r);
  const uint32_t f = fact(works, 0, 1);
  EXPECT_EQ(get_fact_arg_db_lei_result(out, out2, f, 0, r, db), 0);
}

TEST_F(Results, DefaultTextsFillEmptyArgumentsOfEveryLaterFact) {
  lei_context *c = init_lei_context(0);
  fill_default_concepts_db_lei_result(r, fact(works, 0, 1), db, c);  // no defaults yet
  set_default_concept_lei_context(c, "COMPANY", "Acme Corp");
  std::vector<std::string> companies;
  for (int i = 0; i < 2; ++i) {
    const uint32_t f = fact(works, 0, 1);
    if (i == 1) add_fact_arg_lei_result(r, f, 1, 2, 2, nullptr, nullptr, g);  // found: kept
    fill_default_concepts_db_lei_result(r, f, db, c);
    get_fact_arg_db_lei_result(out, out2, f, 1, r, db);
    companies.emplace_back(out2->buffer);
    get_fact_arg_db_lei_result(out, out2, f, 0, r, db);
    EXPECT_STREQ(out2->buffer, "");
  }
  get_fact_arg_db_lei_result(out, out2, 0, 1, r, db);
  EXPECT_STREQ(out2->buffer, "");
  EXPECT_EQ(companies, std::vector<std::string>({"Acme Corp", "Acme"}));
  rm_lei_context(c, 0);
}

struct TemplateCase {
  const char *name;
  const char *text;
  const char *expected;
  std::vector<std::string> warnings;
};

class Templates : public Results, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(Templates, FillReferencesWithArgumentTexts) {
  const uint32_t person1 = add_concept_ssem_db(db, "PERSON_1");
  const uint32_t company = get_concept_ssem_db("COMPANY", db);
  const uint32_t ids[] = {company, person1, company};
  const uint32_t p = add_predicate_ssem_db(db, "HIRES", 3, ids);
  const uint32_t f = fact(p, 0, 3);
  add_fact_arg_lei_result(r, f, 0, 2, 2, nullptr, nullptr, g);
  add_fact_arg_lei_result(r, f, 1, 0, 0, nullptr, nullptr, g);
  add_fact_arg_lei_result(r, f, 2, 0, 0, "Other", nullptr, g);
  dt_engine *pool = init_dt_engine();
  EXPECT_EQ(substitute_args_in_string_db_lei(out, GetParam().text, f, r, db, pool), 1);
  EXPECT_STREQ(out->buffer, GetParam().expected);
  std::vector<std::string> warnings;
  for (const auto &[level, t] : g_reports) {
    EXPECT_EQ(level, 1);
    warnings.push_back(t);
  }
  EXPECT_EQ(warnings, GetParam().warnings);
  rm_dt_engine(pool, 0);
}

INSTANTIATE_TEST_SUITE_P(
    References, Templates,
    ::testing::Values(
        TemplateCase{"FirstArgumentOfTheConcept", "who works for $COMPANY?", "who works for Acme?", {}},
        TemplateCase{"ConceptThePredicateLacks", "who works for $CITY?", "who works for ?",
                     {"No argument of type CITY in the extracted predicate"}},
        TemplateCase{"NameEndsAtTheFirstOtherCharacter", "$PERSON_1x", "Johnx", {}},
        TemplateCase{"LowerCaseIsNoPartOfAName", "$COMPANYname", "Acmename", {}},
        TemplateCase{"ADollarAlone", "costs $ 5", "costs  5",
                     {"No argument of type  in the extracted predicate"}},
        TemplateCase{"NoReference", "plain text", "plain text", {}}),
    [](const ::testing::TestParamInfo<TemplateCase> &info) { return std::string(info.param.name); });

TEST_F(Results, TheListingOfAFact) {
  const uint32_t f = fact(works, 0, 2);
  add_fact_arg_lei_result(r, f, 1, 2, 2, nullptr, nullptr, g);
  char *buffer = nullptr;
  size_t size = 0;
  FILE *s = open_memstream(&buffer, &size);
  display_fact_db_lei_result(s, f, r, db);
  fclose(s);
  EXPECT_EQ(std::string(buffer, size),
            "\n-----------------\nFACT 0: [0(0)-2(14)] /WORKS/: John hired Acme\n2 ARGS:\n"
            "ARG 0 [PERSON] : \nARG 1 [COMPANY] : Acme\n\n-----------------\n");
  free(buffer);
}

}  // namespace
