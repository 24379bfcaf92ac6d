// Entities of the DOCTYPE's internal subset, on every route (the document
// with positions, the simple tree over the engine's parser and over
// libxml2): internal ones expanded where they are referred to, external ones
// never read, and the refusals with their messages (alike on every route
// where the refusal is a limit of the engine's).
#include <gtest/gtest.h>

#include <string>

#include "readers_support.h"
#include "support/recording_hook.h"
#include "support/test_names.h"

using readers_test::dump;
using readers_test::suite_engine;

namespace {

std::string laughs(int levels, const std::string &use) {
  std::string xml = "<!DOCTYPE a [<!ENTITY l0 \"LOL\">";
  for (int i = 1; i < levels; ++i) {
    xml += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) xml += "&l" + std::to_string(i - 1) + ";";
    xml += "\">";
  }
  return xml + "]>" + use;
}

struct entity_case {
  const char *name;
  std::string xml;
  const char *tree;     // the tree every route gives, or null for a refusal
  const char *message;  // the refusal's message on every route, or "" where libxml2 words its own
};

const entity_case kEntities[] = {
    {"simple", "<!DOCTYPE r [<!ENTITY e \"hello\">]><r>a &e; b</r>", "r{\"a hello b\"}", ""},
    {"markup", "<!DOCTYPE r [<!ENTITY e \"<b k='1'>bold</b> x\">]><r>a &e; b</r>",
     "r{\"a \"b[k=1]{\"bold\"}\" x b\"}", ""},
    {"nested", "<!DOCTYPE r [<!ENTITY a \"A&b;A\"><!ENTITY b \"B<i>&c;</i>B\"><!ENTITY c \"C\">]><r>&a;</r>",
     "r{\"AB\"i{\"C\"}\"BA\"}", ""},
    {"declared_after_the_one_using_it", "<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"B\">]><r>&a;</r>",
     "r{\"B\"}", ""},
    {"first_declaration_holds", "<!DOCTYPE r [<!ENTITY e \"1\"><!ENTITY e \"2\">]><r>&e;</r>",
     "r{\"1\"}", ""},
    {"in_attribute_value",
     "<!DOCTYPE r [<!ENTITY v \"x&amp;y\"><!ENTITY w \"a&#9;b&v;\">]><r k='1&w;2'>t</r>",
     "r[k=1a bx&y2]{\"t\"}", ""},
    {"in_attribute_of_an_entity_element",
     "<!DOCTYPE r [<!ENTITY v \"V\"><!ENTITY e \"<b k='&v;'/>\">]><r>&e;</r>", "r{b[k=V]{}}", ""},
    {"character_references_decoded_when_declared",
     "<!DOCTYPE r [<!ENTITY e \"&#38;amp;&#60;b/>&#65;\">]><r>&e;</r>", "r{\"&\"b{}\"A\"}", ""},
    {"cdata_comment_and_pi", "<!DOCTYPE r [<!ENTITY e \"x<![CDATA[<y>]]><!--c--><?p q?>z\">]><r>&e;</r>",
     "r{\"x<y>z\"}", ""},
    {"empty", "<!DOCTYPE r [<!ENTITY e \"\">]><r>a&e;b</r>", "r{\"ab\"}", ""},
    {"line_ends_and_a_referenced_cr",
     "<!DOCTYPE r [<!ENTITY e \"a&#13;b\r\nc\">]><r x='&e;'>&e;</r>", "r[x=a b c]{\"a\rb\nc\"}", ""},
    {"predefined_name_declared_again", "<!DOCTYPE r [<!ENTITY lt \"&#38;#60;\">]><r>&lt;</r>",
     "r{\"<\"}", ""},
    {"declared_but_unused_cycle", "<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><r>t</r>",
     "r{\"t\"}", ""},
    {"external_gives_nothing",
     "<!DOCTYPE r [<!ENTITY x SYSTEM \"/etc/hostname\"><!ENTITY e \"[&x;]\">]><r>a&x;b&e;</r>",
     "r{\"ab[]\"}", ""},
    {"external_subset_may_declare", "<!DOCTYPE r SYSTEM \"r.dtd\"><r k='a&u;b'>a&u;b</r>",
     "r[k=ab]{\"ab\"}", ""},
    {"parameter_entities",
     "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY e 'from p'>\"> %p; <!ENTITY % q SYSTEM \"q.ent\"> %q;"
     "<!ENTITY f \"f\">]><r>&e; &f; &u;</r>",
     "r{\"from p f \"}", ""},
    {"undeclared", "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&f;</r>", nullptr, ""},
    {"undeclared_in_a_standalone_text",
     "<?xml version='1.0' standalone='yes'?><!DOCTYPE r SYSTEM \"r.dtd\"><r>&f;</r>", nullptr, ""},
    {"undeclared_inside_an_entity", "<!DOCTYPE r [<!ENTITY e \"&u;\">]><r>&e;</r>", nullptr, ""},
    {"undeclared_parameter_entity", "<!DOCTYPE r [ %p; ]><r>t</r>", nullptr, ""},
    {"parameter_reference_in_a_value", "<!DOCTYPE r [<!ENTITY % p \"z\"><!ENTITY e \"a%p;\">]><r>t</r>",
     nullptr, ""},
    {"parameter_entity_with_half_a_declaration",
     "<!DOCTYPE r [<!ENTITY % p \"&#60;!ENTITY e\"> %p; \"x\">]><r>t</r>", nullptr, ""},
    {"stray_ampersand_in_a_value", "<!DOCTYPE r [<!ENTITY e \"a & b\">]><r>t</r>", nullptr, ""},
    {"external_in_attribute", "<!DOCTYPE r [<!ENTITY x SYSTEM \"x\">]><r k='&x;'>t</r>", nullptr, ""},
    {"unparsed", "<!DOCTYPE r [<!NOTATION n SYSTEM \"v\"><!ENTITY u SYSTEM \"u\" NDATA n>]><r>&u;</r>",
     nullptr, ""},
    {"lt_in_attribute", "<!DOCTYPE r [<!ENTITY e \"&#60;\">]><r k='&e;'>t</r>", nullptr, ""},
    {"unbalanced_markup", "<!DOCTYPE r [<!ENTITY e \"<b>\">]><r>&e;</b></r>", nullptr, ""},
    {"closes_an_outer_element", "<!DOCTYPE r [<!ENTITY e \"</r><r>\">]><r>&e;</r>", nullptr, ""},
    {"cdata_end_in_text", "<!DOCTYPE r [<!ENTITY e \"]]>\">]><r>&e;</r>", nullptr, ""},
    {"text_declaration", "<!DOCTYPE r [<!ENTITY e \"<?xml version='1.0'?>x\">]><r>&e;</r>", nullptr,
     ""},
    {"outside_the_top_element", "<!DOCTYPE r [<!ENTITY e \"<r/>\">]>&e;", nullptr, ""},
    {"recursion", "<!DOCTYPE r [<!ENTITY a \"x&b;\"><!ENTITY b \"y&a;\">]><r>&a;</r>", nullptr,
     "Entity 'a' refers to itself.\n"},
    {"recursion_in_attribute", "<!DOCTYPE r [<!ENTITY a \"x&a;\">]><r k='&a;'/>", nullptr,
     "Entity 'a' refers to itself.\n"},
    {"parameter_recursion", "<!DOCTYPE r [<!ENTITY % p \"&#37;p;\"> %p;]><r>t</r>", nullptr,
     "Entity '%p' refers to itself.\n"},
    {"expansion_bomb", laughs(10, "<a>&l9;</a>"), nullptr,
     "Entity references expand to more than 1048576 bytes.\n"},
    {"expansion_bomb_in_attribute", laughs(10, "<a k='&l9;'/>"), nullptr,
     "Entity references expand to more than 1048576 bytes.\n"},
    {"expansion_bomb_unused", laughs(10, "<a/>"), "a{}", ""},
};

