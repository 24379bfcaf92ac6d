// The regular expressions' walk of light concepts: the same matches as a
// walk from every start byte on its own (the longest match from each
// start, then the containment filter), for work that grows with the text's
// length, not with its square, along one long token.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/static_d_strings.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "thesaurus/file_helpers.h"
#include "thesaurus/light_concepts/light_concepts.h"
#include "thesaurus/light_concepts/light_concepts_builder.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

// name, first byte, last byte
using Match = std::tuple<std::string, int, int>;

light_concepts *regex_only(const std::vector<std::string> &expressions) {
  thesaurus_test::ScratchDir dir;
  std::string text;
  for (size_t i = 0; i < expressions.size(); ++i)
    text += "REGEX:X" + std::to_string(i % 7) + ":" + expressions[i] + "\n";
  const std::string path = dir.path() + "/lc.conf";
  thesaurus_test::write_file(path, text);
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  return build_from_conf_light_concepts(path.c_str(), tk);
}

std::vector<Match> extracted(light_concepts *lc, light_concepts_engine *e, const std::string &text) {
  light_concepts_results *r = init_light_concepts_results();
  EXPECT_EQ(extract_light_concepts(r, text.c_str(), lc, e, 0), 1);
  std::vector<Match> out;
  for (int32_t i = 0; i < r->nb_matches; ++i)
    out.emplace_back(get_match_name_light_concepts_results(r, i, lc),
                     get_at_dl_tab(r->byte_starts, static_cast<uint32_t>(i)),
                     get_at_dl_tab(r->byte_ends, static_cast<uint32_t>(i)));
  rm_light_concepts_results(r, 0);
  return out;
}

// The walk from each start on its own (the generic matcher), sorted and
// filtered as the extraction does.
std::vector<Match> from_each_start(light_concepts *lc, const std::string &text) {
  dl_tab *positions = init_dl_tab(64), *info = init_dl_tab(32);
  const int32_t n = match_string_fso_with_info(positions, info, text.c_str(), lc->regex, 0);
  std::vector<int32_t> rec;
  for (int32_t m = 0; m < n; ++m)
    rec.insert(rec.end(), {get_at_dl_tab(positions, 2u * m), get_at_dl_tab(positions, 2u * m + 1),
                           get_at_dl_tab(info, static_cast<uint32_t>(m)) - 1, m});
  free_dl_tab(positions);
  free_dl_tab(info);
  const auto count = static_cast<uint32_t>(rec.size() / 4);
  if (count > 1) std::qsort(rec.data(), count, 4 * sizeof(int32_t), compare_lpc);
  const uint32_t kept = count > 1 ? filter_contained_lpc(rec.data(), count) : count;
  std::vector<Match> out;
  for (uint32_t i = 0; i < kept; ++i)
    for (uint32_t k = 0;; ++k) {
      const uint32_t c = get_at_static_dl2_tab(lc->set_members, static_cast<uint32_t>(rec[4 * i + 2]), k);
      if (c == 100000001u || c == 100000000u) break;
      out.emplace_back(get_at_static_d_strings(c, lc->names), rec[4 * i], rec[4 * i + 1]);
    }
  return out;
}

// Years, versions, addresses, dates, names and the like, two of them
// anchored, several sharing a concept.
const std::vector<std::string> kExpressions = {
    "(19|20)[0-9][0-9]",  "[0-9]+(\\.[0-9]+)+",         "[a-z]+@[a-z]+(\\.[a-z]+)+",
    "[A-Z][a-z]+ [A-Z][a-z]+", "[a-z]+ing",             "[A-Z][a-z]*(son|sen)",
    "[0-9][0-9]?:[0-9][0-9]",  "(Mon|Tues|Fri)day",      "[a-z]+",
    "^[A-Z][a-z]+",       "[a-z]+[.!?]$",              "([0-9]+,)+[0-9]+",
    "e[a-z]*e",           "th(e|is|at)"};

TEST(RegexWalk, SameMatchesAsAWalkFromEachStart) {
  light_concepts *lc = regex_only(kExpressions);
  ASSERT_NE(lc, nullptr);
  ASSERT_NE(lc->regex, nullptr);
  light_concepts_engine *e = init_light_concepts_engine();
  std::vector<std::string> texts = {"", "a", "Eve met Mr Jackson on Monday at 10:30.",
                                    "See 1999, 2.6.32 and 1,200,000 or bob@example.org!",
                                    "thethisthat eleventeen", std::string(3000, 'e'),
                                    "Andersen Andersen Andersen sang singing"};
  std::ifstream fortunes("/usr/share/games/fortunes/fortunes", std::ios::binary);
  for (std::string line; texts.size() < 3000 && std::getline(fortunes, line);) texts.push_back(line);
  for (const std::string &t : texts) ASSERT_EQ(extracted(lc, e, t), from_each_start(lc, t)) << t;
  rm_light_concepts_engine(e, 0);
  rm_light_concepts(lc, 0);
}

// Along one token of 20,000 then 40,000 letters, where each expression
// keeps reading from every start, the walk takes twice the transitions,
// not four times: it is linear in the length.
TEST(RegexWalk, WorkAlongOneLongTokenGrowsWithItsLength) {
  light_concepts *lc = regex_only({"[a-z]+@[a-z]+(\\.[a-z]+)+", "[a-z]+ing", "[a-z]+", "e[a-z]*e"});
  ASSERT_NE(lc, nullptr);
  std::string letters;
  for (int i = 0; i < 40000; ++i) letters.push_back(static_cast<char>('a' + (i * 7) % 26));
  uint64_t steps[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    light_concepts_engine *e = init_light_concepts_engine();
    const std::vector<Match> found = extracted(lc, e, letters.substr(0, 20000u << k));
    EXPECT_FALSE(found.empty());
    steps[k] = e->regex_steps;
    rm_light_concepts_engine(e, 0);
  }
  EXPECT_GE(steps[0], 20000u);
  EXPECT_LE(steps[1], steps[0] * 21 / 10) << steps[0] << " then " << steps[1];
  rm_light_concepts(lc, 0);
}

}  // namespace
