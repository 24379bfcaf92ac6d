// Real data: the fortunes, one line a document, matched by `txtool match`
// with regular-expression patterns for years, version numbers and e-mail
// addresses over a saved letters-and-digits tokenizer, against a small
// Python reference of the same road (tests/concepts/tx_regex_reference.py).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "concepts/tx/concepts.h"
#include "concepts/tx/tx_context.h"
#include "foundation/d_string.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"
#include "tx_working_dirs.h"

namespace {

namespace fs = std::filesystem;

const char kFortunes[] = "/usr/share/games/fortunes";
const char kPython[] = "/usr/bin/python3";

// ASCII lines of the fortune files (not their index files nor the "%"
// lines): bytes above 127 fall in letter classes of the tokenizer's own
// encoding, which the reference does not model.
std::string fortune_lines(size_t limit) {
  std::vector<fs::path> files;
  for (const auto &entry : fs::directory_iterator(kFortunes))
    if (entry.is_regular_file() && !entry.path().has_extension()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::string out;
  size_t n = 0;
  for (const fs::path &file : files) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (n < limit && std::getline(in, line)) {
      const bool ascii = std::all_of(line.begin(), line.end(), [](char c) {
        return c != '\0' && static_cast<unsigned char>(c) < 128;
      });
      if (line == "%" || !ascii) continue;
      out += line + "\n";
      ++n;
    }
  }
  return out;
}

class TxRealData : public tx_test::WorkingDirs {};

TEST_F(TxRealData, RegexPatternsOverTheFortunesMatchThePythonReference) {
  if (!fs::exists(kFortunes) || !fs::exists(kPython)) GTEST_SKIP() << "fortunes or python3 missing";
  const std::string tokenizer = (sources / "words.tkz").string();
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  ASSERT_EQ(save_tokenizer_o(tokenizer.c_str(), tk), 1);
  rm_tokenizer_o(tk, 0);
  struct Pattern {
    const char *name, *info;
    std::vector<const char *> expressions;
  } patterns[] = {
      {"YEAR", "y", {"19[0-9][0-9]", "20[0-9][0-9]"}},
      {"VERSION", "v", {"[0-9][0-9]*[.][0-9][0-9]*"}},
      {"EMAIL", "e", {"[A-Za-z0-9_][A-Za-z0-9._]*@[A-Za-z0-9][A-Za-z0-9.]*"}},
  };
  std::string config = "NBP=3\nTOKENIZER=" + tokenizer + "\n";
  std::string reference_args;
  int number = 0;
  for (const Pattern &p : patterns) {
    // One source line an expression; the reference takes them as one
    // alternation of the pattern.
    std::string lines, alternation;
    for (const char *e : p.expressions) {
      lines += std::string(e) + "," + p.info + "\n";
      alternation += (alternation.empty() ? "(?:" : "|(?:") + std::string(e) + ")";
    }
    reference_args += std::string(" '") + p.name + "=" + p.info + "=" + alternation + "'";
    config += "P_" + std::to_string(number++) + "=REG\nNAME=" + p.name +
              "\nTT=" + write(std::string(p.name) + ".txt", lines) + "\n";
  }
  const std::string data = (sources / "p.tx").string();
  const std::string tool = std::string(QUV_BUILD_ROOT) + "/bin/txtool";
  const std::string err = (dir / "err").string();
  const std::string config_path = write("config.txt", config);
  ASSERT_EQ(std::system((tool + " build " + config_path + " " + data + " 2>" + err).c_str()), 0)
      << tx_test::read_all(err);
  const std::string input = (sources / "fortunes.txt").string();
  std::ofstream(input, std::ios::binary) << fortune_lines(20000);
  const std::string got = (dir / "got").string(), want = (dir / "want").string();
  ASSERT_EQ(std::system((tool + " match " + data + " <" + input + " >" + got + " 2>" + err).c_str()), 0)
      << tx_test::read_all(err);
  const std::string reference = std::string(QUV_SOURCE_DIR) + "/tests/concepts/tx_regex_reference.py";
  ASSERT_EQ(std::system((std::string(kPython) + " " + reference + " " + input + reference_args + " >" + want).c_str()), 0);
  const std::string a = tx_test::read_all(got), b = tx_test::read_all(want);
  ASSERT_FALSE(b.empty());
  if (a != b) {
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const size_t from = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
    FAIL() << "first difference:\n  txtool: " << a.substr(from, 160) << "\n  python: "
           << b.substr(from, 160);
  }
  // The concepts file of the same configuration gives the same concepts
  // through extraction, under a context selecting as txtool match does.
  const std::string file = (sources / "p.cpt").string();
  ASSERT_EQ(std::system((tool + " concepts " + config_path + " " + file + " 2>" + err).c_str()),
            0)
      << tx_test::read_all(err);
  concepts *c = load_concepts(file.c_str());
  ASSERT_NE(c, nullptr);
  concepts_context *context = init_concepts_context();
  set_match_type_concepts_context(context, 1);
  context->tx->longest_match = 1;
  concepts_engine *engine = init_concepts_engine();
  concepts_result *result = init_concepts_result(c);
  d_string *type = init_d_string(16), *text = init_d_string(64);
  std::string extracted;
  std::ifstream lines(input, std::ios::binary);
  std::string line;
  while (std::getline(lines, line)) {
    const uint32_t n = extract_concepts(result, line.c_str(), c, context, engine);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t first = 0, last = 0;
      int32_t start = 0, end = 0;
      get_type_concepts_result(type, i, c, result);
      ASSERT_TRUE(get_word_pos_concepts_result(&first, &last, i, result));
      ASSERT_TRUE(get_pos_concepts_result(&start, &end, i, result));
      get_string_concepts_result(text, i, result);
      extracted += "<" + std::string(type->buffer) + ">[" + std::to_string(first) + "(" +
                   std::to_string(start) + ")-" + std::to_string(last) + "(" +
                   std::to_string(end) + ")] /" + text->buffer + "/\n";
    }
  }
  // The printed matches: after each text line, its count, then that many.
  std::string expected;
  std::vector<std::string> printed;
  for (size_t at = 0; at < b.size();) {
    const size_t stop = b.find('\n', at);
    printed.push_back(b.substr(at, stop - at));
    at = stop + 1;
  }
  for (size_t k = 0; k + 1 < printed.size();) {
    unsigned count = 0;
    ASSERT_EQ(std::sscanf(printed[k + 1].c_str(), "RESULT: %u matches.", &count), 1) << k;
    for (unsigned m = 0; m < count; ++m) {
      const std::string &l = printed[k + 2 + m];
      expected += l.substr(0, l.find(" ANALYSIS=")) + "\n";
    }
    k += 2 + count;
  }
  EXPECT_FALSE(expected.empty());
  EXPECT_TRUE(extracted == expected) << "extraction differs from the printed matches";
  free_d_string(type);
  free_d_string(text);
  rm_concepts_result(result, 0);
  rm_concepts_engine(engine, 0);
  rm_concepts_context(context, 0);
  rm_concepts(c, 0);
}

}  // namespace
