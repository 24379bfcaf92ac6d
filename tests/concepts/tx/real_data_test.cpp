// Real data: the fortunes, one line a document, matched by `txtool match`
// over a saved letters-and-digits tokenizer with regular-expression
// patterns for years, version numbers and e-mail addresses, and with
// classifier patterns of proper and country names, against small Python
// references of the same roads (tests/concepts/tx_regex_reference.py,
// tests/concepts/tx_classifier_reference.py).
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
const char kPropernames[] = "/usr/share/dict/propernames.gz";
const char kCountries[] = "/usr/share/iso-codes/json/iso_3166-1.json";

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

class TxRealData : public tx_test::WorkingDirs {
 protected:
  const std::string tool = std::string(QUV_BUILD_ROOT) + "/bin/txtool";
  std::string err() const { return (dir / "err").string(); }

  // A saved letters-and-digits tokenizer: the words of both roads.
  std::string saved_tokenizer() {
    const std::string path = (sources / "words.tkz").string();
    tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
    EXPECT_EQ(save_tokenizer_o(path.c_str(), tk), 1);
    rm_tokenizer_o(tk, 0);
    return path;
  }

  // The configuration built by txtool, the fortune lines matched by it and
  // by the reference command; both printed forms must agree byte for byte.
  // The reference's output.
  std::string expect_txtool_matches_reference(const std::string &config_path,
                                              const std::string &input,
                                              const std::string &reference) {
    const std::string data = (sources / "p.tx").string();
    EXPECT_EQ(std::system((tool + " build " + config_path + " " + data + " 2>" + err()).c_str()), 0)
        << tx_test::read_all(err());
    const std::string got = (dir / "got").string(), want = (dir / "want").string();
    EXPECT_EQ(std::system((tool + " match " + data + " <" + input + " >" + got + " 2>" + err()).c_str()), 0)
        << tx_test::read_all(err());
    EXPECT_EQ(std::system((reference + " >" + want).c_str()), 0);
    const std::string a = tx_test::read_all(got), b = tx_test::read_all(want);
    EXPECT_FALSE(b.empty());
    if (a != b) {
      size_t at = 0;
      while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
      const size_t from = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
      ADD_FAILURE() << "first difference:\n  txtool: " << a.substr(from, 160)
                    << "\n  python: " << b.substr(from, 160);
    }
    return b;
  }

  // The concepts file of the same configuration gives the printed matches
  // through extraction, under a context selecting as txtool match does.
  void expect_extraction_gives(const std::string &config_path, const std::string &input,
                               const std::string &printed_form) {
    const std::string file = (sources / "p.cpt").string();
    ASSERT_EQ(std::system((tool + " concepts " + config_path + " " + file + " 2>" + err()).c_str()),
              0)
        << tx_test::read_all(err());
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
    for (size_t at = 0; at < printed_form.size();) {
      const size_t stop = printed_form.find('\n', at);
      printed.push_back(printed_form.substr(at, stop - at));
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

  std::string fortunes_input() {
    const std::string input = (sources / "fortunes.txt").string();
    std::ofstream(input, std::ios::binary) << fortune_lines(20000);
    return input;
  }
};

TEST_F(TxRealData, RegexPatternsOverTheFortunesMatchThePythonReference) {
  if (!fs::exists(kFortunes) || !fs::exists(kPython)) GTEST_SKIP() << "fortunes or python3 missing";
  const std::string tokenizer = saved_tokenizer();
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
  const std::string config_path = write("config.txt", config);
  const std::string input = fortunes_input();
  const std::string reference = std::string(kPython) + " " + QUV_SOURCE_DIR +
                                "/tests/concepts/tx_regex_reference.py " + input + reference_args;
  const std::string printed = expect_txtool_matches_reference(config_path, input, reference);
  expect_extraction_gives(config_path, input, printed);
}

// Proper names (miscfiles) and country names (iso-codes) as CLASSIFIER
// patterns, one "word/word,info" line a name, against the same road over
// pyahocorasick; a name in both lists is one entry of both patterns.
TEST_F(TxRealData, ClassifierPatternsOverTheFortunesMatchThePythonReference) {
  if (!fs::exists(kFortunes) || !fs::exists(kPython) || !fs::exists(kPropernames) ||
      !fs::exists(kCountries))
    GTEST_SKIP() << "fortunes, python3, propernames or iso-codes missing";
  const std::string script = std::string(QUV_SOURCE_DIR) + "/tests/concepts/tx_classifier_reference.py";
  if (std::system((std::string(kPython) + " -c 'import ahocorasick' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "python3-ahocorasick missing";
  ASSERT_EQ(std::system((std::string(kPython) + " " + script + " sources " + sources.string()).c_str()), 0);
  const std::string person = (sources / "person.txt").string();
  const std::string country = (sources / "country.txt").string();
  const std::string config_path =
      write("config.txt", "NBP=2\nTOKENIZER=" + saved_tokenizer() + "\nP_0=CL\nNAME=PERSON\nTT=" +
                              person + "\nP_1=CL\nNAME=COUNTRY\nTT=" + country + "\n");
  const std::string input = fortunes_input();
  const std::string reference = std::string(kPython) + " " + script + " match " + input + " " +
                                person + "=PERSON " + country + "=COUNTRY";
  const std::string printed = expect_txtool_matches_reference(config_path, input, reference);
  expect_extraction_gives(config_path, input, printed);
}

}  // namespace
