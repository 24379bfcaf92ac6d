// The built Thai tokenizer over real text, the th translations of dpkg and
// grep: its words made of Thai letters are compared with libthai's word
// breaks over the same lines.
#include <gtest/gtest.h>

#include <thai/thbrk.h>
#include <thai/thwbrk.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/utoken.h"
#include "real_data_fixtures.h"
#include "segment/u_tokenizer_loader.h"

namespace {

namespace fs = std::filesystem;

using Span = std::pair<uint32_t, uint32_t>;

bool thai_letters(const std::u16string &line, uint32_t start, uint32_t end) {
  for (uint32_t k = start; k <= end; ++k)
    if (line[k] < 0x0E01 || line[k] > 0x0E4E) return false;
  return true;
}

std::vector<std::string> texts() {
  std::string mos;
  for (const char *domain : {"dpkg", "grep"}) {
    const std::string mo = "/usr/share/locale/th/LC_MESSAGES/" + std::string(domain) + ".mo";
    if (fs::exists(mo)) mos += " " + mo;
  }
  if (mos.empty()) return {};
  const std::string script = std::string(QUV_SOURCE_DIR) + "/tests/segment/reference_words.py";
  return real_data::lines_of(real_data::run(real_data::python() + " " + script + " texts" + mos));
}

std::set<Span> ours(u_tokenizer_o *tk, const std::u16string &line) {
  std::set<Span> out;
  utoken *token = get_token_u_tokenizer_o(tk);
  const auto *text = reinterpret_cast<const uint16_t *>(line.c_str());
  for (utoken *t = first_token_u_tokenizer_o(tk, token, text); t != nullptr; t = next_token_u_tokenizer_o(tk, token, text))
    if (thai_letters(line, t->start, t->end)) out.insert({t->start, t->end});
  rm_token_u_tokenizer_o(tk, token, 0);
  return out;
}

std::set<Span> libthai(ThBrk *brk, const std::u16string &line) {
  std::vector<thwchar_t> wide(line.begin(), line.end());
  wide.push_back(0);
  std::vector<int> breaks(line.size() + 1);
  const int n = th_brk_wc_find_breaks(brk, wide.data(), breaks.data(), breaks.size());
  std::vector<uint32_t> cuts{0};
  for (int k = 0; k < n; ++k) cuts.push_back(static_cast<uint32_t>(breaks[static_cast<size_t>(k)]));
  cuts.push_back(static_cast<uint32_t>(line.size()));
  std::set<Span> out;
  for (size_t k = 0; k + 1 < cuts.size(); ++k) {
    if (cuts[k + 1] <= cuts[k]) continue;
    // libthai breaks only inside Thai runs: a piece may hold a run's edge.
    uint32_t s = cuts[k];
    const uint32_t e = cuts[k + 1] - 1;
    for (uint32_t p = s; p <= e; ++p) {
      const bool thai = line[p] >= 0x0E01 && line[p] <= 0x0E4E;
      if (!thai) {
        s = p + 1;
        continue;
      }
      if (p == e || !(line[p + 1] >= 0x0E01 && line[p + 1] <= 0x0E4E)) {
        out.insert({s, p});
        s = p + 1;
      }
    }
  }
  return out;
}

TEST(ThaiRealData, WordsAgreeWithLibthai) {
  const std::vector<std::string> lines = texts();
  if (lines.empty()) GTEST_SKIP() << "no th translations of dpkg or grep";
  const std::string path = std::string(QUV_BUILD_ROOT) + "/misc/zxine/th.utkzo";
  u_tokenizer_o *tk = load_u_tokenizer_o(path.c_str());
  ASSERT_NE(tk, nullptr) << path;
  ThBrk *brk = th_brk_new(nullptr);
  ASSERT_NE(brk, nullptr);
  size_t both = 0, mine = 0, theirs = 0, thai_lines = 0;
  for (const std::string &utf8 : lines) {
    const std::u16string line = real_data::units_of(utf8);
    bool surrogate = false, thai = false;
    for (char16_t c : line) {
      surrogate = surrogate || (c >= 0xD800 && c <= 0xDFFF);
      thai = thai || (c >= 0x0E01 && c <= 0x0E4E);
    }
    if (surrogate || !thai) continue;
    ++thai_lines;
    const std::set<Span> a = ours(tk, line), b = libthai(brk, line);
    mine += a.size();
    theirs += b.size();
    for (const Span &s : a) both += b.count(s);
  }
  th_brk_delete(brk);
  rm_u_tokenizer_o(tk, 0);
  ASSERT_GT(thai_lines, 100u);
  const double precision = static_cast<double>(both) / static_cast<double>(mine);
  const double recall = static_cast<double>(both) / static_cast<double>(theirs);
  const double f = 2 * precision * recall / (precision + recall);
  RecordProperty("word_f", std::to_string(f));
  std::printf("Thai words of %zu lines: P %.4f R %.4f F %.4f\n", thai_lines, precision, recall, f);
  EXPECT_GE(f, 0.92);
}

}  // namespace
