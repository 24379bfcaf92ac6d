#include "fst/support/string_alph.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/static_hash.h"
#include "foundation/static_hash_alph.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"

namespace {

struct test_dict {
  int32_t ref_count;
  int32_t owner_tag;
  hash_string *table;
  uint32_t epsilon;
  uint32_t point;
};

test_dict *dict_of(ALPH_O *alph) { return static_cast<test_dict *>(alph->inner); }

test_dict *new_dict(uint32_t capacity) {
  auto *d = new test_dict{0, 0, init_hash_string(capacity, 0), FSO_ABSENT, 0};
  set_id_mapping_hash_string(d->table);
  return d;
}

void free_dict(test_dict *d) {
  free_hash_string(d->table);
  delete d;
}

uint32_t nb_strings(ALPH_O *alph) { return nb_elt_hash_string(dict_of(alph)->table); }
uint32_t in_add_string(ALPH_O *alph, const char *text) {
  return add_if_absent_hash_string_id(text, dict_of(alph)->table);
}
uint32_t in_string(ALPH_O *alph, const char *text, dt_engine *) {
  return get_info_hash_string(text, dict_of(alph)->table);
}
uint32_t get_dstring(ALPH_O *alph, d_string *out, uint32_t n) {
  return get_elt_hash_string(out, n, dict_of(alph)->table);
}
int32_t get_string(ALPH_O *alph, char *buffer, uint32_t size, uint32_t n) {
  d_string *text = init_d_string(100);
  get_dstring(alph, text, n);
  snprintf(buffer, size, "%s", text->buffer);
  free_d_string(text);
  return 1;
}
int32_t write_o(ALPH_O *alph, FILE *stream) {
  write_file_type(stream, KX_FAMILY_ENGINE, ALPH_KIND_STRING);
  write_file_type(stream, KX_FAMILY_ENGINE, ALPH_KIND_STRING);
  kx_write_int32_t(stream, static_cast<int32_t>(dict_of(alph)->epsilon));
  return write_hash_string(stream, dict_of(alph)->table);
}
uint32_t epsilon(ALPH_O *alph) { return dict_of(alph)->epsilon; }
uint32_t set_epsilon(ALPH_O *alph, uint32_t value) { return dict_of(alph)->epsilon = value; }
void rm_o(ALPH_O *alph, int32_t tag) {
  if (tag != alph->owner_tag) return;
  if (alph->ref_count <= 1) {
    free_dict(dict_of(alph));
    kx_free(alph);
  } else {
    --alph->ref_count;
  }
}
void free_o(ALPH_O *alph) {
  free_dict(dict_of(alph));
  kx_free(alph);
}
int32_t assert_o(ALPH_O *) { return 1; }

ALPH_O *wrap(test_dict *d) {
  ALPH_O *alph = init_alph_o();
  alph->kind = ALPH_KIND_STRING;
  alph->inner = d;
  alph->nbStrings = nb_strings;
  alph->inAddString = in_add_string;
  alph->inString = in_string;
  alph->getString = get_string;
  alph->getDString = get_dstring;
  alph->writeO = write_o;
  alph->epsilon = epsilon;
  alph->setEpsilon = set_epsilon;
  alph->assertO = assert_o;
  alph->rmO = rm_o;
  alph->freeO = free_o;
  return alph;
}

ALPH_O *read_body(FILE *stream) {
  int32_t family = 0;
  if (read_file_type(stream, &family) != ALPH_KIND_STRING) {
    pup_exeption(KX_LEVEL_ERROR, "Bad test STRING alphabet in file.");
    return nullptr;
  }
  uint32_t eps = static_cast<uint32_t>(kx_read_int32_t(stream));
  hash_string *table = read_hash_string(stream);
  if (table == nullptr) return nullptr;
  auto *d = new test_dict{0, 0, table, eps, 0};
  return wrap(d);
}

ALPH_O *create() { return wrap(new_dict(10000)); }
ALPH_O *create_default(uint32_t capacity) { return wrap(new_dict(capacity)); }
ALPH_O *star(uint32_t letter) {
  ALPH_O *alph = wrap(new_dict(1000));
  dict_of(alph)->epsilon = letter;
  return alph;
}

// The words of a one-band automaton, in depth-first order of its
// transitions, each text made of the labels' bytes.
void words_from(FSOBJECT *fso, uint32_t state, std::string &word, ALPH_O *out, int depth) {
  if (depth > 1000) return;
  if (fso->stateType(fso, state) != 0) out->inAddString(out, word.c_str());
  void *cursor = fso->getTransX(fso);
  std::vector<std::pair<uint32_t, uint32_t>> moves;
  for (void *c = fso->firstTransX(fso, cursor, state); c != nullptr; c = fso->nextTransX(fso, c))
    moves.emplace_back(fso->labelX(fso, c, 0), fso->arrStateX(fso, c));
  fso->freeTransX(fso, cursor);
  for (auto [label, to] : moves) {
    word.push_back(static_cast<char>(label));
    words_from(fso, to, word, out, depth + 1);
    word.pop_back();
  }
}

ALPH_O *from_numbering_fso(FSOBJECT *fso) {
  ALPH_O *alph = create();
  std::string word;
  if (fso->nb_states > 0) words_from(fso, 0, word, alph, 0);
  return alph;
}

ALPH_O *image_form(ALPH_O *alph) {
  static_hash_string *frozen = hash_string_to_static_hash_string(dict_of(alph)->table);
  return frozen != nullptr ? static_hash_string_to_alph_o(frozen) : nullptr;
}

uint32_t next_number(ALPH_O *alph) { return nb_strings(alph); }
void set_point(ALPH_O *alph) { dict_of(alph)->point = nb_strings(alph); }
int32_t reset(ALPH_O *alph) { return static_cast<int32_t>(dict_of(alph)->point); }
void display(FILE *stream, ALPH_O *alph, int32_t mode) {
  fprintf(stream, "test STRING alphabet of %u texts, mode %d\n", nb_strings(alph), mode);
}
void list(FILE *stream, ALPH_O *alph) {
  d_string *text = init_d_string(100);
  for (uint32_t i = 0; i < nb_strings(alph); ++i) {
    get_dstring(alph, text, i);
    fprintf(stream, "%u\t%s\n", i, text->buffer);
  }
  free_d_string(text);
}

const alph_kind_row kRow = {ALPH_KIND_STRING, "STRING",     read_body,  read_body,
                            create,           nullptr,      create_default,
                            from_numbering_fso, star,       image_form, next_number,
                            set_point,        reset,        nullptr,    display,
                            list};

}  // namespace

void install_test_string_alph() { add_alph_kind(&kRow); }
void uninstall_test_string_alph() { remove_alph_kind(ALPH_KIND_STRING); }

ALPH_O *new_test_string_alph() { return create(); }

ALPH_O *test_string_alph_of(std::initializer_list<const char *> texts) {
  ALPH_O *alph = create();
  for (const char *t : texts) alph->inAddString(alph, t);
  return alph;
}
