// The classic tagger form: stream body, builder, pattern table, syntax and
// tag-map texts.
#include "morphology/htagger_classic.h"

#include <cctype>
#include <cstdlib>
#include <set>
#include <string>

#include "foundation/binio.h"
#include "foundation/d_strings.h"
#include "foundation/file_cookies.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/static_hash.h"
#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/fsobject.h"
#include "fst/fso_io.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "morphology/hntagger.h"
#include "morphology/htagger.h"
#include "morphology/mdic.h"
#include "morphology/morph_io.h"
#include "tokenize/classifier.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t kNone = 100000000;
constexpr int32_t kEnd = 100000001;
constexpr const char *kBad = "Bad htagger in file.";

uint32_t alph_size(ALPH_O *alph) {
  if (alph->nbStrings != nullptr) return alph->nbStrings(alph);
  return nb_elt_alph_o(alph);
}

// Every index entry a position of the lists, every list cell a code of the
// alphabet.
bool syntax_fits(ALPH_O *alph, const dl_tab *index, const dl_tab *lists) {
  const uint32_t codes = alph_size(alph);
  for (uint32_t i = 0; i < index->size; ++i) {
    const int32_t at = index->cells[i];
    if (at < 0 || static_cast<uint32_t>(at) > lists->size) return false;
  }
  for (uint32_t i = 0; i < lists->size; ++i) {
    const int32_t code = lists->cells[i];
    if (code < 0 || static_cast<uint32_t>(code) >= codes) return false;
  }
  return true;
}

std::string trimmed(const std::string &s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

void add_rule(htag_rules *r, const std::string &text, const std::string &output, int32_t weight) {
  const uint32_t n = static_cast<uint32_t>(r->nb_patterns);
  set_at_d_strings(r->texts, n, text.c_str());
  set_at_d_strings(r->outputs, n, output.c_str());
  set_at_dl_tab(r->weights, n, weight);
  ++r->nb_patterns;
}

void drop_syntax(htagger *h) {
  if (h->syntax_alph != nullptr) rm_alph_o(h->syntax_alph, 0);
  free_dl_tab(h->syntax_index);
  free_dl_tab(h->syntax_lists);
  h->syntax_alph = nullptr;
  h->syntax_index = nullptr;
  h->syntax_lists = nullptr;
}

// The pattern automaton of the builder: header 543, then the automaton.
// Null with *fatal false when the file is missing (the build goes on
// without patterns); null with *fatal true for a bad file.
FSOBJECT *load_pattern_automaton(const char *path, bool *fatal) {
  *fatal = false;
  FILE *f = fopen(path, "rb");
  if (f == nullptr) {
    morph_report(KX_LEVEL_WARNING, "Unable to open %s.", path);
    return nullptr;
  }
  *fatal = true;
  int32_t family = 0;
  FSOBJECT *fso = nullptr;
  if (read_file_type(f, &family) != HTAGGER_PATTERN_FILE_TYPE)
    morph_report(KX_LEVEL_ERROR, "Unknown file type in %s.", path);
  else
    fso = read_fsobject(f);
  p_fclose(f);
  return fso;
}

}  // namespace

htag_rules *init_htag_rules() {
  auto *r = static_cast<htag_rules *>(kx_alloc0(sizeof(htag_rules)));
  if (r == nullptr) return nullptr;
  r->texts = init_d_strings(16);
  r->outputs = init_d_strings(16);
  r->weights = init_dl_tab(16);
  if (r->texts == nullptr || r->outputs == nullptr || r->weights == nullptr) {
    rm_htag_rules(r, 0);
    return nullptr;
  }
  return r;
}

void rm_htag_rules(htag_rules *r, int32_t tag) {
  if (r == nullptr) return;
  if (r->ref_count > 1) {
    if (r->owner == tag) --r->ref_count;
    return;
  }
  if (r->texts != nullptr) rm_d_strings(r->texts, r->texts->owner);
  if (r->outputs != nullptr) rm_d_strings(r->outputs, r->outputs->owner);
  free_dl_tab(r->weights);
  kx_free(r);
}

