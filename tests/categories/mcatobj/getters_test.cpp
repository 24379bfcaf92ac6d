// What the object and its result answer, also for indexes outside them, and
// the resolved expansion lists of categories.
#include "mcatobj_fixture.h"

#include <cmath>

namespace {

TEST_F(ObjectTest, EveryResultGetterAtTheEndAnswersItsOutOfRangeValue) {
  mcatobj *o = object({{"A", 1, "(OR,\"x\")"}});
  set_match_each_rule_mcatobj_context(context, 1);
  ASSERT_EQ(found(o, "x").size(), 1u);
  const uint32_t end = result->nb_results;
  EXPECT_EQ(get_external_catid_mcatobj_result(end, result), 100000000);
  EXPECT_EQ(get_external_stringid_mcatobj_result(end, result), nullptr);
  using text_getter = const char *(*)(uint32_t, const mcatobj_result *);
  for (text_getter g : {get_external_metadata_mcatobj_result,
                        get_external_uniqueid_metadata_mcatobj_result,
                        get_external_comments_metadata_mcatobj_result,
                        get_external_related_links_metadata_mcatobj_result,
                        get_external_author_metadata_mcatobj_result,
                        get_external_creation_date_metadata_mcatobj_result,
                        get_external_modification_date_metadata_mcatobj_result,
                        get_external_rule_status_metadata_mcatobj_result})
    EXPECT_EQ(g(end, result), nullptr);
  EXPECT_EQ(get_external_relevancy_mcatobj_result(end, result), 0.0f);
  float f = 7.0f;
  get_external_relevancy_mcatobj_result2(&f, end, result);
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(get_is_above_relevancy_cutoff_mcatobj_result(end, result), 1);
  EXPECT_EQ(get_nb_matches_in_rule_mcatobj_result(result, end), 0);
  int32_t s = 5, e = 5;
  get_rule_matchpos_mcatobj_result(&s, &e, end, 0, result);
  EXPECT_EQ(std::pair(s, e), std::pair(0, 0));
  EXPECT_EQ(get_nb_matching_rule_terms_mcatobj_result(result, end), 0);
  EXPECT_EQ(get_matching_rule_term_pos_mcatobj_result(result, end, 0), -1);
  // In range the same getters answer the match.
  EXPECT_EQ(get_nb_matches_in_rule_mcatobj_result(result, 0), 1);
  EXPECT_EQ(get_nb_rules_mcatobj_result(result), 1u);
  EXPECT_EQ(get_internal_id_mcatobj_result(result, 0), 0);
  EXPECT_EQ(get_rule_weight_mcatobj_result(result, 100000), 0.0f);
}

TEST_F(ObjectTest, CategoryIndexGettersOutsideTheCategoriesAnswerZeroAndNoText) {
  mcatobj *o = object({{"A", 1, "(OR,\"x\")"}, {"B", 2, "(OR,\"y\")"}});
  o->keep_expansions = 1;
  o->rule_texts = strings({"1:A:(OR,\"x\")", "2:B:(OR,\"y\")"});
  o->expansions = strings({"x", "y"});
  d_string *out = init_d_string(10);
  using getter = int32_t (*)(d_string *, uint32_t, const mcatobj *);
  for (getter g : {get_catname_mcatobj, get_rule_mcatobj, get_expansion_mcatobj}) {
    ASSERT_EQ(g(out, 1, o), 1);
    EXPECT_NE(out->length, 0u);
    for (uint32_t bad : {2u, 1000000u, 0xFFFFFFFFu}) {
      strcpy_d_string(out, "stale");
      EXPECT_EQ(g(out, bad, o), 0) << bad;
      EXPECT_STREQ(out->buffer, "") << bad;
    }
  }
  get_catname_mcatobj(out, 1, o);
  EXPECT_STREQ(out->buffer, "B");
  get_rule_mcatobj(out, 0, o);
  EXPECT_STREQ(out->buffer, "1:A:(OR,\"x\")");
  free_d_string(out);
  EXPECT_EQ(get_nb_cats_mcatobj(o), 2u);
  EXPECT_EQ(get_nb_cats_mcatobj(nullptr), 0u);
}

TEST_F(ObjectTest, DisplayListsEveryCategory) {
  mcatobj *o = object({{"A", 1, "(OR,\"x\")"}, {"B", 2, "(OR,\"y\")"}});
  o->keep_expansions = 1;
  o->rule_texts = strings({"1:A:(OR,\"x\")", "2:B:(OR,\"y\")"});
  o->expansions = strings({"x", "y"});
  const std::string shown = written([&](FILE *f) { display_mcatobj(f, o); });
  EXPECT_EQ(shown, "MCATOBJ: 2 categories\n[0,A]: 1:A:(OR,\"x\") --- x\n[1,B]: 2:B:(OR,\"y\") --- y\n");
}

class Expansions : public ObjectTest {
 protected:
  // Two levels of rules, so that references are resolved.
  mcatobj *levelled(std::vector<std::string> lists) {
    mcatobj *o = object({{"A", 1, "(OR,\"a\")"}, {"B", 2, "(OR,_tmac:\"@0\",\"b\")"},
                         {"C", 3, "(OR,\"c\")"}});
    EXPECT_GE(o->rule_set->macro_level_count, 2u);
    o->keep_expansions = 1;
    o->rule_texts = strings({"", "", ""});
    o->expansions = strings(lists);
    return o;
  }
  std::pair<int32_t, std::string> of(const mcatobj *o, const char *name) {
    d_string *out = init_d_string(10);
    const int32_t r = get_rule_expansion_str_mcatobj(out, name, o, engine);
    std::pair<int32_t, std::string> answer{r, out->buffer};
    free_d_string(out);
    return answer;
  }
};

TEST_F(Expansions, MutuallyReferringListsEndAndListEachItemOnce) {
  mcatobj *o = levelled({"x,@B,y", "y,z,@A", "w"});
  EXPECT_EQ(of(o, "A"), (std::pair<int32_t, std::string>{1, "x,y,z"}));
  EXPECT_EQ(of(o, "B"), (std::pair<int32_t, std::string>{1, "y,z,x"}));
}

TEST_F(Expansions, TheLastReferenceIsFollowedFirst) {
  mcatobj *o = levelled({"a,@B,@C", "b", "c"});
  EXPECT_EQ(of(o, "A"), (std::pair<int32_t, std::string>{1, "a,c,b"}));
}

TEST_F(Expansions, UnknownNamesAnswerZeroAndCustomExpansionsWin) {
  mcatobj *o = levelled({"x,@B", "y", "w"});
  EXPECT_EQ(of(o, "Nope"), (std::pair<int32_t, std::string>{0, ""}));
  o->has_custom_expansion = static_cast<unsigned char *>(kx_alloc0(3));
  o->has_custom_expansion[1] = 1;
  o->custom_expansions = strings({"", "custom"});
  EXPECT_EQ(of(o, "B"), (std::pair<int32_t, std::string>{1, "custom"}));
  EXPECT_EQ(of(o, "A"), (std::pair<int32_t, std::string>{1, "x,custom"}));
}

TEST_F(Expansions, OneLevelGivesTheKeptListAsItIs) {
  mcatobj *o = object({{"A", 1, "(OR,\"a\")"}});
  o->keep_expansions = 1;
  o->expansions = strings({"a,@A"});
  EXPECT_EQ(of(o, "A"), (std::pair<int32_t, std::string>{1, "a,@A"}));
  o->keep_expansions = 0;
  EXPECT_EQ(of(o, "A"), (std::pair<int32_t, std::string>{1, ""}));
}

TEST_F(Expansions, ActiveCategoriesTogether) {
  mcatobj *o = levelled({"x,@B", "y", "w"});
  d_string *out = init_d_string(10);
  ASSERT_EQ(add_active_rule_mcatobj_context(context, "A", o, engine), 1);
  EXPECT_EQ(get_rules_expansion_str_mcatobj(out, o, context, engine), 1);
  EXPECT_STREQ(out->buffer, "x,y");
  ASSERT_EQ(add_active_rule_mcatobj_context(context, "C", o, engine), 1);
  EXPECT_EQ(get_rules_expansion_str_mcatobj(out, o, context, engine), 0);
  EXPECT_STREQ(out->buffer, "w,x,y");
  free_d_string(out);
}

}  // namespace
