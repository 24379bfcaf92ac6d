// Term-node lists and their attribute codes, with the host's real routine
// table in-process (its pools and character classes).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/term_node.h"
#include "host/host.h"
#include "quvhost/session.h"
#include "support/test_names.h"

namespace {

class HostInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.log.set_stderr(false);
    session_.make_current();
    quv_host_attach(&session_.anchor1, &session_.anchor2);
  }
  void TearDown() override { quv_host_attach(nullptr, nullptr); }
  quvhost::Session session_;
};

struct AttrCase {
  const char *text;
  int32_t code;
};

class NumAttr : public HostInProcess, public ::testing::WithParamInterface<AttrCase> {};

TEST_P(NumAttr, ClassifiesTheTermsBytes) {
  const AttrCase &c = GetParam();
  EXPECT_EQ(assignNumAttr(c.text, static_cast<int32_t>(std::strlen(c.text))), c.code)
      << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumAttr,
    ::testing::Values(AttrCase{"", KX_ATTR_ALPHA}, AttrCase{"bank", KX_ATTR_ALPHA},
                      AttrCase{"New York", KX_ATTR_ALPHA},
                      // Blanks only: rule 1 holds before any other.
                      AttrCase{"   ", KX_ATTR_ALPHA}, AttrCase{"--", KX_ATTR_PUNCT},
                      AttrCase{"?!", KX_ATTR_PUNCT}, AttrCase{"...", KX_ATTR_PUNCT}, AttrCase{"1999", KX_ATTR_NUM},
                      AttrCase{"3.14", KX_ATTR_NUM}, AttrCase{"-42", KX_ATTR_NUM}, AttrCase{"-5", KX_ATTR_NUM},
                      AttrCase{"+7", KX_ATTR_NUM}, AttrCase{"1,000,000", KX_ATTR_NUM},
                      AttrCase{"1 000", KX_ATTR_NUM},
                      // The sign counts only in front.
                      AttrCase{"4-2", KX_ATTR_MIXED}, AttrCase{"U.S.", KX_ATTR_ABBR},
                      AttrCase{"etc.", KX_ATTR_ABBR},
                      AttrCase{"A.", KX_ATTR_MIXED}, AttrCase{"e.g", KX_ATTR_MIXED},
                      AttrCase{"R2D2", KX_ATTR_MIXED}, AttrCase{"\x01\x02", KX_ATTR_MIXED}),
    quv_test::named_by<&AttrCase::text>);

TEST_F(HostInProcess, AttributeOfANullOrNegativeTextIsAlpha) {
  EXPECT_EQ(assignNumAttr(nullptr, 3), KX_ATTR_ALPHA);
  EXPECT_EQ(assignNumAttr("abc", -1), KX_ATTR_ALPHA);
}

// A text in the host pool: length + 1 bytes, NUL-terminated.
char *poolText(const std::string &s) {
  auto *p = static_cast<char *>(xmalloc(s.size() + 1, QUV_ALLOC_ZERO));
  std::memcpy(p, s.data(), s.size());
  return p;
}

TEST_F(HostInProcess, FreeListGivesBackEveryTextAndNode) {
  size_t before = session_.pools.live_blocks();
  termNode *first = nullptr;
  for (int i = 0; i < 3; ++i) {
    auto *n = static_cast<termNode *>(xmalloc(sizeof(termNode), QUV_ALLOC_ZERO));
    ASSERT_NE(n, nullptr);
    n->term = poolText("term" + std::to_string(i));
    n->termLength = 5;
    if (i != 1) {
      n->tag = poolText("Noun");
      n->tagLength = 4;
    } else {
      n->tagLength = -1;  // roles not wanted: no tag text
    }
    if (i == 2) {
      n->stem = poolText("st");
      n->stemLength = 2;
      n->extra1 = poolText("x");
      n->extra1Length = 1;
      n->extra2 = poolText("yy");
      n->extra2Length = 2;
      n->extra3 = poolText("");
      n->extra3Length = 0;
    }
    n->next = first;
    first = n;
  }
  EXPECT_EQ(session_.pools.live_blocks(), before + 3 + 3 + 2 + 1 + 3);
  EXPECT_EQ(KXfreeList(first), 0);
  EXPECT_EQ(session_.pools.live_blocks(), before);
}

TEST_F(HostInProcess, FreeListOfNothingDoesNothing) {
  size_t before = session_.pools.live_blocks();
  EXPECT_EQ(KXfreeList(nullptr), 0);
  EXPECT_EQ(session_.pools.live_blocks(), before);
}

}  // namespace
