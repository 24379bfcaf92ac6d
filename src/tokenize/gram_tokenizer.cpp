// The grammar-file tokenizer: construction, grammar text files, stored body
// and the adapter to the tokenizer object.
#include <cstring>

#include "encodings/lingp_language.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "tokenize/gram_tokenizer.h"
#include "tokenize/set_tab_regset.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_adapter.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t NO_OBJECT = 100000000;

void located(const char *function, const char *format, const char *argument) {
  d_string *message = init_sprintf_d_string(format, argument);
  tkz_located_error(__FILE__, __LINE__, function, message->buffer);
  free_d_string(message);
}

FSOBJECT *empty_automaton() {
  AT_L13 *aut = init_at_l13(1);
  add_state_atl13(aut);
  return at_l13_to_fsobject(aut);
}

FSOBJECT *load_abbreviations(const char *path) {
  FILE *stream = std::fopen(path, "rb");
  if (!stream) {
    located("read_ascii_gram_tokenizer", "I can't open %s.\n", path);
    return nullptr;
  }
  int32_t family = 0;
  int32_t type = read_file_type(stream, &family);
  FSOBJECT *fso = nullptr;
  if (type == FSO_TYPE_AT_L13) {
    if (AT_L13 *aut = read_at_l13(stream)) fso = at_l13_to_fsobject(aut);
  } else if (type == T_FSOBJECT) {
    fso = read_fsobject(stream);
  } else if (type == FSO_TYPE_AT_DIR_13) {
    if (AT_DIR_13 *dir = read_at_dir_13(stream)) {
      fso = at_dir_13_to_fsobject(dir);
      if (!fso) rm_at_dir_13(dir, 0);
    }
  } else {
    located("read_ascii_gram_tokenizer", "Unknown file type in %s.\n", path);
  }
  std::fclose(stream);
  if (fso && fso->spaceDim(fso) != 1) {
    rm_fsobject(fso);
    fso = nullptr;
  }
  if (fso && fso->owner_tag == 0) fso->ref_count++;
  return fso;
}

// A record holds a reference on its case semantic only when the case
// semantic had no owner (one with an owner is its owner's to release).
void release_case_semantic(case_semantic *cs) {
  if (cs && cs->owner == 0) rm_case_semantic(cs, 0);
}

bool key(const char *line, const char *name, const char **value) {
  size_t n = std::strlen(name);
  if (std::strncmp(line, name, n) != 0) return false;
  *value = line + n;
  return true;
}

}  // namespace

gram_tokenizer *init_gram_tokenizer() {
  return static_cast<gram_tokenizer *>(kx_alloc0(sizeof(gram_tokenizer)));
}

gram_tokenizer *read_ascii_gram_tokenizer(FILE *stream) {
  gram_tokenizer *g = init_gram_tokenizer();
  d_string *line = init_d_string(200);
  while (d_string_fgets(line, stream)) {
    const char *v;
    if (key(line->buffer, "ALPHABETIC=", &v)) {
      set_tab_regset(g->alpha, v);
    } else if (key(line->buffer, "SEPERATOR=", &v)) {
      set_tab_regset(g->separator, v);
    } else if (key(line->buffer, "DIGIT=", &v)) {
      set_tab_regset(g->digit, v);
    } else if (key(line->buffer, "ABREV=", &v)) {
      if (g->abbreviations) g->abbreviations->rmO(g->abbreviations, 0);
      g->abbreviations = load_abbreviations(v);
    } else if (key(line->buffer, "CASE_SEMANTIC=", &v)) {
      FILE *cs_stream = std::fopen(v, "r");
      if (!cs_stream) {
        located("read_ascii_gram_tokenizer", "I can't open %s.\n", v);
        continue;
      }
      release_case_semantic(g->cs);
      g->cs = read_from_txt_file_case_semantic(cs_stream);
      if (g->cs) g->cs->ref_count++;
      std::fclose(cs_stream);
    } else if (key(line->buffer, "LANGUAGE=", &v)) {
      g->language = language_str_to_id(v);
    }
  }
  free_d_string(line);
  if (!g->abbreviations) g->abbreviations = empty_automaton();
  return g;
}

void write_gram_tokenizer(FILE *stream, gram_tokenizer *g) {
  bool old = kx_write_older_than(20040305);
  kx_write_int32_t(stream, TKZ_KIND_GRAM);
  kx_write_int32_t(stream, old ? 1 : 2);
  std::fwrite(g->alpha, 1, 256, stream);
  std::fwrite(g->separator, 1, 256, stream);
  std::fwrite(g->digit, 1, 256, stream);
  if (g->abbreviations) {
    kx_write_int32_t(stream, T_FSOBJECT);
    write_fsobject(g->abbreviations, stream);
  } else {
    kx_write_int32_t(stream, NO_OBJECT);
  }
  if (g->cs) {
    kx_write_int32_t(stream, 1);
    write_case_semantic(stream, g->cs);
  } else {
    kx_write_int32_t(stream, NO_OBJECT);
  }
  kx_write_int32_t(stream, g->language);
  if (!old) kx_write_int32_t(stream, g->glue_dashes);
}

