// Segmentation dictionaries: the builder's binary layout, the loader's
// checks, both byte orders, and building and loading through files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/binio.h"
#include "seg_fixture.h"

using namespace segtest;

namespace {

constexpr int32_t kTable = DICT_CLASS_TABLE_BYTES;
constexpr size_t kBody = 12;                 // mark, flags, check bytes, N
constexpr size_t kNodes = kBody + 4 + kTable;  // section size, class table

uint16_t le16(const std::string &b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               (static_cast<unsigned char>(b[at + 1]) << 8));
}
uint32_t le32(const std::string &b, size_t at) {
  return kx_get_le32(reinterpret_cast<const unsigned char *>(b.data()) + at);
}
uint32_t entryOf(const std::string &b, char16_t unit) { return le32(b, kBody + 4 + 4 * size_t(unit)); }

std::string utf8(char16_t u) {
  std::string s;
  if (u < 0x80) return std::string(1, static_cast<char>(u));
  s += static_cast<char>(0xE0 | (u >> 12));
  s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  s += static_cast<char>(0x80 | (u & 0x3F));
  return s;
}

// The same dictionary in the other byte order: every field turned, the
// check bytes computed again over the turned body.
std::string otherOrder(std::string b) {
  auto flip = [&](size_t at, int n) { std::reverse(b.begin() + long(at), b.begin() + long(at + n)); };
  const size_t nodes = kNodes;
  const size_t areaSize = b.size() - nodes;
  std::vector<size_t> todo;
  for (uint32_t u = 0; u < 65536; ++u) {
    uint32_t pos = le32(b, kBody + 4 + 4 * u) & DICT_POSITION_MASK;
    if (pos) todo.push_back(pos - 1);
    flip(kBody + 4 + 4 * u, 4);
  }
  while (!todo.empty()) {
    size_t at = nodes + todo.back();
    todo.pop_back();
    const uint8_t flags = static_cast<uint8_t>(b[at]);
    uint32_t count = (flags & DICT_NODE_WIDE_COUNT) ? le16(b, at + 2) : static_cast<uint8_t>(b[at + 1]);
    size_t keys = at + ((flags & DICT_NODE_WIDE_COUNT) ? 4 : 2);
    if (flags & DICT_NODE_WIDE_COUNT) flip(at + 2, 2);
    const int w = (flags & DICT_NODE_WIDE_OFFSETS) ? 4 : 2;
    const size_t offs = keys + 2 * count, end = offs + size_t(w) * count;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t off = w == 4 ? le32(b, offs + 4 * i) : le16(b, offs + 2 * i);
      if (off) todo.push_back(end - nodes + off - 1);
      flip(keys + 2 * i, 2);
      flip(offs + size_t(w) * i, w);
    }
    EXPECT_LE(end - nodes, areaSize);
  }
  flip(0, 2);
  flip(2, 2);
  flip(8, 4);
  flip(12, 4);
  unsigned char sum[4] = {0, 0, 0, 0};
  for (size_t i = kBody; i < b.size(); ++i) sum[(i - kBody) & 3] ^= static_cast<unsigned char>(b[i]);
  for (int k = 0; k < 4; ++k) b[4 + size_t(k)] = static_cast<char>(sum[k]);
  return b;
}

class SegDictionaries : public ::testing::Test {
 protected:
  SegHost host;
};

TEST_F(SegDictionaries, ReversedTermsShareTheRecordOfTheirLastUnit) {
  // A < B < C; the lines AB, B and CB all end in B.
  const char16_t A = u'一', B = u'丁', C = u'七';
  std::string bin = buildDictionary(DBT_LANG_SIMPLIFIED_CHINESE,
                                    {utf8(A) + utf8(B), utf8(B), utf8(C) + utf8(B)});
  ASSERT_FALSE(bin.empty());
  EXPECT_EQ(le16(bin, 0), 0xFEFF);
  EXPECT_EQ(le16(bin, 2), DICT_HAS_SECTION_B);
  EXPECT_EQ(le32(bin, 8), bin.size() - kBody);
  EXPECT_EQ(le32(bin, kBody), bin.size() - kBody - 4);  // the section's size

  const uint32_t e = entryOf(bin, B);
  EXPECT_EQ(e & ~DICT_POSITION_MASK, DICT_CLASS_CHINESE);
  ASSERT_NE(e & DICT_POSITION_MASK, 0u);
  const size_t rec = kNodes + (e & DICT_POSITION_MASK) - 1;
  EXPECT_EQ(static_cast<uint8_t>(bin[rec]), DICT_NODE_TERM);
  EXPECT_EQ(static_cast<uint8_t>(bin[rec + 1]), 2);
  EXPECT_EQ(le16(bin, rec + 2), A);
  EXPECT_EQ(le16(bin, rec + 4), C);
  EXPECT_EQ(le16(bin, rec + 6), 0);
  EXPECT_EQ(le16(bin, rec + 8), 0);
  EXPECT_EQ(entryOf(bin, A) & DICT_POSITION_MASK, 0u);
  EXPECT_EQ(entryOf(bin, u'a'), DICT_CLASS_ALNUM);
  EXPECT_EQ(entryOf(bin, u'#'), DICT_CLASS_SYMBOL);
}

