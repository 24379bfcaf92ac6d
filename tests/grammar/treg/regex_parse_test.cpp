// Patterns read from text: the trees the grammar builds, the syntax errors,
// the syntax check without a tree, and the callbacks bound by name.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/dt_ntree.h"
#include "foundation/tables.h"
#include "grammar/treg/treg.h"
#include "grammar/treg/treg_callbacks.h"
#include "grammar/treg/treg_engine.h"
#include "grammar/treg/support_treg.h"
#include "grammar/treg/treg_tree.h"
#include "grammar/ty/ty.h"
#include "grammar/ty/ty_engine.h"
#include "support/test_names.h"

namespace {

// A node written as type[STRING]{children...}, counted repetitions with
// their bounds.
std::string form(dt_ntree_node *node, dt_ntree *tree) {
  std::string out = std::to_string(get_type_dt_ntree_node(node));
  const std::string s = node_info(node, "STRING");
  if (!s.empty()) out += "[" + s + "]";
  if (get_type_dt_ntree_node(node) == TREG_MIN_NUM)
    out += "<" + node_info(node, "min") + "," + node_info(node, "max") + ">";
  if (node->nb_children > 0) {
    out += "{";
    for (uint32_t k = 0; k < node->nb_children; ++k) {
      if (k > 0) out += " ";
      out += form(get_child_node_dt_ntree(node->id, k, tree), tree);
    }
    out += "}";
  }
  return out;
}

class RegexParse : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = init_treg_engine();
    reg = get_reg_treg_engine(engine);
  }
  void TearDown() override {
    release_reg_treg_engine(engine, reg);
    rm_treg_engine(engine, 0);
  }
  // The tree's form, or "error" when the pattern does not parse.
  std::string parse(const std::string &pattern) {
    set_pattern_treg(reg, pattern.c_str());
    if (parse_pattern_treg(reg, nullptr, engine) == 0) return "error";
    dt_ntree_node *root = root_treg_tree(reg->tree);
    return root != nullptr ? form(root, reg->tree->tree) : "no root";
  }
  treg_engine *engine = nullptr;
  treg *reg = nullptr;
};

struct TreeCase {
  const char *name;
  std::string pattern;
  std::string tree;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const TreeCase &c, std::ostream *os) { *os << c.name; }

class RegexParseTrees : public RegexParse, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(RegexParseTrees, BuildsTree) { EXPECT_EQ(parse(GetParam().pattern), GetParam().tree); }

INSTANTIATE_TEST_SUITE_P(
    Patterns, RegexParseTrees,
    ::testing::Values(
        TreeCase{"alternation_nests_right", "a|b|c", "11{1[a] 11{1[b] 1[c]}}"},
        TreeCase{"concatenation_is_flat", "abc", "10{1[a] 1[b] 1[c]}"},
        TreeCase{"group_markers", "(ab)", "10{1[\x11] 1[a] 1[b] 1[\x12]}"},
        TreeCase{"group_without_capture", "(?:ab)", "10{1[a] 1[b]}"},
        TreeCase{"escaped_closing_bracket", "[\\]]", "5[\\]]"},
        TreeCase{"negated_set", "[^a-c]x", "10{6[a-c] 1[x]}"},
        TreeCase{"hex", "\\x41", "1[A]"},
        TreeCase{"octal", "\\101", "1[A]"},
        TreeCase{"hex_one_digit", "\\x4", "1[\x04]"},
        TreeCase{"hex_then_digit", "\\x414", "10{1[A] 1[4]}"},
        TreeCase{"at_least", "a{2,}", "16<2,infinity>{1[a]}"},
        TreeCase{"exactly", "a{3}", "16<3,3>{1[a]}"},
        TreeCase{"between", "a{1,12}", "16<1,12>{1[a]}"},
        TreeCase{"anchored", "^a$", "1[a]"},
        TreeCase{"star_plus_qmark", "a*b+c?", "10{3{1[a]} 4{1[b]} 13{1[c]}}"},
        TreeCase{"star_of_group", "(?:a*)*", "3{3{1[a]}}"},
        TreeCase{"special_characters", "\\d.\\S", "10{12[\\d] 12[.] 12[\\S]}"},
        TreeCase{"escaped_operator", "\\*\\(", "10{1[*] 1[(]}"},
        TreeCase{"named", "(?$dir/f.aut)", "18[dir/f.aut]"},
        TreeCase{"alternation_of_concatenations", "ab|c*d", "11{10{1[a] 1[b]} 10{3{1[c]} 1[d]}}"}),
    [](const ::testing::TestParamInfo<TreeCase> &info) { return std::string(info.param.name); });