htag_rules *load_rules(const char *path) {
  FILE *in = fopen(path, "rb");
  if (in == nullptr) return nullptr;
  htag_rules *r = init_htag_rules();
  if (r == nullptr) {
    fclose(in);
    return nullptr;
  }
  std::string all;
  for (int c; (c = fgetc(in)) != EOF;) all.push_back(static_cast<char>(c));
  fclose(in);
  size_t at = 0;
  while (at < all.size()) {
    const size_t first = all.find('$', at);
    const size_t second = first == std::string::npos ? first : all.find('$', first + 1);
    size_t digits = second == std::string::npos ? second : second + 1;
    while (digits != std::string::npos && digits < all.size() && (all[digits] == ' ' || all[digits] == '\t'))
      ++digits;
    size_t end = digits;
    while (end != std::string::npos && end < all.size() &&
           std::isdigit(static_cast<unsigned char>(all[end])))
      ++end;
    if (end == std::string::npos || end == digits || end - digits > 8) {
      const std::string rest = trimmed(all.substr(at, all.find('\n', at) - at));
      if (!rest.empty()) morph_report(KX_LEVEL_WARNING, "Incomplete pattern in %s: %s", path, rest.c_str());
      const size_t line_end = all.find('\n', at);
      if (line_end == std::string::npos) break;
      at = line_end + 1;
      continue;
    }
    add_rule(r, trimmed(all.substr(at, first - at)), trimmed(all.substr(first + 1, second - first - 1)),
             static_cast<int32_t>(std::strtol(all.c_str() + digits, nullptr, 10)));
    at = end;
  }
  return r;
}

void write_rules(FILE *stream, const htag_rules *r) {
  write_d_strings(stream, r->texts);
  write_d_strings(stream, r->outputs);
  write_dl_tab(stream, r->weights);
}

htag_rules *read_rules(FILE *stream) {
  auto *r = static_cast<htag_rules *>(kx_alloc0(sizeof(htag_rules)));
  if (r == nullptr) return nullptr;
  r->texts = read_d_strings(nullptr, stream);
  if (r->texts != nullptr) r->outputs = read_d_strings(nullptr, stream);
  if (r->outputs != nullptr && morph_io::fits(stream, 1, 4)) r->weights = read_dl_tab(stream);
  if (r->weights == nullptr) {
    pup_exeption(KX_LEVEL_ERROR, kBad);
    rm_htag_rules(r, 0);
    return nullptr;
  }
  r->nb_patterns = static_cast<int32_t>(get_nb_strings_d_strings(r->texts));
  if (get_nb_strings_d_strings(r->outputs) != static_cast<uint32_t>(r->nb_patterns) ||
      r->weights->size < static_cast<uint32_t>(r->nb_patterns)) {
    pup_exeption(KX_LEVEL_ERROR, kBad);
    rm_htag_rules(r, 0);
    return nullptr;
  }
  return r;
}

FSOBJECT *compile_patterns_htagger(const htag_rules *r) {
  AT_L44 *aut = init_at_l44(100);
  ALPH_O *alph = init_default_alph_o(1000);
  if (aut == nullptr || alph == nullptr) {
    if (aut != nullptr) free_at_l44(aut);
    if (alph != nullptr) rm_alph_o(alph, 0);
    return nullptr;
  }
  set_alph_o_at_l44(aut, alph);
  add_state_at_l44(aut);
  std::set<std::string> seen;
  const int32_t n = r != nullptr ? r->nb_patterns : 0;
  for (int32_t p = 0; p < n; ++p) {
    const char *text = get_at_d_strings(nullptr, r->texts, static_cast<uint32_t>(p));
    if (text == nullptr || text[0] == 0 || !seen.insert(text).second) continue;
    add_path_string_at_l44(aut, 0, text, '/', p + 1);
  }
  return at_l44_to_fsobject(aut);
}

htagger *read_classic_body_htagger(FILE *stream, int32_t version) {
  auto *h = static_cast<htagger *>(kx_alloc0(sizeof(htagger)));
  if (h == nullptr) return nullptr;
  h->internal_encoding = version >= 4 ? 3 : 0;
  auto fail = [&]() -> htagger * {
    pup_exeption(KX_LEVEL_ERROR, kBad);
    rm_htagger(h, h->owner);
    return nullptr;
  };
  h->dictionary = read_mdic(stream);
  if (h->dictionary == nullptr) return fail();
  h->patterns = read_fsobject(stream);
  if (h->patterns == nullptr) return fail();
  h->tokenizer = read_tokenizer_o(stream);
  if (h->tokenizer == nullptr) return fail();
  add_count_tokenizer_o(h->tokenizer);
  h->classifier = read_classifier(stream);
  if (h->classifier == nullptr) return fail();
  h->rules = read_rules(stream);
  if (h->rules == nullptr) return fail();
  if (!final_values_fit_hntagger(h->patterns, static_cast<uint32_t>(h->rules->nb_patterns)))
    return fail();
  if (version >= 2) {
    h->syntax_alph = fsz_read_alph_o(stream);
    if (h->syntax_alph == nullptr) return fail();
    if (h->syntax_alph->owner_tag == 0) add_count_alph_o(h->syntax_alph);
    if (morph_io::fits(stream, 1, 4)) h->syntax_index = read_dl_tab(stream);
    if (h->syntax_index == nullptr) return fail();
    if (morph_io::fits(stream, 1, 4)) h->syntax_lists = read_dl_tab(stream);
    if (h->syntax_lists == nullptr) return fail();
    if (!syntax_fits(h->syntax_alph, h->syntax_index, h->syntax_lists)) return fail();
  }
  if (version >= 3) {
    int32_t mark = 0;
    if (!morph_io::read_i32(stream, &mark)) return fail();
    if (mark == HTAGGER_TAG_MAP_MARK) {
      h->tag_map = read_static_hash_string(stream);
      if (h->tag_map == nullptr) return fail();
    }
  }
  return h;
}

