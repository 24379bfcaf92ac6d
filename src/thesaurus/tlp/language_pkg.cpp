#include "thesaurus/tlp/language_pkg.h"

#include <cctype>
#include <cstring>
#include <string>

#include "encodings/lexicons/clmatcher.h"
#include "encodings/lingp_language.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/static_hash.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/mul_hf.h"
#include "fst/union_fso.h"
#include "morphology/mdic.h"
#include "morphology/mrph_dic.h"
#include "morphology/sent_info_tags.h"
#include "morphology/wdic.h"
#include "morphology/wtagger.h"
#include "morphology/wtagger_engine.h"
#include "tokenize/sent_info.h"

namespace {

constexpr int32_t kNone = 100000000;
constexpr char kBadPackage[] = "Bad language_pkg in file.";

void report(const std::string &text) { pup_exeption(KX_LEVEL_ERROR, text.c_str()); }

bool read_word(FILE *stream, int32_t *value) {
  unsigned char b[4];
  if (fread(b, 1, 4, stream) != 4) return false;
  *value = static_cast<int32_t>(kx_get_le32(b));
  return true;
}

ALPH_O *tag_alphabet(const wtagger *t) {
  if (t == nullptr || t->dic == nullptr || t->dic->codes == nullptr) return nullptr;
  return t->dic->codes->alph;
}

int32_t label_of(ALPH_O *alph, const char *name) {
  return static_cast<int32_t>(inString_alph_o(alph, name, nullptr));
}

// The four labels a read package takes from its tagger.
void look_up_read_labels(language_pkg *p) {
  ALPH_O *alph = tag_alphabet(p->tagger);
  if (alph == nullptr) return;
  p->adj_tag = label_of(alph, "A");
  p->noun_tag = label_of(alph, "N");
  p->plural_noun_tag = label_of(alph, "Npl");
  p->proper_noun_tag = label_of(alph, "PN");
}

// Band 0 onto the tag alphabet, then the compressed copy (one reference).
FSOBJECT *compressed_phrase_automaton(FSOBJECT *aut, ALPH_O *tags) {
  if (aut == nullptr) return nullptr;
  unify_alph_o_for_fso(aut, tags, 0);
  MUL_HF *mul = fso_to_mul_hf(aut);
  if (mul == nullptr) return nullptr;
  return mul_hf_to_fsobject(mul);
}

// The tagger and the generation dictionary held; the labels of a built
// package ("Adj", not "A"; no plural-noun label). The tag alphabet, or none.
ALPH_O *hold_tagger(language_pkg *p, wtagger *tagger, mdic *generation) {
  p->tagger = tagger;
  ++tagger->ref_count;
  if (generation != nullptr) {
    p->generation = generation;
    ++generation->refcount;
  }
  ALPH_O *tags = tag_alphabet(tagger);
  if (tags != nullptr) {
    p->adj_tag = label_of(tags, "Adj");
    p->noun_tag = label_of(tags, "N");
    p->proper_noun_tag = label_of(tags, "PN");
  }
  return tags;
}

void write_marked_mdic(FILE *stream, const mdic *md) {
  if (md == nullptr) {
    kx_write_int32_t(stream, kNone);
    return;
  }
  kx_write_int32_t(stream, LANGUAGE_PKG_MARK_MDIC);
  write_mdic(stream, md);
}

void write_marked_fso(FILE *stream, FSOBJECT *aut) {
  if (aut == nullptr) {
    kx_write_int32_t(stream, kNone);
    return;
  }
  kx_write_int32_t(stream, LANGUAGE_PKG_MARK_FSO);
  write_fsobject(aut, stream);
}

// Reads the marker in front of an optional part: true with `present` set,
// false (after the report) when the body ends there.
bool read_marker(FILE *stream, int32_t expected, bool *present) {
  int32_t marker = 0;
  if (!read_word(stream, &marker)) {
    report(kBadPackage);
    return false;
  }
  *present = marker == expected;
  return true;
}

// The parts after the word tagger, in the body's order.
bool read_rest(FILE *stream, int32_t version, language_pkg *p) {
  bool present = false;
  if (!read_marker(stream, LANGUAGE_PKG_MARK_MDIC, &present)) return false;
  if (present && (p->generation = read_mdic(stream)) == nullptr) return false;
  if (version >= 3) {
    if (!read_marker(stream, LANGUAGE_PKG_MARK_MDIC, &present)) return false;
    if (present && (p->analysis = read_mdic(stream)) == nullptr) return false;
  }
  if (!read_word(stream, &p->language)) {
    report(kBadPackage);
    return false;
  }
  for (FSOBJECT **aut : {&p->np_aut, &p->pn_aut}) {
    if (!read_marker(stream, LANGUAGE_PKG_MARK_FSO, &present)) return false;
    if (present && (*aut = read_fsobject(stream)) == nullptr) return false;
  }
  if (version >= 4) {
    if (!read_marker(stream, LANGUAGE_PKG_MARK_CASE, &present)) return false;
    if (present && (p->cs = read_case_semantic(stream)) == nullptr) return false;
  }
  if (version >= 5) {
    if (!read_marker(stream, LANGUAGE_PKG_MARK_CLMATCHER, &present)) return false;
    if (present && (p->compounds = read_clmatcher(stream)) == nullptr) return false;
  }
  if (version >= 6) {
    if (!read_marker(stream, LANGUAGE_PKG_MARK_USER, &present)) return false;
    if (present && (p->user = read_static_hash_string(stream)) == nullptr) return false;
  }
  return true;
}

// The bare layout after its tagger: 90532 and a dictionary, or any word;
// a file that ends after the tagger has no generation dictionary.
language_pkg *finish_bare(FILE *stream, wtagger *tagger) {
  language_pkg *p = init_language_pkg();
  p->tagger = tagger;
  int32_t marker = 0;
  if (read_word(stream, &marker) && marker == LANGUAGE_PKG_MARK_MDIC) {
    p->generation = read_mdic(stream);
    if (p->generation == nullptr) {
      rm_language_pkg(p, 0);
      return nullptr;
    }
  }
  p->language = 2;
  p->form = 1;
  look_up_read_labels(p);
  return p;
}

}  // namespace

