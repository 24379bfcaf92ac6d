// Dictionary transducers: how lines become aligned pairs, the block build
// and its merges, refused lines, and the wamerican pairs beside OpenFst's
// minimal automaton of the encoded pairs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fst/props.h"
#include "fst/layouts/tr_l143.h"
#include "grammar/fso_algorithms/command_output.h"
#include "grammar/fso_algorithms/dictionary_transducers.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

using Path = std::vector<std::pair<int, uint32_t>>;  // (input byte, output label)

// Every accepted path of an acyclic transducer.
void paths_from(const TR_L143 *tr, uint32_t s, Path &path, std::set<Path> &out) {
  if (tr->state[s].type != 0) out.insert(path);
  for (const cell_tr_l143 *c = tr->state[s].first; c != nullptr; c = c->next) {
    path.emplace_back(static_cast<int>(cel_g1_l143(c)), c->output);
    paths_from(tr, cel_d_l143(c), path, out);
    path.pop_back();
  }
}

std::set<Path> relation(const TR_L143 *tr) {
  std::set<Path> out;
  Path path;
  if (tr->nb_states > 0) paths_from(tr, 0, path, out);
  return out;
}

FILE *stream_of(const std::string &text) {
  FILE *f = tmpfile();
  fwrite(text.data(), 1, text.size(), f);
  rewind(f);
  return f;
}

TR_L143 *words(const std::string &text, uint32_t block, char pad) {
  FILE *f = stream_of(text);
  testing::internal::CaptureStderr();
  TR_L143 *tr = dictrans_tr_l143(f, block, ',', pad);
  testing::internal::GetCapturedStderr();
  fclose(f);
  return tr;
}

struct LineCase {
  const char *name;
  std::string line;
  char pad;
  Path pairs;
};

class WordLines : public testing::TestWithParam<LineCase> {};

