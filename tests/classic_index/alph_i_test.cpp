// The term alphabet with reserved pair codes, and the index's reader of
// alphabets of every kind.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "classic_index/alph_i.h"
#include "classic_index/test_support.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "fst/alp4.h"
#include "fst/alp_ascii.h"
#include "fst/alp_dic_d143.h"
#include "fst/alp_float.h"
#include "fst/alp_int.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/hash_string_alph_o.h"

namespace {

using classic_test::Bytes;
using classic_test::ints_of;
using classic_test::MemoryFile;
using classic_test::ReportLog;

constexpr uint32_t kAbsent = 100000000;

std::string text_of(ALPH_O *a, uint32_t id) {
  d_string *s = init_d_string(10);
  a->getDString(a, s, id);
  std::string t(s->buffer);
  free_d_string(s);
  return t;
}

ALPH_O *new_alph_i() { return alph_i_to_alph_o(init_alph_i(100, 0)); }

TEST(PairCodeAlphabet, PairCodesKeepTheirNumberAndWordsAreShifted) {
  ALPH_O *a = new_alph_i();
  EXPECT_EQ(a->kind, 2349837);
  EXPECT_EQ(a->inAddString(a, "__c42"), 42u);
  EXPECT_EQ(a->inAddString(a, "york"), 1000000u);
  EXPECT_EQ(a->inAddString(a, "new"), 1000001u);
  EXPECT_EQ(a->inAddString(a, "york"), 1000000u);
  EXPECT_EQ(text_of(a, 42), "__c42");
  EXPECT_EQ(text_of(a, 1000000), "york");
  EXPECT_EQ(a->nbStrings(a), 1000002u);
  EXPECT_EQ(a->inString(a, "times", nullptr), kAbsent);
  EXPECT_EQ(a->inString(a, "new", nullptr), 1000001u);
  EXPECT_EQ(a->inString(a, "__c999999", nullptr), 999999u);
  rm_alph_o(a, 0);
}

TEST(PairCodeAlphabet, OnlyShortCanonicalNumbersBelowTheOffsetArePairCodes) {
  ALPH_O *a = new_alph_i();
  // Each of these is an ordinary word: it must not take a pair's id (or the
  // id 0 of "__c0") and must read back as itself.
  for (const char *word : {"__cxyz", "__c1000005", "__c", "__c12a", "__c007", "__c-3", "__c1234567"}) {
    uint32_t id = a->inAddString(a, word);
    EXPECT_GE(id, 1000000u) << word;
    EXPECT_EQ(text_of(a, id), word);
    EXPECT_EQ(a->inString(a, word, nullptr), id) << word;
  }
  EXPECT_EQ(a->inAddString(a, "__c0"), 0u);
  EXPECT_EQ(pair_code_alph_i("__c500", 100), -1) << "not below a smaller offset";
  EXPECT_EQ(pair_code_alph_i("__c50", 100), 50);
  rm_alph_o(a, 0);
}

TEST(PairCodeAlphabet, BodiesReadBackWithTheirOffsetAndBase) {
  alph_i *r = init_alph_i(10, 0);
  r->offset = 500;
  ALPH_O *a = alph_i_to_alph_o(r);
  a->inAddString(a, "alpha");
  a->inAddString(a, "beta");
  MemoryFile out;
  ASSERT_EQ(write_alph_i(out.stream(), r), 1);
  MemoryFile in(out.bytes());
  alph_i *back = read_alph_i(in.stream());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->offset, 500);
  ALPH_O *b = alph_i_to_alph_o(back);
  EXPECT_EQ(b->inString(b, "beta", nullptr), 501u);
  EXPECT_EQ(text_of(b, 500), "alpha");
  rm_alph_o(b, 0);
  rm_alph_o(a, 0);
}