class Entities : public ::testing::TestWithParam<entity_case> {};

using parse_route = int32_t (*)(doc_xml *, const char *, const options_xml *);

TEST_P(Entities, AreReadAlikeOnEveryRoute) {
  const entity_case &c = GetParam();
  RecordingHooks hooks;
  nxml_doc *doc = init_nxml_doc();
  doc_xml *tree = init_doc_xml();
  options_xml *o = init_options_xml();
  set_require_header_options_xml(o, 0);
  const bool well_formed = c.tree != nullptr;
  EXPECT_EQ(parse_doc_nxml(doc, c.xml.c_str(), suite_engine()), well_formed ? 1 : 0);
  if (well_formed) {
    EXPECT_EQ(dump(doc), c.tree);
    EXPECT_TRUE(readers_test::positions_inside(doc, static_cast<int32_t>(c.xml.size())));
  }
  for (parse_route parse : {parse_with_options_xml, parse_with_options_xml_libxml}) {
    EXPECT_EQ(parse(tree, c.xml.c_str(), o), well_formed ? 1 : 0);
    if (well_formed) {
      EXPECT_EQ(dump(tree), c.tree);
    }
  }
  // Each refusal is one warning per route.
  ASSERT_EQ(hooks.count(), well_formed ? 0u : 3u);
  if (c.message[0] != 0) {
    for (const HookReport &r : hooks.reports()) EXPECT_EQ(r.text, c.message);
  }
  free_options_xml(o);
  free_doc_xml(tree);
  rm_nxml_doc(doc, 0);
}

INSTANTIATE_TEST_SUITE_P(Xml, Entities, ::testing::ValuesIn(kEntities),
                         quv_test::named_by<&entity_case::name>);

