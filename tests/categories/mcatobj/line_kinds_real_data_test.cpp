// Category lines of every kind on real texts (Debian's copyright files and
// package change logs): each category is written twice, as term, MIN and
// negative lines (or, for a ratio, as the MIN line its share gives) and as
// one boolean line, its words capitalised as people write them. Both forms
// must answer alike on every document, and as a reference of its own that
// folds terms and reads the lines (peers/category_lines_reference.py).
#include "mcatobj_fixture.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "categories/linguistic/lgcat.h"
#include "categories/mcatobj/category_compiler.h"
#include "real_packages.h"

using namespace real_packages;

namespace {

// A text cut to at most `limit` bytes at a line end.
std::string cut(std::string text, size_t limit) {
  if (text.size() <= limit) return text;
  const size_t end = text.rfind('\n', limit);
  text.resize(end == std::string::npos ? limit : end);
  return text;
}

std::string command_output(const std::string &command) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

// The distinct copyright files and up to 300 change logs, each cut to 32 KB;
// texts holding a NUL byte are left out.
const std::vector<std::string> &documents() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> out;
    std::set<std::string> seen;
    auto keep = [&](std::string text) {
      text = cut(std::move(text), 32768);
      if (text.empty() || text.find('\0') != std::string::npos || !seen.insert(text).second) return;
      out.push_back(text);
    };
    std::vector<fs::path> copyrights, changelogs;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator("/usr/share/doc", ec)) {
      if (fs::is_regular_file(e.path() / "copyright", ec)) copyrights.push_back(e.path() / "copyright");
      if (fs::is_regular_file(e.path() / "changelog.Debian.gz", ec))
        changelogs.push_back(e.path() / "changelog.Debian.gz");
    }
    std::sort(copyrights.begin(), copyrights.end());
    std::sort(changelogs.begin(), changelogs.end());
    for (const fs::path &p : copyrights) {
      std::ifstream in(p, std::ios::binary);
      keep(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    for (size_t i = 0; i < changelogs.size() && i < 300; ++i)
      keep(command_output("gzip -dc '" + changelogs[i].string() + "' 2>/dev/null"));
    return out;
  }();
  return all;
}

bool ascii_word_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c >= 0xC0 && c <= 0xFC);
}