gram_tokenizer *read_gram_tokenizer(FILE *stream) {
  kx_read_int32_t(stream);  // the type code is not checked
  int32_t version = kx_read_int32_t(stream);
  if (version != 1 && version != 2) {
    tkz_located_error(__FILE__, __LINE__, "read_gram_tokenizer", "Unknown input version.\n");
    return nullptr;
  }
  gram_tokenizer *g = init_gram_tokenizer();
  bool ok = std::fread(g->alpha, 1, 256, stream) == 256 &&
            std::fread(g->separator, 1, 256, stream) == 256 &&
            std::fread(g->digit, 1, 256, stream) == 256;
  if (ok && kx_read_int32_t(stream) == T_FSOBJECT) {
    g->abbreviations = read_fsobject(stream);
    ok = g->abbreviations && g->abbreviations->spaceDim(g->abbreviations) == 1;
    if (ok) g->abbreviations->ref_count++;
  }
  if (ok && kx_read_int32_t(stream) != NO_OBJECT) {
    g->cs = read_case_semantic(stream);
    ok = g->cs != nullptr;
    if (ok) g->cs->ref_count++;
  }
  if (ok) {
    g->language = kx_read_int32_t(stream);
    if (version == 2) g->glue_dashes = kx_read_int32_t(stream);
    ok = !std::feof(stream) && !std::ferror(stream);
  }
  if (!ok) {
    tkz_located_error(__FILE__, __LINE__, "read_gram_tokenizer", "Unknown input version.\n");
    rm_gram_tokenizer(g, 0);
    return nullptr;
  }
  return g;
}

void rm_gram_tokenizer(gram_tokenizer *g, int32_t owner) {
  if (!g) return;
  if (g->ref_count < 2) {
    drop_walk_tables_gram_tokenizer(g);
    if (g->abbreviations) g->abbreviations->rmO(g->abbreviations, 0);
    release_case_semantic(g->cs);
    kx_free(g);
  } else if (g->owner == owner) {
    g->ref_count--;
  }
}

int32_t assert_struct_gram_tokenizer(const gram_tokenizer *) { return 1; }

void acquire_thread_gram_tokenizer(gram_tokenizer *g, int32_t thread, int32_t force) {
  if (force || g->owner == 0) g->owner = thread;
}

void set_glue_dashes_gram_tokenizer(gram_tokenizer *g) { g->glue_dashes = 1; }
void set_html_characters_gram_tokenizer(gram_tokenizer *g) { g->html_characters = 1; }
void expand_utf8_gram_tokenizer(gram_tokenizer *g) {
  for (int b = 128; b <= 252; ++b) g->alpha[b] = 1;
}
void set_is_space_gram_tokenizer(gram_tokenizer *g, unsigned char byte) {
  g->alpha[byte] = 0;
  g->separator[byte] = 0;
}

void *init_gram_tokenizer_token_data() { return kx_alloc0(8); }

// ---------------------------------------------------------------------------
// Adapter

namespace {

gram_tokenizer *impl(tokenizer_o *tk) { return impl_tokenizer_o<gram_tokenizer>(tk); }

// The slots of kind 243359; this kind has no memory image.
struct gram_tokenizer_slots {
  static constexpr int32_t kind = TKZ_KIND_GRAM;
  static constexpr tkz_walk_fn first_token = first_tokenO_gram_tokenizer;
  static constexpr tkz_walk_fn next_token = next_tokenO_gram_tokenizer;
  static constexpr tkz_write_fn write = writeO_gram_tokenizer;
  static constexpr tkz_read_fn read = readO_gram_tokenizer;
  static constexpr tkz_assert_fn assert_fn = assertO_gram_tokenizer;
  static constexpr tkz_rm_fn rm = rmO_gram_tokenizer;
  static constexpr tkz_get_token_fn getToken = getToken_gram_tokenizer;
  static constexpr tkz_rm_token_fn rmToken = rmToken_gram_tokenizer;
  static constexpr tkz_case_semantic_fn caseSemantic = caseSemantic_gram_tokenizer;
  static constexpr tkz_set_case_semantic_fn setCaseSemantic = setCaseSemantic_gram_tokenizer;
  static constexpr tkz_casemapping_fn casemapping = casemapping_gram_tokenizer;
  static constexpr tkz_set_case_type_fn set_case_type = set_case_type_gram_tokenizer;
  static constexpr tkz_acquire_thread_fn acquireThread = acquireThread_gram_tokenizer;
  static constexpr tkz_cp_token_fn cpToken = cpToken_gram_tokenizer;
  static constexpr tkz_mem_fn mem = nullptr;
  static constexpr tkz_serialize_fn serialize = nullptr;
  static constexpr tkz_serialize_to_file_fn serialize_to_file = nullptr;
  static constexpr tkz_rm_client_shmem_fn rm_client_shmem = nullptr;
};

}  // namespace

