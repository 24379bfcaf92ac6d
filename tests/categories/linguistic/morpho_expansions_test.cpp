// Widening marked terms of boolean rules through the language packages
// (the double of the category services), case types, and rule clean-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "categories/linguistic/morpho_expansions.h"
#include "categories/mcatobj/language_double.h"
#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/unicode_db.h"
#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/hash_string.h"
#include "foundation/pools.h"
#include "foundation/tables.h"
#include "support/recording_hook.h"

namespace {

const unicode_db *database() {
  static unicode_db *db = load_from_txt_unicode_db("/usr/share/unicode/UnicodeData.txt");
  return db;
}

// Which resources a case hands over.
enum setup { kTables, kTablesAndDefault, kDefaultOnly, kNone, kTablesWithoutEnglish };

// English and French packages behind a code table, and a default package,
// each with a context and working memory.
struct Packages {
  LanguageDouble services;
  language_pkg english, french, fallback;
  language_pkg_context contexts[3];
  language_pkg_mem_engine engines[3];
  hash_string *codes = init_hash_string(8, 0);
  hash_string *codes_without_english = init_hash_string(8, 0);
  dp_tab *packages = init_dp_tab(4), *context_tab = init_dp_tab(4), *engine_tab = init_dp_tab(4);
  Packages() {
    english.forms["walk"]['V'] = {"walk", "walks", "walked", "walking"};
    english.forms["walk"]['N'] = {"walk", "walks"};
    english.forms["report"]['N'] = {"report", "reports"};
    english.forms["WALK"]['N'] = {"walk", "walks"};
    english.forms["Walk"]['N'] = {"walk", "walks"};
    english.forms["\xc3\x89T\xc3\x89"]['N'] = {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9s"};
    english.forms["\xc3\x89t\xc3\xa9"]['N'] = {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9s"};
    french.forms["marcher"]['V'] = {"marcher", "marche", "marchons"};
    fallback.forms["walk"]['V'] = {"walk", "walkx"};
    language_pkg *p[] = {&english, &french};
    for (uint32_t i = 0; i < 2; ++i) {
      set_at_dp_tab(packages, i, p[i]);
      set_at_dp_tab(context_tab, i, &contexts[i]);
      set_at_dp_tab(engine_tab, i, &engines[i]);
    }
    add_elt_hash_string(codes, "en", 0);
    add_elt_hash_string(codes, "fr", 1);
    add_elt_hash_string(codes_without_english, "fr", 1);
  }
  ~Packages() {
    free_hash_string(codes);
    free_hash_string(codes_without_english);
    free_dp_tab(packages);
    free_dp_tab(context_tab);
    free_dp_tab(engine_tab);
  }
  std::string expand(const std::string &rule, setup how, int32_t marked_only, int32_t noun,
                     const unicode_db *db, ds_engine *pool) {
    d_string *out = init_d_string(16);
    const bool tables = how == kTables || how == kTablesAndDefault || how == kTablesWithoutEnglish;
    const bool dflt = how == kTablesAndDefault || how == kDefaultOnly;
    get_boolean_rule_morpho_expansions(
        out, rule.c_str(), tables ? (how == kTablesWithoutEnglish ? codes_without_english : codes) : nullptr,
        tables ? packages : nullptr, tables ? context_tab : nullptr, tables ? engine_tab : nullptr, pool,
        marked_only, noun, dflt ? &fallback : nullptr, dflt ? &contexts[2] : nullptr,
        dflt ? &engines[2] : nullptr, db);
    std::string result(out->buffer, out->length);
    free_d_string(out);
    return result;
  }
};

struct expansion_case {
  const char *name;
  const char *rule;
  setup how;
  int32_t marked_only, noun;
  bool unicode;
  const char *expected;
};

void PrintTo(const expansion_case &c, std::ostream *out) { *out << c.name; }

class MorphoExpansion : public testing::TestWithParam<expansion_case> {};

// Each case once with scratch strings of its own and once from a pool.
TEST_P(MorphoExpansion, WritesTheRuleWithItsWidenedTerms) {
  const expansion_case &c = GetParam();
  Packages p;
  const unicode_db *db = c.unicode ? database() : nullptr;
  if (c.unicode) {
    ASSERT_NE(db, nullptr);
  }
  EXPECT_EQ(p.expand(c.rule, c.how, c.marked_only, c.noun, db, nullptr), c.expected);
  ds_engine *pool = init_ds_engine();
  EXPECT_EQ(p.expand(c.rule, c.how, c.marked_only, c.noun, db, pool), c.expected) << "from a pool";
  rm_ds_engine(pool, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, MorphoExpansion,
    testing::Values(
        expansion_case{"unmarked_rule_unchanged", R"((AND,"walk",_t:"report"):3)", kTables, 1, 0, false,
                       R"((AND,"walk",_t:"report"):3)"},
        expansion_case{"verb_marker", R"((AND,"walk@V"))", kTables, 1, 0, false,
                       R"((AND,(OR,"walk","walks","walked","walking")))"},
        expansion_case{"noun_marker_lower_case", R"((AND,"walk@n"))", kTables, 1, 0, false,
                       R"((AND,(OR,"walk","walks")))"},
        expansion_case{"noun_switch_over_a_verb_marker", R"((AND,"walk@V"))", kTables, 1, 1, false,
                       R"((AND,(OR,"walk","walks")))"},
        expansion_case{"marker_without_a_part_of_speech", R"((AND,"walk@"))", kTables, 1, 0, false,
                       R"((AND,(OR,"walk","walks","walked","walking")))"},
        expansion_case{"language_code", R"((AND,"marcher@V:fr"))", kTables, 1, 0, false,
                       R"((AND,(OR,"marcher","marche","marchons")))"},
        expansion_case{"unknown_code_takes_the_default", R"((AND,"walk@V:de"))", kTablesAndDefault, 1, 0,
                       false, R"((AND,(OR,"walk","walkx")))"},
        expansion_case{"unknown_code_without_default_takes_english", R"((AND,"walk@V:de"))", kTables, 1, 0,
                       false, R"((AND,(OR,"walk","walks","walked","walking")))"},
        expansion_case{"no_code_takes_the_default", R"((AND,"walk@V"))", kDefaultOnly, 1, 0, false,
                       R"((AND,(OR,"walk","walkx")))"},
        expansion_case{"known_code_over_the_default", R"((AND,"walk@V:en"))", kTablesAndDefault, 1, 0,
                       false, R"((AND,(OR,"walk","walks","walked","walking")))"},
        expansion_case{"no_resources_leaves_the_term_without_its_marker", R"((AND,"walk@V_C"))", kNone, 1, 0,
                       false, R"((AND,"walk_C"))"},
        expansion_case{"no_english_in_the_table", R"((AND,"walk@V:de"))", kTablesWithoutEnglish, 1, 0,
                       false, R"((AND,"walk"))"},
        expansion_case{"last_word_of_a_phrase", R"((AND,"go for a walk@N"))", kTables, 1, 0, false,
                       R"((AND,(OR,"go for a walk","go for a walks")))"},
        expansion_case{"field_prefix_before_each_form", R"((AND,"a",_body:"walk@N"))", kTables, 1, 0, false,
                       R"((AND,"a",(OR,_body:"walk",_body:"walks")))"},
        expansion_case{"prefix_held_for_one_term_only", R"((AND,_t:"walk@N","report@N"))", kTables, 1, 0,
                       false, R"((AND,(OR,_t:"walk",_t:"walks"),(OR,"report","reports")))"},
        expansion_case{"presence_test_copied", R"((AND,_f:1,"walk@N",_g:0))", kTables, 1, 0, false,
                       R"((AND,_f:1,(OR,"walk","walks"),_g:0))"},
        expansion_case{"comparison_copied_as_it_stands", R"((AND,_price>5,"walk@N",_n<2))", kTables, 1, 0,
                       false, R"((AND,_price>5,(OR,"walk","walks"),_n<2))"},
        expansion_case{"capitals_keep_capitals", R"((AND,"WALK@N_C"))", kTables, 1, 0, false,
                       R"((AND,(OR,"WALK_C","WALKS_C")))"},
        expansion_case{"capital_first_letter_capitalises", R"((AND,"Walk@N:en_C"))", kTables, 1, 0, false,
                       R"((AND,(OR,"Walk_C","Walks_C")))"},
        expansion_case{"lower_case_kept", R"((AND,"walk@N_C"))", kTables, 1, 0, false,
                       R"((AND,(OR,"walk_C","walks_C")))"},
        expansion_case{"accented_capitals_through_the_database", "(AND,\"\xc3\x89T\xc3\x89@N_C\")", kTables,
                       1, 0, true, "(AND,(OR,\"\xc3\x89T\xc3\x89_C\",\"\xc3\x89T\xc3\x89S_C\"))"},
        expansion_case{"accented_capital_first_through_the_database", "(AND,\"\xc3\x89t\xc3\xa9@N_C\")",
                       kTables, 1, 0, true, "(AND,(OR,\"\xc3\x89t\xc3\xa9_C\",\"\xc3\x89t\xc3\xa9s_C\"))"},
        expansion_case{"macro_reference_never_widened", R"((AND,_tmac:"@12","walk"))", kTables, 0, 0, false,
                       R"((AND,_tmac:"@12",(OR,"walk","walks","walked","walking")))"},
        expansion_case{"every_term_when_not_marked_only", R"((OR,"walk","report@V"))", kTables, 0, 0, false,
                       R"((OR,(OR,"walk","walks","walked","walking"),(OR,"report")))"},
        expansion_case{"at_sign_that_is_no_marker", R"((AND,"mail@home walk@N"))", kTables, 1, 0, false,
                       R"((AND,"mail@home walk@N"))"},
        expansion_case{"no_form_for_the_part_of_speech", R"((AND,"walk@A"))", kTables, 1, 0, false,
                       R"((AND,(OR,"walk")))"},
        expansion_case{"annotation_repeated_after_each_form", R"((AND,"walk@N":3:out:,"b"))", kTables, 1, 0,
                       false, R"((AND,(OR,"walk":3:out:,"walks":3:out:),"b"))"},
        expansion_case{"annotation_without_its_closing_colon", R"((AND,"walk@N":3,"b"))", kTables, 1, 0,
                       false, R"((AND,(OR,"walk":3,"walks":3),"b"))"},
        expansion_case{"escaped_quote_inside_a_term", R"((AND,"say \"hi\" walk@N"))", kTables, 1, 0, false,
                       R"((AND,(OR,"say \"hi\" walk","say \"hi\" walks")))"},
        expansion_case{"term_cut_off_by_the_end", R"((AND,"walk@N)", kTables, 1, 0, false,
                       "(AND,\"walk@N\""},
        expansion_case{"marked_term_closed_at_the_end", R"((AND,"walk@N")", kTables, 1, 0, false,
                       R"((AND,(OR,"walk","walks"))"},
        expansion_case{"prefix_without_a_term_kept", R"((AND,_t:)", kTables, 1, 0, false, R"((AND,_t:)"},
        expansion_case{"prefix_before_other_text_stays_in_place", R"((AND,_f:abc"walk@N",_g:@V:en_C))", kTables,
                       1, 0, false, R"((AND,_f:abc(OR,"walk","walks"),_g:@V:en_C))"},
        expansion_case{"empty_rule", "", kTables, 1, 0, false, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MorphoExpansion, ThePartOfSpeechRestrictionReachesTheContext) {
  Packages p;
  p.expand(R"((AND,"marcher@V:fr"))", kTables, 1, 0, nullptr, nullptr);
  EXPECT_EQ(p.contexts[1].on, 1);
  EXPECT_EQ(p.contexts[1].letter, 'V');
  p.expand(R"((AND,"marcher@:fr"))", kTables, 1, 0, nullptr, nullptr);
  EXPECT_EQ(p.contexts[1].on, 0);
  EXPECT_EQ(p.engines[1].calls, 2);
  EXPECT_EQ(p.engines[0].calls, 0);
}

struct case_type_case {
  const char *name;
  const char *word;
  int32_t by_bytes, by_database;
};

void PrintTo(const case_type_case &c, std::ostream *out) { *out << c.name; }

class CaseType : public testing::TestWithParam<case_type_case> {};

TEST_P(CaseType, ByBytesAndByTheDatabase) {
  const case_type_case &c = GetParam();
  EXPECT_EQ(get_case_type_word(c.word, get_std_tolower_tab(), get_std_toupper_tab()), c.by_bytes);
  ASSERT_NE(database(), nullptr);
  d_ustring *u = init_d_ustring(8);
  utf8_to_ucs2_d_ustring(u, c.word);
  EXPECT_EQ(get_case_type_unicode_word(get_buff_d_ustring(u), database()), c.by_database);
  free_d_ustring(u);
}

// Digits count as upper case for the byte tables, as neither for the
// database.
INSTANTIATE_TEST_SUITE_P(Words, CaseType,
                         testing::Values(case_type_case{"capitals", "WALK", 1, 1},
                                         case_type_case{"lower_case", "walk", 0, 0},
                                         case_type_case{"capital_first", "Walk", 2, 2},
                                         case_type_case{"capital_second", "wAlk", 2, 2},
                                         case_type_case{"one_capital", "A", 1, 1},
                                         case_type_case{"one_lower_case_letter", "a", 0, 0},
                                         case_type_case{"digits", "12", 1, 2},
                                         case_type_case{"empty", "", 2, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

struct cleanup_case {
  const char *name;
  const char *text;
  const char *expected;
};

void PrintTo(const cleanup_case &c, std::ostream *out) { *out << c.name; }

class CleanUpRules : public testing::TestWithParam<cleanup_case> {};

TEST_P(CleanUpRules, NormalisesTheText) {
  const cleanup_case &c = GetParam();
  d_string *out = strdup_d_string("old");
  EXPECT_EQ(clean_up_rules(out, c.text), c.expected[0] != 0 ? 1 : 0);
  EXPECT_EQ(std::string(out->buffer, out->length), c.expected);
  free_d_string(out);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CleanUpRules,
    testing::Values(
        cleanup_case{"indented_rule_over_several_lines", "  (AND,\n   \"a b\",\n\t(OR, \"c\" ) )\n",
                     R"((AND,"a b",(OR,"c")))"},
        cleanup_case{"line_breaks_inside_a_term_become_blanks", "(AND,\"a\nb\r\")", R"((AND,"a b "))"},
        cleanup_case{"commas_before_empty_terms_removed", R"((OR,"a","","b",""))", R"((OR,"a","b"))"},
        cleanup_case{"escaped_quote_keeps_the_term_open", R"((AND,"a\" b",  "c"))", R"((AND,"a\" b","c"))"},
        cleanup_case{"escaped_backslash_closes", R"((AND,"a\\" , "b"))", R"((AND,"a\\","b"))"},
        cleanup_case{"longer_keyword_through_a_shorter_one", "(ORDDIST_2, \"a\")", R"((ORDDIST_2,"a"))"},
        cleanup_case{"line_list", "walk\n\n   run  \r\n\tjog\n", "walk\nrun  \njog"},
        cleanup_case{"operator_outside_the_list_is_a_line_list", "(MAXOC_2, \"a\")\n  x",
                     "(MAXOC_2, \"a\")\nx"},
        cleanup_case{"empty_text", "", ""},
        cleanup_case{"blank_text", "  \n\t \r\n", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// An empty term after a comma and white space used to survive as `,""`:
// its AND then never matched, without a word.
TEST(CleanUpRules, EmptyTermsAreDroppedWithOneWarningNamingTheRule) {
  struct Case {
    const char *text, *expected;
    bool warned;
  };
  for (const Case &c : {Case{"(AND,\"a\", \"\")", "(AND,\"a\")", true},
                        Case{"(AND,\"a\",\n\t\"\", \"b\",  \"\")", "(AND,\"a\",\"b\")", true},
                        Case{"(OR,\"a\",\"\")", "(OR,\"a\")", true},
                        // Blanks inside a quoted term belong to it.
                        Case{"(AND,\"a, \"\"b\")", "(AND,\"a, \"\"b\")", false},
                        Case{"(AND,\"a\", \"b\")", "(AND,\"a\",\"b\")", false}}) {
    RecordingHooks hooks;
    d_string *out = init_d_string(10);
    EXPECT_EQ(clean_up_rules(out, c.text), 1);
    EXPECT_EQ(std::string(out->buffer, out->length), c.expected) << c.text;
    ASSERT_EQ(hooks.count(), c.warned ? 1u : 0u) << c.text;
    if (c.warned) {
      EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_WARNING);
      EXPECT_EQ(hooks.reports()[0].text, std::string("Empty term dropped from rule: ") + c.text);
    }
    free_d_string(out);
  }
}

TEST(CleanUpRules, MissingTextGivesEmpty) {
  d_string *out = strdup_d_string("old");
  EXPECT_EQ(clean_up_rules(out, nullptr), 0);
  EXPECT_EQ(out->length, 0u);
  free_d_string(out);
}

}  // namespace