language_pkg *init_language_pkg() {
  return static_cast<language_pkg *>(kx_alloc0(sizeof(language_pkg)));
}

void add_tag_prefix_language_pkg(d_string *buffer, dl_tab *offsets, uint32_t index,
                                 const char *item, uint64_t length) {
  set_at_dl_tab(offsets, index, static_cast<int32_t>(buffer->length));
  if (length >= 4 && strncmp(item, "Noun", 4) == 0)
    memcat_d_string(buffer, "N", 2);
  else if (length >= 4 && strncmp(item, "Verb", 4) == 0)
    memcat_d_string(buffer, "V", 2);
  else if (length >= 10 && strncmp(item, "Adjectives", 10) == 0)
    memcat_d_string(buffer, "A", 2);
  else {
    memcat_d_string(buffer, item, length);
    d_string_add_char(buffer, 0);
  }
}

language_pkg *build_language_pkg(wtagger *tagger, mdic *generation, mdic *analysis,
                                 int32_t language, FSOBJECT *np_aut, FSOBJECT *pn_aut,
                                 case_semantic *cs, clmatcher *compounds) {
  language_pkg *p = init_language_pkg();
  if (p == nullptr) return nullptr;
  p->language = language;
  if (tagger != nullptr) {
    if (ALPH_O *tags = hold_tagger(p, tagger, generation)) {
      p->np_aut = compressed_phrase_automaton(np_aut, tags);
      p->pn_aut = compressed_phrase_automaton(pn_aut, tags);
    }
  } else if (generation != nullptr) {
    p->generation = generation;
    ++generation->refcount;
  }
  // The analysis dictionary stays the package's own, with its own word
  // automaton: its codes number its own code table, which the tagger's
  // automaton does not.
  if (analysis != nullptr) {
    p->analysis = analysis;
    ++analysis->refcount;
  }
  if (cs != nullptr) {
    p->cs = cs;
    ++cs->ref_count;
  }
  if (compounds != nullptr) {
    p->compounds = compounds;
    ++compounds->ref_count;
  }
  return p;
}

language_pkg *build_language_pkg_old(wtagger *tagger, mdic *generation, mdic *analysis) {
  language_pkg *p = init_language_pkg();
  if (p == nullptr) return nullptr;
  if (tagger != nullptr) {
    hold_tagger(p, tagger, generation);
    if (analysis != nullptr) {
      p->analysis = analysis;
      ++analysis->refcount;
    }
  } else if (generation != nullptr) {
    p->generation = generation;
    ++generation->refcount;
  }
  return p;
}