TEST_P(WordLines, BecomePaddedPairs) {
  const auto &c = GetParam();
  TR_L143 *tr = words(c.line + "\n", 10, c.pad);
  ASSERT_NE(tr, nullptr);
  EXPECT_EQ(relation(tr), std::set<Path>{c.pairs});
  EXPECT_EQ(tr->output_type, TR_L143_OUT_CHAR);
  rm_tr_l143(tr, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WordLines,
    testing::Values(LineCase{"output_padded", "ab,x", '-', {{'a', 'x'}, {'b', '-'}}},
                    LineCase{"input_padded", "a,xy", '-', {{'a', 'x'}, {'-', 'y'}}},
                    LineCase{"output_padded_with_0", "ab,x", 0, {{'a', 'x'}, {'b', 0}}},
                    // A word padded with byte 0 still ends after its own bytes.
                    LineCase{"input_padded_with_0", "a,xy", 0, {{'a', 'x'}}},
                    LineCase{"crlf", "ab,cd\r", 0, {{'a', 'c'}, {'b', 'd'}}},
                    LineCase{"second_separator_is_output", "a,b,", '-', {{'a', 'b'}, {'-', ','}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AlignedLines, OutputsByKind) {
  FILE *f = stream_of("a:12;b:7;\n\nc:-3;\n");
  TR_L143 *tr = lst_aligned_tr_l143(f, ':', ';', TR_L143_OUT_INT, nullptr, nullptr, 100);
  fclose(f);
  ASSERT_NE(tr, nullptr);
  EXPECT_EQ(relation(tr), (std::set<Path>{{{'a', 12}, {'b', 7}}, {{'c', uint32_t(-3)}}}));
  rm_tr_l143(tr, 0);
  // CHAR outputs: the byte after the separator, the next pair two bytes on.
  f = stream_of("a:x;b:y;\n");
  testing::internal::CaptureStderr();
  tr = dictrans_aligned_tr_l143(f, 10, ':', ';', TR_L143_OUT_CHAR, nullptr, nullptr);
  testing::internal::GetCapturedStderr();
  fclose(f);
  ASSERT_NE(tr, nullptr);
  EXPECT_EQ(relation(tr), (std::set<Path>{{{'a', 'x'}, {'b', 'y'}}}));
  rm_tr_l143(tr, 0);
}

TEST(DictionaryTransducer, AnyBlockSizeGivesTheMinimalTransducerOfAllLines) {
  std::string text;
  std::set<Path> expected;
  // 10 lines, one repeated in a later block.
  const std::vector<std::string> lines{"cat,CAT", "cart,CART", "cars,cars", "at,AT", "bat,BAT",
                                       "cat,CAT", "bart,BART", "a,A", "cats,CATS", "bats,BATS"};
  for (const auto &l : lines) {
    text += l + "\n";
    Path p;
    const size_t cut = l.find(',');
    for (size_t k = 0; k < cut; ++k) p.emplace_back(l[k], static_cast<unsigned char>(l[cut + 1 + k]));
    expected.insert(p);
  }
  uint32_t states = 0;
  for (uint32_t block : {1u, 2u, 3u, 4u, 10u, 100u}) {
    TR_L143 *tr = words(text, block, 0);
    ASSERT_NE(tr, nullptr) << block;
    EXPECT_EQ(relation(tr), expected) << block;
    if (states == 0) states = tr->nb_states;
    EXPECT_EQ(tr->nb_states, states) << block;
    EXPECT_EQ(tr->prop->acyclic, 1);
    EXPECT_EQ(tr->prop->minimal, 1);
    rm_tr_l143(tr, 0);
  }
}

TEST(DictionaryTransducer, EmptyStreamGivesStateZeroOnly) {
  TR_L143 *tr = words("", 4, 0);
  ASSERT_NE(tr, nullptr);
  EXPECT_EQ(tr->nb_states, 1u);
  EXPECT_EQ(tr->nb_trans, 0u);
  EXPECT_EQ(tr->state[0].type, 0);
  rm_tr_l143(tr, 0);
}

TEST(DictionaryTransducer, ProgressOnTheErrorStream) {
  FILE *f = stream_of("a,b\nc,d\ne,f\n");
  testing::internal::CaptureStderr();
  TR_L143 *tr = dictrans_tr_l143(f, 2, ',', 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "0...2...4...done.\n");
  fclose(f);
  rm_tr_l143(tr, 0);
}

struct BadCase {
  const char *name;
  bool aligned;
  std::string text;
  std::string message;
};

class BadTransducerLines : public testing::TestWithParam<BadCase> {};

TEST_P(BadTransducerLines, AreReportedAndGiveNone) {
  const auto &c = GetParam();
  FILE *f = stream_of(c.text);
  RecordingHooks hooks;
  testing::internal::CaptureStderr();
  TR_L143 *tr = c.aligned ? dictrans_aligned_tr_l143(f, 2, ':', ';', TR_L143_OUT_INT, nullptr, nullptr)
                          : dictrans_tr_l143(f, 2, ',', '-');
  testing::internal::GetCapturedStderr();
  fclose(f);
  EXPECT_EQ(tr, nullptr);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_NE(hooks.reports()[0].text.find(c.message), std::string::npos) << hooks.reports()[0].text;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadTransducerLines,
    testing::Values(BadCase{"no_separator", false, "a,b\nc,d\nnone\n",
                            "the input line none has no seperator ,"},
                    BadCase{"aligned_no_separator", true, "a:1;bc\n",
                            "the input line a:1;bc has no seperator :"},
                    BadCase{"aligned_cut_after_byte", true, "a", "has no seperator :"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// wamerican: each word and its upper-case form.

TEST(DictionaryTransducerWamerican, RewritesEachWordWithTheStatesOfOpenFstsMinimum) {
  std::ifstream in("/usr/share/dict/american-english", std::ios::binary);
  if (!in) GTEST_SKIP() << "wamerican is not installed";
  if (command_output("command -v fstminimize").empty()) GTEST_SKIP() << "libfst-tools is not installed";
  const auto dir = quv_test::scratch_dir("dictrans_");
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string text;
  for (std::string w; std::getline(in, w);) {
    std::string upper = w;
    for (char &ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    pairs.emplace_back(w, upper);
    text += w + "," + upper + "\n";
  }
  TR_L143 *tr = words(text, 65536, 0);
  ASSERT_NE(tr, nullptr);
  size_t wrong = 0;
  for (const auto &[w, upper] : pairs) {
    Path p;
    for (size_t k = 0; k < w.size(); ++k) p.emplace_back(static_cast<unsigned char>(w[k]), static_cast<unsigned char>(upper[k]));
    // Walk the path.
    uint32_t s = 0;
    bool ok = true;
    for (auto [i, o] : p) {
      const cell_tr_l143 *c = tr->state[s].first;
      while (c != nullptr && !(cel_g1_l143(c) == static_cast<uint32_t>(i) && c->output == o)) c = c->next;
      if (c == nullptr) {
        ok = false;
        break;
      }
      s = cel_d_l143(c);
    }
    if (!ok || tr->state[s].type == 0) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
  // The trie of the encoded pairs (one label per pair), made minimal by
  // OpenFst.
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> trie;
  std::set<uint32_t> finals;
  uint32_t next = 1;
  for (const auto &[w, upper] : pairs) {
    uint32_t s = 0;
    for (size_t k = 0; k < w.size(); ++k) {
      const uint32_t label = static_cast<unsigned char>(w[k]) * 256u + static_cast<unsigned char>(upper[k]) + 1;
      auto [it, added] = trie.emplace(std::make_pair(s, label), next);
      if (added) ++next;
      s = it->second;
    }
    finals.insert(s);
  }
  {
    std::ofstream t(dir / "pairs.txt");
    for (const auto &[key, to] : trie) t << key.first << '\t' << to << '\t' << key.second << '\n';
    for (uint32_t f : finals) t << f << '\n';
  }
  const std::string d = dir.string();
  const std::string info = command_output("fstcompile --acceptor " + d + "/pairs.txt | fstdeterminize | fstminimize | fstinfo");
  const size_t at = info.find("# of states");
  ASSERT_NE(at, std::string::npos) << info;
  const uint32_t openfst = static_cast<uint32_t>(std::stoul(info.substr(info.find_first_of("0123456789", at))));
  EXPECT_EQ(tr->nb_states, openfst);
  rm_tr_l143(tr, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
