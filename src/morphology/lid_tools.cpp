// The identifier's two text tools: the languages of each line's word, and
// running counts of each line's words per language.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "encodings/lingp_language.h"
#include "foundation/d_string.h"
#include "morphology/lid.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

bool read_line(FILE *in, std::string *line) {
  line->clear();
  int c;
  while ((c = std::fgetc(in)) != EOF && c != '\n') line->push_back(static_cast<char>(c));
  if (c == EOF && line->empty()) return false;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

}  // namespace

void identify_word_file_language_id(FILE *out, FILE *in, language_id *lid) {
  std::string line;
  int32_t ids[LANGUAGE_ID_LIMIT];
  d_string *name = init_d_string(40);
  while (read_line(in, &line)) {
    const uint32_t n = identify_word_language_id(ids, line.c_str(), lid, nullptr);
    std::fprintf(out, "%s in %d languages:", line.c_str(), static_cast<int>(n));
    for (uint32_t i = 0; i < n; ++i) std::fprintf(out, "%s,", id_to_str_lingp_language(name, ids[i]));
    std::fputc('\n', out);
  }
  free_d_string(name);
}

void count_words_line_language_id(FILE *out, FILE *in, language_id *lid) {
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  token *t = tk->getToken(tk);
  std::vector<int32_t> counts(LANGUAGE_ID_LIMIT, 0);
  int32_t ids[LANGUAGE_ID_LIMIT];
  d_string *name = init_d_string(40);
  std::string line;
  while (read_line(in, &line)) {
    int32_t largest = -1;
    for (token *r = tk->first_token(tk, t, line.c_str()); r != nullptr;
         r = tk->next_token(tk, t, line.c_str())) {
      const uint32_t n = identify_word_language_id(ids, get_buff_d_string(t->word), lid, nullptr);
      for (uint32_t i = 0; i < n; ++i) {
        ++counts[static_cast<size_t>(ids[i])];
        largest = std::max(largest, ids[i]);
      }
    }
    // The counts so far of the ids up to the line's largest, largest first.
    std::vector<std::pair<int32_t, int32_t>> shown;
    for (int32_t id = 0; id <= largest; ++id)
      if (counts[static_cast<size_t>(id)] > 0) shown.emplace_back(counts[static_cast<size_t>(id)], id);
    std::stable_sort(shown.begin(), shown.end(), [](auto &a, auto &b) { return a.first > b.first; });
    for (auto [count, id] : shown)
      std::fprintf(out, "(%s,%d)", id_to_str_lingp_language(name, id), static_cast<int>(count));
    std::fputc('\n', out);
  }
  free_d_string(name);
  tk->rmToken(tk, t, 0);
  rm_tokenizer_o(tk, 0);
}