bool is_complete_classic_htagger(const htagger *h) {
  return h->dictionary != nullptr && h->patterns != nullptr && h->tokenizer != nullptr &&
         h->classifier != nullptr && h->rules != nullptr;
}

int32_t write_classic_body_htagger(FILE *stream, htagger *h) {
  if (!is_complete_classic_htagger(h)) {
    pup_exeption(KX_LEVEL_ERROR, kBad);
    return 0;
  }
  write_mdic(stream, h->dictionary);
  write_fsobject(h->patterns, stream);
  write_tokenizer_o(h->tokenizer, stream);
  write_classifier(stream, h->classifier);
  write_rules(stream, h->rules);
  if (h->syntax_alph != nullptr && h->syntax_index != nullptr && h->syntax_lists != nullptr) {
    write_alph_o(stream, h->syntax_alph);
    write_dl_tab(stream, h->syntax_index);
    write_dl_tab(stream, h->syntax_lists);
  } else {
    // A tagger read from a version 1 body has no syntax: an empty one.
    ALPH_O *empty = init_default_alph_o(4);
    if (empty != nullptr) write_alph_o(stream, empty);
    if (empty != nullptr) rm_alph_o(empty, 0);
    kx_write_int32_t(stream, 0);
    kx_write_int32_t(stream, 0);
  }
  if (h->tag_map != nullptr) {
    kx_write_int32_t(stream, HTAGGER_TAG_MAP_MARK);
    write_static_hash_string(stream, h->tag_map);
  } else {
    kx_write_int32_t(stream, kNone);
  }
  return 1;
}

htagger *build_htagger(const char *tokenizer_path, const char *dictionary_path,
                       const char *classifier_path, const char *patterns_path,
                       const char *automaton_path, const char *syntax_path) {
  auto *h = static_cast<htagger *>(kx_alloc0(sizeof(htagger)));
  if (h == nullptr) return nullptr;
  h->internal_encoding = 3;
  auto fail = [&]() -> htagger * {
    rm_htagger(h, h->owner);
    return nullptr;
  };
  h->tokenizer = load_tokenizer_o(tokenizer_path);
  if (h->tokenizer == nullptr) return fail();
  add_count_tokenizer_o(h->tokenizer);
  h->dictionary = load_mdic(dictionary_path);
  if (h->dictionary == nullptr) return fail();
  h->classifier = load_classifier(classifier_path);
  if (h->classifier == nullptr) return fail();
  h->rules = load_rules(patterns_path);
  if (h->rules == nullptr) {
    morph_report(KX_LEVEL_WARNING, "Unable to open %s.", patterns_path);
    h->rules = init_htag_rules();
    if (h->rules == nullptr) return fail();
  }
  bool fatal = false;
  h->patterns = load_pattern_automaton(automaton_path, &fatal);
  if (h->patterns == nullptr && fatal) return fail();
  if (h->patterns != nullptr &&
      !final_values_fit_hntagger(h->patterns, static_cast<uint32_t>(h->rules->nb_patterns))) {
    morph_report(KX_LEVEL_ERROR, "%s: final values are not patterns of %s.", automaton_path,
                 patterns_path);
    return fail();
  }
  if (h->patterns == nullptr) {
    // No automaton: one state that accepts nothing, so that the body can
    // still be written and read.
    h->patterns = compile_patterns_htagger(nullptr);
    if (h->patterns == nullptr) return fail();
  }
  FILE *syntax = fopen(syntax_path, "rb");
  const bool readable = syntax != nullptr;
  if (syntax != nullptr) fclose(syntax);
  // A syntax text that is there must be right; one that is not leaves the
  // syntax empty.
  if (set_syntax_htagger(h, syntax_path) == 0 && readable) return fail();
  if (h->syntax_alph == nullptr) {
    // An unreadable syntax text leaves an empty syntax, which the body still carries.
    h->syntax_alph = init_default_alph_o(1000);
    h->syntax_index = init_dl_tab(4);
    h->syntax_lists = init_dl_tab(4);
    if (h->syntax_alph == nullptr || h->syntax_index == nullptr || h->syntax_lists == nullptr)
      return fail();
    if (h->syntax_alph->owner_tag == 0) add_count_alph_o(h->syntax_alph);
  }
  return h;
}

