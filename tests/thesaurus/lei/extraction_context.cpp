// Extraction options: default argument texts and the concepts the history
// follows.
#include <gtest/gtest.h>

#include <string>

#include "foundation/d_string.h"
#include "thesaurus/lei/lei_context.h"

namespace {

TEST(ExtractionContext, DefaultTextsUntilTheContextIsCleared) {
  lei_context *c = init_lei_context(0);
  d_string *out = init_d_string(16);
  EXPECT_EQ(get_default_concept_lei_context(out, "COMPANY", c), 0);
  set_default_concept_lei_context(c, "COMPANY", "Acme");
  ASSERT_EQ(get_default_concept_lei_context(out, "COMPANY", c), 1);
  EXPECT_STREQ(out->buffer, "Acme");
  EXPECT_EQ(get_default_concept_lei_context(out, "CITY", c), 0);
  clear_lei_context(c);
  EXPECT_EQ(get_default_concept_lei_context(out, "COMPANY", c), 0);
  // A nested context keeps no defaults of its own.
  ASSERT_NE(c->nested, nullptr);
  EXPECT_EQ(c->nested->nested, nullptr);
  set_default_concept_lei_context(c->nested, "COMPANY", "Acme");
  EXPECT_EQ(get_default_concept_lei_context(out, "COMPANY", c->nested), 0);
  free_d_string(out);
  rm_lei_context(c, 0);
}

TEST(ExtractionContext, TheOneSentenceFlagIsWhatARestoreCopies) {
  lei_context *a = init_lei_context(0), *b = init_lei_context(1);
  set_no_sentence_tk_lei_context(a, 1);
  set_do_history_lei_context(a, 1);
  EXPECT_EQ(restore_lei_context(b, a), 1);
  EXPECT_EQ(b->one_sentence, 1);
  EXPECT_EQ(b->history, 0);
  rm_lei_context(a, 0);
  rm_lei_context(b, 0);
}

TEST(ExtractionContext, TheHistoryFollowsPersonsHumansAndCompaniesOnly) {
  const std::pair<const char *, int32_t> cases[] = {{"PERSON", 1}, {"NHUM", 1},   {"COMP", 1},
                                                    {"person", 0}, {"PERSONS", 0}, {"MYNHUM", 0},
                                                    {"NHUM_PRO", 0}, {"PRO", 0},   {"", 0}};
  for (const auto &[name, expected] : cases) EXPECT_EQ(is_history_concept_lei_context(name, nullptr), expected) << name;
}

}  // namespace
