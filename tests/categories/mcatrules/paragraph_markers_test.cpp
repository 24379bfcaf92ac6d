// The element names a rule set's paragraph patterns add to the ignored
// names: read from each path's end, brackets and slashes left out, a blank
// starting the name again; a pattern set of another layout adds nothing.
#include <string>
#include <vector>

#include "categories/mcatrules/mcat_context.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "hand_rule_set.h"
#include "support/recording_hook.h"
#include "support/test_names.h"
#include "tokenize/fpat.h"
#include "tokenize/sentence_tkzo.h"

namespace {

struct MarkerCase {
  std::string name;
  std::vector<std::string> paths;
  bool other_layout;
  std::vector<std::string> added;
  int32_t ignore_tags;
};

class ParagraphMarkers : public testing::TestWithParam<MarkerCase> {
 protected:
  void TearDown() override { rm_mcatrules_context(context, 0); }
  HandRuleSet set{{0}, 1};
  mcatrules_context *context = init_mcatrules_context();
};

TEST_P(ParagraphMarkers, NamesOfThePaths) {
  const MarkerCase &c = GetParam();
  AT_L13 *aut = init_at_l13(16);
  add_state_atl13(aut);
  for (const std::string &p : c.paths) add_path_tree_atl13(aut, 0, p.c_str(), AT_L13_FINAL);
  fpat *patterns = build_from_acyclic_at_l13_fpat(at_l13_to_fsobject(aut));
  ASSERT_NE(patterns, nullptr);
  if (c.other_layout) at_l13_at_dir_13_fpat(patterns, 0);
  ASSERT_EQ(patterns->forward_fso->type == FSO_TYPE_AT_L13, !c.other_layout);
  set.rules->paragraph_tokenizer = build_fpat_sentence_tkzo(patterns);
  RecordingHooks hooks;
  add_paragraph_markers_to_ignore_tag_mcatrules_context(context, set.rules);
  EXPECT_EQ(context->paragraph_markers_added, 1);
  EXPECT_EQ(context->ignore_tags, c.ignore_tags);
  EXPECT_EQ(hooks.saw("FSO in paragraph FPAT must be of type AT_L13\n"), c.other_layout);
  for (const std::string &name : c.added)
    EXPECT_TRUE(is_ignore_tag_mcatrules_context(context, name.c_str())) << name;
  if (c.other_layout) {
    EXPECT_FALSE(is_ignore_tag_mcatrules_context(context, "para"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, ParagraphMarkers,
    testing::Values(MarkerCase{"no_path", {}, false, {}, 0},
                    MarkerCase{"tags_read_backwards", {">arap<", ">p/<"}, false, {"para", "p"}, 1},
                    MarkerCase{"a_blank_starts_again", {"ab cd"}, false, {"ba"}, 1},
                    // Reported, and nothing is walked.
                    MarkerCase{"another_layout", {">arap<"}, true, {}, 0}),
    quv_test::named_by<&MarkerCase::name>);

}  // namespace
