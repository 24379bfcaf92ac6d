#include "thesaurus/tlp/language_pkg_context.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "encodings/lingp_language.h"
#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/d_string.h"
#include "foundation/hash_long.h"
#include "foundation/hooks.h"
#include "foundation/static_hash.h"
#include "foundation/tables.h"
#include "morphology/compound.h"
#include "morphology/mdic.h"
#include "morphology/wtagger.h"
#include "morphology/wtagger_engine.h"
#include "thesaurus/tlp/language_pkg.h"
#include "thesaurus/tlp/tlp_tagging.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint32_t kNone = 100000000;

using Strings = std::vector<std::string>;

bool qualifies(const char *tag, const language_pkg_context *c, const language_pkg *p) {
  return should_expand_tag_language_pkg_context(tag, p->language, c) ||
         should_expand_tag_language_pkg(tag, p);
}

case_semantic *case_semantic_of(const language_pkg *p) {
  if (p->cs != nullptr) return p->cs;
  if (p->tagger == nullptr) return nullptr;
  tokenizer_o *tk = get_tokenizer_o_wtagger(p->tagger);
  return tk != nullptr && tk->caseSemantic != nullptr ? tk->caseSemantic(tk) : nullptr;
}

// The analyses of a word, each "root:information", in the dictionary's
// order; as many as the lookup reports.
Strings analyses_of(const char *word, const mdic *md, d_string *scratch) {
  Strings out;
  const int32_t n = morpho_analyze(scratch, word, md);
  for (uint64_t at = 0; static_cast<int32_t>(out.size()) < n && at < scratch->length;
       at += out.back().size() + 1)
    out.emplace_back(scratch->buffer + at);
  return out;
}

void add_once(Strings *forms, const std::string &form) {
  for (const std::string &f : *forms)
    if (f == form) return;
  forms->push_back(form);
}

int32_t put(d_string *out, const Strings &forms) {
  if (forms.empty()) return 0;
  clear_d_string(out);
  for (const std::string &f : forms) memcat_d_string(out, f.c_str(), f.size() + 1);
  return static_cast<int32_t>(forms.size());
}

// Known key: the forms of the qualifying lemmas whose own tags qualify.
Strings generated_forms(const Strings &analyses, const language_pkg_context *c,
                        const language_pkg *p, d_string *scratch) {
  Strings forms;
  for (const std::string &a : analyses) {
    const size_t colon = a.find(':');
    if (colon == std::string::npos) break;
    if (!qualifies(a.c_str() + colon + 1, c, p)) continue;
    for (const std::string &entry : analyses_of(a.substr(0, colon).c_str(), p->generation, scratch)) {
      const size_t at = entry.find(':');
      if (at == std::string::npos) break;
      if (qualifies(entry.c_str() + at + 1, c, p)) add_once(&forms, entry.substr(0, at));
    }
  }
  return forms;
}

// Unknown key of a compounding dictionary: the head's forms behind the
// other parts. Every qualifying reading of the head adds its forms, once
// each, after those of the readings before it.
Strings compound_forms(const std::string &key, const mdic *md, const language_pkg_context *c,
                       const language_pkg *p, language_pkg_mem_engine *engine, d_string *scratch,
                       bool *decomposed) {
  Strings forms;
  *decomposed = false;
  d_string *parts = init_d_string(64), *part_analyses = init_d_string(64);
  mrph_engine *pool = engine != nullptr && engine->tagging != nullptr ? engine->tagging->mrph : nullptr;
  const int32_t n = analyze_gcompound_mdic(parts, part_analyses, key.c_str(), md, pool, 0);
  Strings pieces;
  for (uint64_t i = 0; static_cast<int32_t>(pieces.size()) < n && i < parts->length;
       i += strlen(parts->buffer + i) + 1)
    pieces.emplace_back(parts->buffer + i);
  free_d_string(parts);
  free_d_string(part_analyses);
  if (n < 2 || pieces.size() < 2) return forms;
  std::string prefix;
  for (size_t i = 0; i + 1 < pieces.size(); ++i) prefix += pieces[i].substr(0, pieces[i].find(':'));
  const Strings head = analyses_of(pieces.back().c_str(), md, scratch);
  if (head.empty()) return forms;
  *decomposed = true;
  d_string *roots = init_d_string(64), *work = init_d_string(64);
  for (const std::string &a : head) {
    const size_t colon = a.find(':');
    if (colon == std::string::npos) break;
    if (!qualifies(a.c_str() + colon + 1, c, p) || p->generation == nullptr) continue;
    clear_d_string(roots);
    const int32_t m = get_can_mdic(roots, a.substr(0, colon).c_str(), p->generation, 0, work);
    uint64_t at = 0;
    for (int32_t i = 0; i < m && at < roots->length; ++i) {
      const char *form = roots->buffer + at;
      add_once(&forms, prefix + form);
      at += strlen(form) + 1;
    }
  }
  free_d_string(roots);
  free_d_string(work);
  return forms;
}

}  // namespace

language_pkg_context *init_language_pkg_context() {
  auto *c = static_cast<language_pkg_context *>(kx_alloc0(sizeof(language_pkg_context)));
  if (c == nullptr) return nullptr;
  c->language_ids = init_dl_tab(100);
  c->language_index = init_hash_long(100);
  c->tag_counts = init_dl_tab(100);
  c->first_tags = init_dl_tab(100);
  c->tag_offsets = init_dl_tab(1000);
  c->tag_strings = init_d_string(1000);
  return c;
}

