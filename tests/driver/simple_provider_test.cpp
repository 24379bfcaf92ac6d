// The stand-in provider's sentence callback: the text it gets is UTF-8 in
// every session, so its words, offsets and attribute codes are those of a
// UTF-8 session whatever the session's encoding.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "driver/simple_provider.h"
#include "host/host.h"
#include "quvhost/session.h"

namespace {

// "term@offset/attribute" for every node, separated by blanks.
std::string words(const char *text) {
  termNode *first = KXsimpleSentence(text, static_cast<int32_t>(std::string(text).size()), "english",
                                     "", 0);
  std::ostringstream out;
  for (termNode *n = first; n; n = n->next)
    out << (n == first ? "" : " ") << std::string(n->term, static_cast<size_t>(n->termLength))
        << "@" << n->offset << "/" << n->attribute;
  KXfreeList(first);
  return out.str();
}

class SimpleProvider : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override {
    session_.log.set_stderr(false);
    session_.make_current();
    quv_host_attach(&session_.anchor1, &session_.anchor2);
  }
  void TearDown() override { quv_host_attach(nullptr, nullptr); }
  quvhost::Session session_;
};

TEST_P(SimpleProvider, FindsTheWordsOfAUtf8Session) {
  const char *texts[] = {
      "Caf\xC3\xA9 na\xC3\xAFve, \xC3\xBC" "ber Stra\xC3\x9F" "e.",
      ("\xC3\x89T\xC3\x89 \xC2\xAB" "cr\xC3\xA8me\xC2\xBB 5\xE2\x82\xAC"),
      "\xE4\xB9\x99 \xE5\x85\x80 ABC\xE4\xBD\xA0\xE5\xA5\xBD",
      "Hello, world. e-mail ok)",
  };
  for (const char *text : texts) {
    session_.set_encoding("UTF-8");
    const std::string expected = words(text);
    session_.set_encoding(GetParam());
    EXPECT_EQ(words(text), expected) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, SimpleProvider,
                         ::testing::Values("latin1", "wlatin1", "cp_1252", "latin9", "us-ascii",
                                           "big5", "shift-jis", "gbk", "euc-kr"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                           std::string n = i.param;
                           for (char &c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
