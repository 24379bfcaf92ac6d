// The text of a simple XML tree's fields with the document position of
// each byte: source offsets from the engine's parser (references decoded
// in place), offsets in the whole-document text from a tree that has none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "categories/mcatrules/tree_text.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "readers/doc_xml.h"
#include "support/test_names.h"

namespace {

constexpr const char *kDocument =
    "<?xml version=\"1.0\"?><doc><Title>xy</Title><b>z&amp;w</b><b>v</b></doc>";

using parse_route = int32_t (*)(doc_xml *, const char *, const options_xml *);

struct TreeTextCase {
  std::string name;
  parse_route parse;
  const char *element;
  std::string text;
  // Document positions: offsets in kDocument of the given substrings'
  // bytes (-1: the byte's own number in the whole-document text).
  std::vector<int32_t> map;
};

int32_t at(const char *piece, int32_t k = 0) {
  return static_cast<int32_t>(std::string(kDocument).find(piece)) + k;
}

class TreeText : public testing::TestWithParam<TreeTextCase> {};

TEST_P(TreeText, GathersTheTextAndTheDocumentPositionOfEachByte) {
  const TreeTextCase &c = GetParam();
  doc_xml *tree = init_doc_xml();
  ASSERT_EQ(c.parse(tree, kDocument, nullptr), 1);
  d_string *out = init_d_string(8);
  dl_tab *map = init_dl_tab(4);
  get_element_data_with_char_pos_doc_xml_mcatrules(out, map, tree, c.element, " ");
  EXPECT_EQ(std::string(out->buffer, out->length), c.text);
  std::vector<int32_t> got;
  for (uint32_t i = 0; i <= out->length; ++i) got.push_back(get_at_dl_tab(map, i));
  EXPECT_EQ(got, c.map);
  free_dl_tab(map);
  free_d_string(out);
  free_doc_xml(tree);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, TreeText,
    testing::Values(
        // A blank between pieces takes the position of the byte before it;
        // the decoded "&amp;" sits at its '&'; one cell more past the end.
        TreeTextCase{"every_element", parse_with_options_xml, "all", "xy z&w v",
                     {at("xy"), at("xy", 1), at("xy", 1), at("z&"), at("&amp;"), at("w<"),
                      at("w<"), at("v<"), at("v<", 1)}},
        TreeTextCase{"named_elements_ignoring_case", parse_with_options_xml, "title", "xy",
                     {at("xy"), at("xy", 1), at("xy", 2)}},
        TreeTextCase{"two_instances", parse_with_options_xml, "b", "z&w v",
                     {at("z&"), at("&amp;"), at("w<"), at("w<"), at("v<"), at("v<", 1)}},
        TreeTextCase{"no_such_element", parse_with_options_xml, "c", "", {0}},
        // Without source positions: where the bytes stand in "xy z&w v".
        TreeTextCase{"tree_without_positions", parse_with_options_xml_libxml, "b", "z&w v",
                     {3, 4, 5, 5, 7, 8}}),
    quv_test::named_by<&TreeTextCase::name>);

TEST(TreeText, NoNameOrNoTreeGivesNothing) {
  d_string *out = init_d_string(8);
  strcpy_d_string(out, "old");
  dl_tab *map = init_dl_tab(4);
  set_at_dl_tab(map, 0, 9);
  get_element_data_with_char_pos_doc_xml_mcatrules(out, map, nullptr, "all", " ");
  EXPECT_EQ(out->length, 0u);
  EXPECT_EQ(get_at_dl_tab(map, 0), 0);
  doc_xml *tree = init_doc_xml();
  get_element_data_with_char_pos_doc_xml_mcatrules(out, map, tree, nullptr, " ");
  EXPECT_EQ(out->length, 0u);
  free_doc_xml(tree);
  free_dl_tab(map);
  free_d_string(out);
}

}  // namespace
