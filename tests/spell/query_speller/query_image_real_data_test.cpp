// The ready tree's query speller image spell.sqs beside the file it was
// made from: en.qspeller and the same configuration with "BINDATA=
// spell.sqs" must correct every request alike, word by word with every
// suggestion, under the keys "en", "fr" and "de", requests sent in UTF-8.
// The requests: one to five words of the licences in
// /usr/share/common-licenses, one of them with a typo.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "spell/query_speller/query_spell.h"
#include "spell/query_speller/query_speller.h"
#include "spell/query_speller/query_speller_context.h"
#include "spell/query_speller/query_speller_image.h"
#include "spell/query_speller/query_speller_result.h"
#include "spell/speller/image_fixtures.h"

namespace {

namespace fs = std::filesystem;

const std::string kZxine = std::string(QUV_BUILD_ROOT) + "/misc/zxine/";

// Runs of lower-case ASCII letters of 4 or more, in the licences' order.
std::vector<std::string> licence_words() {
  std::vector<std::string> words;
  std::set<std::string> seen;
  const fs::path dir = "/usr/share/common-licenses";
  if (!fs::is_directory(dir)) return words;
  std::vector<fs::path> files;
  for (const auto &e : fs::directory_iterator(dir))
    if (e.is_regular_file() && !e.is_symlink()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const fs::path &f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string w;
    for (char c; in.get(c);) {
      if (c >= 'a' && c <= 'z') {
        w += c;
        continue;
      }
      if (w.size() >= 4 && seen.insert(w).second) words.push_back(w);
      w.clear();
    }
  }
  return words;
}

// The configuration of the ready tree with the query speller taken from
// `bindata`, every bare name made a path of the tree.
std::string configuration(const std::string &bindata, const fs::path &dir) {
  std::ifstream in(kZxine + "en.qspeller");
  std::string line, text;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t cut = line.find_first_of(":=");
    std::string head = line.substr(0, cut + 1), name = line.substr(cut + 1);
    while (!name.empty() && name[0] == ' ') name.erase(0, 1);
    if (head == "BINDATA=") name = bindata;
    text += head + " " + kZxine + name + "\n";
  }
  const std::string path = (dir / ("image_" + bindata + ".qspeller")).string();
  std::ofstream(path) << text;
  return path;
}

// Every corrected word of a request with its span and suggestions, and
// the request with the first suggestions in place.
std::string answers(const std::string &request, const query_speller *qs,
                    const query_speller_context *context, query_speller_engine *engine,
                    query_speller_result *result, d_string *out) {
  std::string text;
  const int32_t n = spell_query_query_speller(result, request.c_str(), qs, context, engine);
  text += std::to_string(n) + ":";
  for (int32_t i = 0; i < nb_incorrect_words_query_speller_result(result); ++i) {
    text += " [" + std::to_string(get_char_start_query_speller_result(i, result)) + "," +
            std::to_string(get_char_end_query_speller_result(i, result)) + "]";
    for (int32_t k = 0; nth_suggestion_query_speller_result(out, i, k, result) == 1; ++k)
      text += std::string(" ") + get_buff_d_string(out) + "/" +
              std::to_string(nth_weight_query_speller_result(i, k, result));
  }
  clear_d_string(out);
  apply_top_suggestions_query_speller(out, request.c_str(), qs, context, engine, 0);
  return text + " => " + get_buff_d_string(out);
}

TEST(QuerySpellerImageRealData, ImageCorrectsEveryRequestAsTheFile) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "hundreds of requests through the real spellers, not run under the sanitizers";
#endif
  if (!fs::exists(kZxine + "en.qspeller") || !fs::exists(kZxine + "spell.sqs"))
    GTEST_SKIP() << "needs the ready tree's query spellers";
  const std::vector<std::string> words = licence_words();
  if (words.size() < 200) GTEST_SKIP() << "needs base-files' licences";
  std::vector<std::string> requests;
  for (size_t at = 0, n = 1; at + n <= words.size() && requests.size() < 50; at += 17 * n, n = n % 5 + 1) {
    std::string r;
    for (size_t k = 0; k < n; ++k) {
      std::string w = words[at + k];
      if (k == n / 2) std::swap(w[1], w[2]);  // the typo
      r += (k == 0 ? "" : " ") + w;
    }
    requests.push_back(r);
  }
  const fs::path dir = fs::temp_directory_path() / ("quv_sqs_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  query_speller *from_file = image_test::kept([&] { return load_txt_query_speller(configuration("spell.qsp", dir).c_str()); });
  query_speller *from_image = image_test::kept([&] { return load_txt_query_speller(configuration("spell.sqs", dir).c_str()); });
  fs::remove_all(dir);
  ASSERT_NE(from_file, nullptr);
  ASSERT_NE(from_image, nullptr);
  EXPECT_EQ(from_image->owner_tag, -1);
  query_speller_engine *ea = init_query_speller_engine(), *eb = init_query_speller_engine();
  query_speller_result *ra = init_query_speller_result(), *rb = init_query_speller_result();
  d_string *out = init_d_string(256);
  size_t differ = 0, corrected = 0;
  for (const char *key : {"en", "fr", "de"}) {
    query_speller_context *ca = create_default_context_query_speller(from_file);
    query_speller_context *cb = create_default_context_query_speller(from_image);
    ASSERT_EQ(set_active_key_query_speller_context(ca, key, from_file), 1) << key;
    ASSERT_EQ(set_active_key_query_speller_context(cb, key, from_image), 1) << key;
    set_encoding_query_speller_context(ca, 85);
    set_encoding_query_speller_context(cb, 85);
    for (const std::string &r : requests) {
      const std::string a = answers(r, from_file, ca, ea, ra, out);
      const std::string b = answers(r, from_image, cb, eb, rb, out);
      if (a.rfind("0:", 0) != 0) ++corrected;
      if (a != b && ++differ <= 10) ADD_FAILURE() << key << " " << r << "\n file:  " << a << "\n image: " << b;
    }
    rm_query_speller_context(ca, ca->owner_tag);
    rm_query_speller_context(cb, cb->owner_tag);
  }
  std::printf("%zu requests under 3 keys, %zu corrected, %zu answered otherwise by the image\n",
              requests.size(), corrected, differ);
  EXPECT_EQ(differ, 0u);
  EXPECT_GT(corrected, requests.size());
  free_d_string(out);
  rm_query_speller_result(ra, ra->owner_tag);
  rm_query_speller_result(rb, rb->owner_tag);
  rm_query_speller_engine(ea, from_file, ea->owner_tag);
  rm_query_speller_engine(eb, from_image, eb->owner_tag);
  rm_query_speller(from_file, from_file->owner_tag);
  free_mmap_query_speller(from_image);
}

}  // namespace
