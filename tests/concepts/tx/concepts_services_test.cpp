// Concept extraction through the service tables that category rules and
// the rule engine read: the slots register_concepts_services fills, and
// the concepts they report (type name, word and byte positions).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "categories/category_services.h"
#include "concepts/tx/concepts.h"
#include "concepts/tx/tx_data.h"
#include "foundation/d_string.h"
#include "oxle/ox/ox_services.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/classifier.h"
#include "tokenize/tokenizer_o.h"
#include "tx_fixture.h"

namespace {

// A concepts object whose CITY pattern is a classifier of "new/york".
concepts *city_concepts(const std::filesystem::path &dir) {
  tx_data *d = tx_test::make_data({{"places/CITY", 3}});
  d->tokenizer = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  const std::string path = (dir / "cities.txt").string();
  std::ofstream(path) << "new/york,0:c\n";
  d->classifier = build_classifier_with_strings(path.c_str(), '/', ',', 1);
  return init_concepts_from_data(d);
}

struct Emitted {
  std::string name;
  int32_t start, end;
};

void collect(void *state, const char *name, int32_t start, int32_t end) {
  static_cast<std::vector<Emitted> *>(state)->push_back({name, start, end});
}

TEST(ConceptsServices, CategoryRulesExtractThroughTheirSlots) {
  const auto dir = quv_test::scratch_dir("concepts_services_");
  register_concepts_services();
  mcat_services *s = get_mcat_services();
  ASSERT_NE(s->extract_concepts, nullptr);
  ASSERT_NE(s->read_concepts, nullptr);
  concepts *c = city_concepts(dir);
  s->prepare_concepts(c, 1);
  ASSERT_NE(c->saved_context, nullptr);
  EXPECT_EQ(c->saved_context->match_type, 0);
  std::vector<Emitted> found;
  EXPECT_EQ(s->extract_concepts(c, "to new york and back", 1, 0, collect, &found), 1);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "CITY");
  EXPECT_EQ(found[0].start, 3);
  EXPECT_EQ(found[0].end, 10);
  // The file form passes through the slots too.
  FILE *f = std::tmpfile();
  s->write_concepts(f, c);
  std::rewind(f);
  concepts *back = s->read_concepts(f);
  std::fclose(f);
  ASSERT_NE(back, nullptr);
  found.clear();
  EXPECT_EQ(s->extract_concepts(back, "new york", 1, 1, collect, &found), 1);
  s->rm_concepts(back, 0);
  s->rm_concepts(c, 0);
  std::filesystem::remove_all(dir);
}

TEST(ConceptsServices, TheRuleEngineGetsTypesAndWordPositions) {
  const auto dir = quv_test::scratch_dir("concepts_services_");
  register_concepts_services();
  const ox_concepts_service &s = get_ox_services()->concepts_matching;
  ASSERT_NE(s.extract, nullptr);
  EXPECT_NE(get_ox_services()->concepts.read, nullptr);
  concepts *c = city_concepts(dir);
  EXPECT_EQ(s.get_saved_context(c), nullptr);  // none saved yet
  void *context = s.init_context();
  void *engine = s.init_engine();
  void *result = s.init_result(c);
  s.extract(result, "from New York to new york", c, context, engine);
  ASSERT_EQ(s.nb_concepts(result), 1u);
  d_string *type = init_d_string(8);
  s.get_type(type, 0, c, result);
  EXPECT_STREQ(type->buffer, "CITY");
  uint32_t first = 0, last = 0;
  ASSERT_TRUE(s.get_word_pos(&first, &last, 0, result));
  EXPECT_EQ(first, 4u);
  EXPECT_EQ(last, 5u);
  EXPECT_EQ(s.priorities(context), nullptr);
  free_d_string(type);
  s.rm_result(result, 0);
  s.rm_engine(engine, 0);
  s.rm_context(context, 0);
  rm_concepts(c, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
