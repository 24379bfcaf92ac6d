// Real text for the rule-file suites and benchmarks: Debian's fortunes and
// common licences, word lists (miscfiles' proper names, iso-codes' country
// names, wamerican's capitalised words), and a chunk cut into words with the
// maps the classifier reads (the framed word string's word of each byte,
// the text's word of each byte).
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/tables.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_context.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox/ox_result.h"
#include "oxle/ox_classifier/ox_classifier.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace oxle_corpus {

inline std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The output of a command (empty when it cannot run).
inline std::string run(const std::string &command) {
  FILE *p = popen(command.c_str(), "r");
  if (p == nullptr) return {};
  std::string out;
  char buffer[65536];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, got);
  pclose(p);
  return out;
}

inline std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

inline std::vector<std::string> files_of(const std::string &folder, bool fortunes) {
  std::vector<std::string> out;
  for (const auto &e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file()) continue;
    if (fortunes && name.find('.') != std::string::npos) continue;  // .dat, .u8
    out.push_back(e.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

inline std::string fortunes() {
  std::string all;
  for (const std::string &f : files_of("/usr/share/games/fortunes", true)) all += read_file(f);
  return all;
}

inline std::string licences() {
  std::string all;
  for (const std::string &f : files_of("/usr/share/common-licenses", false)) all += read_file(f);
  return all;
}

inline std::vector<std::string> propernames() {
  return lines_of(run("gzip -dc /usr/share/dict/propernames.gz"));
}

inline std::vector<std::string> country_names() {
  return lines_of(run("/usr/bin/python3 -c \"import json\n"
                      "for c in json.load(open('/usr/share/iso-codes/json/iso_3166-1.json'))['3166-1']:\n"
                      "  print(c['name'])\""));
}

// wamerican's words that begin with a capital letter.
inline std::vector<std::string> capitalised_words() {
  std::vector<std::string> out;
  for (const std::string &w : lines_of(read_file("/usr/share/dict/american-english")))
    if (w[0] >= 'A' && w[0] <= 'Z') out.push_back(w);
  return out;
}

inline void write_lines(const std::string &path, const std::vector<std::string> &lines) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string &l : lines) out << l << '\n';
}

// A chunk cut into words by a tokenizer, with the framed word string's
// map (a '/' belongs to the word after it) and the text's map (bytes
// between words belong to the word before, bytes after the last word to
// none).
struct Chunk {
  std::string text;
  std::vector<int32_t> starts, ends;
  std::string word_string;  // not framed
  dl_tab *word_map, *char_map, *starts_tab, *ends_tab, *sentences;

  Chunk(tokenizer_o *tk, std::string t) : text(std::move(t)) {
    token *tok = getToken_tokenizer_o(tk);
    for (token *w = first_token_tokenizer_o(tk, tok, text.c_str()); w != nullptr;
         w = next_token_tokenizer_o(tk, tok, text.c_str())) {
      starts.push_back(w->start);
      ends.push_back(w->end);
    }
    rmToken_tokenizer_o(tk, tok, 0);
    const auto n = static_cast<uint32_t>(starts.size());
    word_map = init_dl_tab(static_cast<uint32_t>(text.size()) + 2);
    char_map = init_dl_tab(static_cast<uint32_t>(text.size()) + 1);
    starts_tab = init_dl_tab(n + 1);
    ends_tab = init_dl_tab(n + 1);
    sentences = init_dl_tab(n + 1);
    set_at_dl_tab(word_map, 0, 0);
    for (uint32_t k = 0; k < n; ++k) {
      if (k) word_string += '/';
      const size_t b = word_string.size();
      for (int32_t x = starts[k]; x <= ends[k]; ++x) {
        if (text[x] == '/')
          word_string += " s";
        else
          word_string += text[x];
      }
      for (size_t x = k ? b : 1; x <= word_string.size(); ++x)
        set_at_dl_tab(word_map, static_cast<uint32_t>(x), static_cast<int32_t>(k));
      set_at_dl_tab(starts_tab, k, starts[k]);
      set_at_dl_tab(ends_tab, k, ends[k]);
      set_at_dl_tab(sentences, k, 0);
    }
    size_t x = 0;
    for (uint32_t k = 0; k < n; ++k)
      for (; x <= static_cast<size_t>(ends[k]); ++x)
        set_at_dl_tab(char_map, static_cast<uint32_t>(x),
                      static_cast<int32_t>(x < static_cast<size_t>(starts[k]) && k ? k - 1 : k));
    for (; x < text.size(); ++x) set_at_dl_tab(char_map, static_cast<uint32_t>(x), 100000000);
  }
  ~Chunk() {
    for (dl_tab *t : {word_map, char_map, starts_tab, ends_tab, sentences}) free_dl_tab(t);
  }
  Chunk(const Chunk &) = delete;
  Chunk &operator=(const Chunk &) = delete;

  std::string framed() const { return "/" + word_string + "/"; }

  void extract(ox_classifier_results *r, const ox_classifier *c, ox_classifier_engine *e) const {
    extract_ox_classifier(r, text.c_str(), word_string.c_str(), word_map, char_map,
                          word_string.c_str(), word_map, starts_tab, ends_tab, sentences,
                          static_cast<uint32_t>(starts.size()), c, e);
  }
};

// An engine, a context and a result as the engine driver makes them: owner
// 1, match type 2, longest match type 1, chunks of 32768 bytes.
struct Driver {
  const ox *rules;
  ox_engine *engine = init_ox_engine();
  ox_context *context = init_ox_context();
  ox_result *result = init_ox_result();

  explicit Driver(const ox *r) : rules(r) {
    set_threadid_ox_engine(engine, 1);
    set_match_type_ox_context(context, 2);
    set_longest_match_type_ox_context(context, 1);
  }
  ~Driver() {
    rm_ox_result(result, 0);
    rm_ox_context(context, 0);
    rm_ox_engine(engine, rules, 1);
  }
  Driver(const Driver &) = delete;
  Driver &operator=(const Driver &) = delete;
};

}  // namespace oxle_corpus
