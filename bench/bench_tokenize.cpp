// Tokenizers over 10 MB of licence and fortune text beside ICU's break
// iterators, the English tagger's word tokenizer and the English sentence
// tokenizer the rule files use, pattern-set matching of 100,000 wamerican words beside
// pyahocorasick (python3-ahocorasick), and the allocations of
// tokenize_to_sent_info per sentence once warm.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <malloc.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/layouts/at_l13.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/fpat.h"
#include "tokenize/gram_tokenizer.h"
#include "tokenize/sent_info.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

std::string read_whole(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool valid_utf8(const std::string &s) {
  UErrorCode status = U_ZERO_ERROR;
  UText *ut = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
  utext_close(ut);
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (int k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// 10 MB of licences and fortunes (valid UTF-8 files without NUL bytes).
const std::string &corpus() {
  static const std::string text = [] {
    std::string pieces;
    for (const char *dir : {"/usr/share/common-licenses", "/usr/share/games/fortunes"}) {
      if (DIR *d = opendir(dir)) {
        while (dirent *e = readdir(d)) {
          std::string name = e->d_name;
          if (name[0] == '.' || name.find(".dat") != std::string::npos) continue;
          std::string t = read_whole(std::string(dir) + "/" + name);
          if (t.find('\0') == std::string::npos && valid_utf8(t)) pieces += t;
        }
        closedir(d);
      }
    }
    std::string out;
    while (out.size() < 10u << 20) out += pieces;
    out.resize(10u << 20);
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
    if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
    return out;
  }();
  return text;
}

tokenizer_o *gram_tokenizer_of_rules() {
  FILE *f = tmpfile();
  std::fputs("ALPHABETIC=[a-zA-Z]\nSEPERATOR=[-.,;:!?'\"()]\nDIGIT=[0-9]\nLANGUAGE=ENGLISH\n", f);
  std::rewind(f);
  gram_tokenizer *g = read_ascii_gram_tokenizer(f);
  std::fclose(f);
  return gram_tokenizer_to_tokenizer_o(g);
}

void count_tokens(benchmark::State &state, tokenizer_o *tk) {
  const std::string &text = corpus();
  token *t = tk->getToken(tk);
  size_t n = 0;
  for (auto _ : state) {
    n = 0;
    for (token *r = tk->first_token(tk, t, text.c_str()); r; r = tk->next_token(tk, t, text.c_str()))
      ++n;
    benchmark::DoNotOptimize(n);
  }
  state.counters["tokens"] = static_cast<double>(n);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  tk->rmToken(tk, t, 0);
}

void BM_CharsetTokenizer(benchmark::State &state) {
  static tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  count_tokens(state, tk);
}

void BM_GrammarFileTokenizer(benchmark::State &state) {
  static tokenizer_o *tk = gram_tokenizer_of_rules();
  count_tokens(state, tk);
}

void icu_breaks(benchmark::State &state, UBreakIteratorType type, bool words_only) {
  const std::string &text = corpus();
  UErrorCode status = U_ZERO_ERROR;
  UText *ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  UBreakIterator *bi = ubrk_open(type, "en", nullptr, 0, &status);
  size_t n = 0;
  for (auto _ : state) {
    ubrk_setUText(bi, ut, &status);
    n = 0;
    for (int32_t b = ubrk_first(bi); (b = ubrk_next(bi)) != UBRK_DONE;)
      if (!words_only || ubrk_getRuleStatus(bi) >= UBRK_WORD_NUMBER) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.counters[words_only ? "tokens" : "sentences"] = static_cast<double>(n);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  ubrk_close(bi);
  utext_close(ut);
}

void BM_IcuWordBreaks(benchmark::State &state) { icu_breaks(state, UBRK_WORD, true); }
void BM_IcuSentenceBreaks(benchmark::State &state) { icu_breaks(state, UBRK_SENTENCE, false); }

// The sentences of the whole text, each iteration; `unlimited` lifts the
// sentence length limit.
void count_sentences(benchmark::State &state, sentence_tkzo *rec, bool unlimited) {
  const std::string &text = corpus();
  sentence_token *s = get_token_sentence_tkzo(rec);
  if (unlimited) s->unlimited = 1;
  size_t n = 0;
  for (auto _ : state) {
    n = 0;
    for (sentence_token *r = first_token_sentence_tkzo(s, text.c_str(), rec, nullptr); r;
         r = next_token_sentence_tkzo(s, text.c_str(), rec, nullptr))
      ++n;
    benchmark::DoNotOptimize(n);
  }
  state.counters["sentences"] = static_cast<double>(n);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  rm_token_sentence_tkzo(s, rec, 0);
}

void BM_SentencesOverGrammarFileTokenizer(benchmark::State &state) {
  static tokenizer_o *tk = gram_tokenizer_of_rules();
  static sentence_tkzo *rec = build_sentence_tkzo(tk);
  count_sentences(state, rec, true);
}

// The files the build makes: the English tagger's automaton word tokenizer
// and the English grammar-file sentence tokenizer.
tokenizer_o *english_words() {
  static tokenizer_o *tk = load_tokenizer_o(QUV_BUILD_DIR "/resources/oxle/en.words.tkzo");
  return tk;
}

void BM_EnglishWordTokenizer(benchmark::State &state) {
  if (english_words() == nullptr) {
    state.SkipWithError("no en.words.tkzo (build oxle_resources)");
    return;
  }
  count_tokens(state, english_words());
}

// Cut as the tagger cuts: sentences of at most the default length.
void BM_EnglishSentences(benchmark::State &state) {
  static sentence_tkzo *rec = load_sentence_tkzo(QUV_BUILD_DIR "/root/misc/zxine/en.utf8.stkzo");
  if (rec == nullptr) {
    state.SkipWithError("no en.utf8.stkzo");
    return;
  }
  count_sentences(state, rec, false);
}

std::vector<std::string> dictionary_words(size_t limit) {
  std::vector<std::string> words;
  std::ifstream in("/usr/share/dict/american-english");
  std::string w;
  while (words.size() < limit && std::getline(in, w))
    if (!w.empty()) words.push_back(w);
  return words;
}

fpat *word_set() {
  static fpat *f = [] {
    std::vector<std::string> words = dictionary_words(100000);
    d_strings *list = init_d_strings(static_cast<uint32_t>(words.size()));
    for (uint32_t i = 0; i < words.size(); ++i) set_at_d_strings(list, i, words[i].c_str());
    fpat *made = build_from_multiple_str_fpat(static_cast<uint32_t>(words.size()), list);
    rm_d_strings(list, 0);
    atd_fpat(made);  // direct-access tables for the matcher, as built sets get
    return made;
  }();
  return f;
}

// One MB of the corpus for the matchers.
const std::string &match_text() {
  static const std::string text = corpus().substr(0, 1u << 20);
  return text;
}

void BM_PatternSetMatch(benchmark::State &state) {
  fpat *f = word_set();
  const std::string &text = match_text();
  dl_tab *positions = init_dl_tab(1u << 20);
  dl_tab *values = init_dl_tab(1u << 19);
  int32_t n = 0;
  for (auto _ : state) {
    n = match_string_fpat(positions, nullptr, values, text.c_str(), f, static_cast<int32_t>(state.range(0)));
    benchmark::DoNotOptimize(n);
  }
  state.counters["matches"] = n;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  free_dl_tab(positions);
  free_dl_tab(values);
}

// pyahocorasick over the same words and text: every occurrence (iter) and
// the longest non-overlapping ones (iter_long); the time of the matching
// alone, measured inside the Python process.
void BM_PyAhoCorasick(benchmark::State &state) {
  static std::string words_path = [] {
    std::string path = "/tmp/bench_tokenize_words.txt";
    std::ofstream out(path);
    for (const std::string &w : dictionary_words(100000)) out << w << '\n';
    return path;
  }();
  static std::string text_path = [] {
    std::string path = "/tmp/bench_tokenize_text.txt";
    std::ofstream(path, std::ios::binary) << match_text();
    return path;
  }();
  std::string mode = state.range(0) == 0 ? "iter" : "iter_long";
  std::string script =
      "import ahocorasick,time,sys\n"
      "A=ahocorasick.Automaton()\n"
      "for i,w in enumerate(open('" + words_path + "',encoding='utf-8',errors='surrogateescape')):\n"
      " w=w.rstrip('\\n')\n"
      " if w: A.add_word(w,i)\n"
      "A.make_automaton()\n"
      "t=open('" + text_path + "',encoding='utf-8',errors='surrogateescape').read()\n"
      "n=int(sys.argv[1]); m=0; s=time.perf_counter()\n"
      "for _ in range(n): m=sum(1 for _ in A." + mode + "(t))\n"
      "print((time.perf_counter()-s)/n, m)\n";
  std::string script_path = "/tmp/bench_tokenize_peer.py";
  std::ofstream(script_path) << script;
  double matches = 0;
  for (auto _ : state) {
    FILE *p = popen(("/usr/bin/python3 " + script_path + " 3").c_str(), "r");
    double seconds = 0;
    if (!p || std::fscanf(p, "%lf %lf", &seconds, &matches) != 2) {
      state.SkipWithError("python3-ahocorasick did not run");
      if (p) pclose(p);
      return;
    }
    pclose(p);
    state.SetIterationTime(seconds);
  }
  state.counters["matches"] = matches;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * match_text().size()));
}

// Allocations per sentence of tokenize_to_sent_info once every sentence
// length has been seen: the sentences of the corpus, twice.
size_t allocation_count = 0;
void *counting_alloc(size_t n) {
  ++allocation_count;
  return std::malloc(n);
}
void *counting_realloc(void *p, size_t n) {
  ++allocation_count;
  return std::realloc(p, n);
}

void BM_SentInfoAllocationsPerSentence(benchmark::State &state) {
  static tokenizer_o *tk = gram_tokenizer_of_rules();
  static sentence_tkzo *rec = build_sentence_tkzo(tk);
  std::string text = corpus().substr(0, 1u << 20);
  std::vector<std::string> sentences;
  sentence_token *s = get_token_sentence_tkzo(rec);
  for (sentence_token *r = first_token_sentence_tkzo(s, text.c_str(), rec, nullptr); r;
       r = next_token_sentence_tkzo(s, text.c_str(), rec, nullptr))
    sentences.emplace_back(get_buff_sentence_token(s));
  rm_token_sentence_tkzo(s, rec, 0);
  sent_info *si = init_sent_info();
  for (const std::string &one : sentences) tokenize_to_sent_info(si, one.c_str(), tk);  // warm-up
  size_t words = 0;
  for (auto _ : state) {
    set_extern_malloc(counting_alloc, counting_realloc, std::free);
    allocation_count = 0;
    for (const std::string &one : sentences) words += tokenize_to_sent_info(si, one.c_str(), tk);
    reset_extern_malloc();
  }
  state.counters["sentences"] = static_cast<double>(sentences.size());
  state.counters["allocations_per_sentence"] =
      static_cast<double>(allocation_count) / static_cast<double>(sentences.size());
  rm_sent_info(si, tk, 0);
}

}  // namespace

BENCHMARK(BM_CharsetTokenizer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrammarFileTokenizer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcuWordBreaks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SentencesOverGrammarFileTokenizer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcuSentenceBreaks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnglishWordTokenizer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnglishSentences)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatternSetMatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PyAhoCorasick)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SentInfoAllocationsPerSentence)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