TEST(PairCodeAlphabet, DamagedBodiesAreRefused) {
  struct Case {
    std::vector<int32_t> ints;
    const char *message;
  } cases[] = {
      {{2349837, 2, 1000000}, "Unknown version\n"},
      {{2349838, 1, 1000000}, "Unknown file type\n"},
      {{2349837, 1, 1000001}, "Bad pair-code alphabet in file.\n"},
      {{2349837, 1, -4}, "Bad pair-code alphabet in file.\n"},
  };
  for (const Case &c : cases) {
    ReportLog log;
    MemoryFile in(ints_of(c.ints));
    EXPECT_EQ(read_alph_i(in.stream()), nullptr);
    EXPECT_EQ(log.text(), c.message);
  }
  ReportLog log;
  MemoryFile in(ints_of({2349837, 1, 1000000, 8533, 1, 1, 0}));  // the base is cut short
  EXPECT_EQ(read_alph_i(in.stream()), nullptr);
  EXPECT_NE(log.text().find("Bad pair-code alphabet in file.\n"), std::string::npos);
}

TEST(PairCodeAlphabet, ReleasesFollowTheOwnersCount) {
  alph_i *r = init_alph_i(10, 0);
  ALPH_O *a = alph_i_to_alph_o(r);
  EXPECT_EQ(r->ref_count, 1);
  r->ref_count = 3;
  rm_alph_i(r, 5);  // a foreign tag changes nothing
  EXPECT_EQ(r->ref_count, 3);
  rm_alph_i(r, 0);
  EXPECT_EQ(r->ref_count, 2);
  r->ref_count = 1;
  rm_alph_o(a, 0);
}

// One alphabet of each kind the reader knows, with the id of a probe text
// that the read alphabet must give again.
struct KindCase {
  const char *name;
  int32_t kind;
  std::function<ALPH_O *()> make;
  const char *probe;
};

class EveryKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(EveryKind, ReadsBackThroughTheIndexReader) {
  const KindCase &c = GetParam();
  ALPH_O *a = c.make();
  ASSERT_NE(a, nullptr);
  const uint32_t id = a->inAddString ? a->inAddString(a, c.probe) : kAbsent;
  MemoryFile out;
  ASSERT_EQ(write_alph_o(out.stream(), a), 1);
  ASSERT_EQ(write_alph_o(out.stream(), a), 1) << "a second time, as a cookie";
  MemoryFile in(out.bytes());
  ALPH_O *b = read_i_alph_o(in.stream());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->kind, c.kind);
  if (b->inAddString) {
    EXPECT_EQ(b->inAddString(b, c.probe), id);
  }
  ALPH_O *again = read_i_alph_o(in.stream());
  EXPECT_EQ(again, b) << "read once, answered twice";
  rm_alph_o(again, 0);
  rm_alph_o(b, 0);
  rm_alph_o(a, 0);
}

INSTANTIATE_TEST_SUITE_P(
    ClassicAlphabets, EveryKind,
    ::testing::Values(
        KindCase{"dictionary", 9977, [] { return alp_dic_d143_to_alph_o(init_alp_dic_d143(10)); }, "word"},
        KindCase{"four_level", 11112, [] { return alp4_to_alph_o(init_alp4(100, nullptr, 0)); }, "a b"},
        KindCase{"ascii", 72923, [] { return get_alp_ascii_alph_o('0'); }, "x"},
        KindCase{"integer", 77927, [] { return alp_int_to_alph_o(init_alp_int(1)); }, "17"},
        KindCase{"float", 77940, [] { return alp_float_to_alph_o(init_alp_float(0)); }, "2.5"},
        KindCase{"hash_string", 8389273,
                 [] { return hash_string_to_alph_o(init_hash_string(10, 0)); }, "word"},
        KindCase{"pair_codes", 2349837, [] { return new_alph_i(); }, "word"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ClassicAlphabetReader, RefusesOtherVersionsAndKinds) {
  {
    ReportLog log;
    MemoryFile in(ints_of({8533, 2}));
    EXPECT_EQ(read_i_alph_o(in.stream()), nullptr);
    EXPECT_NE(log.text().find(",373,read_alph_o] error 0.\nUnknown version.\n"), std::string::npos);
  }
  {
    ReportLog log;
    MemoryFile in(ints_of({8533, 1, 1, 0, 106, 4242}));
    EXPECT_EQ(read_i_alph_o(in.stream()), nullptr);
    EXPECT_EQ(log.text(), "error read_alph_o :Unknwon alphabet type.");
  }
}

}  // namespace