TEST_F(SegDictionaries, AOneUnitDictionaryHasAnEmptyNodeArea) {
  std::string bin = buildDictionary(DBT_LANG_KOREAN, {"가"});
  ASSERT_FALSE(bin.empty());
  EXPECT_EQ(bin.size(), kNodes);
  EXPECT_EQ(entryOf(bin, u'가'), DICT_CLASS_KOREAN);
}

TEST_F(SegDictionaries, TwoHundredFiftySixChildrenTakeASixteenBitCount) {
  std::vector<std::string> terms;
  for (char16_t k = 0; k < 256; ++k) terms.push_back(utf8(static_cast<char16_t>(0x4E00 + k)) + "龍");
  std::string bin = buildDictionary(DBT_LANG_SIMPLIFIED_CHINESE, terms);
  const size_t rec = kNodes + (entryOf(bin, u'龍') & DICT_POSITION_MASK) - 1;
  EXPECT_EQ(static_cast<uint8_t>(bin[rec]), DICT_NODE_WIDE_COUNT);
  EXPECT_EQ(static_cast<uint8_t>(bin[rec + 1]), 0);
  EXPECT_EQ(le16(bin, rec + 2), 256);
  Parser p(DBT_LANG_SIMPLIFIED_CHINESE, bin);
  EXPECT_EQ(p.words(utf8(0x4EFF) + "龍"), std::vector<std::string>{utf8(0x4EFF) + "龍"});
}

TEST_F(SegDictionaries, LongOffsetsTakeThirtyTwoBits) {
  // One first-level unit whose subtrees hold more than 64 KiB of records.
  std::vector<std::string> terms;
  for (char16_t a = 0; a < 60; ++a)
    for (char16_t b = 0; b < 300; ++b)
      terms.push_back(utf8(static_cast<char16_t>(0x5000 + b)) + utf8(static_cast<char16_t>(0x4E00 + a)) + "龍");
  std::string bin = buildDictionary(DBT_LANG_SIMPLIFIED_CHINESE, terms);
  const size_t rec = kNodes + (entryOf(bin, u'龍') & DICT_POSITION_MASK) - 1;
  EXPECT_EQ(static_cast<uint8_t>(bin[rec]), DICT_NODE_WIDE_OFFSETS);
  Parser p(DBT_LANG_SIMPLIFIED_CHINESE, bin);
  ASSERT_TRUE(p.loaded);
  const std::string w = utf8(0x5000 + 299) + utf8(0x4E00 + 59) + "龍";
  EXPECT_EQ(p.words(w), std::vector<std::string>{w});
  Parser q(DBT_LANG_SIMPLIFIED_CHINESE, otherOrder(bin));
  ASSERT_TRUE(q.loaded);
  EXPECT_EQ(q.words(w), std::vector<std::string>{w});
}

TEST_F(SegDictionaries, SmallChineseAndJapaneseTextDictionariesAreRefusedUnlessForced) {
  struct Case {
    int32_t language;
    bool force, built;
  } cases[] = {
      {DBT_LANG_SIMPLIFIED_CHINESE, false, false}, {DBT_LANG_SIMPLIFIED_CHINESE, true, true},
      {DBT_LANG_JAPANESE, false, false},           {DBT_LANG_KOREAN, false, true},
  };
  for (const Case &c : cases) {
    host.messages.clear();
    std::string bin = buildDictionary(c.language, {"一二", "가나"}, c.force);
    EXPECT_EQ(!bin.empty(), c.built) << c.language;
    EXPECT_EQ(host.logged(132), !c.built) << c.language;
  }
}

