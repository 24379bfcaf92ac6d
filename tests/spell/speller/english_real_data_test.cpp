// The English speller on real typos, beside hunspell (run as a peer in its
// pipe mode): words of the fortunes that hunspell knows, each given one
// edit (a deletion, an insertion, a replacement or a transposition; some
// capitalised) or two, keeping only typos that hunspell refuses. The
// first suggestion must be the intended word about as often as hunspell's
// first, and the intended word must be among the first five as often.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/d_string.h"
#include "morphology/real_text.h"
#include "foundation/jeepsort.h"
#include "foundation/tables.h"
#include "spell/speller/speller.h"
#include "spell/speller/suggest_flow.h"
#include "hunspell_peer.h"

namespace {

namespace fs = std::filesystem;

const std::string kSpeller = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.latin1.speller";
const char *const kHunspellDic = "/usr/share/hunspell/en_US";

using real_text::run;

bool have(const std::string &program) {
  return run("command -v " + program + " 2>/dev/null").find(program) != std::string::npos;
}

// The distinct lower-case words of the English fortunes, 4 letters or more.
std::vector<std::string> fortune_words() {
  std::set<std::string> words;
  const fs::path dir = "/usr/share/games/fortunes";
  if (!fs::exists(dir)) return {};
  for (const auto &e : fs::directory_iterator(dir)) {
    if (!real_text::own_fortune_file(e)) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::string w;
    char c;
    while (in.get(c)) {
      if (c >= 'a' && c <= 'z') {
        w += c;
        continue;
      }
      if (!(c >= 'A' && c <= 'Z') && w.size() >= 4) words.insert(w);
      if (c >= 'A' && c <= 'Z') {
        // a word with a capital inside is a name or an acronym
        while (in.get(c) && std::isalpha(static_cast<unsigned char>(c))) {
        }
      }
      w.clear();
    }
  }
  return {words.begin(), words.end()};
}

// One or two random edits of the word.
std::string typo(const std::string &word, int edits, std::mt19937 &rng) {
  std::string t = word;
  for (int e = 0; e < edits; ++e) {
    const int kind = static_cast<int>(rng() % 4);
    const size_t at = rng() % t.size();
    const char letter = static_cast<char>('a' + rng() % 26);
    if (kind == 0 && t.size() > 2) {
      t.erase(at, 1);
    } else if (kind == 1) {
      t.insert(t.begin() + static_cast<long>(at), letter);
    } else if (kind == 2) {
      t[at] = letter == t[at] ? (letter == 'z' ? 'a' : letter + 1) : letter;
    } else if (at + 1 < t.size() && t[at] != t[at + 1]) {
      std::swap(t[at], t[at + 1]);
    } else {
      t[at] = letter == t[at] ? (letter == 'z' ? 'a' : letter + 1) : letter;
    }
  }
  return t;
}

struct rates {
  double first = 0, five = 0;
};

rates score(const std::vector<std::vector<std::string>> &answers,
            const std::vector<std::string> &intended) {
  rates r;
  for (size_t i = 0; i < intended.size(); ++i) {
    const auto &a = answers[i];
    if (!a.empty() && a[0] == intended[i]) r.first += 1;
    if (std::find(a.begin(), a.begin() + std::min<size_t>(5, a.size()), intended[i]) != a.end())
      r.five += 1;
  }
  r.first *= 100.0 / intended.size();
  r.five *= 100.0 / intended.size();
  return r;
}

// The fortune words hunspell accepts, asked once for both cases.
const std::vector<std::string> &known_words(const std::string &hunspell) {
  static const std::vector<std::string> words = [&hunspell] {
    // A fixed sample of the words is enough, and keeps the peer's work short.
    std::vector<std::string> all = fortune_words(), known;
    std::mt19937 rng(1220u);
    std::shuffle(all.begin(), all.end(), rng);
    if (all.size() > 5000) all.resize(5000);
    std::sort(all.begin(), all.end());
    const auto answers = ask_peer(hunspell, all);
    for (size_t i = 0; i < all.size() && i < answers.size(); ++i)
      if (answers[i].accepted) known.push_back(all[i]);
    return known;
  }();
  return words;
}

class EnglishRealData : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kSpeller)) GTEST_SKIP() << "no " << kSpeller;
    if (!have("hunspell")) GTEST_SKIP() << "no hunspell";
    hunspell_ = std::string("hunspell -a -d ") + kHunspellDic;
    words_ = known_words(hunspell_);
    if (words_.size() < 1000) GTEST_SKIP() << "too few fortune words";
    sp_ = load_speller(kSpeller.c_str());
    ASSERT_NE(sp_, nullptr);
  }
  void TearDown() override {
    if (sp_ != nullptr) rm_speller(sp_, 0);
  }

  // Typos of `count` words with `edits` edits each, refused by hunspell;
  // the figures of hunspell, of aspell when present, and ours.
  void run_case(int edits, size_t count, rates *ours, rates *peer) {
    std::mt19937 rng(20261220u + static_cast<unsigned>(edits));
    std::vector<std::string> typos, intended;
    std::vector<size_t> order(words_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (size_t k = 0; k < order.size() && typos.size() < count * 2; ++k) {
      std::string w = words_[order[k]];
      std::string t = typo(w, edits, rng);
      if (typos.size() % 5 == 0) {
        w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
        t[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
      }
      if (t == w) continue;
      typos.push_back(t);
      intended.push_back(w);
    }
    const auto answers = ask_peer(hunspell_, typos);
    ASSERT_EQ(answers.size(), typos.size());
    std::vector<std::string> kept_typos, kept_intended;
    std::vector<std::vector<std::string>> peer_lists, our_lists;
    for (size_t i = 0; i < typos.size() && kept_typos.size() < count; ++i) {
      if (answers[i].accepted) continue;
      kept_typos.push_back(typos[i]);
      kept_intended.push_back(intended[i]);
      peer_lists.push_back(answers[i].suggestions);
    }
    d_string *text = init_d_string(100);
    dl_tab *offsets = init_dl_tab(20);
    df_tab *costs = init_df_tab(20);
    editd_float_engine *engine = init_editd_float_engine(50, 50);
    for (const std::string &t : kept_typos) {
      const uint32_t n = suggest_correction_with_cost_speller(text, offsets, costs, 0, t.c_str(),
                                                              sp_, nullptr, engine);
      std::vector<std::string> list;
      for (uint32_t k = 0; k < n; ++k) list.emplace_back(text->buffer + get_at_dl_tab(offsets, k));
      our_lists.push_back(list);
    }
    free_editd_float_engine(engine);
    free_df_tab(costs);
    free_dl_tab(offsets);
    free_d_string(text);
    *ours = score(our_lists, kept_intended);
    *peer = score(peer_lists, kept_intended);
    std::string aspell_note = "aspell-en not installed";
    if (have("aspell") && run("aspell dicts 2>/dev/null").find("en") != std::string::npos) {
      const auto a = ask_peer("aspell -a -l en", kept_typos);
      if (a.size() == kept_typos.size()) {
        std::vector<std::vector<std::string>> lists;
        for (const auto &x : a) lists.push_back(x.suggestions);
        const rates r = score(lists, kept_intended);
        char note[80];
        std::snprintf(note, sizeof note, "aspell first %.1f%%, first five %.1f%%", r.first, r.five);
        aspell_note = note;
      }
    }
    std::printf("%d edit(s), %zu typos: ours first %.1f%%, first five %.1f%%; hunspell first "
                "%.1f%%, first five %.1f%%; %s\n",
                edits, kept_typos.size(), ours->first, ours->five, peer->first, peer->five,
                aspell_note.c_str());
  }

  std::string hunspell_;
  std::vector<std::string> words_;
  speller *sp_ = nullptr;
};

TEST_F(EnglishRealData, OneEditRanksTheIntendedWordAsHunspellDoes) {
  rates ours, peer;
  run_case(1, 400, &ours, &peer);
  EXPECT_GE(ours.first, peer.first - 3.0);
  EXPECT_GE(ours.five, peer.five - 2.0);
}

TEST_F(EnglishRealData, TwoEditsFindTheIntendedWordAsOften) {
  rates ours, peer;
  run_case(2, 200, &ours, &peer);
  EXPECT_GE(ours.five, peer.five);
}

}  // namespace