int32_t write_language_pkg(FILE *stream, const language_pkg *p) {
  kx_write_int32_t(stream, LANGUAGE_PKG_TYPE);
  kx_write_int32_t(stream, LANGUAGE_PKG_VERSION);
  if (p->tagger != nullptr) {
    kx_write_int32_t(stream, LANGUAGE_PKG_MARK_WTAGGER);
    write_wtagger(stream, p->tagger);
  } else {
    kx_write_int32_t(stream, kNone);
  }
  write_marked_mdic(stream, p->generation);
  write_marked_mdic(stream, p->analysis);
  kx_write_int32_t(stream, p->language);
  write_marked_fso(stream, p->np_aut);
  write_marked_fso(stream, p->pn_aut);
  if (p->cs != nullptr) {
    kx_write_int32_t(stream, LANGUAGE_PKG_MARK_CASE);
    write_case_semantic(stream, p->cs);
  } else {
    kx_write_int32_t(stream, kNone);
  }
  if (p->compounds != nullptr) {
    kx_write_int32_t(stream, LANGUAGE_PKG_MARK_CLMATCHER);
    write_clmatcher(stream, p->compounds);
  } else {
    kx_write_int32_t(stream, kNone);
  }
  if (p->user != nullptr) {
    kx_write_int32_t(stream, LANGUAGE_PKG_MARK_USER);
    write_static_hash_string(stream, p->user);
  } else {
    kx_write_int32_t(stream, kNone);
  }
  return 1;
}

int32_t save_language_pkg(const char *path, const language_pkg *p) {
  FILE *stream = fopen(path, "wb");
  if (stream == nullptr) {
    report(std::string(path) + ": cannot open file\n");
    return 0;
  }
  write_file_type(stream, 1, LANGUAGE_PKG_TYPE);
  write_language_pkg(stream, p);
  const bool good = fflush(stream) == 0 && !ferror(stream);
  p_fclose(stream);
  if (!good) report(std::string(path) + ": cannot open file\n");
  return good ? 1 : 0;
}

language_pkg *read_language_pkg(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!read_word(stream, &type)) {
    report(kBadPackage);
    return nullptr;
  }
  if (type != LANGUAGE_PKG_TYPE) return nullptr;
  if (!read_word(stream, &version)) {
    report(kBadPackage);
    return nullptr;
  }
  if (version < 2 || version > LANGUAGE_PKG_VERSION) {
    char text[64];
    snprintf(text, sizeof text, "Unknown file version (%u)\n", static_cast<unsigned>(version));
    report(text);
    return nullptr;
  }
  language_pkg *p = init_language_pkg();
  if (p == nullptr) return nullptr;
  bool good = true;
  if (version == 2) {
    good = (p->tagger = read_wtagger(stream)) != nullptr;
  } else {
    bool present = false;
    good = read_marker(stream, LANGUAGE_PKG_MARK_WTAGGER, &present) &&
           (!present || (p->tagger = read_wtagger(stream)) != nullptr);
  }
  if (!good || !read_rest(stream, version, p)) {
    rm_language_pkg(p, 0);
    return nullptr;
  }
  p->form = version;
  look_up_read_labels(p);
  return p;
}

language_pkg *read_language_pkg_old(FILE *stream) {
  wtagger *tagger = read_wtagger(stream);
  if (tagger == nullptr) return nullptr;
  return finish_bare(stream, tagger);
}

language_pkg *load_language_pkg(const char *path) {
  FILE *stream = fopen(path, "rb");
  if (stream == nullptr) {
    report(std::string(path) + ": cannot open file\n");
    return nullptr;
  }
  int32_t family = 0;
  const int32_t type = read_file_type(stream, &family);
  language_pkg *p = nullptr;
  if (type == LANGUAGE_PKG_TYPE) {
    p = read_language_pkg(stream);
  } else {
    // A bare word tagger, read from its first byte.
    p_fclose(stream);
    stream = fopen(path, "rb");
    if (stream == nullptr) {
      report(std::string(path) + ": cannot open file\n");
      return nullptr;
    }
    p = read_language_pkg_old(stream);
  }
  p_fclose(stream);
  return p;
}

void rm_language_pkg(language_pkg *p, int32_t tag) {
  if (p == nullptr || tag != p->owner_tag) return;
  if (p->ref_count > 1) {
    --p->ref_count;
    return;
  }
  if (p->tagger != nullptr) rm_wtagger(p->tagger, 0);
  if (p->generation != nullptr) rm_mdic(p->generation, 0);
  if (p->analysis != nullptr) rm_mdic(p->analysis, 0);
  if (p->np_aut != nullptr) rm_fsobject(p->np_aut);
  if (p->pn_aut != nullptr) rm_fsobject(p->pn_aut);
  if (p->cs != nullptr) rm_case_semantic(p->cs, 0);
  if (p->compounds != nullptr) rm_clmatcher(p->compounds, 0);
  if (p->user != nullptr) rm_static_hash_string(p->user, 0);
  if (p->expansion_offsets != nullptr) free_dl_tab(p->expansion_offsets);
  if (p->expansion_tags != nullptr) free_d_string(p->expansion_tags);
  kx_free(p);
}

