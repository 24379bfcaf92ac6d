// Term matchers built from real words over real texts: question-mark terms
// made from the American English word list against PCRE, and multi-word
// WordNet lemmas against pyahocorasick over the same token sequences. The
// texts are the first lines of Debian's package descriptions.
#include <pcre.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "categories/mcatrules/matcher_build.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/mcatrules/mcatrules_build.h"
#include "categories/mcatrules/pattern_set_build.h"
#include "encodings/lexicons/clmatcher.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/layouts/dicnum.h"
#include "mcat_fixtures.h"
#include "real_data.h"
#include "parse_harness.h"
#include "support/ahocorasick_peer.h"
#include "tokenize/fpat.h"
#include "tokenize/huf_hash_string.h"
#include "tokenize/token.h"

namespace {

std::vector<std::string> lines_of(const std::string &path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class RealData : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    if (descriptions().size() < 2000) GTEST_SKIP() << "apt-cache dumpavail gave too few descriptions";
    tk = word_tokenizer();
    add_count_tokenizer_o(tk);
    set_no_dicnum_trace(1);
    set_trace_build_classifier(0);
  }
  void TearDown() override {
    if (tk) tk->rm(tk, 0);
    free_dl_tab(starts);
    free_dl_tab(pool);
    ScratchTest::TearDown();
  }
  std::vector<int32_t> members(int32_t set) const {
    std::vector<int32_t> out;
    for (int32_t i = get_at_dl_tab(starts, static_cast<uint32_t>(set));
         get_at_dl_tab(pool, static_cast<uint32_t>(i)) != 100000001; ++i)
      out.push_back(get_at_dl_tab(pool, static_cast<uint32_t>(i)));
    std::sort(out.begin(), out.end());
    return out;
  }
  tokenizer_o *tk = nullptr;
  uint32_t count = 0, pool_size = 0;
  dl_tab *starts = init_dl_tab(64), *pool = init_dl_tab(256);
};

