// The table lexer over 10 MB of licence text beside a flex scanner of the
// same rules (bench/tlex_flex_peer.l): words, numbers, blanks ignored, any
// other byte alone. Both count the tokens and their bytes; the counts must
// agree.
//
// The rules "[A-Za-z]+", "[0-9]+" and "[ \t\n\r]+" are regex rules; the
// benchmark hands the builder acceptors of "set, one or more times" made
// here, so that it measures lexing whatever compiles patterns.
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "fst/layouts/at_l13.h"
#include "grammar/tlex/tlex.h"
#include "grammar/tlex/tlex_builder.h"
#include "tokenize/set_tab_regset.h"

extern "C" int tlexpeer_count(char *buffer, size_t length, long *tokens, long *bytes);

namespace {

std::string read_whole(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// 10 MB of Debian's licence texts, repeated; two NUL bytes after it (flex
// scans the buffer in place).
std::string &corpus() {
  static std::string text = [] {
    std::string pieces;
    const char *dir = "/usr/share/common-licenses";
    if (DIR *d = opendir(dir)) {
      while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::string t = read_whole(std::string(dir) + "/" + e->d_name);
        if (t.find('\0') == std::string::npos) pieces += t;
      }
      closedir(d);
    }
    std::string out;
    const size_t want = 10u << 20;
    while (!pieces.empty() && out.size() < want) out += pieces;
    out.resize(want);
    out.push_back('\0');
    out.push_back('\0');
    return out;
  }();
  return text;
}

size_t corpus_length() { return corpus().size() - 2; }

// "[set]+": state 0 and state 1 both step into state 1 on every member.
AT_L13 *one_or_more(const char *pattern, treg_engine *) {
  std::string set(pattern);
  if (set.size() < 2 || set.back() != '+') return nullptr;
  set.pop_back();
  unsigned char members[256];
  if (set_tab_regset(members, set.c_str()) == 0) return nullptr;
  AT_L13 *aut = init_at_l13(2);
  add_state_atl13(aut);
  add_state_atl13(aut);
  for (uint32_t c = 1; c < 256; ++c)
    if (members[c] != 0) {
      add_tr_atl13_ordered(aut, 0, c, 1);
      add_tr_atl13_ordered(aut, 1, c, 1);
    }
  aut->state[1].type = AT_L13_FINAL;
  return aut;
}

// The catch-all rule of the lexer: up to byte 252 (the regular
// expressions' input bytes) the lexer state leaves byte values free for the
// direct-access layout's marks; up to 255, like flex's ".", every byte but
// NUL is used and the state is walked through its rows.
tlex *make_licence_lexer(const char *other) {
  set_regex_compiler_tlex_builder(one_or_more);
  tlex_builder *b = init_tlex_builder();
  set_state_tlex_builder(b, 0, 0);
  unsigned char scratch[256];
  add_regex_tlex_builder(b, 0, "[A-Za-z]+", 0, "WORD", nullptr, nullptr);
  add_regex_tlex_builder(b, 0, "[0-9]+", 0, "NUMBER", nullptr, nullptr);
  add_regex_tlex_builder(b, 0, "[ \t\n\r]+", 0, "__ignore", nullptr, nullptr);
  add_regset_tlex_builder(b, 0, other, 0, "OTHER", scratch);
  tlex *made = compile_tlex_tlex_builder(b);
  rm_tlex_builder(b, 0);
  return made;
}

tlex *licence_lexer(bool every_byte) {
  static tlex *direct = make_licence_lexer("[\\x01-\\x08\\x0b\\x0c\\x0e-\\x1f!-/:-@[-`{-\\xfc]");
  static tlex *rows = make_licence_lexer("[\\x01-\\x08\\x0b\\x0c\\x0e-\\x1f!-/:-@[-`{-\\xff]");
  return every_byte ? rows : direct;
}

void count_tlex(const tlex *lexer, long *tokens, long *bytes) {
  tlex_token *token = init_tlex_token();
  long n = 0, sum = 0;
  for (int32_t more = first_token_tlex(token, corpus().c_str(), lexer, nullptr); more != 0;
       more = next_token_tlex(token, lexer, nullptr)) {
    ++n;
    sum += token->length;
  }
  rm_tlex_token(token, 0);
  *tokens = n;
  *bytes = sum;
}

void count_flex(long *tokens, long *bytes) {
  tlexpeer_count(corpus().data(), corpus_length(), tokens, bytes);
}

bool counts_agree(benchmark::State &state) {
  long c = 0, d = 0;
  count_flex(&c, &d);
  for (bool every_byte : {false, true}) {
    long a = 0, b = 0;
    count_tlex(licence_lexer(every_byte), &a, &b);
    if (a != c || b != d || a == 0) {
      state.SkipWithError("the table lexer and flex disagree on the tokens");
      return false;
    }
  }
  return true;
}

// Argument 0: the catch-all up to byte 252 (direct-access layout); 1: up to
// byte 255 (rows).
void BM_TlexLicenceText(benchmark::State &state) {
  if (!counts_agree(state)) return;
  const tlex *lexer = licence_lexer(state.range(0) != 0);
  long tokens = 0, bytes = 0;
  for (auto _ : state) {
    count_tlex(lexer, &tokens, &bytes);
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus_length()));
  state.counters["tokens"] = static_cast<double>(tokens);
}

void BM_FlexLicenceText(benchmark::State &state) {
  if (!counts_agree(state)) return;
  long tokens = 0, bytes = 0;
  for (auto _ : state) {
    count_flex(&tokens, &bytes);
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus_length()));
  state.counters["tokens"] = static_cast<double>(tokens);
}

}  // namespace

BENCHMARK(BM_TlexLicenceText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlexLicenceText)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
