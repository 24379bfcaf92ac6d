// A scratch folder with a word tokenizer file and a case semantic file
// beside the weight files, and the categories one text reports.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_fixtures.h"
#include "categories/mcatrules/mcat_result.h"
#include "categories/wcat/wcat.h"

// Letters A to Z with their lower-case partners, and É/é.
inline std::string case_semantic_text() {
  std::string block = "CASE_STANDARD\n";
  for (char c = 'A'; c <= 'Z'; ++c) {
    block += c;
    block += static_cast<char>(c + 32);
    if (c == 'E') block += " \xC9\xE9";
    block += '\n';
  }
  return block + "\n";
}

struct Reported {
  int32_t id;
  float weight;
  std::vector<int32_t> chars;  // start, end per match
  bool operator==(const Reported &o) const {
    return id == o.id && weight == o.weight && chars == o.chars;
  }
};

inline std::ostream &operator<<(std::ostream &os, const Reported &r) {
  os << "{" << r.id << ", " << r.weight << ", [";
  for (int32_t c : r.chars) os << c << " ";
  return os << "]}";
}

// Words of letters and digits as the word tokenizer has them, with the
// punctuation of term lists (comma and the like) as tokens of their own, as
// a language's tokenizer gives them; saved beside the word tokenizer.
inline std::string punctuation_tokenizer(const fs::path &dir) {
  // Lines of hexadecimal bytes and a type: 1 a token of its own, 0 a separator.
  std::string table;
  for (const char *c : {"2C", "2E", "3B", "3A", "21", "3F", "28", "29", "2D", "27", "22", "2F"})
    table += std::string(c) + ",1\n";
  table += "20,0\n09,0\n";
  const std::string list = (dir / "punctuation.txt").string();
  spit(list, table);
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_file_charset_utf8_tkize(list.c_str()));
  const std::string path = (dir / "punctuation.tkz").string();
  save_tokenizer_o(path.c_str(), tk);
  tk->rm(tk, 0);
  return path;
}

class WcatTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    tokenizer = enter_build_folder(dir);
    semantic = file("case.txt", case_semantic_text());
    init_mcat();
    register_wcat_services();
  }
  void TearDown() override {
    for (wcat *w : built) rm_wcat(w, 0);
    free_mcat();
    fs::current_path(QUV_SOURCE_DIR);
    ScratchTest::TearDown();
  }
  // The categorizer of the weight lines; null when the build fails.
  wcat *build(const std::string &weights, const std::string &name = "weights") {
    wcat *w = build_from_file_wcat(file(name, weights).c_str(), tokenizer.c_str(), semantic.c_str());
    if (w) built.push_back(w);
    return w;
  }
  // What one call reports, in result order.
  std::vector<Reported> match(const wcat *w, const std::string &text) {
    mcat_result *result = init_mcat_result();
    wcat_engine *e = init_wcat_engine();
    mcat_engine *re = init_mcat_engine();
    const uint32_t n = match_wcat(result, text.c_str(), 0, w, e, re);
    std::vector<Reported> out;
    for (uint32_t i = 0; i < n; ++i) {
      Reported r{get_internal_id_mcat_result(result, i), result->rule_weights[i], {}};
      for (int32_t m = 0; m < get_nb_matches_in_rule_mcatrules_result(result, i); ++m) {
        int32_t s, t;
        get_rule_matchpos_mcatrules_result(&s, &t, i, static_cast<uint32_t>(m), result);
        r.chars.push_back(s);
        r.chars.push_back(t);
      }
      out.push_back(r);
    }
    rm_mcat_engine(re, 0);
    rm_wcat_engine(e, 0);
    rm_mcat_result(result, 0);
    return out;
  }
  std::string tokenizer, semantic;
  std::vector<wcat *> built;
};