// Words of four or more letters found in 5 to 50 percent of the documents,
// most widespread first (ties by the word).
std::vector<std::string> spread_words(size_t n) {
  std::map<std::string, size_t> df;
  for (const std::string &doc : documents()) {
    std::set<std::string> in;
    for (const std::string &w : byte_words(doc, ascii_word_byte))
      if (plain_word(w, 4)) in.insert(w);
    for (const std::string &w : in) ++df[w];
  }
  const size_t docs = documents().size();
  std::vector<std::pair<size_t, std::string>> v;
  for (const auto &[w, k] : df)
    if (k * 20 >= docs && k * 2 <= docs) v.emplace_back(k, w);
  std::sort(v.begin(), v.end(), [](const auto &a, const auto &b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
  std::vector<std::string> out;
  for (size_t i = 0; i < v.size() && out.size() < n; ++i) out.push_back(v[i].second);
  return out;
}

// As people write them: capitalised, in capitals, or as they are.
std::string written(const std::string &w, size_t i) {
  std::string s = w;
  if (i % 3 == 0) s[0] = static_cast<char>(s[0] - 'a' + 'A');
  if (i % 3 == 1)
    for (char &c : s) c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string q(const std::string &s) { return "\"" + s + "\""; }

// The rule a linguistic category of standard terms and a ratio becomes.
std::string ratio_rule(const std::vector<std::string> &ws, int32_t ratio) {
  std::string text;
  for (const std::string &w : ws) text += w + "\n";
  d_string *out = init_d_string(64);
  convert_linguistic_rule_to_boolean_preloaded_data(out, text.c_str(), nullptr, nullptr, nullptr, nullptr, 0, ratio);
  std::string rule = out->buffer;
  free_d_string(out);
  return rule;
}

// One category in two forms: the lines of the term form, the boolean line.
struct Pair {
  std::string kind;
  std::vector<std::string> terms_form;
  std::string boolean_form;
};

// The table of kinds over the words w (each already written with capitals).
std::vector<Pair> pairs_of(const std::vector<std::string> &w) {
  auto min_of = [](size_t n, int32_t ratio) { return std::to_string((n * static_cast<size_t>(ratio) + 99) / 100); };
  std::vector<Pair> out = {
      {"one_term", {q(w[0])}, "(OR," + q(w[0]) + ")"},
      {"term_line", {q(w[1]) + "," + q(w[2])}, "(AND," + q(w[1]) + "," + q(w[2]) + ")"},
      {"term_lines", {q(w[3]) + "," + q(w[4]), q(w[5])}, "(OR,(AND," + q(w[3]) + "," + q(w[4]) + ")," + q(w[5]) + ")"},
      {"min_line", {"MIN_2," + q(w[6]) + "," + q(w[7]) + "," + q(w[8])}, "(MIN_2," + q(w[6]) + "," + q(w[7]) + "," + q(w[8]) + ")"},
      {"negative", {q(w[9]), "-" + q(w[10])}, "(AND," + q(w[9]) + ",(NOT," + q(w[10]) + "))"},
      {"min_and_negatives", {"MIN_1," + q(w[11]) + "," + q(w[12]), "-" + q(w[13]) + ",-" + q(w[14])},
       "(AND,(MIN_1," + q(w[11]) + "," + q(w[12]) + "),(NOT," + q(w[13]) + "),(NOT," + q(w[14]) + "))"},
      {"term_min_negative", {q(w[15]), "MIN_2," + q(w[16]) + "," + q(w[17]) + "," + q(w[18]), "-" + q(w[19])},
       "(AND,(OR," + q(w[15]) + ",(MIN_2," + q(w[16]) + "," + q(w[17]) + "," + q(w[18]) + ")),(NOT," + q(w[19]) + "))"},
      {"empty_term", {q(w[20]) + ", \"\""}, "(AND," + q(w[20]) + ", \"\")"},
      {"blanks_between_terms", {q(w[21]) + ",\t" + q(w[22])}, "(AND," + q(w[21]) + ", " + q(w[22]) + ")"},
      {"case_sensitive", {q(w[23] + "_C") + "," + q(w[24])}, "(AND," + q(w[23] + "_C") + "," + q(w[24]) + ")"},
  };
  const std::vector<std::pair<int32_t, std::vector<std::string>>> ratios = {
      {60, {w[25], w[26], w[27], w[28], w[29]}}, {51, {w[30], w[31], w[32], w[33]}},
      {40, {w[34], w[35], w[36], w[37], w[38]}}, {75, {w[25], w[27], w[29], w[31], w[33], w[35], w[37], w[39]}}};
  for (const auto &[ratio, ws] : ratios) {
    std::string min = "MIN_" + min_of(ws.size(), ratio);
    for (const std::string &x : ws) min += "," + q(x);
    out.push_back({"ratio" + std::to_string(ratio), {min}, ratio_rule(ws, ratio)});
  }
  // The examples of the faults, on their own words.
  out.push_back({"apache", {q("Apache")}, "(OR," + q("Apache") + ")"});
  out.push_back({"license_not_gnu", {q("License"), "-" + q("GNU")}, "(AND," + q("License") + ",(NOT," + q("GNU") + "))"});
  out.push_back({"min_permission", {"MIN_1," + q("Permission") + "," + q("Nope")}, "(MIN_1," + q("Permission") + "," + q("Nope") + ")"});
  out.push_back({"gnu_in_capitals", {q("GNU_C")}, "(OR," + q("GNU_C") + ")"});
  return out;
}

using LineKinds = ObjectTest;

TEST_F(LineKinds, TermAndBooleanFormsAnswerAlikeAndAsTheReference) {
  if (documents().size() < 300) GTEST_SKIP() << "too few copyright files and change logs";
  std::vector<std::string> w = spread_words(40);
  ASSERT_EQ(w.size(), 40u);
  for (size_t i = 0; i < w.size(); ++i) w[i] = written(w[i], i);
  const std::vector<Pair> pairs = pairs_of(w);
  // Category 2k is pair k's term form, 2k + 1 its boolean form.
  std::string cats, docs;
  for (size_t k = 0; k < pairs.size(); ++k) {
    const std::string t = std::to_string(2 * k), b = std::to_string(2 * k + 1);
    for (const std::string &line : pairs[k].terms_form) cats += t + ":" + pairs[k].kind + "_terms:" + line + "\n";
    cats += b + ":" + pairs[k].kind + "_boolean:" + pairs[k].boolean_form + "\n";
  }
  for (const std::string &d : documents()) docs += d + '\0';
  file("docs", docs);
  file("cats", cats);
  ASSERT_TRUE(run_peer("category_lines_reference.py", dir.string())) << "python3 did not run";
  const auto expected = read_answers(path("expected"));
  ASSERT_EQ(expected.size(), documents().size());

  testing::internal::CaptureStderr();
  mcatobj *o = build_from_config_mcatobj(path("cats").c_str(), tokenizer.c_str(), nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0,
                                         nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                         nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr);
  const std::string build_log = testing::internal::GetCapturedStderr();
  ASSERT_NE(o, nullptr);
  objects.push_back(o);
  // The empty term of each of its two lines is named once.
  size_t warned = 0;
  for (size_t at = build_log.find("Empty term dropped"); at != std::string::npos;
       at = build_log.find("Empty term dropped", at + 1))
    ++warned;
  EXPECT_EQ(warned, 2u) << build_log;

  std::vector<size_t> found(pairs.size()), unlike(pairs.size());
  size_t differing = 0;
  for (size_t i = 0; i < documents().size(); ++i) {
    set_type_mcatobj_input(input, "txt");
    set_string_mcatobj_input(input, documents()[i].c_str());
    const uint32_t n = match_mcatobj(result, input, o, context, engine);
    std::vector<int32_t> ours;
    for (uint32_t r = 0; r < n; ++r) ours.push_back(get_external_catid_mcatobj_result(r, result));
    std::sort(ours.begin(), ours.end());
    for (size_t k = 0; k < pairs.size(); ++k) {
      const bool t = std::binary_search(ours.begin(), ours.end(), static_cast<int32_t>(2 * k));
      const bool b = std::binary_search(ours.begin(), ours.end(), static_cast<int32_t>(2 * k + 1));
      if (t) ++found[k];
      if (t != b) ++unlike[k];
    }
    if (ours != expected[i] && differing++ < 5) {
      std::string a, x;
      for (int32_t c : ours) a += std::to_string(c) + " ";
      for (int32_t c : expected[i]) x += std::to_string(c) + " ";
      ADD_FAILURE() << "document " << i << ": ours " << a << "reference " << x;
    }
  }
  EXPECT_EQ(differing, 0u);
  for (size_t k = 0; k < pairs.size(); ++k) {
    EXPECT_EQ(unlike[k], 0u) << pairs[k].kind << ": " << pairs[k].boolean_form;
    // Every kind is seen to match somewhere and to miss somewhere.
    EXPECT_GT(found[k], 0u) << pairs[k].kind;
    EXPECT_LT(found[k], documents().size()) << pairs[k].kind;
    RecordProperty(pairs[k].kind, static_cast<int>(found[k]));
  }
  RecordProperty("documents", static_cast<int>(documents().size()));
}

}  // namespace
