#include "morphology/thai_tagger.h"

#include <cstdio>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "morphology/korean_tagger_common.h"
#include "morphology/mdic_o.h"
#include "segment/universal_tokenizer.h"
#include "tokenize/tokenizer_o.h"

trule *init_trule() {
  auto *r = static_cast<trule *>(kx_alloc0(sizeof(trule)));
  if (r != nullptr) r->strings = init_d_strings(10);
  return r;
}

void free_trule(trule *rule) {
  if (rule == nullptr) return;
  rm_fsobject(rule->fso);
  rm_d_strings(rule->strings, 0);
  kx_free(rule);
}

trule *fread_trule(FILE *stream) {
  FSOBJECT *fso = read_fsobject(stream);
  d_strings *strings = fso != nullptr ? fread_d_strings(stream) : nullptr;
  if (strings == nullptr) {
    rm_fsobject(fso);
    kx_exception(KX_LEVEL_ERROR, "Bad trule in file.");
    return nullptr;
  }
  auto *r = static_cast<trule *>(kx_alloc0(sizeof(trule)));
  if (r == nullptr) {
    rm_fsobject(fso);
    rm_d_strings(strings, 0);
    return nullptr;
  }
  r->fso = fso;
  r->strings = strings;
  return r;
}

int32_t fwrite_trule(const trule *rule, FILE *stream) {
  FSOBJECT *fso = rule != nullptr && rule->fso != nullptr ? rule->fso : empty_fso_korean_tagger();
  write_fsobject(fso, stream);
  if (rule == nullptr || fso != rule->fso) rm_fsobject(fso);
  d_strings *strings = rule != nullptr && rule->strings != nullptr ? rule->strings
                                                                   : init_d_strings(1);
  fwrite_d_strings(strings, stream);
  if (rule == nullptr || strings != rule->strings) rm_d_strings(strings, 0);
  return 1;
}

trule *build_trule(const char *) { return nullptr; }

thai_tagger *init_thai_tagger() {
  auto *t = static_cast<thai_tagger *>(kx_alloc0(sizeof(thai_tagger)));
  if (t != nullptr) t->kind = THAI_TAGGER_KIND;
  return t;
}

void free_thai_tagger(thai_tagger *tagger) {
  if (tagger == nullptr) return;
  free_mdic_o(tagger->dictionary);
  rm_tokenizer_o(tagger->tokenizer, 0);
  free_trule(tagger->rules);
  kx_free(tagger);
}

thai_tagger *build_thai_tagger(const char *dictionary, const char *tokenizer, const char *rules) {
  thai_tagger *t = init_thai_tagger();
  if (t == nullptr) return nullptr;
  // The object's loader says nothing about a file it cannot open; a body
  // it refuses has been reported by its reader.
  FILE *probe = dictionary != nullptr ? std::fopen(dictionary, "rb") : nullptr;
  if (probe == nullptr) {
    d_string *m = init_sprintf_d_string("%s: cannot open file\n", dictionary ? dictionary : "");
    kx_exception(KX_LEVEL_ERROR, m->buffer);
    free_d_string(m);
    free_thai_tagger(t);
    return nullptr;
  }
  std::fclose(probe);
  t->dictionary = load_mdic_o(dictionary);
  if (t->dictionary == nullptr) {
    free_thai_tagger(t);
    return nullptr;
  }
  t->tokenizer = universal_load_tokenizer_o(tokenizer);
  if (t->tokenizer == nullptr) {
    free_thai_tagger(t);
    return nullptr;
  }
  t->rules = build_trule(rules);
  return t;
}

thai_tagger *fread_thai_tagger(FILE *stream) {
  thai_tagger *t = init_thai_tagger();
  if (t == nullptr) return nullptr;
  t->tokenizer = universal_read_tokenizer_o(stream);
  if (t->tokenizer != nullptr) t->dictionary = fread_mdic_o(stream);
  if (t->dictionary != nullptr) t->rules = fread_trule(stream);
  if (t->rules == nullptr) {
    kx_exception(KX_LEVEL_ERROR, "Bad thai_tagger in file.");
    free_thai_tagger(t);
    return nullptr;
  }
  return t;
}

int32_t fwrite_thai_tagger(const thai_tagger *tagger, FILE *stream) {
  if (tagger == nullptr || tagger->tokenizer == nullptr || tagger->dictionary == nullptr) return 0;
  write_tokenizer_o(tagger->tokenizer, stream);
  fwrite_mdic_o(tagger->dictionary, stream);
  return fwrite_trule(tagger->rules, stream);
}

mdic_o *get_mdic_o_thai_tagger(const thai_tagger *tagger) {
  return tagger != nullptr ? tagger->dictionary : nullptr;
}

int32_t tag_string_thai_tagger(tagger_result_o *, const char *, const thai_tagger *) { return 0; }