TEST_F(SegDictionaries, AChineseTextDictionaryOf65534BytesIsRefused) {
  DBTParseContext *ctx = new DBTParseContext{};
  SetLanguage(ctx, DBT_LANG_SIMPLIFIED_CHINESE);
  std::string text = textDictionary({"一二"});
  text.resize(65534, '\0');
  DictTrieNode *root = nullptr;
  std::string copy = text;
  EXPECT_NE(LoadTextDictBytes(ctx, reinterpret_cast<unsigned char *>(copy.data()), 65534, &root, 1, 0), 0);
  EXPECT_TRUE(host.logged(132));
  copy = text + std::string(2, '\0');
  EXPECT_EQ(LoadTextDictBytes(ctx, reinterpret_cast<unsigned char *>(copy.data()), 65536, &root, 1, 0), 0);
  ResetDictBuildBuf(ctx, 0);
  delete ctx;
}

TEST_F(SegDictionaries, TextDictionaryLinesAndByteOrder) {
  // Blanks and tabs end the term; a line starting with one is skipped; CR LF
  // leaves an empty line; a swapped file reads the same.
  for (bool swapped : {false, true}) {
    std::u16string all = u"\xFEFF" u"一二 12\r\n三四\t5\r 五六\n\n";
    std::string bytes(reinterpret_cast<const char *>(all.data()), all.size() * 2);
    if (swapped)
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    auto *ctx = new DBTParseContext{};
    SetLanguage(ctx, DBT_LANG_JAPANESE);
    unsigned char *out = nullptr;
    int32_t size = 0;
    ASSERT_EQ(fBuildBinDictBytes(ctx, reinterpret_cast<const unsigned char *>(bytes.data()),
                                 int32_t(bytes.size()), nullptr, 0, 1, &out, &size), 0);
    std::string bin(reinterpret_cast<char *>(out), size_t(size));
    xmfree(out, size_t(size));
    delete ctx;
    // Japanese: no rules join the single characters.
    Parser p(DBT_LANG_JAPANESE, bin);
    EXPECT_EQ(p.words("一二三四五六的"),
              (std::vector<std::string>{"一二", "三四", "五", "六", "的"})) << swapped;
  }
}

TEST_F(SegDictionaries, AFileWithoutAMarkLosesItsFirstUnit) {
  std::u16string all = u"一二\n三四\n";
  std::string bytes(reinterpret_cast<const char *>(all.data()), all.size() * 2);
  auto *ctx = new DBTParseContext{};
  SetLanguage(ctx, DBT_LANG_KOREAN);
  unsigned char *out = nullptr;
  int32_t size = 0;
  ASSERT_EQ(fBuildBinDictBytes(ctx, reinterpret_cast<const unsigned char *>(bytes.data()),
                               int32_t(bytes.size()), nullptr, 0, 1, &out, &size), 0);
  std::string bin(reinterpret_cast<char *>(out), size_t(size));
  xmfree(out, size_t(size));
  delete ctx;
  EXPECT_EQ(entryOf(bin, u'二') & DICT_POSITION_MASK, 0u);  // only 二 is left of 一二
  EXPECT_NE(entryOf(bin, u'四') & DICT_POSITION_MASK, 0u);
}

TEST_F(SegDictionaries, TheOtherByteOrderLoadsAndMatchesTheSame) {
  std::string bin = buildDictionary(DBT_LANG_JAPANESE, {"中国", "人民", "中国人", "国人"});
  std::string other = otherOrder(bin);
  ASSERT_NE(other, bin);
  EXPECT_EQ(static_cast<unsigned char>(other[0]), 0xFE);
  Parser native(DBT_LANG_JAPANESE, bin), foreign(DBT_LANG_JAPANESE, other);
  ASSERT_TRUE(native.loaded);
  ASSERT_TRUE(foreign.loaded);
  const std::string text = "中国人民的国人";
  EXPECT_EQ(native.parse(text), foreign.parse(text));
  EXPECT_EQ(native.words(text), (std::vector<std::string>{"中国", "人民", "的", "国人"}));
}