language_pkg_context *load_txt_language_pkg_context(const char *path) {
  language_pkg_context *c = init_language_pkg_context();
  if (c == nullptr) return nullptr;
  FILE *stream = fopen(path, "rb");
  if (stream == nullptr) {
    pup_exeption(KX_LEVEL_ERROR, (std::string(path) + ": cannot open file\n").c_str());
    return c;
  }
  d_string *line = init_d_string(256);
  uint32_t nb_tags = 0;
  while (d_string_fgets(line, stream)) {
    char *colon = strchr(line->buffer, ':');
    if (colon == nullptr) continue;
    const std::string name(line->buffer, colon);
    const int32_t id = language_str_to_id(name.c_str());
    if (id == 0) continue;
    const auto entry = static_cast<uint32_t>(c->nb_languages);
    set_at_dl_tab(c->language_ids, entry, id);
    add_elt_hash_long(c->language_index, static_cast<uint32_t>(id), entry);
    set_at_dl_tab(c->first_tags, entry, static_cast<int32_t>(nb_tags));
    int32_t count = 0;
    const char *item = colon + 1;
    while (*item == ' ' || *item == '\t') ++item;
    for (;;) {
      const char *comma = strchr(item, ',');
      const uint64_t length = comma ? static_cast<uint64_t>(comma - item) : strlen(item);
      add_tag_prefix_language_pkg(c->tag_strings, c->tag_offsets, nb_tags++, item, length);
      ++count;
      if (comma == nullptr) break;
      item = comma + 1;
      while (*item == ' ' || *item == '\t') ++item;
    }
    set_at_dl_tab(c->tag_counts, entry, count);
    c->nb_languages = static_cast<int32_t>(entry + 1);
  }
  free_d_string(line);
  fclose(stream);
  return c;
}

void rm_language_pkg_context(language_pkg_context *c, int32_t tag) {
  if (c == nullptr || tag != c->owner_tag) return;
  if (c->ref_count > 1) {
    --c->ref_count;
    return;
  }
  free_dl_tab(c->language_ids);
  free_hash_long(c->language_index);
  free_dl_tab(c->tag_counts);
  free_dl_tab(c->first_tags);
  free_dl_tab(c->tag_offsets);
  free_d_string(c->tag_strings);
  kx_free(c);
}

void set_pos_restriction_language_pkg_context(language_pkg_context *c, int32_t on, char letter) {
  if (c == nullptr) return;
  c->single_letter = on;
  c->letter = letter;
}

bool should_expand_tag_language_pkg_context(const char *tag, int32_t language,
                                            const language_pkg_context *c) {
  if (c == nullptr) return false;
  const uint32_t entry = get_info_hash_long(static_cast<uint32_t>(language), c->language_index);
  if (entry == kNone) return false;
  if (c->single_letter) return tag[0] == c->letter;
  const int32_t first = get_at_dl_tab(c->first_tags, entry);
  const int32_t count = get_at_dl_tab(c->tag_counts, entry);
  for (int32_t i = first; i < first + count; ++i)
    if (tag_prefix_matches_language_pkg(tag, c->tag_strings->buffer + get_at_dl_tab(c->tag_offsets, static_cast<uint32_t>(i))))
      return true;
  return false;
}

int32_t generate_morpho_equivalent_language_pkg(d_string *out, const char *word,
                                                language_pkg_context *c, language_pkg *p,
                                                language_pkg_mem_engine *engine) {
  if (p == nullptr || word == nullptr) return 0;
  case_semantic *cs = case_semantic_of(p);
  std::string key = word;
  if (cs != nullptr && cs->accents != nullptr) {
    std::vector<char> lowered(key.size() + 1);
    tolower_all_brute_str_acc_char(lowered.data(), word, cs->accents);
    key = lowered.data();
  }
  d_string *scratch = init_d_string(256);
  int32_t result = 0;
  if (p->user != nullptr && get_string_static_hash_string(scratch, key.c_str(), p->user) != kNone) {
    clear_d_string(out);
    memcat_d_string(out, scratch->buffer, scratch->length + 1);
    result = 1;
    for (uint64_t i = 0; i < scratch->length; ++i)
      if (out->buffer[i] == ',') {
        out->buffer[i] = 0;
        ++result;
      }
    free_d_string(scratch);
    return result;
  }
  if (cs == nullptr) {
    free_d_string(scratch);
    return 0;
  }
  const mdic *md = analysis_mdic_language_pkg(p);
  const Strings analyses = analyses_of(key.c_str(), md, scratch);
  if (!analyses.empty()) {
    result = put(out, generated_forms(analyses, c, p, scratch));
  } else {
    bool decomposed = false;
    Strings forms;
    if (md != nullptr && md->germanic) forms = compound_forms(key, md, c, p, engine, scratch, &decomposed);
    result = decomposed ? put(out, forms) : put(out, Strings{key});
  }
  free_d_string(scratch);
  return result;
}

void display_language_pkg_context(FILE *stream, const language_pkg_context *c) {
  fprintf(stream, "LANGUAGE_PKG_CONTEXT\n");
  fprintf(stream, "Nb languages: %d\n", c->nb_languages);
  d_string *name = init_d_string(32);
  for (int32_t e = 0; e < c->nb_languages; ++e) {
    const auto entry = static_cast<uint32_t>(e);
    const int32_t count = get_at_dl_tab(c->tag_counts, entry);
    const int32_t first = get_at_dl_tab(c->first_tags, entry);
    id_to_str_lingp_language(name, get_at_dl_tab(c->language_ids, entry));
    fprintf(stream, "[%d: %s] %d tag prefixes:", e, name->buffer, count);
    for (int32_t i = first; i < first + count; ++i)
      fprintf(stream, " %s", c->tag_strings->buffer + get_at_dl_tab(c->tag_offsets, static_cast<uint32_t>(i)));
    fprintf(stream, "\n");
  }
  free_d_string(name);
}

void display_language_pkg_context_std(const language_pkg_context *c) {
  display_language_pkg_context(stdout, c);
}
