// The ready tree's query speller en.qspeller on real requests, beside
// hunspell (its pipe mode): requests of one to five words that hunspell
// knows, each with one typo (one edit of one word, a typo hunspell
// refuses), sent in UTF-8: from the licences in /usr/share/common-licenses
// under the key "en", and from the French manual pages (manpages-fr,
// sections 1 and 8) under "fr". The corrected request must be the
// intended one, within 2 points, as often as the request with hunspell's
// first suggestion put in place of each word it flags; every corrected
// word's span starts and ends on whole UTF-8 characters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "morphology/real_text.h"
#include "spell/query_speller/query_spell.h"
#include "spell/query_speller/query_speller.h"
#include "spell/query_speller/query_speller_context.h"
#include "spell/query_speller/query_speller_result.h"
#include "support/spell_peer.h"

namespace {

namespace fs = std::filesystem;

const std::string kConfig = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.qspeller";

std::u32string decode(const std::string &s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += c;
      i++;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
      out += static_cast<char32_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
      i += 2;
    } else {
      out += U'?';  // only letters up to U+00FF are kept below
      i++;
      while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) i++;
    }
  }
  return out;
}

std::string encode(const std::u32string &s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The lower-case letters a language's words are made of.
const std::u32string kEnglishLetters = U"abcdefghijklmnopqrstuvwxyz";

// The distinct lower-case words of 5 letters or more of a text; words
// touching a capital, a digit or another letter are left out.
void add_words(std::set<std::string> &words, const std::string &text, const std::u32string &letters) {
  std::u32string w;
  bool mixed = false;
  for (char32_t c : decode(text) + U" ") {
    if (letters.find(c) != std::u32string::npos) {
      w += c;
    } else if (c > ' ' && c != '.' && c != ',' && c != ';' && c != ':' && c != '(' && c != ')') {
      mixed = true;
    } else {
      if (!mixed && w.size() >= 5) words.insert(encode(w));
      w.clear();
      mixed = false;
    }
  }
}

std::vector<std::string> licence_words() {
  std::set<std::string> words;
  const fs::path dir = "/usr/share/common-licenses";
  if (!fs::exists(dir)) return {};
  for (const auto &e : fs::directory_iterator(dir)) {
    if (e.is_symlink() || !e.is_regular_file()) continue;
    add_words(words, spell_peer::run("cat '" + e.path().string() + "'"), kEnglishLetters);
  }
  return {words.begin(), words.end()};
}

// The French letters of ISO-8859-1, the speller's encoding.
const std::u32string kFrenchLetters = U"abcdefghijklmnopqrstuvwxyz\u00e0\u00e2\u00e7\u00e8\u00e9\u00ea\u00eb\u00ee\u00ef\u00f4\u00f9\u00fb\u00fc";

// The words of the French manual pages of sections 1 and 8.
std::vector<std::string> manual_words() {
  std::set<std::string> words;
  for (const char *section : {"/usr/share/man/fr/man1", "/usr/share/man/fr/man8"}) {
    if (!fs::exists(section)) continue;
    std::vector<fs::path> pages;
    for (const auto &e : fs::directory_iterator(section))
      if (e.path().extension() == ".gz") pages.push_back(e.path());
    std::sort(pages.begin(), pages.end());
    for (const fs::path &p : pages) add_words(words, real_text::page_text(p.string()), kFrenchLetters);
  }
  return {words.begin(), words.end()};
}

// One edit of a word, letters taken from the language.
std::string typo(const std::string &word, const std::u32string &letters, std::mt19937 &rng) {
  std::u32string t = decode(word);
  const int kind = static_cast<int>(rng() % 4);
  const size_t at = rng() % t.size();
  char32_t letter = letters[rng() % letters.size()];
  if (letter == t[at]) letter = letters[(letters.find(letter) + 1) % letters.size()];
  if (kind == 0) t.erase(at, 1);
  else if (kind == 1) t.insert(t.begin() + static_cast<long>(at), letter);
  else if (kind == 2 || at + 1 >= t.size() || t[at] == t[at + 1]) t[at] = letter;
  else std::swap(t[at], t[at + 1]);
  return encode(t);
}

std::string joined(const std::vector<std::string> &words) {
  std::string out;
  for (const std::string &w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

bool starts_character(const std::string &s, int32_t at) {
  return at >= 0 && static_cast<size_t>(at) <= s.size() &&
         (static_cast<size_t>(at) == s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80);
}

// The words of the list that hunspell accepts with the dictionary (one a
// line in and out, its -G mode).
std::set<std::string> peer_accepts(const std::string &dictionary, const std::vector<std::string> &words) {
  const fs::path in = fs::temp_directory_path() / ("quv_query_real_data_" + std::to_string(getpid()));
  {
    std::ofstream f(in, std::ios::binary);
    for (const std::string &w : words) f << w << '\n';
  }
  std::istringstream out(spell_peer::run("hunspell -G -i utf-8 -d /usr/share/hunspell/" + dictionary + " < '" +
                                         in.string() + "' 2>/dev/null"));
  fs::remove(in);
  std::set<std::string> accepted;
  for (std::string line; std::getline(out, line);) accepted.insert(line);
  return accepted;
}

struct language_case {
  std::string name;
  std::string key;
  std::string dictionary;  // hunspell's
  std::u32string letters;
  std::vector<std::string> (*words)();
};

class QueryRealData : public ::testing::TestWithParam<language_case> {};

TEST_P(QueryRealData, RestoresRequestsAsOftenAsHunspell) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A rate over hundreds of requests: under the sanitizers it runs for
  // minutes; the same spelling paths run there in the unit suites and the
  // fuzz targets.
  GTEST_SKIP() << "a real-data rate, not run under the sanitizers";
#endif
  const language_case &lc = GetParam();
  if (!fs::exists(kConfig)) GTEST_SKIP() << "no " << kConfig;
  if (!spell_peer::have("hunspell")) GTEST_SKIP() << "no hunspell";
  const std::string peer = "hunspell -a -i utf-8 -d /usr/share/hunspell/" + lc.dictionary;
  if (!fs::exists("/usr/share/hunspell/" + lc.dictionary + ".dic"))
    GTEST_SKIP() << "no hunspell dictionary " << lc.dictionary;
  const std::vector<std::string> all = lc.words();
  if (all.empty()) GTEST_SKIP() << "no " << lc.name << " texts";
  ASSERT_GT(all.size(), 1000u);
  // The words hunspell knows, by its list mode: its pipe mode would make
  // suggestions for every word it refuses, minutes of work for the French
  // pages' thousands of names and English words.
  const std::set<std::string> accepted = peer_accepts(lc.dictionary, all);
  std::vector<std::string> known;
  for (const std::string &w : all)
    if (accepted.count(w) != 0) known.push_back(w);

  // Requests of 1 to 5 known words, one word of each given a typo.
  std::mt19937 rng(20261220u);
  std::shuffle(known.begin(), known.end(), rng);
  struct request {
    std::vector<std::string> intended, sent;
  };
  std::vector<request> requests;
  for (size_t at = 0, n = 1; at + n <= known.size() && requests.size() < 400; at += n, n = n % 5 + 1) {
    request r;
    r.intended.assign(known.begin() + static_cast<long>(at), known.begin() + static_cast<long>(at + n));
    r.sent = r.intended;
    const size_t wrong = rng() % n;
    r.sent[wrong] = typo(r.intended[wrong], lc.letters, rng);
    if (r.sent[wrong] != r.intended[wrong]) requests.push_back(r);
  }
  // hunspell's answer for every word sent.
  std::vector<std::string> asked;
  for (const request &r : requests) asked.insert(asked.end(), r.sent.begin(), r.sent.end());
  const auto answers = spell_peer::ask_peer(peer, asked);
  ASSERT_EQ(answers.size(), asked.size());
  std::map<std::string, spell_peer::peer_answer> answer_of;
  for (size_t i = 0; i < asked.size(); i++) answer_of[asked[i]] = answers[i];

  query_speller *qs = load_txt_query_speller(kConfig.c_str());
  ASSERT_NE(qs, nullptr);
  query_speller_context *context = create_default_context_query_speller(qs);
  ASSERT_EQ(set_active_key_query_speller_context(context, lc.key.c_str(), qs), 1);
  set_encoding_query_speller_context(context, 85);
  query_speller_engine *engine = init_query_speller_engine();
  query_speller_result *result = init_query_speller_result();
  d_string *out = init_d_string(256);
  size_t kept = 0, ours = 0, theirs = 0, split = 0;
  for (const request &r : requests) {
    // Only typos hunspell flags count.
    bool flagged = false;
    std::vector<std::string> peer_words;
    for (const std::string &w : r.sent) {
      const auto &a = answer_of[w];
      flagged = flagged || (!a.accepted && std::find(r.intended.begin(), r.intended.end(), w) == r.intended.end());
      peer_words.push_back(a.accepted || a.suggestions.empty() ? w : a.suggestions[0]);
    }
    if (!flagged) continue;
    kept++;
    const std::string sent = joined(r.sent), intended = joined(r.intended);
    if (joined(peer_words) == intended) theirs++;
    clear_d_string(out);
    apply_top_suggestions_query_speller(out, sent.c_str(), qs, context, engine, 0);
    if (intended == get_buff_d_string(out)) ours++;
    spell_query_query_speller(result, sent.c_str(), qs, context, engine);
    for (int32_t i = 0; i < nb_incorrect_words_query_speller_result(result); i++)
      if (!starts_character(sent, get_char_start_query_speller_result(i, result)) ||
          !starts_character(sent, get_char_end_query_speller_result(i, result) + 1))
        split++;
  }
  free_d_string(out);
  rm_query_speller_result(result, result->owner_tag);
  rm_query_speller_engine(engine, qs, engine->owner_tag);
  rm_query_speller_context(context, context->owner_tag);
  rm_query_speller(qs, qs->owner_tag);
  ASSERT_GT(kept, 200u);
  const double ours_rate = 100.0 * static_cast<double>(ours) / static_cast<double>(kept);
  const double peer_rate = 100.0 * static_cast<double>(theirs) / static_cast<double>(kept);
  std::printf("%zu %s requests: en.qspeller restores %.1f%%, hunspell's first suggestions %.1f%%\n",
              kept, lc.name.c_str(), ours_rate, peer_rate);
  EXPECT_GE(ours_rate, peer_rate - 2.0);
  EXPECT_EQ(split, 0u) << "spans that cut a UTF-8 character";
}

INSTANTIATE_TEST_SUITE_P(
    Languages, QueryRealData,
    ::testing::Values(language_case{"English", "en", "en_US", kEnglishLetters, licence_words},
                      language_case{"French", "fr", "fr", kFrenchLetters, manual_words}),
    [](const ::testing::TestParamInfo<language_case> &info) { return info.param.name; });

// French words with an apostrophe inside, elided articles and pronouns: the
// letter tokenizer cuts the request at the apostrophe, and the pieces must
// pass as they are or be corrected without a second apostrophe.
struct apostrophe_case {
  std::string name, sent, corrected;
};

void PrintTo(const apostrophe_case &c, std::ostream *os) { *os << '"' << c.sent << '"'; }

class FrenchApostrophes : public ::testing::TestWithParam<apostrophe_case> {};

TEST_P(FrenchApostrophes, KeepOneApostrophe) {
  if (!fs::exists(kConfig)) GTEST_SKIP() << "no " << kConfig;
  const apostrophe_case &c = GetParam();
  query_speller *qs = load_txt_query_speller(kConfig.c_str());
  ASSERT_NE(qs, nullptr);
  query_speller_context *context = create_default_context_query_speller(qs);
  ASSERT_EQ(set_active_key_query_speller_context(context, "fr", qs), 1);
  set_encoding_query_speller_context(context, 85);
  query_speller_engine *engine = init_query_speller_engine();
  d_string *out = init_d_string(256);
  apply_top_suggestions_query_speller(out, c.sent.c_str(), qs, context, engine, 0);
  EXPECT_EQ(std::string(get_buff_d_string(out)), c.corrected);
  free_d_string(out);
  rm_query_speller_engine(engine, qs, engine->owner_tag);
  rm_query_speller_context(context, context->owner_tag);
  rm_query_speller(qs, qs->owner_tag);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, FrenchApostrophes,
    ::testing::Values(apostrophe_case{"Aujourdhui", "aujourd'hui", "aujourd'hui"},
                      apostrophe_case{"Prudhomme", "prud'homme", "prud'homme"},
                      apostrophe_case{"Entrouvert", "porte entr'ouverte", "porte entr'ouverte"},
                      apostrophe_case{"Quelquun", "quelqu'un", "quelqu'un"},
                      apostrophe_case{"Lorsquil", "lorsqu'il chante", "lorsqu'il chante"},
                      apostrophe_case{"Presquile", "presqu'\u00eele", "presqu'\u00eele"},
                      apostrophe_case{"ElidedArticle", "l'optoin du fichier", "l'option du fichier"},
                      apostrophe_case{"ElidedPronoun", "qu'il chrche", "qu'il cherche"},
                      apostrophe_case{"TypoBeforeApostrophe", "aujurd'hui", "aujourd'hui"},
                      apostrophe_case{"ApostropheLeftOut", "aujourdhui", "aujourd'hui"}),
    [](const ::testing::TestParamInfo<apostrophe_case> &info) { return info.param.name; });

}  // namespace
