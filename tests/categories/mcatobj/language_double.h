// A stand-in for the language packages behind the category services: a
// small table of word forms by part of speech, filled into the table for the
// scope and emptied after.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "categories/language_services.h"
#include "foundation/d_string.h"

struct language_pkg {
  std::map<std::string, std::map<char, std::vector<std::string>>> forms;  // word -> tag -> forms
};
struct language_pkg_context {
  int32_t on = 0;
  char letter = 0;
};
struct language_pkg_mem_engine {
  int32_t calls = 0;
};

class LanguageDouble {
 public:
  LanguageDouble() {
    package_.forms["walk"]['V'] = {"walk", "walks", "walked", "walking"};
    package_.forms["walk"]['N'] = {"walk", "walks"};
    package_.forms["report"]['N'] = {"report", "reports"};
    mcat_language_services *s = get_mcat_language_services();
    saved_ = *s;
    s->load_language_pkg = [](const char *path) -> language_pkg * {
      return std::string(path).find("missing") == std::string::npos ? &instance()->package_ : nullptr;
    };
    s->init_language_pkg_mem_engine = [](language_pkg *) { return new language_pkg_mem_engine; };
    s->rm_language_pkg_mem_engine = [](language_pkg_mem_engine *m, language_pkg *) { delete m; };
    s->load_txt_language_pkg_context = [](const char *) { return new language_pkg_context; };
    s->rm_language_pkg = [](language_pkg *, int32_t) {};
    s->rm_language_pkg_context = [](language_pkg_context *c, int32_t) { delete c; };
    s->set_pos_restriction_language_pkg_context = [](language_pkg_context *c, int32_t on, char letter) {
      c->on = on;
      c->letter = letter;
    };
    s->generate_morpho_equivalent_language_pkg = [](d_string *out, const char *word,
                                                    language_pkg_context *c, language_pkg *p,
                                                    language_pkg_mem_engine *m) -> int32_t {
      ++m->calls;
      clear_d_string(out);
      std::vector<std::string> found;
      auto w = p->forms.find(word);
      if (w == p->forms.end()) {
        found.push_back(word);
      } else {
        for (const auto &[tag, forms] : w->second)
          if (!c->on || tag == c->letter)
            for (const std::string &f : forms)
              if (std::find(found.begin(), found.end(), f) == found.end()) found.push_back(f);
      }
      for (const std::string &f : found) memcat_d_string(out, f.c_str(), f.size() + 1);
      return static_cast<int32_t>(found.size());
    };
    instance() = this;
  }
  ~LanguageDouble() {
    *get_mcat_language_services() = saved_;
    instance() = nullptr;
  }
  static LanguageDouble *&instance() {
    static LanguageDouble *current = nullptr;
    return current;
  }
  language_pkg package_;
  mcat_language_services saved_;
};
