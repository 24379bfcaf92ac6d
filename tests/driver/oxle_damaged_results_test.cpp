// The nodes a matched Oxle result gives, when the result's positions or
// matched string are damaged: a concept whose span lies outside the text,
// or whose string is not the text where its positions say, makes no node;
// the other concepts still do.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "driver/oxle_groups.h"
#include "engine_stubs.h"
#include "foundation/d_strings.h"
#include "foundation/tables.h"
#include "lexorine/parse_options.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_context.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox/ox_match.h"
#include "oxle/ox/ox_result.h"
#include "real_files.h"
#include "support/test_names.h"

namespace {

using stubs::Nodes;
using stubs::showAll;

const std::string kText = "Mr John Smith saw the big red house.";

// The noun group's byte span and matched string, as the damage leaves them.
struct Span {
  int32_t start, end;
  std::string text;
};

struct DamageCase {
  const char *name;
  std::function<void(Span &)> damage;
  Nodes nodes;
};

class DamagedResults : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedResults, DropTheConceptsTheTextCannotHold) {
  const DamageCase &c = GetParam();
  const std::string path = quv_test::misc("en-oxle-ne.ox");
  if (!quv_test::present(path)) GTEST_SKIP() << path << " is not built";
  quv_test::RealEnglishFiles files;
  files.attach("english", PO_NOUN_GROUPS | PO_ENTITIES, false);
  ox *rules = load_ox(path.c_str());
  ASSERT_NE(rules, nullptr);
  ox_context *context = init_ox_context();
  set_match_type_ox_context(context, 2);
  set_longest_match_type_ox_context(context, 1);
  ox_engine *engine = init_ox_engine();
  ox_result *result = init_ox_result();
  match_ox(result, kText.c_str(), rules, context, engine);
  // The group is the concept whose string is "big red house".
  bool damaged = false;
  for (uint32_t m = 0; m < result->nb_concepts; ++m) {
    if (std::string(get_at_d_strings(nullptr, result->concept_strings, m)) != "big red house") continue;
    Span s{get_at_dl_tab(result->concept_char_start, m), get_at_dl_tab(result->concept_char_end, m),
           "big red house"};
    c.damage(s);
    set_at_dl_tab(result->concept_char_start, m, s.start);
    set_at_dl_tab(result->concept_char_end, m, s.end);
    set_at_d_strings(result->concept_strings, m, s.text.c_str());
    damaged = true;
  }
  EXPECT_TRUE(damaged) << "the rules found no group";
  termNode *first = kxOxleResultNodes(result, rules, kText.data(), kText.size(), "english",
                                      PO_NOUN_GROUPS | PO_ENTITIES);
  EXPECT_EQ(showAll(first), c.nodes);
  KXfreeList(first);
  rm_ox_result(result, result->owner);
  rm_ox_engine(engine, rules, engine->owner);
  rm_ox_context(context, 0);
  rm_ox(rules, 0);
  files.detach();
}

const Nodes kPersonOnly = {"Mr John Smith|PERSON||0|8|0"};

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedResults,
    ::testing::Values(
        DamageCase{"intact", [](Span &) {},
                   {"Mr John Smith|PERSON||0|8|0", "big red house|NOUN_GROUP||22|32|0"}},
        // The string without its positions' bytes: they stand for it.
        DamageCase{"no_string", [](Span &s) { s.text.clear(); },
                   {"Mr John Smith|PERSON||0|8|0", "big red house|NOUN_GROUP||22|32|0"}},
        DamageCase{"end_at_the_texts_end", [](Span &s) { s.end = static_cast<int32_t>(kText.size()); },
                   kPersonOnly},
        DamageCase{"far_outside", [](Span &s) { s.start = 1000000; s.end = 1000012; }, kPersonOnly},
        DamageCase{"negative", [](Span &s) { s.start = -5; }, kPersonOnly},
        DamageCase{"start_after_end", [](Span &s) { std::swap(s.start, s.end); }, kPersonOnly},
        DamageCase{"shifted_by_a_byte", [](Span &s) { ++s.start; ++s.end; }, kPersonOnly},
        DamageCase{"other_string", [](Span &s) { s.text = "big red hous!"; }, kPersonOnly},
        DamageCase{"string_longer_than_its_span", [](Span &s) { s.text += " and more"; },
                   kPersonOnly}),
    quv_test::named_by<&DamageCase::name>);

}  // namespace
