// A misuse speller over a small thesaurus and context list, written into
// a scratch folder, and a check of a sentence split at blanks.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "spell/thsrs_speller/thsrs_speller.h"
#include "thesaurus/thesaurus/thesaurus.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/classifier.h"
#include "tokenize/huf_hash_string.h"
#include "tokenize/sent_info.h"
#include "tokenize/tokenizer_o.h"

namespace thsrs_test {

inline std::string write_file(const std::filesystem::path &dir, const std::string &name,
                              const std::string &text) {
  const std::string path = (dir / name).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Context lines with an information field (",1") where they have none,
// which the classifier builder wants.
inline std::string with_info(const std::string &lines) {
  std::string out, line;
  for (char c : lines) {
    if (c != '\n') {
      line += c;
      continue;
    }
    out += line.find(',') == std::string::npos ? line + ",1\n" : line + "\n";
    line.clear();
  }
  return out;
}

// The contexts classifier of the lines ('/' between words).
inline classifier *contexts_of(const std::filesystem::path &dir, const std::string &lines) {
  set_trace_build_classifier(0);
  return build_classifier_with_strings(write_file(dir, "contexts.txt", with_info(lines)).c_str(),
                                       0, ',', 1);
}

struct Misuse {
  struct Answer {
    int32_t found = 0;
    int32_t first = -1;
    int32_t last = -1;
    std::string phrase;
  };

  thsrs_speller *sp = nullptr;
  tokenizer_o *tk = nullptr;
  std::filesystem::path folder;  // removed with the fixture

  Misuse(const std::filesystem::path &dir, const std::string &thesaurus_lines,
         const std::string &context_lines)
      : folder(dir) {
    thesaurus *th = thesaurus_from_list(write_file(dir, "thesaurus.txt", thesaurus_lines).c_str());
    classifier *cl = contexts_of(dir, context_lines);
    if (th != nullptr && cl != nullptr) sp = build_thsrs_speller(th, cl);
    rm_thesaurus(th);  // the speller holds its own references
    if (cl != nullptr) rm_classifier(cl, 0);
    tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9']"));
  }
  ~Misuse() {
    rm_thsrs_speller(sp, 0);
    rm_tokenizer_o(tk, 0);
    std::filesystem::remove_all(folder);
  }
  Misuse(const Misuse &) = delete;
  Misuse &operator=(const Misuse &) = delete;

  Answer check(const std::string &sentence, p_engine *pool = nullptr) const {
    return check_with(sp, sentence, pool);
  }
  Answer check_with(const thsrs_speller *speller, const std::string &sentence,
                    p_engine *pool = nullptr) const {
    Answer a;
    sent_info *si = init_sent_info();
    tokenize_to_sent_info(si, sentence.c_str(), tk);
    d_string *out = init_d_string(16);
    dl_tab *span = init_dl_tab(2);
    a.found = check_misuse_thsrs_speller(out, span, si, speller, pool);
    if (a.found) {
      a.first = get_at_dl_tab(span, 0);
      a.last = get_at_dl_tab(span, 1);
      a.phrase = get_buff_d_string(out);
    }
    free_dl_tab(span);
    free_d_string(out);
    rm_sent_info(si, tk, 0);
    return a;
  }
};

}  // namespace thsrs_test
