// The multi-language speller spell.ms on real sentences beside hunspell
// (run as a peer in its pipe mode): German sentences of fortunes-de and
// French sentences of manpages-fr, in ISO-8859-1, that hunspell takes for
// its language (nine words in ten accepted), each given one typo (a
// deletion, an insertion, a replacement or a transposition inside a word
// of five letters or more that hunspell knows, kept only when hunspell
// refuses it). spell.ms must pick the sentence's language among English,
// French and German for 95% of them, and its first suggestion for the typo
// must be the intended word within 5 points as often as hunspell's first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "morphology/real_text.h"
#include "multi_speller_fixtures.h"
#include "spell/speller/multi_speller.h"
#include "spell/speller/thread_speller.h"
#include "support/spell_peer.h"
#include "tokenize/sent_info.h"

namespace {

using spell_peer::ask_peer;
using spell_peer::peer_answer;

using multi_test::corrections;
using multi_test::kEnglish;
using multi_test::kFrench;
using multi_test::kGerman;

const std::string kSpeller = std::string(QUV_BUILD_ROOT) + "/misc/zxine/spell.ms";
constexpr size_t kCases = 300;

bool latin1_letter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xc0 && c != 0xd7 && c != 0xf7);
}

// The text in ISO-8859-1; false when a character lies outside it.
bool to_latin1(const std::string &utf8, std::string *out) {
  out->clear();
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if ((c == 0xc2 || c == 0xc3) && i + 1 < utf8.size()) {
      const unsigned char d = static_cast<unsigned char>(utf8[++i]);
      out->push_back(static_cast<char>(((c & 0x03) << 6) | (d & 0x3f)));
    } else {
      return false;
    }
  }
  return true;
}

// The sentences of a running text: cut after '.', '!' or '?' and a blank.
void add_sentences(const std::string &text, std::vector<std::string> *out) {
  std::string flat;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (blank && (flat.empty() || flat.back() == ' ')) continue;
    flat.push_back(blank ? ' ' : c);
  }
  size_t from = 0;
  for (size_t i = 0; i + 1 < flat.size(); ++i) {
    if ((flat[i] == '.' || flat[i] == '!' || flat[i] == '?') && flat[i + 1] == ' ') {
      out->push_back(flat.substr(from, i + 1 - from));
      from = i + 2;
    }
  }
  if (from < flat.size()) out->push_back(flat.substr(from));
}

struct word_span {
  size_t start, length;
};

std::vector<word_span> words_of(const std::string &s) {
  std::vector<word_span> out;
  for (size_t i = 0; i < s.size();) {
    if (!latin1_letter(static_cast<unsigned char>(s[i]))) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < s.size() && latin1_letter(static_cast<unsigned char>(s[j]))) ++j;
    out.push_back({i, j - i});
    i = j;
  }
  return out;
}

// Sentences of 6 words or more, mostly letters, in ISO-8859-1.
std::vector<std::string> usable(const std::vector<std::string> &utf8) {
  std::vector<std::string> out;
  std::string s;
  for (const std::string &u : utf8) {
    if (u.size() > 200 || !to_latin1(u, &s)) continue;
    const std::vector<word_span> words = words_of(s);
    size_t letters = 0;
    for (const word_span &w : words) letters += w.length;
    const size_t visible = static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return c != ' '; }));
    if (words.size() >= 6 && letters * 10 >= visible * 7) out.push_back(s);
  }
  return out;
}

std::vector<std::string> german_sentences() {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path dir = "/usr/share/games/fortunes/de";
  if (!std::filesystem::exists(dir)) return {};
  for (const auto &e : std::filesystem::directory_iterator(dir))
    if (real_text::own_fortune_file(e)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> out;
  for (const auto &f : files) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    size_t from = 0;
    while (from < all.size()) {
      size_t end = all.find("\n%\n", from);
      if (end == std::string::npos) end = all.size();
      add_sentences(all.substr(from, end - from), &out);
      from = end + 3;
    }
  }
  return usable(out);
}

std::vector<std::string> french_sentences() {
  std::vector<std::filesystem::path> pages;
  for (const char *section : {"/usr/share/man/fr/man1", "/usr/share/man/fr/man8"}) {
    if (!std::filesystem::exists(section)) continue;
    for (const auto &e : std::filesystem::directory_iterator(section))
      if (e.path().extension() == ".gz") pages.push_back(e.path());
  }
  std::sort(pages.begin(), pages.end());
  std::vector<std::string> out;
  for (const auto &p : pages) add_sentences(real_text::page_text(p.string()), &out);
  return usable(out);
}

struct typo_case {
  std::string sentence;  // with the typo
  std::string word;      // intended
  size_t start;          // of the typo
  std::string hunspell_first;
};

std::string make_typo(const std::string &w, std::mt19937 &rng) {
  const int kind = static_cast<int>(rng() % 4);
  const size_t at = 1 + rng() % (w.size() - 2);
  const char letter = static_cast<char>('a' + rng() % 26);
  std::string t = w;
  if (kind == 0) std::swap(t[at], t[at + 1]);
  if (kind == 1) t.erase(at, 1);
  if (kind == 2) t[at] = letter;
  if (kind == 3) t.insert(t.begin() + static_cast<long>(at), letter);
  return t;
}

