// Chinese UTF-8 dictionary tokenizers built from small lists in a
// temporary folder, and their words as (start, end, info) rows.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/d_ustring.h"
#include "foundation/utoken.h"
#include "real_data_fixtures.h"
#include "segment/cutf8.h"
#include "segment/cutf8_build.h"

namespace cutf8_test {

inline std::string latin_tkz() { return std::string(QUV_BUILD_ROOT) + "/misc/zxine/latin.tkz"; }

// A fresh folder, removed with the object.
struct work_dir {
  std::string path;
  work_dir() {
    char name[] = "/tmp/cutf8_XXXXXX";
    path = mkdtemp(name);
  }
  ~work_dir() { std::filesystem::remove_all(path); }
  work_dir(const work_dir &) = delete;
  work_dir &operator=(const work_dir &) = delete;
  // Writes the text to a file of the folder; its path, or null for no text.
  std::string file(const std::string &name, const std::string &text) const {
    std::string p = path + "/" + name;
    FILE *f = std::fopen(p.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return p;
  }
};

struct lists {
  std::string dictionary, templates, regex;
};

// Built from the lists that are not empty; with latin.tkz when asked.
inline chinese_utf8_dictionary *build(const work_dir &dir, const lists &l, bool latin = true) {
  std::string d = l.dictionary.empty() ? "" : dir.file("dic.txt", l.dictionary);
  std::string t = l.templates.empty() ? "" : dir.file("templ.txt", l.templates);
  std::string r = l.regex.empty() ? "" : dir.file("regex.txt", l.regex);
  std::string latin_path = latin_tkz();
  return build_chinese_utf8_dictionary(d.empty() ? nullptr : d.c_str(), t.empty() ? nullptr : t.c_str(),
                                       r.empty() ? nullptr : r.c_str(), latin ? latin_path.c_str() : nullptr,
                                       dir.path.c_str());
}

using row = std::tuple<uint32_t, uint32_t, std::string>;  // start, end, info

inline std::string utf8_of(const d_ustring *u) {
  std::string out;
  for (uint32_t k = 0; k < u->length; ++k) {
    uint32_t c = u->units[k];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// The words of the UTF-8 text through the Unicode tokenizer; types through
// the second table when given.
inline std::vector<row> words(u_tokenizer_o *tk, const std::string &text, std::vector<int32_t> *types = nullptr) {
  std::u16string u = real_data::units_of(text);
  const uint16_t *units = reinterpret_cast<const uint16_t *>(u.c_str());
  std::vector<row> out;
  utoken *token = get_token_u_tokenizer_o(tk);
  for (utoken *t = first_token_u_tokenizer_o(tk, token, units); t != nullptr;
       t = next_token_u_tokenizer_o(tk, token, units)) {
    out.emplace_back(t->start, t->end, utf8_of(t->info));
    if (types != nullptr) types->push_back(t->type);
  }
  rm_token_u_tokenizer_o(tk, token, 0);
  return out;
}

}  // namespace cutf8_test