token *first_tokenO_gram_tokenizer(tokenizer_o *tk, token *t, const char *text) {
  return first_token_gram_tokenizer(t, impl(tk), text);
}

token *next_tokenO_gram_tokenizer(tokenizer_o *tk, token *t, const char *text) {
  return next_token_gram_tokenizer(t, impl(tk), text);
}

void writeO_gram_tokenizer(tokenizer_o *tk, FILE *stream) {
  write_kind_tokenizer_o<gram_tokenizer, TKZ_KIND_GRAM, write_gram_tokenizer>(tk, stream);
}

void *readO_gram_tokenizer(tokenizer_o *tk, FILE *stream) {
  return read_kind_tokenizer_o<gram_tokenizer, TKZ_KIND_GRAM, read_gram_tokenizer>(tk, stream);
}

int32_t assertO_gram_tokenizer(tokenizer_o *) { return 1; }

void rmO_gram_tokenizer(tokenizer_o *tk, int32_t owner) {
  if (tk->owner != owner) return;
  if (tk->ref_count < 2) {
    rm_gram_tokenizer(impl(tk), owner);
    free_tokenizer_o_record(tk);
  } else {
    tk->ref_count--;
  }
}

token *getToken_gram_tokenizer(tokenizer_o *tk) {
  token *t = init_token();
  FSOBJECT *a = impl(tk)->abbreviations;
  if (a) {
    auto *cell = static_cast<void **>(init_gram_tokenizer_token_data());
    *cell = a->getTransX(a);
    t->kind_data = cell;
  }
  return t;
}

void rmToken_gram_tokenizer(tokenizer_o *tk, token *t, int32_t owner) {
  if (t->owner != owner) return;
  if (t->ref_count > 1) {
    t->ref_count--;
    return;
  }
  if (auto *cell = static_cast<void **>(t->kind_data)) {
    FSOBJECT *a = impl(tk)->abbreviations;
    if (a && *cell) a->freeTransX(a, *cell);
    kx_free(cell);
    t->kind_data = nullptr;
  }
  rm_token(t, owner);
}

case_semantic *caseSemantic_gram_tokenizer(tokenizer_o *tk) { return impl(tk)->cs; }

void setCaseSemantic_gram_tokenizer(tokenizer_o *tk, case_semantic *cs) {
  gram_tokenizer *g = impl(tk);
  if (g->cs == cs) return;
  release_case_semantic(g->cs);
  g->cs = cs;
  if (cs && cs->owner == 0) cs->ref_count++;
}

case_mapping *casemapping_gram_tokenizer(tokenizer_o *) { return nullptr; }

token *set_case_type_gram_tokenizer(tokenizer_o *, token *t, case_mapping *) { return t; }

void acquireThread_gram_tokenizer(tokenizer_o *tk, int32_t thread, int32_t force) {
  if (force || tk->owner == 0) {
    tk->owner = thread;
    impl(tk)->owner = thread;
  }
}

token *cpToken_gram_tokenizer(tokenizer_o *, token *dst, const token *src) {
  return cp_token(dst, src);
}

tokenizer_o *init_tokenizer_o_gram_tokenizer() {
  tokenizer_o *tk = init_tokenizer_o();
  if (tk) fill_slots_tokenizer_o<gram_tokenizer_slots>(tk);
  return tk;
}

bool walks_as_gram_tokenizer(const tokenizer_o *tk) {
  return tk->kind == TKZ_KIND_GRAM && tk->impl && tk->next_token == next_tokenO_gram_tokenizer &&
         tk->first_token == first_tokenO_gram_tokenizer && tk->getToken == getToken_gram_tokenizer &&
         tk->cpToken == cpToken_gram_tokenizer;
}

tokenizer_o *gram_tokenizer_to_tokenizer_o(gram_tokenizer *g) {
  tokenizer_o *tk = init_tokenizer_o_gram_tokenizer();
  if (!tk) return nullptr;
  tk->impl = g;
  if (g->owner == 0) g->ref_count++;
  return tk;
}

token *first_token_length_tokenizer_o_gram(tokenizer_o *tk, token *t, const char *text,
                                           int32_t limit) {
  return first_token_length_gram_tokenizer(t, impl(tk), text, limit);
}

token *next_token_length_tokenizer_o_gram(tokenizer_o *tk, token *t, const char *text,
                                          int32_t limit) {
  return next_token_length_gram_tokenizer(t, impl(tk), text, limit);
}