// Sentences hunspell takes for its language, each with one typo it refuses.
std::vector<typo_case> typo_cases(std::vector<std::string> sentences, const std::string &hunspell) {
  std::mt19937 rng(66);
  std::shuffle(sentences.begin(), sentences.end(), rng);
  sentences.resize(std::min(sentences.size(), 3 * kCases));
  std::vector<std::string> all;
  for (const std::string &s : sentences)
    for (const word_span &w : words_of(s)) all.push_back(s.substr(w.start, w.length));
  const std::vector<peer_answer> known = ask_peer(hunspell, all);
  std::vector<typo_case> candidates;
  size_t k = 0;
  for (const std::string &s : sentences) {
    const std::vector<word_span> words = words_of(s);
    std::vector<word_span> pickable;
    size_t accepted = 0;
    for (const word_span &w : words) {
      const bool ok = k < known.size() && known[k++].accepted;
      accepted += ok;
      const std::string text = s.substr(w.start, w.length);
      const bool capitals_inside = std::any_of(text.begin() + 1, text.end(), [](char c) {
        return c >= 'A' && c <= 'Z';
      });
      if (ok && w.length >= 5 && !capitals_inside) pickable.push_back(w);
    }
    if (accepted * 10 < words.size() * 9 || pickable.empty()) continue;
    const word_span w = pickable[rng() % pickable.size()];
    const std::string word = s.substr(w.start, w.length);
    const std::string typo = make_typo(word, rng);
    if (typo == word) continue;
    candidates.push_back({s.substr(0, w.start) + typo + s.substr(w.start + w.length), word,
                          w.start, typo});
  }
  std::vector<std::string> typos;
  for (const typo_case &c : candidates) typos.push_back(c.hunspell_first);  // the typo itself
  const std::vector<peer_answer> answers = ask_peer(hunspell, typos);
  std::vector<typo_case> out;
  for (size_t i = 0; i < candidates.size() && i < answers.size() && out.size() < kCases; ++i) {
    if (answers[i].accepted) continue;
    typo_case c = candidates[i];
    c.hunspell_first = answers[i].suggestions.empty() ? "" : answers[i].suggestions[0];
    out.push_back(c);
  }
  return out;
}

struct LanguageCase {
  const char *name;
  int32_t id;
  const char *dictionary;
  std::vector<std::string> (*sentences)();
};

const LanguageCase kLanguages[] = {
    {"GermanFortunes", kGerman, "/usr/share/hunspell/de_DE", german_sentences},
    {"FrenchManualPages", kFrench, "/usr/share/hunspell/fr_FR", french_sentences},
};

class MultiRealData : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(MultiRealData, PicksTheLanguageAndCorrectsAsHunspellDoes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A rate over thousands of corrections: under the sanitizers it runs for
  // minutes; the same spelling paths run there in the unit suites and the
  // fuzz targets.
  GTEST_SKIP() << "a real-data rate, not run under the sanitizers";
#endif
  const LanguageCase &l = GetParam();
  if (!std::filesystem::exists(kSpeller) ||
      !std::filesystem::exists(std::string(l.dictionary) + ".dic") ||
      real_text::run("command -v hunspell").empty())
    GTEST_SKIP() << "spell.ms, hunspell or its dictionary missing (scripts/install-deps.sh)";
  const std::vector<typo_case> cases =
      typo_cases(l.sentences(), std::string("hunspell -a -i ISO-8859-1 -d ") + l.dictionary);
  ASSERT_GE(cases.size(), kCases / 2) << "too few sentences";

  multi_speller *ms = load_multi_speller(kSpeller.c_str(), 1);
  ASSERT_NE(ms, nullptr);
  tokenizer_o *tk = get_tokenizer_multi_speller(ms);
  thread_speller_engine *engine = init_thread_speller_engine();
  sent_info *si = init_sent_info();
  const int32_t candidates[] = {kEnglish, kFrench, kGerman, 1};
  size_t language = 0, ours = 0, theirs = 0;
  for (const typo_case &c : cases) {
    clear_sent_info(si);
    tokenize_to_sent_info(si, c.sentence.c_str(), tk);
    language += isin_lang_filter_multi_speller(si, candidates, ms) == l.id;
    std::string text = c.sentence;
    corrections r;
    const uint32_t n = spell_and_correct_all_multi_speller(
        r.spans, r.offsets, r.counts, r.first_slots, r.suggestion_offsets, r.suggestions, nullptr,
        si, text.data(), ms, 1, candidates, 0, 2, 1, 0, nullptr, engine, nullptr);
    for (uint32_t k = 0; k < n; ++k) {
      if (static_cast<size_t>(get_at_dl_tab(r.offsets, 2 * k)) != c.start) continue;
      const std::vector<std::string> s = r.of(k);
      ours += !s.empty() && s[0] == c.word;
    }
    theirs += c.hunspell_first == c.word;
  }
  rm_sent_info(si, tk, 0);
  rm_thread_speller_engine(engine, 0);
  rm_multi_speller(ms, 1);

  const double total = static_cast<double>(cases.size());
  const double picked = 100.0 * static_cast<double>(language) / total;
  const double our_rate = 100.0 * static_cast<double>(ours) / total;
  const double their_rate = 100.0 * static_cast<double>(theirs) / total;
  RecordProperty("sentences", static_cast<int>(cases.size()));
  std::printf("%s: %zu sentences, language %.1f%%, first suggestion %.1f%% (hunspell %.1f%%)\n",
              l.name, cases.size(), picked, our_rate, their_rate);
  EXPECT_GE(picked, 95.0);
  EXPECT_GE(our_rate, their_rate - 5.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, MultiRealData, ::testing::ValuesIn(kLanguages),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