language_pkg_mem_engine *init_language_pkg_mem_engine(language_pkg *) {
  auto *e = static_cast<language_pkg_mem_engine *>(kx_alloc0(sizeof(language_pkg_mem_engine)));
  if (e == nullptr) return nullptr;
  e->ref_count = 1;
  e->tagging = init_tag_engine();
  e->sentence = init_sent_info();
  e->tags = init_sent_info_tags();
  return e;
}

void rm_language_pkg_mem_engine(language_pkg_mem_engine *e, language_pkg *p) {
  if (e == nullptr) return;
  if (e->ref_count > 1) {
    --e->ref_count;
    return;
  }
  tokenizer_o *tk = p != nullptr && p->tagger != nullptr ? get_tokenizer_o_wtagger(p->tagger) : nullptr;
  if (e->tagging != nullptr) rm_tag_engine(e->tagging, 0);
  if (e->sentence != nullptr) rm_sent_info(e->sentence, tk, 0);
  if (e->tags != nullptr) rm_sent_info_tags(e->tags, 0);
  kx_free(e);
}

int32_t add_user_language_pkg(language_pkg *p, const char *path) {
  FILE *stream = fopen(path, "rb");
  if (stream == nullptr) {
    report(std::string(path) + ": cannot open file\n");
    return 0;
  }
  hash_string *table = init_hash_string(1237, 1);
  d_string *line = init_d_string(256);
  std::string joined;
  while (d_string_fgets(line, stream)) {
    const char *text = line->buffer;
    const char *colon = strchr(text, ':');
    if (colon == nullptr || colon[1] == 0) continue;
    const std::string word(text, colon);
    joined = word + "," + (colon + 1);
    add_string_elt_hash_string(table, word.c_str(), joined.c_str());
    const char *item = colon + 1;
    for (;;) {
      const char *comma = strchr(item, ',');
      const std::string one = comma ? std::string(item, comma) : std::string(item);
      add_string_elt_hash_string(table, one.c_str(), joined.c_str());
      if (comma == nullptr) break;
      item = comma + 1;
    }
  }
  p_fclose(stream);
  free_d_string(line);
  static_hash_string *frozen = hash_string_to_static_hash_string(table);
  free_hash_string(table);
  if (frozen == nullptr) return 0;
  if (p->user != nullptr) rm_static_hash_string(p->user, 0);
  p->user = frozen;
  return 1;
}

int32_t add_tags_language_pkg(language_pkg *p, const char *text) {
  if (p->expansion_offsets == nullptr) p->expansion_offsets = init_dl_tab(100);
  if (p->expansion_tags == nullptr) p->expansion_tags = init_d_string(100);
  clear_d_string(p->expansion_tags);
  uint32_t count = 0;
  const char *item = text;
  for (;;) {
    const char *comma = strchr(item, ',');
    const uint64_t length = comma ? static_cast<uint64_t>(comma - item) : strlen(item);
    add_tag_prefix_language_pkg(p->expansion_tags, p->expansion_offsets, count++, item, length);
    if (comma == nullptr) break;
    item = comma + 1;
    while (*item == ' ' || *item == '\t') ++item;
  }
  p->nb_expansion_tags = static_cast<int32_t>(count);
  return 1;
}

void get_language_language_pkg(char *buffer, const language_pkg *p) {
  d_string *name = init_d_string(32);
  id_to_str_lingp_language(name, p->language);
  strcpy(buffer, name->buffer);
  free_d_string(name);
}

bool should_expand_tag_language_pkg(const char *tag, const language_pkg *p) {
  if (p->nb_expansion_tags <= 0 || p->expansion_tags == nullptr) return false;
  for (int32_t i = 0; i < p->nb_expansion_tags; ++i) {
    const char *prefix =
        p->expansion_tags->buffer + get_at_dl_tab(p->expansion_offsets, static_cast<uint32_t>(i));
    if (tag_prefix_matches_language_pkg(tag, prefix)) return true;
  }
  return false;
}

bool tag_prefix_matches_language_pkg(const char *tag, const char *prefix) {
  if (strncmp(tag, prefix, strlen(prefix)) == 0) return true;
  return tag[0] != 0 && tag[0] == static_cast<char>(tolower(static_cast<unsigned char>(prefix[0])));
}

mdic *analysis_mdic_language_pkg(const language_pkg *p) {
  if (p->analysis != nullptr) return p->analysis;
  if (p->tagger != nullptr && p->tagger->dic != nullptr) return p->tagger->dic->morpho;
  return nullptr;
}
