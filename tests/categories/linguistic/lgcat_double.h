// The language-package stand-in of the category object suites, with a
// thesaurus from a small table beside it; a thesaurus path holding
// "missing" does not load.
#pragma once

#include <algorithm>
#include <map>
#include <string>

#include "categories/mcatobj/language_double.h"

struct thesaurus {
  std::map<std::string, std::string> entries;  // word -> comma-separated entries
};

class LgcatDouble : public LanguageDouble {
 public:
  LgcatDouble() {
    thesaurus_.entries["car"] = "car,automobile,auto";
    thesaurus_.entries["lone"] = "lone";
    mcat_language_services *s = get_mcat_language_services();
    s->load_extended_thesaurus = [](const char *path, void *) -> thesaurus * {
      return std::string(path).find("missing") != std::string::npos ? nullptr : &current()->thesaurus_;
    };
    s->lookup_word_thesaurus = [](d_string *out, const char *word, thesaurus *t) -> int32_t {
      clear_d_string(out);
      auto e = t->entries.find(word);
      if (e == t->entries.end()) return 0;
      strcpy_d_string(out, e->second.c_str());
      return static_cast<int32_t>(std::count(e->second.begin(), e->second.end(), ',') + 1);
    };
    s->rm_thesaurus = [](thesaurus *) {};
  }
  static LgcatDouble *current() { return static_cast<LgcatDouble *>(instance()); }
  thesaurus thesaurus_;
};
