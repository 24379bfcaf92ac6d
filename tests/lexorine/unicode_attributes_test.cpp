// A term's attribute comes from the Unicode classes of its characters,
// whatever the language, the tagging and the number of threads: French
// quotes, full-width and ideographic punctuation are Punct, full-width and
// Roman digits Num, ASCII marks Punct in Chinese and Japanese too; entities
// keep Entity. A session in a Western code page gives the UTF-8 session's
// attributes.
#include <map>
#include <string>

#include "documents_fixture.h"

namespace {

const char kWestern[] =
    "\xC2\xAB bonjour \xC2\xBB x \xEF\xBC\x8C y \xE3\x80\x82 z \xE2\x94\x80 w \xE2\x82\xAC "
    "\xC2\xBD \xE2\x85\xAB \xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3 \xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93 "
    "3,5 - \xC3\xA9t\xC3\xA9";
const char kCjk[] =
    "\xE6\x88\x91\xE4\xBB\xAC \xE2\x80\x9C \xE6\xB5\x8B\xE8\xAF\x95 \" - . \xE4\xB8\xAD\xE5\x9B\xBD "
    "123 \xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93 \xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3\xE3\x80\x82";
const char kEntities[] = "Mr. John Smith paid $1,200 at IBM.";

struct AttributeCase {
  const char *name;
  const char *text;
  const char *options;
  std::map<std::string, std::string> attributes;  // term (as KEY holds it) -> attribute
};
void PrintTo(const AttributeCase &c, std::ostream *os) { *os << c.name; }

const std::map<std::string, std::string> kWesternAttributes = {
    {"\xC2\xAB", "Punct"},           {"\xC2\xBB", "Punct"},        {"\xEF\xBC\x8C", "Punct"},
    {"\xE3\x80\x82", "Punct"},       {"\xE2\x94\x80", "Punct"},    {"\xE2\x82\xAC", "Punct"},
    {"-", "Punct"},                  {"\xC2\xBD", "Num"},          {"\xE2\x85\xBB", "Num"},
    {"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93", "Num"},               {"3,5", "Num"},
    {"\xEF\xBD\x81\xEF\xBD\x82\xEF\xBD\x83", "Alpha"},             {"bonjour", "Alpha"},
    {"\xC3\xA9t\xC3\xA9", "Alpha"}};

class UnicodeAttributes : public Documents, public ::testing::WithParamInterface<AttributeCase> {
 protected:
  std::map<std::string, std::string> attributesWith(int threads) {
    session_->options["THREADS"] = std::to_string(threads);
    table("work.docs", "text char(200), id num", {{GetParam().text, "1"}, {GetParam().text, "2"}});
    EXPECT_EQ(run(std::string("proc lexorine data=docs out=o key=k ") + GetParam().options +
                  "; var text id; run;"),
              0);
    std::map<std::string, std::string> got;
    for (auto &[term, row] : keyRows())
      if (GetParam().attributes.count(term)) got[term] = row["Attribute"];
    return got;
  }
};

TEST_P(UnicodeAttributes, ComeFromTheCharactersOnAnyNumberOfThreads) {
  const std::map<std::string, std::string> one = attributesWith(1);
  EXPECT_EQ(one, GetParam().attributes);
  EXPECT_EQ(attributesWith(4), one) << "on four threads";
}

INSTANTIATE_TEST_SUITE_P(
    Lexorine, UnicodeAttributes,
    ::testing::Values(
        AttributeCase{"french", kWestern, "language=french", kWesternAttributes},
        AttributeCase{"french_tagging", kWestern, "language=french tagging=yes", kWesternAttributes},
        AttributeCase{"german", kWestern, "language=german", kWesternAttributes},
        AttributeCase{"chinese", kCjk, "language=chinese",
                      {{"\"", "Punct"}, {"-", "Punct"}, {".", "Punct"}, {"\xE2\x80\x9C", "Punct"},
                       {"\xE3\x80\x82", "Punct"}, {"\xE4\xB8\xAD\xE5\x9B\xBD", "Alpha"},
                       {"\xEF\xBC\x91", "Num"}, {"\xEF\xBD\x81", "Alpha"}, {"123", "Num"}}},
        AttributeCase{"chinese_tagging", kCjk, "language=chinese tagging=yes",
                      {{"\"", "Punct"}, {"-", "Punct"}, {".", "Punct"}, {"\xE2\x80\x9C", "Punct"},
                       {"\xE3\x80\x82", "Punct"}, {"\xEF\xBC\x91", "Num"}, {"123", "Num"}}},
        AttributeCase{"japanese", kCjk, "language=japanese",
                      {{"\"", "Punct"}, {"-", "Punct"}, {".", "Punct"}, {"\xE2\x80\x9C", "Punct"},
                       {"\xE3\x80\x82", "Punct"}, {"\xE4\xB8\xAD\xE5\x9B\xBD", "Alpha"},
                       {"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93", "Num"},
                       {"\xEF\xBD\x81\xEF\xBD\x82\xEF\xBD\x83", "Alpha"}}},
        AttributeCase{"japanese_tagging", kCjk, "language=japanese tagging=yes",
                      {{"\"", "Punct"}, {"-", "Punct"}, {".", "Punct"}, {"\xE2\x80\x9C", "Punct"},
                       {"\xE3\x80\x82", "Punct"}, {"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93", "Num"}}},
        AttributeCase{"english_entities", kEntities, "language=english entities=yes",
                      {{"john smith", "Entity"}, {"$1,200", "Entity"}, {"1,200", "Num"},
                       {"$", "Punct"}, {"ibm", "Alpha"}}}),
    [](const ::testing::TestParamInfo<AttributeCase> &i) { return std::string(i.param.name); });

using UnicodeAttributesInACodePage = Documents;

TEST_F(UnicodeAttributesInACodePage, AreThoseOfAUtf8Session) {
  session_->set_encoding("latin1");
  // « bonjour » ½ ÉTÉ 3,5 in Latin-1.
  table("work.docs", "text char(80), id num", {{"\xAB bonjour \xBB \xBD \xC9T\xC9 3,5", "1"}});
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k language=french; var text id; run;"), 0);
  auto key = keyRows();
  EXPECT_EQ(key["\xAB"]["Attribute"], "Punct");
  EXPECT_EQ(key["\xBB"]["Attribute"], "Punct");
  EXPECT_EQ(key["\xBD"]["Attribute"], "Num");
  EXPECT_EQ(key["\xE9t\xE9"]["Attribute"], "Alpha");
  EXPECT_EQ(key["3,5"]["Attribute"], "Num");
}

}  // namespace
