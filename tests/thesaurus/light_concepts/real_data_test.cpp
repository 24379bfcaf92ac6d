// Light concepts over real data: wordnet-base's multi-word noun lemmas as
// token sequences and regular expressions of years and e-mail addresses,
// over every line of the fortunes, give exactly what pyahocorasick and
// Python's re give with the same containment filter
// (light_concepts_peer.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/d_strings.h"
#include "foundation/tables.h"
#include "thesaurus/file_helpers.h"
#include "thesaurus/light_concepts/light_concepts.h"
#include "thesaurus/light_concepts/light_concepts_builder.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

std::vector<std::string> lines_of(const std::string &path) {
  std::vector<std::string> out;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(LightConceptsRealData, WordnetLemmasYearsAndMailOverTheFortunes) {
  thesaurus_test::ScratchDir dir;
  const std::string peer = std::string(QUV_SOURCE_DIR) + "/tests/thesaurus/light_concepts/light_concepts_peer.py";
  if (std::system(("/usr/bin/python3 " + peer + " " + dir.path() + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "needs wordnet-base, fortunes and python3-ahocorasick";
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  light_concepts *lc = build_from_conf_light_concepts((dir.path() + "/lc.conf").c_str(), tk);
  ASSERT_NE(lc, nullptr);
  light_concepts_results *r = init_light_concepts_results();
  light_concepts_engine *e = init_light_concepts_engine();
  std::vector<std::string> got;
  const std::vector<std::string> text = lines_of(dir.path() + "/lines");
  for (size_t n = 0; n < text.size(); ++n) {
    extract_light_concepts(r, text[n].c_str(), lc, e, 0);
    for (int32_t i = 0; i < r->nb_matches; ++i) {
      const auto k = static_cast<uint32_t>(i);
      got.push_back(std::to_string(n + 1) + "\t" + get_at_d_strings(nullptr, r->names, k) + "\t" +
                    std::to_string(get_at_dl_tab(r->word_starts, k)) + "\t" +
                    std::to_string(get_at_dl_tab(r->word_ends, k)) + "\t" +
                    std::to_string(get_at_dl_tab(r->byte_starts, k)) + "\t" +
                    std::to_string(get_at_dl_tab(r->byte_ends, k)));
    }
  }
  const std::vector<std::string> expected = lines_of(dir.path() + "/expected");
  EXPECT_GT(text.size(), 50000u);
  EXPECT_GT(expected.size(), 4000u);
  EXPECT_EQ(got.size(), expected.size());
  size_t first = 0;
  while (first < got.size() && first < expected.size() && got[first] == expected[first]) ++first;
  EXPECT_EQ(first, expected.size()) << "first difference: "
                                    << (first < got.size() ? got[first] : "(none)") << " against "
                                    << (first < expected.size() ? expected[first] : "(none)");
  rm_light_concepts_engine(e, 0);
  rm_light_concepts_results(r, 0);
  rm_light_concepts(lc, 0);
}

}  // namespace
