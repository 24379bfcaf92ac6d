// The fortunes, one document per fortune, indexed from the test's own
// tokens (lower-cased runs of ASCII letters and digits, positions from 0):
// at every load level each term's documents and positions, its document
// frequency and the document count agree with an independent engine's
// postings for the same tokens (tests/kix/peers/xapian_postings.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/tables.h"
#include "kix/kix.h"
#include "kix/kix_alph.h"
#include "kix/kix_loader.h"
#include "kix/kix_postings.h"
#include "kix_fixture.h"
#include "support/scratch_dir.h"

namespace {

const char *kFortunes = "/usr/share/games/fortunes/fortunes";
const std::string kPeer = std::string(QUV_SOURCE_DIR) + "/tests/kix/peers/xapian_postings.py";

kix_fixture::documents read_fortunes() {
  kix_fixture::documents docs;
  std::ifstream in(kFortunes, std::ios::binary);
  std::string line, text;
  auto flush = [&] {
    if (text.find_first_not_of(" \t\n") == std::string::npos) return;
    std::vector<std::string> tokens;
    std::string cur;
    for (char ch : text + " ") {
      const unsigned char c = static_cast<unsigned char>(ch);
      if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        cur += ch;
      } else if (c >= 'A' && c <= 'Z') {
        cur += static_cast<char>(c - 'A' + 'a');
      } else if (!cur.empty()) {
        tokens.push_back(cur);
        cur.clear();
      }
    }
    docs.push_back(tokens);
  };
  while (std::getline(in, line)) {
    if (line == "%") {
      flush();
      text.clear();
    } else {
      text += line + "\n";
    }
  }
  flush();
  return docs;
}

// term -> (termfreq, document -> positions)
struct postings {
  std::map<std::string, std::pair<uint32_t, std::map<int32_t, std::vector<int32_t>>>> terms;
  uint32_t nb_docs = 0;
};

postings run_peer(const std::string &input) {
  postings p;
  FILE *f = popen(("/usr/bin/python3 " + kPeer + " " + input).c_str(), "r");
  if (f == nullptr) return p;
  std::string out;
  char buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  pclose(f);
  std::istringstream lines(out);
  std::string line, current;
  while (std::getline(lines, line)) {
    std::istringstream w(line);
    std::string kind;
    w >> kind;
    if (kind == "T") {
      uint32_t ft = 0;
      w >> current >> ft;
      p.terms[current].first = ft;
    } else if (kind == "D") {
      int32_t doc = 0, pos = 0;
      w >> doc;
      auto &positions = p.terms[current].second[doc];
      while (w >> pos) positions.push_back(pos);
    } else if (kind == "N") {
      w >> p.nb_docs;
    }
  }
  return p;
}

postings ours(const kix *x) {
  postings p;
  p.nb_docs = get_nb_docs_kix(x);
  dl_tab *doc = init_dl_tab(1), *hoc = init_dl_tab(1), *cid = init_dl_tab(1), *pid = init_dl_tab(1);
  for (uint32_t t = 0; t < x->nb_terms; ++t) {
    const char *s = get_string_kix_alph(x->alph, t);
    if (s == nullptr) continue;
    auto &entry = p.terms[s];
    entry.first = get_ft_kix(x, t);
    const uint32_t rows = decompress_toc_kix(hoc, cid, pid, doc, x, t);
    for (uint32_t i = 0; i < rows; ++i) entry.second[doc->cells[i]].push_back(hoc->cells[i]);
  }
  free_dl_tab(doc);
  free_dl_tab(hoc);
  free_dl_tab(cid);
  free_dl_tab(pid);
  return p;
}

TEST(KixFortunes, PostingsAgreeWithTheIndependentEngineAtEveryLevel) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "a real-data comparison, not run under the sanitizers";
#endif
  if (!std::filesystem::exists(kFortunes) || system("/usr/bin/python3 -c 'import xapian' 2>/dev/null") != 0)
    GTEST_SKIP() << "needs the fortunes and python3-xapian";
  const kix_fixture::documents docs = read_fortunes();
  ASSERT_GT(docs.size(), 400u);
  auto dir = quv_test::scratch_dir("kix_fortunes_");
  const std::string tokens = (dir / "tokens.txt").string(), prefix = (dir / "fortunes").string();
  {
    std::ofstream out(tokens, std::ios::binary);
    for (const auto &d : docs) {
      for (size_t i = 0; i < d.size(); ++i) out << (i ? " " : "") << d[i];
      out << "\n";
    }
  }
  const postings peer = run_peer(tokens);
  ASSERT_EQ(peer.nb_docs, docs.size());
  ASSERT_GT(peer.terms.size(), 1000u);

  kix_fixture::made m = kix_fixture::make(docs, 0, false, 16);
  ASSERT_TRUE(kix_fixture::save(m, prefix));
  ASSERT_TRUE(kix_fixture::save_images(m, prefix));
  rm_kix(m.index, 0);
  for (int32_t level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    kix_loader *l = init_kix_loader();
    set_prefix_kix_loader(l, prefix.c_str());
    set_mmap_level_kix_loader(l, level);
    if (level == 2) set_salph_kix_loader(l, (prefix + ".salph").c_str(), nullptr);
    kix *x = load_from_loader_kix(l, nullptr, nullptr);
    ASSERT_NE(x, nullptr);
    const postings mine = ours(x);
    EXPECT_EQ(mine.nb_docs, peer.nb_docs);
    EXPECT_EQ(mine.terms.size(), peer.terms.size());
    size_t same_postings = 0, same_ft = 0;
    for (const auto &[term, entry] : peer.terms) {
      auto it = mine.terms.find(term);
      if (it == mine.terms.end()) continue;
      if (it->second.second == entry.second) ++same_postings;
      if (it->second.first == entry.first) ++same_ft;
    }
    EXPECT_EQ(same_postings, peer.terms.size());
    EXPECT_EQ(same_ft, peer.terms.size());
    rm_kix(x, 0);
    rm_kix_loader(l, 0);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