// The engine's messages for what libxml2 words its own way.
struct message_case {
  const char *name;
  const char *xml;
  const char *message;
};

class EntityRefusals : public ::testing::TestWithParam<message_case> {};

TEST_P(EntityRefusals, SayWhy) {
  RecordingHooks hooks;
  nxml_doc *doc = init_nxml_doc();
  EXPECT_EQ(parse_doc_nxml(doc, GetParam().xml, suite_engine()), 0);
  EXPECT_EQ(doc->nb_nodes, 0);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].text, GetParam().message);
  rm_nxml_doc(doc, 0);
}

const message_case kRefusals[] = {
    {"undeclared", "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&f;</r>", "Entity 'f' is not defined.\n"},
    {"undeclared_parameter_entity", "<!DOCTYPE r [ %p; ]><r/>", "Parameter entity 'p' is not defined.\n"},
    {"external_in_attribute", "<!DOCTYPE r [<!ENTITY x SYSTEM \"x\">]><r k='&x;'/>",
     "Entity 'x' is external: an attribute value cannot refer to it.\n"},
    {"unparsed", "<!DOCTYPE r [<!ENTITY u SYSTEM \"u\" NDATA n>]><r>&u;</r>",
     "Entity 'u' is unparsed: it cannot be referred to.\n"},
    {"lt_in_attribute", "<!DOCTYPE r [<!ENTITY e \"&#60;\">]><r k='&e;'/>",
     "Entity 'e' holds a '<': an attribute value cannot refer to it.\n"},
    {"unbalanced_markup", "<!DOCTYPE r [<!ENTITY e \"<b>\">]><r>&e;</b></r>",
     "The markup of entity 'e' is not balanced.\n"},
    {"syntax_inside_an_entity", "<!DOCTYPE r [<!ENTITY e \"<b\">]><r>&e;</r>",
     "XML syntax error in entity 'e'.\n"},
    {"bad_declaration", "<!DOCTYPE r [<!ENTITY e \"x\" junk>]><r/>", "XML syntax error at byte 28.\n"},
    {"bad_character_reference", "<!DOCTYPE r [<!ENTITY e \"&#0;\">]><r/>",
     "Character reference &#0; is not allowed.\n"},
};

INSTANTIATE_TEST_SUITE_P(Xml, EntityRefusals, ::testing::ValuesIn(kRefusals),
                         quv_test::named_by<&message_case::name>);

// What an entity gives stands at its reference: every byte at the '&', an
// element from 'its '&' to its ';'.
TEST(EntityPositions, StandAtTheReference) {
  const char *xml = "<!DOCTYPE r [<!ENTITY e \"x<b>y</b>\">]><r>ab&e;c</r>";
  const std::string text = xml;
  const auto amp = static_cast<int32_t>(text.find("&e;"));
  nxml_doc *doc = init_nxml_doc();
  ASSERT_EQ(parse_doc_nxml(doc, xml, suite_engine()), 1);
  ASSERT_EQ(dump(doc), "r{\"abx\"b{\"y\"}\"c\"}");
  const int32_t piece = doc->nodes[doc->top].first_child;
  EXPECT_EQ(position_nxml_text(doc, piece, 0), amp - 2);
  EXPECT_EQ(position_nxml_text(doc, piece, 2), amp);
  const int32_t b = doc->nodes[piece].next;
  EXPECT_EQ(doc->nodes[b].start, amp);
  EXPECT_EQ(doc->nodes[b].end, amp + 2);
  EXPECT_EQ(position_nxml_text(doc, doc->nodes[b].first_child, 0), amp);
  EXPECT_EQ(position_nxml_text(doc, doc->nodes[b].next, 0), amp + 3);
  rm_nxml_doc(doc, 0);
}

// A long text read in chunks keeps the entities its DOCTYPE declares.
TEST(EntityChunks, ReachEveryChunk) {
  std::string xml = "<!DOCTYPE r [<!ENTITY e \"<i>E</i>\">]><r>";
  while (xml.size() < 400000) xml += "<a>x&e;y</a>\n";
  xml += "</r>";
  nxml_doc *doc = init_nxml_doc();
  ASSERT_EQ(parse_doc_nxml(doc, xml.c_str(), suite_engine()), 1);
  doc_xml *theirs = init_doc_xml();
  options_xml *o = init_options_xml();
  set_require_header_options_xml(o, 0);
  ASSERT_EQ(parse_with_options_xml_libxml(theirs, xml.c_str(), o), 1);
  EXPECT_TRUE(dump(doc) == dump(theirs));
  EXPECT_TRUE(readers_test::positions_inside(doc, static_cast<int32_t>(xml.size())));
  free_options_xml(o);
  free_doc_xml(theirs);
  rm_nxml_doc(doc, 0);
}

}  // namespace