TEST_F(RealData, QuestionMarkTermsMatchWherePcreDoes) {
  // 2,000 words of 3 to 9 lowercase letters, one letter made a '?'.
  std::vector<std::string> words;
  for (const std::string &w : lines_of("/usr/share/dict/american-english"))
    if (w.size() >= 3 && w.size() <= 9 &&
        std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
      words.push_back(w);
  if (words.size() < 20000) GTEST_SKIP() << "no word list";
  std::vector<std::string> patterns;
  std::string terms;
  for (size_t k = 0; patterns.size() < 2000; ++k) {
    std::string w = words[(k * 7919) % words.size()];
    w[(k * 31) % w.size()] = '?';
    terms += w + "," + std::to_string(patterns.size()) + "\n";
    patterns.push_back(w);
  }
  fpat *f = build_fpat_mcat_matcher(file("cl8", terms).c_str(), tk, nullptr, &count, starts,
                                    &pool_size, pool, 1, nullptr);
  ASSERT_NE(f, nullptr);
  // PCRE: '?' as one of [0-9A-Za-z\xC0-\xFC], the pattern a whole token.
  std::map<size_t, std::vector<std::pair<pcre *, int32_t>>> by_length;
  for (size_t t = 0; t < patterns.size(); ++t) {
    std::string re = "^";
    for (char c : patterns[t]) re += c == '?' ? std::string("[0-9A-Za-z\\xC0-\\xFC]") : std::string(1, c);
    re += "$";
    const char *error = nullptr;
    int offset = 0;
    pcre *p = pcre_compile(re.c_str(), 0, &error, &offset, nullptr);
    ASSERT_NE(p, nullptr) << re;
    by_length[patterns[t].size()].emplace_back(p, static_cast<int32_t>(t));
  }
  dl_tab *positions = init_dl_tab(16), *values = init_dl_tab(16);
  size_t tokens_seen = 0, matched = 0;
  for (size_t d = 0; d < 2000; ++d) {
    const std::vector<std::string> tokens = tokens_of(descriptions()[d]);
    std::string text = "/";
    std::vector<size_t> token_at;  // start byte of each token's "/w/"
    for (const std::string &t : tokens) {
      token_at.push_back(text.size() - 1);
      text += t + "/";
    }
    std::map<size_t, std::vector<int32_t>> expected;
    for (size_t i = 0; i < tokens.size(); ++i) {
      std::vector<int32_t> hits;
      for (auto &[p, t] : by_length[tokens[i].size()]) {
        int ovector[3];
        if (pcre_exec(p, nullptr, tokens[i].data(), static_cast<int>(tokens[i].size()), 0, 0,
                      ovector, 3) >= 0)
          hits.push_back(t);
      }
      if (!hits.empty()) expected[i] = hits;
    }
    std::map<size_t, std::vector<int32_t>> got;
    const int32_t n = match_string_fpat(positions, nullptr, values, text.c_str(), f, 0);
    for (int32_t k = 0; k < n; ++k) {
      const size_t start = static_cast<size_t>(get_at_dl_tab(positions, 2 * k));
      const auto it = std::find(token_at.begin(), token_at.end(), start);
      ASSERT_NE(it, token_at.end()) << text;
      const size_t i = static_cast<size_t>(it - token_at.begin());
      // One match per token, whose set unites every pattern it matches.
      EXPECT_EQ(got.count(i), 0u) << text;
      got[i] = members(get_at_dl_tab(values, static_cast<uint32_t>(k)) - 1);
    }
    EXPECT_EQ(got, expected) << descriptions()[d];
    tokens_seen += tokens.size();
    matched += expected.size();
  }
  EXPECT_GT(matched, 100u);  // the comparison saw real matches
  EXPECT_GT(tokens_seen, 5000u);
  free_dl_tab(positions);
  free_dl_tab(values);
  for (auto &[len, list] : by_length)
    for (auto &[p, t] : list) pcre_free(p);
  rm_fpat(f, 0);
}

TEST_F(RealData, MultiWordLemmasMatchAsAhoCorasickFindsThem) {
  std::vector<std::string> lemmas;
  std::set<std::string> seen;
  for (const std::string &line : lines_of("/usr/share/wordnet/index.noun")) {
    if (line.empty() || line[0] == ' ') continue;
    const std::string lemma = line.substr(0, line.find(' '));
    if (lemma.find('_') == std::string::npos ||
        !std::all_of(lemma.begin(), lemma.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'; }))
      continue;
    std::string words = lemma;
    std::replace(words.begin(), words.end(), '_', ' ');
    if (words.find("  ") != std::string::npos || words.front() == ' ' || words.back() == ' ') continue;
    if (seen.insert(words).second) lemmas.push_back(words);
  }
  if (lemmas.size() < 20000) GTEST_SKIP() << "no WordNet index";
  // Half of them lemmas that appear in the texts (as two or three tokens in
  // a row), so that the comparison sees many matches; the rest spread over
  // the index.
  std::set<std::string> in_texts;
  for (size_t d = 0; d < 20000 && d < descriptions().size(); ++d) {
    const std::vector<std::string> t = tokens_of(descriptions()[d]);
    for (size_t i = 0; i + 1 < t.size(); ++i) {
      in_texts.insert(t[i] + " " + t[i + 1]);
      if (i + 2 < t.size()) in_texts.insert(t[i] + " " + t[i + 1] + " " + t[i + 2]);
    }
  }
  std::vector<std::string> chosen;
  std::string terms;
  for (const std::string &w : lemmas)
    if (chosen.size() < 2500 && in_texts.count(w)) {
      terms += w + "," + std::to_string(chosen.size()) + "\n";
      chosen.push_back(w);
    }
  for (size_t k = 0; chosen.size() < 5000; ++k) {
    const std::string &w = lemmas[(k * 104729) % lemmas.size()];
    if (std::find(chosen.begin(), chosen.end(), w) != chosen.end()) continue;
    terms += w + "," + std::to_string(chosen.size()) + "\n";
    chosen.push_back(w);
  }
  // Lemmas that appear in the texts, so that the comparison sees matches.
  const std::vector<std::string> &texts = descriptions();
  clmatcher *m = build_clmatcher_mcat_matcher(file("cl1", terms).c_str(), tk, nullptr, &count,
                                              starts, &pool_size, pool);
  ASSERT_NE(m, nullptr);
  // Keys of the peer: "/w1/w2/" over the text's "/t1/t2/.../".
  std::vector<std::string> keys;
  for (const std::string &w : chosen) {
    std::string key = "/";
    for (const std::string &t : tokens_of(w)) key += t + "/";
    keys.push_back(key);
  }
  std::string joined;
  std::vector<size_t> text_of_token, token_start;
  std::vector<std::string> all_tokens;
  size_t texts_used = 0;
  std::vector<std::string> lowered_texts;
  for (size_t d = 0; d < texts.size() && texts_used < 20000; ++d, ++texts_used) {
    std::string lowered = texts[d];
    for (char &c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    lowered_texts.push_back(lowered);
    for (const std::string &t : tokens_with(tk, lowered)) {
      all_tokens.push_back(t);
      text_of_token.push_back(d);
    }
    all_tokens.push_back("\x01");  // no key crosses a text
    text_of_token.push_back(d);
  }
  joined = "/";
  for (const std::string &t : all_tokens) {
    token_start.push_back(joined.size() - 1);
    joined += t + "/";
  }
  bool ran = false;
  const auto peer = quv_test::ahocorasick_matches(keys, joined, &ran);
  if (!ran) GTEST_SKIP() << "pyahocorasick did not run";
  // (first token, last token, term) of every occurrence.
  std::set<std::tuple<size_t, size_t, int32_t>> expected, got;
  for (const auto &[s, e, i] : peer) {
    const size_t first = static_cast<size_t>(std::lower_bound(token_start.begin(), token_start.end(), static_cast<size_t>(s)) - token_start.begin());
    const size_t last = first + std::count(keys[i].begin(), keys[i].end(), '/') - 2;
    expected.emplace(first, last, i);
  }
  dl_tab *token_spans = init_dl_tab(16), *byte_spans = init_dl_tab(16);
  d_string *infos = init_d_string(64);
  size_t base = 0;
  for (size_t d = 0; d < texts_used; ++d) {
    const std::string &lowered = lowered_texts[d];
    const int32_t n = match_string_clmatcher(token_spans, byte_spans, infos, lowered.c_str(), 0, m);
    const char *info = infos->buffer;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t set = std::atoi(info);
      info += std::strlen(info) + 1;
      for (int32_t term : members(set))
        got.emplace(base + static_cast<size_t>(get_at_dl_tab(token_spans, 2 * k)),
                    base + static_cast<size_t>(get_at_dl_tab(token_spans, 2 * k + 1)), term);
    }
    base += tokens_with(tk, lowered).size() + 1;
  }
  EXPECT_GT(expected.size(), 200u);
  EXPECT_EQ(got, expected);
  free_dl_tab(token_spans);
  free_dl_tab(byte_spans);
  free_d_string(infos);
  rm_clmatcher(m, 0);
}

// A rule line made from the words of one description; one line in four
// carries a fault.
std::string rule_from(const std::vector<std::string> &w, size_t i) {
  static const char *ops[] = {"AND", "OR", "MIN_2", "DIST_5", "SENT", "ORD", "NOTIN", "MAXOC_3",
                              "PARPOS_2", "START_10", "NOTINDIST_4", "ORDDIST_2"};
  std::string body = std::string("(") + ops[i % 12];
  for (size_t k = 0; k < w.size() && k < 4; ++k) {
    body += ",";
    switch ((i + k) % 7) {
      case 3: body += "_title:\"" + w[k] + "\""; break;
      case 4: body += "(NOT,\"" + w[k] + "\")"; break;
      case 5: body += "\"" + w[k] + " " + w[(k + 1) % w.size()] + "\":3:" + w[k] + ":"; break;
      case 6: body += (k % 2 ? "_price>" + std::to_string(k * 7) : "_f:1"); break;
      default: body += "\"" + w[k] + "\""; break;
    }
  }
  body += ")";
  if (i % 4 == 3) {
    switch ((i / 4) % 9) {
      case 0: body.pop_back(); break;
      case 1: body[body.find(',')] = ' '; break;
      case 2: body.insert(1, "X"); break;
      case 3: body.erase(body.find('"'), 1); break;
      case 4: body += ")"; break;
      case 5: body += "x"; break;
      case 6: body.insert(body.find(',') + 1, "_f=\"a\","); break;
      case 7: body.insert(body.find(',') + 1, "_price>-2,"); break;
      default: body.insert(body.find(',') + 1, "junk,"); break;
    }
  }
  std::string line = (i % 5 == 0 ? "R" : "") + std::to_string(i) + ":" + body;
  if (i % 7 == 0) line += ":5";
  if (i % 11 == 0) line = std::to_string(i) + body;  // no colon
  return line;
}

}  // namespace

TEST_F(RealData, WorkFilesAreTheReferences) {
  // 2,000 rules of plain, case-sensitive, wildcard, question-mark, literal,
  // fielded, presence and numeric terms; one in ten fails to parse.
  std::string rules;
  size_t made = 0;
  for (size_t d = 0; d < descriptions().size() && made < 2000; ++d) {
    const std::vector<std::string> w = tokens_of(descriptions()[d]);
    if (w.size() < 3) continue;
    std::string body = made % 2 ? "(OR" : "(AND";
    for (size_t k = 0; k < w.size() && k < 5; ++k) {
      const std::string &x = w[k];
      switch ((made + k) % 9) {
        case 0: body += ",\"" + x + " " + w[k + 1 < w.size() ? k + 1 : 0] + "\""; break;
        case 1: body += ",\"" + x + "_C\""; break;
        case 2: body += ",\"" + x.substr(0, 1 + x.size() / 2) + "*\""; break;
        case 3: body += ",\"" + (x.size() > 2 ? x.substr(0, 1) + "?" + x.substr(2) : x) + "\""; break;
        case 4: body += ",_title:\"" + x + "\""; break;
        case 5: body += ",_f:" + std::string(k % 2 ? "1" : "0"); break;
        case 6: body += ",_price>" + std::to_string(k + made % 50); break;
        case 7: body += ",\"" + x + "  " + x + "_L\""; break;
        default: body += ",\"" + x + "\""; break;
      }
    }
    body += made % 10 == 9 ? "" : ")";
    rules += std::to_string(made) + ":" + body + "\n";
    ++made;
  }
  ASSERT_EQ(made, 2000u);
  const fs::path old = fs::current_path();
  enter_build_folder(dir);
  testing::internal::CaptureStderr();
  set_keep_work_files_mcatrules(1);  // they are compared below
  mcatrules *r = build_from_config_mcatrules(file("rules", rules).c_str(), path("words.tkz").c_str(),
                                             nullptr, 0, nullptr, nullptr, 0, 2, nullptr, nullptr,
                                             0, nullptr, nullptr, 0, nullptr);
  set_keep_work_files_mcatrules(0);
  testing::internal::GetCapturedStderr();
  fs::current_path(old);
  ASSERT_NE(r, nullptr);
  rm_mcatrules(r, 0);
  fs::create_directories(dir / "ref");
  const std::string command = "/usr/bin/python3 " + std::string(QUV_SOURCE_DIR) +
                              "/tests/support/rule_files_reference.py " + path("rules") + " " +
                              (dir / "ref").string();
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "the reference did not run";
  // Set numbers of a key file counted from its first.
  auto relative = [](const std::string &text) {
    std::string out;
    long first = -1;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      const size_t c = line.rfind(',');
      const long n = std::atol(line.c_str() + c + 1);
      if (first < 0) first = n;
      out += line.substr(0, c + 1) + std::to_string(n - first) + "\n";
    }
    return out;
  };
  size_t compared = 0;
  for (const auto &e : fs::directory_iterator(dir / "ref")) {
    const std::string name = e.path().filename().string();
    const std::string theirs = slurp(e.path().string()), mine = slurp(path(name));
    if (name.size() > 7 && name.compare(name.size() - 7, 7, ".m3.tmp") == 0)
      EXPECT_EQ(relative(mine), relative(theirs)) << name;
    else
      EXPECT_EQ(mine, theirs) << name;
    ++compared;
  }
  EXPECT_GT(compared, 15u);
}

TEST_F(RealData, RuleLinesParseAsTheReferenceReadsThem) {
  std::vector<std::string> lines;
  for (size_t d = 0; d < descriptions().size() && lines.size() < 20000; ++d) {
    const std::vector<std::string> w = tokens_of(descriptions()[d]);
    if (w.size() >= 2) lines.push_back(rule_from(w, lines.size()));
  }
  ASSERT_EQ(lines.size(), 20000u);
  std::string input;
  for (const std::string &l : lines) input += l + "\n";
  spit(path("lines"), input);
  const std::string command = "/usr/bin/python3 " + std::string(QUV_SOURCE_DIR) +
                              "/tests/support/rule_reference.py < " + path("lines") + " > " +
                              path("reference");
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "the reference did not run";
  const std::vector<std::string> reference = lines_of(path("reference"));
  ASSERT_EQ(reference.size(), lines.size());
  ParseHarness h;
  size_t refused = 0, mismatches = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int32_t first = h.next_term;
    h.parse(lines[i]);
    std::string code, texts;
    if (h.ok) {
      for (int32_t c : h.rule_code()) {
        if (!code.empty()) code += ",";
        code += std::to_string(c >= 1000 ? c - first : c);
      }
      for (const std::string &t : h.texts()) {
        if (!texts.empty()) texts += '\x1f';
        texts += t;
      }
    }
    const std::string mine = std::to_string(h.ok) + "|" + code + "|" + texts + "|" +
                             (h.ok ? "" : h.message()) + "|" + std::to_string(h.error_pos);
    std::string theirs = reference[i];
    if (!h.ok) {
      // The reference's code and texts of a refused line are not compared.
      const size_t a = theirs.find('|'), b = theirs.find('|', a + 1), c = theirs.find('|', b + 1);
      theirs = theirs.substr(0, a + 1) + "||" + theirs.substr(c + 1);
      ++refused;
    }
    if (mine != theirs && ++mismatches <= 5) ADD_FAILURE() << lines[i] << "\n" << mine << "\n" << theirs;
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_GT(refused, 4000u);
}
