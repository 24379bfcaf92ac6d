// The light concepts as a member of rule files: the rule-file services
// read, write, hold and release them through this folder's object.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/d_strings.h"
#include "oxle/ox/ox_services.h"
#include "thesaurus/classed_tokenizer.h"
#include "thesaurus/file_helpers.h"
#include "thesaurus/light_concepts/light_concepts.h"
#include "thesaurus/light_concepts/light_concepts_builder.h"

namespace {

TEST(RuleFileMember, WrittenAndReadThroughTheServices) {
  thesaurus_test::ScratchDir dir;
  const std::string conf = dir.path() + "/lc.conf";
  thesaurus_test::write_file(conf, "CLASSIFIER:CITY:New York\nREGEX:NUMBER:[0-9]+\n");
  light_concepts *lc = build_from_conf_light_concepts(conf.c_str(), thesaurus_test::classed_tokenizer());
  ASSERT_NE(lc, nullptr);
  FILE *f = std::tmpfile();
  ASSERT_EQ(write_ox_member(f, OX_MEMBER_LIGHT_CONCEPTS, lc), 1);
  std::rewind(f);
  auto *back = static_cast<light_concepts *>(read_ox_member(f, OX_MEMBER_LIGHT_CONCEPTS, true));
  std::fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ref_count, 1);  // the reference the rule object takes
  light_concepts_results *r = init_light_concepts_results();
  light_concepts_engine *e = init_light_concepts_engine();
  extract_light_concepts(r, "New York 12", back, e, 0);
  ASSERT_EQ(r->nb_matches, 2);
  EXPECT_EQ(std::string(get_at_d_strings(nullptr, r->names, 0)), "CITY");
  EXPECT_EQ(std::string(get_at_d_strings(nullptr, r->names, 1)), "NUMBER");
  rm_light_concepts_engine(e, 0);
  rm_light_concepts_results(r, 0);
  release_ox_member(OX_MEMBER_LIGHT_CONCEPTS, back, 0);
  rm_light_concepts(lc, 0);
}

}  // namespace
