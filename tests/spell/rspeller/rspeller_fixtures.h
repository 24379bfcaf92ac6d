// Classifiers and results for the ranked speller suites.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "spell/rspeller/rspeller_result.h"
#include "support/scratch_dir.h"
#include "tokenize/classifier.h"
#include "tokenize/huf_hash_string.h"

namespace rspell_test {

// A classifier of "pattern,information" lines ('/' between the words of a
// pattern).
inline classifier *classifier_of(const std::string &lines, int32_t multi_words = 0) {
  const auto dir = quv_test::scratch_dir("rsfix", true);
  const auto path = dir / "entries.txt";
  std::ofstream(path) << lines;
  set_trace_build_classifier(0);
  classifier *cl = build_classifier_with_strings(path.c_str(), 0, ',', multi_words);
  std::filesystem::remove_all(dir);
  return cl;
}

// A result over `n` tokens of three bytes each, one blank apart.
inline rspeller_result *tokens_result(int32_t n) {
  rspeller_result *r = init_rspeller_result();
  r->nb_tokens = n;
  for (int32_t g = 0; g < n; g++) {
    set_covered_rspeller_result(r, g, 0);
    set_at_dl_tab(r->token_spans, static_cast<uint32_t>(2 * g), 4 * g);
    set_at_dl_tab(r->token_spans, static_cast<uint32_t>(2 * g + 1), 4 * g + 2);
  }
  return r;
}

struct Output {
  int32_t first, end;  // token span, end one past the last token
  std::vector<std::string> suggestions;
  bool operator==(const Output &o) const {
    return first == o.first && end == o.end && suggestions == o.suggestions;
  }
};

inline void PrintTo(const Output &o, std::ostream *os) {
  *os << "[" << o.first << "," << o.end << ")";
  for (const auto &s : o.suggestions) *os << " '" << s << "'";
}

inline std::vector<Output> outputs(const rspeller_result *r) {
  std::vector<Output> out;
  for (int32_t j = 0; j < get_nb_incorrect_rspeller_result(r); j++) {
    Output o{};
    get_word_pos_rspeller_result(&o.first, &o.end, j, r);
    for (int32_t k = 0; k < nb_suggestions_rspeller_result(j, r); k++)
      o.suggestions.emplace_back(nth_suggestion_rspeller_result(j, k, r));
    out.push_back(o);
  }
  return out;
}

}  // namespace rspell_test
