#include "thesaurus/tlp/language_pkg_build.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "encodings/unicode/case_semantic.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "morphology/mrph_dic.h"
#include "morphology/wdic.h"
#include "morphology/wtagger.h"

case_semantic *init_ascii_case_semantic_language_pkg() {
  std::string text = "CASE_STANDARD\n";
  for (char c = 'A'; c <= 'Z'; ++c) {
    text += c;
    text += static_cast<char>(c - 'A' + 'a');
    text += '\n';
  }
  text += '\n';
  FILE *stream = tmpfile();
  if (stream == nullptr) return nullptr;
  fwrite(text.data(), 1, text.size(), stream);
  rewind(stream);
  case_semantic *cs = read_from_txt_file_case_semantic(stream);
  fclose(stream);
  return cs;
}

FSOBJECT *build_tag_pattern_language_pkg(FILE *lines, wtagger *t) {
  if (t == nullptr || t->dic == nullptr || t->dic->codes == nullptr) return nullptr;
  ALPH_O *alph = t->dic->codes->alph;
  const uint32_t separator = t->dic->codes->word_sep;
  // The form and the word text of a reading: the default label.
  uint32_t any = inString_alph_o(alph, "?", nullptr);
  if (any == 100000000) any = inAddString_alph_o(alph, "?");
  std::vector<std::vector<uint32_t>> phrases;
  d_string *line = init_d_string(128);
  uint32_t number = 0;
  bool good = true;
  while (good && d_string_fgets(line, lines)) {
    ++number;
    std::istringstream words(line->buffer);
    std::vector<uint32_t> labels;
    for (std::string tag; words >> tag;) {
      const uint32_t label = inString_alph_o(alph, tag.c_str(), nullptr);
      if (label == 100000000) {
        pup_exeption(KX_LEVEL_ERROR, ("line " + std::to_string(number) + ": unknown tag " + tag + "\n").c_str());
        good = false;
        break;
      }
      labels.insert(labels.end(), {separator, label, any, any});
    }
    if (!labels.empty()) phrases.push_back(labels);
  }
  free_d_string(line);
  if (!good || phrases.empty()) return nullptr;
  // A tree of the lines: phrases that begin alike share their path, so
  // that the automaton is deterministic.
  AT_L44 *aut = init_at_l44(16);
  set_alph_o_at_l44(aut, alph);
  add_state_at_l44(aut);
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> next;
  for (const auto &labels : phrases) {
    uint32_t from = 0;
    for (uint32_t label : labels) {
      auto [at, fresh] = next.try_emplace({from, label}, 0);
      if (fresh) {
        at->second = add_state_at_l44(aut) - 1;  // it answers the new count
        add_tr_at_l44_ordered(aut, from, label, at->second);
      }
      from = at->second;
    }
    aut->state[from].type = 5;
  }
  FSOBJECT *fso = at_l44_to_fsobject(aut);
  if (props *p = fso->props(fso); p != nullptr && p->dim > 0) {
    p->defaults[0] = any;
    p->default_band = 0;
  }
  return fso;
}
