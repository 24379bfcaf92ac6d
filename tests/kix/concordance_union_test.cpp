// The union of two concordances, read through streams and from mappings:
// the first file's entries as they were, then the second's written again
// in the first's code, each at its offset, the file as long as the total.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/layouts/codes/bit_vector.h"
#include "kix/kix_concordance.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

std::string fileBytes(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A concordance of `texts` in a code made from `first`, written as
// prefix.ccd; mapped as well when asked.
kix_concordance *made(const std::vector<std::string> &texts, const char *first, const fs::path &prefix,
                      bool mapped) {
  kix_concordance *c = init_kix_concordance();
  c->coder = make_coder_kix_concordance(first);
  c->nb_entries = static_cast<uint32_t>(texts.size());
  c->offsets = static_cast<uint64_t *>(kx_alloc0((texts.empty() ? 1 : texts.size()) * sizeof(uint64_t)));
  std::string bytes;
  bit_vector *bits = init_bit_vector(800);
  for (size_t i = 0; i < texts.size(); ++i) {
    c->offsets[i] = bytes.size();
    const uint64_t n = hf_ascii_encode_concordance_kix(bits, texts[i].c_str(), c->coder);
    bytes.append(reinterpret_cast<const char *>(bits->bytes), n);
  }
  free_bit_vector(bits);
  c->total_length = bytes.size();
  const std::string path = prefix.string() + ".ccd";
  std::ofstream(path, std::ios::binary) << bytes;
  if (mapped) {
    FILE *f = fopen(path.c_str(), "rb");
    void *m = mmap(nullptr, bytes.size(), PROT_READ, MAP_PRIVATE, fileno(f), 0);
    fclose(f);
    if (m != MAP_FAILED) {
      c->mapped = static_cast<const unsigned char *>(m);
      c->mapped_length = bytes.size();
    }
  }
  return c;
}

// The texts of the union's entries, decoded from out.ccd with its coder.
std::vector<std::string> textsOf(const kix_concordance *c, const std::string &ccd) {
  std::vector<std::string> out;
  d_string *text = init_d_string(100);
  for (uint32_t i = 0; i < c->nb_entries; ++i) {
    const uint64_t from = c->offsets[i], to = i + 1 < c->nb_entries ? c->offsets[i + 1] : c->total_length;
    if (to < from || to > ccd.size()) break;
    hf_ascii_decode_concordance_kix(text, reinterpret_cast<const unsigned char *>(ccd.data()) + from,
                                    to - from, c->coder);
    out.emplace_back(text->buffer);
  }
  free_d_string(text);
  return out;
}

struct UnionCase {
  const char *name;
  std::vector<std::string> first, second;
};

class ConcordanceUnion : public ::testing::TestWithParam<UnionCase> {};

TEST_P(ConcordanceUnion, GivesTheFirstEntriesThenTheSecondsInTheFirstsCode) {
  const UnionCase &u = GetParam();
  const fs::path dir = quv_test::scratch_dir("kixccdunion", true);
  std::vector<std::string> all = u.first;
  all.insert(all.end(), u.second.begin(), u.second.end());
  for (const bool mapped : {false, true}) {
    // An empty file has no mapping to union from.
    if (mapped && (u.first.empty() || u.second.empty())) continue;
    SCOPED_TRACE(mapped ? "from the mappings" : "through streams");
    // Codes made from different texts, so the second's entries must be
    // written again to read in the first's.
    kix_concordance *a = made(u.first, "aaaa eeee tttt", dir / "a", mapped);
    kix_concordance *b = made(u.second, "zzzz qqqq xxxx", dir / "b", mapped);
    const std::string out = (dir / "out").string();
    kix_concordance *c = mapped ? union_kix_concordance(a, b, out.c_str())
                                : union_on_disk_kix_concordance(a, (dir / "a").c_str(), b, (dir / "b").c_str(),
                                                                out.c_str());
    ASSERT_NE(c, nullptr);
    const std::string ccd = fileBytes(out + ".ccd");
    EXPECT_EQ(c->nb_entries, all.size());
    EXPECT_EQ(c->total_length, ccd.size());
    for (uint32_t i = 0; i < u.first.size(); ++i) EXPECT_EQ(c->offsets[i], a->offsets[i]) << i;
    EXPECT_EQ(ccd.substr(0, a->total_length), fileBytes(dir / "a.ccd"));
    EXPECT_EQ(textsOf(c, ccd), all);
    rm_kix_concordance(c, 0);
    rm_kix_concordance(a, 0);
    rm_kix_concordance(b, 0);
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConcordanceUnion,
    ::testing::Values(UnionCase{"texts_on_both_sides", {"the cat sat", "on the mat"},
                                {"zebra quartz", "a quick fox", "jumps"}},
                      UnionCase{"an_empty_text_in_the_second", {"one"}, {"", "two words", ""}},
                      UnionCase{"an_empty_second", {"alone", "here"}, {}},
                      UnionCase{"an_empty_first", {}, {"only the second", "has texts"}}),
    [](const ::testing::TestParamInfo<UnionCase> &i) { return std::string(i.param.name); });

}  // namespace
