// Real texts: Debian's package descriptions (`apt-cache dumpavail`) against a
// category file of one category per Section and against a categorizer of
// weighted words, each compared with a reference of its own; and a
// thesaurus part from WordNet's synonym sets.
#include "mcatobj_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "categories/mcatobj/category_compiler.h"
#include "categories/mcatobj/mcatobj_thsrs.h"
#include "tokenize/tokenizer_o.h"
#include "real_packages.h"

using namespace real_packages;

namespace {

using RealData = ObjectTest;

TEST_F(RealData, CategoryFileOfSectionsMatchesAsItsReferenceAndXapian) {
  if (packages().size() < 1000) GTEST_SKIP() << "no package descriptions";
  const SectionCategories sc = section_categories();
  const std::string &cats = sc.file;
  const int32_t k = sc.last_number;
  std::string docs;
  for (const Package &p : packages()) {
    const auto ws = description_words(p.description);
    for (size_t i = 0; i < ws.size(); ++i) docs += (i ? " " : "") + ws[i];
    docs += "\n";
  }
  file("docs", docs);
  file("cats", cats);
  ASSERT_TRUE(run_peer("category_reference.py", dir.string())) << "python3-xapian did not run";
  const auto expected = read_answers(path("expected"));
  const auto xapian_found = read_answers(path("xapian"));
  ASSERT_EQ(expected.size(), packages().size());

  testing::internal::CaptureStderr();
  mcatobj *o = build_from_config_mcatobj(path("cats").c_str(), tokenizer.c_str(), nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0,
                                         nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                         nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr);
  testing::internal::GetCapturedStderr();
  ASSERT_NE(o, nullptr);
  objects.push_back(o);
  std::set<int32_t> boolean_categories;
  for (int32_t c = 5; c <= k; c += 5) boolean_categories.insert(c);
  size_t differing = 0, xapian_differing = 0, matched = 0;
  for (size_t i = 0; i < packages().size(); ++i) {
    set_type_mcatobj_input(input, "txt");
    set_string_mcatobj_input(input, packages()[i].description.c_str());
    const uint32_t n = match_mcatobj(result, input, o, context, engine);
    std::vector<int32_t> ours;
    for (uint32_t r = 0; r < n; ++r) ours.push_back(get_external_catid_mcatobj_result(r, result));
    std::sort(ours.begin(), ours.end());
    matched += ours.size();
    if (ours != expected[i] && differing++ < 5)
      ADD_FAILURE() << i << ": " << packages()[i].description;
    std::vector<int32_t> ours_boolean;
    for (int32_t c : ours)
      if (boolean_categories.count(c)) ours_boolean.push_back(c);
    if (ours_boolean != xapian_found[i] && xapian_differing++ < 5)
      ADD_FAILURE() << "xapian " << i << ": " << packages()[i].description;
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_EQ(xapian_differing, 0u);
  EXPECT_GT(matched, 1000u);
  RecordProperty("matches", static_cast<int>(matched));
}

TEST_F(RealData, CategorizerOfWeightedWordsReachesTheThresholdsOfCountsTimesWeights) {
  if (packages().size() < 1000) GTEST_SKIP() << "no package descriptions";
  const SectionWeights sw = section_weights();
  const std::string &weights = sw.file, &reference = sw.reference;
  ASSERT_EQ(sw.categories, 50);
  std::string docs;
  for (const Package &p : packages()) docs += p.description + "\n";
  file("docs", docs);
  file("weights", reference);
  ASSERT_TRUE(run_peer("weighted_terms_reference.py", dir.string())) << "python3-sklearn did not run";
  const auto expected = read_answers(path("expected"));
  ASSERT_EQ(expected.size(), packages().size());
  wcat *w = build(weights, "terms");
  ASSERT_NE(w, nullptr);
  mcat_result *r = init_mcat_result();
  wcat_engine *e = init_wcat_engine();
  mcat_engine *re = init_mcat_engine();
  size_t differing = 0, reached = 0;
  for (size_t i = 0; i < packages().size(); ++i) {
    clear_mcat_result(r);
    r->rule_count = 0;
    const uint32_t n = match_wcat(r, packages()[i].description.c_str(), 0, w, e, re);
    std::vector<int32_t> ours(r->rule_ids, r->rule_ids + n);
    std::sort(ours.begin(), ours.end());
    reached += ours.size();
    if (ours != expected[i] && differing++ < 5) {
      std::string o, x;
      for (int32_t c : ours) o += std::to_string(c) + " ";
      for (int32_t c : expected[i]) x += std::to_string(c) + " ";
      ADD_FAILURE() << i << ": " << packages()[i].description << " ours " << o << "reference " << x;
    }
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(reached, 1000u);
  rm_mcat_engine(re, 0);
  rm_wcat_engine(e, 0);
  rm_mcat_result(r, 0);
}

TEST_F(RealData, ThesaurusOfWordNetSynonymSetsAnswersEveryLemma) {
  std::ifstream in("/usr/share/wordnet/data.noun");
  if (!in) GTEST_SKIP() << "wordnet-base is not installed";
  // The first 3,000 noun synsets whose lemmas are all of letters, digits,
  // blanks, hyphens, apostrophes and full stops.
  std::vector<std::pair<std::string, std::vector<std::string>>> synsets;
  std::string line;
  while (synsets.size() < 3000 && std::getline(in, line)) {
    if (line.rfind("  ", 0) == 0) continue;
    std::istringstream s(line);
    std::string offset, lex, type, count_hex;
    s >> offset >> lex >> type >> count_hex;
    const int count = static_cast<int>(std::strtol(count_hex.c_str(), nullptr, 16));
    std::vector<std::string> lemmas;
    bool usable = true;
    for (int i = 0; i < count; ++i) {
      std::string lemma, id;
      s >> lemma >> id;
      std::replace(lemma.begin(), lemma.end(), '_', ' ');
      for (char c : lemma)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ' && c != '-' && c != '\'' && c != '.')
          usable = false;
      lemmas.push_back(lemma);
    }
    if (usable && !lemmas.empty()) synsets.emplace_back("n" + offset, lemmas);
  }
  ASSERT_EQ(synsets.size(), 3000u);
  std::vector<Category> cats;
  std::string thesaurus;
  std::map<std::string, std::set<std::string>> expected;
  for (size_t i = 0; i < synsets.size(); ++i) {
    cats.push_back({synsets[i].first, static_cast<int32_t>(i), "(OR,\"x\")"});
    thesaurus += synsets[i].first + ":";
    for (size_t j = 0; j < synsets[i].second.size(); ++j) {
      thesaurus += (j ? "," : "") + synsets[i].second[j];
      expected[synsets[i].second[j]].insert(synsets[i].first);
    }
    thesaurus += "\n";
  }
  mcatobj *o = object(cats);
  tokenizer_o *tk = load_tokenizer_o(punctuation_tokenizer(dir).c_str());
  add_count_tokenizer_o(tk);
  testing::internal::CaptureStderr();
  o->thesaurus_part = build_thesaurus_mcatobj(file("thesaurus", thesaurus).c_str(), o->name_index, tk, nullptr);
  testing::internal::GetCapturedStderr();
  tk->rm(tk, 0);
  ASSERT_NE(o->thesaurus_part, nullptr);
  ++o->thesaurus_part->ref_count;
  dl_tab *positions = init_dl_tab(16);
  d_string *names = init_d_string(64);
  size_t differing = 0;
  for (const auto &[lemma, sets] : expected) {
    const uint32_t n = match_thesaurus_mcatobj(positions, names, lemma.c_str(), o, engine);
    std::set<std::string> ours;
    const char *p = names->buffer;
    for (uint32_t i = 0; i < n; ++i, p += std::strlen(p) + 1) ours.insert(p);
    if (ours != sets && differing++ < 5) ADD_FAILURE() << lemma << ": " << n << " categories";
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(expected.size(), 4000u);
  free_dl_tab(positions);
  free_d_string(names);
}

}  // namespace