TEST_F(SegDictionaries, DamageIsReportedNeverFollowed) {
  const std::string bin = buildDictionary(DBT_LANG_SIMPLIFIED_CHINESE, {"中国", "人民"});
  struct Case {
    const char *what;
    std::string bytes;
    int32_t message;
  } cases[] = {
      {"empty", "", 141},
      {"mark only", bin.substr(0, 2), 142},
      {"no check bytes", bin.substr(0, 6), 145},
      {"no size", bin.substr(0, 10), 146},
      {"short body", bin.substr(0, bin.size() - 1), 146},
      {"size zero", bin.substr(0, 8) + std::string(4, '\0') + bin.substr(12), 146},
      {"flipped body byte", [&] { std::string b = bin; b[b.size() - 3] ^= 0x40; return b; }(), 149},
      {"flipped table byte", [&] { std::string b = bin; b[kBody + 4 + 4 * 0x4E2D] ^= 1; return b; }(), 149},
      {"no section", [&] { std::string b = bin; b[2] = 0; return b; }(), 125},
      {"section size too large", [&] {
         std::string b = bin;
         b[kBody + 3] = 0x10;
         unsigned char sum[4] = {0, 0, 0, 0};
         for (size_t i = kBody; i < b.size(); ++i) sum[(i - kBody) & 3] ^= static_cast<unsigned char>(b[i]);
         for (int k = 0; k < 4; ++k) b[4 + size_t(k)] = static_cast<char>(sum[k]);
         return b;
       }(), 125},
  };
  for (const Case &c : cases) {
    host.messages.clear();
    Parser p(DBT_LANG_SIMPLIFIED_CHINESE, c.bytes);
    EXPECT_FALSE(p.loaded) << c.what;
    EXPECT_TRUE(host.logged(c.message)) << c.what;
    EXPECT_EQ(p.context()->dictionary->image, nullptr) << c.what;
  }
}

TEST_F(SegDictionaries, RecordsPointingOutsideTheAreaAreNotFollowed) {
  // Native files are read in place: a bad position or offset must stop the
  // walk, not leave the area.
  std::string bin = buildDictionary(DBT_LANG_JAPANESE, {"中国", "人民", "的中国"});
  auto reseal = [](std::string &b) {
    unsigned char sum[4] = {0, 0, 0, 0};
    for (size_t i = kBody; i < b.size(); ++i) sum[(i - kBody) & 3] ^= static_cast<unsigned char>(b[i]);
    for (int k = 0; k < 4; ++k) b[4 + size_t(k)] = static_cast<char>(sum[k]);
  };
  std::string badPos = bin;
  kx_put_le32(reinterpret_cast<unsigned char *>(badPos.data()) + kBody + 4 + 4 * 0x56FD,
              DICT_CLASS_JAPANESE | 0x00FFFFF0u);
  reseal(badPos);
  std::string badCount = bin;
  badCount[kNodes + (entryOf(bin, u'国') & DICT_POSITION_MASK) - 1 + 1] = char(0xFF);
  reseal(badCount);
  for (const std::string &b : {badPos, badCount}) {
    Parser p(DBT_LANG_JAPANESE, b);
    ASSERT_TRUE(p.loaded);
    EXPECT_EQ(p.words("中国").size(), 2u);
  }
}

}  // namespace

namespace {

TEST_F(SegDictionaries, DamagedRecordsWithValidCheckBytesNeverLeadOutside) {
  // Any byte of the node area or the section size may be wrong in a file
  // whose check bytes were recomputed; loading and matching must stay
  // inside the image (the sanitizer builds watch this).
  const std::string bin = buildDictionary(DBT_LANG_JAPANESE, {"中国", "人民", "的中国", "中国人民"});
  const std::string foreign = otherOrder(bin);
  std::mt19937 rng(7);
  const char16_t used[] = {u'中', u'国', u'人', u'民', u'的'};
  for (int round = 0; round < 120; ++round) {
    for (const std::string *base : {&bin, &foreign}) {
      std::string b = *base;
      const size_t span = b.size() - kNodes;
      for (int k = 0; k < 2; ++k) b[kNodes + rng() % span] = static_cast<char>(rng());
      b[kBody + 4 + 4 * size_t(used[rng() % 5]) + rng() % 3] = static_cast<char>(rng());
      unsigned char sum[4] = {0, 0, 0, 0};
      for (size_t i = kBody; i < b.size(); ++i) sum[(i - kBody) & 3] ^= static_cast<unsigned char>(b[i]);
      for (int k = 0; k < 4; ++k) b[4 + size_t(k)] = static_cast<char>(sum[k]);
      Parser p(DBT_LANG_JAPANESE, b);
      if (p.loaded) p.words("中国人民的中国人民");
    }
  }
}

}  // namespace