TEST_F(RegexParse, AnchorFlags) {
  EXPECT_EQ(parse("^a$"), "1[a]");
  EXPECT_EQ(get_start_anchor_treg_tree(reg->tree), 1);
  EXPECT_EQ(get_end_anchor_treg_tree(reg->tree), 1);
  EXPECT_EQ(parse("a$"), "1[a]");
  EXPECT_EQ(get_start_anchor_treg_tree(reg->tree), 0);
  EXPECT_EQ(get_end_anchor_treg_tree(reg->tree), 1);
}

class RegexParseErrors : public RegexParse, public ::testing::WithParamInterface<std::string> {};

TEST_P(RegexParseErrors, IsSyntaxError) {
  EXPECT_EQ(parse(GetParam()), "error");
  EXPECT_EQ(syntax_check_treg(GetParam().c_str(), engine), 0);
}

INSTANTIATE_TEST_SUITE_P(Patterns, RegexParseErrors,
                         ::testing::Values("", "[]", "[^]", "[a]]", "a{,3}", "a^b", "a$b", "a**",
                                           "a*?", "()", "a|", "|a", "a||b", "(a", "a)", "a}",
                                           "a\\", "a\\x", "\\0", "[ab", "(?$)", "(?$a",
                                           "a\xfd", "{2}", "*a", "^", "$"),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                           return quv_test::case_name(info.param);
                         });

TEST_F(RegexParse, SyntaxCheckBuildsNothing) {
  const uint32_t before = nb_nodes_dt_ntree(reg->tree->tree);
  for (const char *p : {"a|b|c", "^(ab)+[x-z]{2,3}$", "(?:a*)*", "(?$f)"})
    EXPECT_EQ(syntax_check_treg(p, engine), 1) << p;
  EXPECT_EQ(nb_nodes_dt_ntree(reg->tree->tree), before);
}

TEST_F(RegexParse, FailureLeavesTheEngineUsable) {
  EXPECT_EQ(parse("a(b"), "error");
  EXPECT_EQ(parse("ab"), "10{1[a] 1[b]}");
}

TEST(RegexGrammar, CallbacksBoundByName) {
  ty *grammar = build_tyacc_regex();
  ASSERT_NE(grammar, nullptr);
  ty_lri *t = grammar->tables;
  for (int32_t r = 0; r < t->nb_rules; ++r) t->callbacks[r] = nullptr;
  t->accept_callback = nullptr;
  set_ty_regex_callbacks(grammar);
  ty_engine *parser = init_ty_engine();
  treg_tree *tree = init_treg_tree();
  ASSERT_EQ(parse_str_ty(tree, "(?:a|b)+c{2}", grammar, parser), 1);
  ASSERT_NE(root_treg_tree(tree), nullptr);
  EXPECT_EQ(form(root_treg_tree(tree), tree->tree), "10{4{11{1[a] 1[b]}} 16<2,2>{1[c]}}");
  rm_treg_tree(tree, 0);
  rm_ty_engine(parser, 0);
  rm_ty(grammar, grammar->owner_tag);
}

TEST(RegexGrammar, ParseTargetHooksMakeAndClearTrees) {
  ty *grammar = build_tyacc_regex();
  ASSERT_NE(grammar, nullptr);
  auto *tree = static_cast<treg_tree *>(initialize_treg_tree_o(grammar->tables));
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->text_token_id, get_text_token_id_ty_lri(grammar->tables));
  set_start_anchor_treg_tree(tree, 1);
  clear_treg_tree_o(tree);
  clear_treg_tree_o(nullptr);
  EXPECT_EQ(get_start_anchor_treg_tree(tree), 0);
  rm_treg_tree(tree, 0);
  rm_ty(grammar, grammar->owner_tag);
}

}  // namespace