int32_t set_syntax_htagger(htagger *h, const char *path) {
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    morph_report(KX_LEVEL_ERROR, "Unable to open %s.", path);
    drop_syntax(h);
    return 0;
  }
  ALPH_O *alph = init_default_alph_o(1000);
  dl_tab *index = init_dl_tab(1000);
  dl_tab *lists = init_dl_tab(1000);
  if (alph == nullptr || index == nullptr || lists == nullptr) {
    fclose(in);
    if (alph != nullptr) rm_alph_o(alph, 0);
    free_dl_tab(index);
    free_dl_tab(lists);
    return 0;
  }
  for (const char *s : {"##", "WORD", "CAN"}) inAddString_alph_o(alph, s);
  uint32_t used = 0, highest = 0;
  std::string line;
  bool ok = true;
  while (morph_read_line(in, line)) {
    const size_t blank = line.find_first_of(" \t");
    const std::string name = line.substr(0, blank);
    if (name.empty()) continue;
    if (inString_alph_o(alph, name.c_str(), nullptr) != static_cast<uint32_t>(kNone)) {
      morph_report(KX_LEVEL_ERROR, "%s redefined.", name.c_str());
      ok = false;
      break;
    }
    const uint32_t code = inAddString_alph_o(alph, name.c_str());
    set_at_dl_tab(index, code, static_cast<int32_t>(used));
    size_t i = blank == std::string::npos ? blank : line.find_first_not_of(" \t", blank);
    while (i != std::string::npos && i < line.size()) {
      const size_t slash = line.find('/', i);
      const std::string symbol =
          line.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
      if (!symbol.empty())
        set_at_dl_tab(lists, used++, static_cast<int32_t>(inAddString_alph_o(alph, symbol.c_str())));
      i = slash == std::string::npos ? slash : slash + 1;
    }
    set_at_dl_tab(index, code + 1, static_cast<int32_t>(used));
    if (code + 2 > highest) highest = code + 2;
  }
  fclose(in);
  if (!ok) {
    rm_alph_o(alph, 0);
    free_dl_tab(index);
    free_dl_tab(lists);
    return 0;
  }
  // Exactly the entries and symbols written, so that a reader can check them.
  dl_tab_adjust_size(index, highest);
  index->size = highest;
  lists->size = used;
  drop_syntax(h);
  h->syntax_alph = alph;
  if (alph->owner_tag == 0) add_count_alph_o(alph);
  h->syntax_index = index;
  h->syntax_lists = lists;
  return 1;
}

htagger *load_tagmap_htagger(const char *htagger_path, const char *tagmap_path) {
  htagger *h = load_htagger(htagger_path);
  if (h == nullptr) return nullptr;
  FILE *in = fopen(tagmap_path, "rb");
  if (in == nullptr) {
    morph_report(KX_LEVEL_ERROR, "Couldn't open %s", tagmap_path);
    return h;
  }
  hash_string *pairs = init_hash_string(73, 1);
  std::string line;
  while (morph_read_line(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    add_string_elt_hash_string(pairs, line.substr(0, eq).c_str(), line.substr(eq + 1).c_str());
  }
  fclose(in);
  static_hash_string *map = hash_string_to_static_hash_string(pairs);
  rm_hash_string(pairs, 0);
  if (map == nullptr) return h;
  if (h->tag_map != nullptr) rm_static_hash_string(h->tag_map, h->tag_map->owner);
  h->tag_map = map;
  return h;
}

void get_pps_syntax_classic_htagger(dl_tab *out, const char *name, const htagger *h) {
  uint32_t n = 0;
  if (h->syntax_alph != nullptr && h->syntax_index != nullptr && h->syntax_lists != nullptr) {
    const uint32_t code = inString_alph_o(h->syntax_alph, name, nullptr);
    if (code != static_cast<uint32_t>(kNone) && code + 1 < h->syntax_index->size) {
      const int32_t from = h->syntax_index->cells[code];
      const int32_t to = h->syntax_index->cells[code + 1];
      for (int32_t i = from; i >= 0 && i < to && static_cast<uint32_t>(i) < h->syntax_lists->size; ++i)
        set_at_dl_tab(out, n++, h->syntax_lists->cells[i]);
    }
  }
  set_at_dl_tab(out, n, kEnd);
}
