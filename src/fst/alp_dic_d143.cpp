#include "fst/alp_dic_d143.h"

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/dt_engine.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/static_hash.h"
#include "foundation/tables.h"
#include "fst/alp_dic_d143_internal.h"
#include "fst/alp_dic_layouts.h"
#include "fst/best_paths_fso.h"
#include "fst/fso_checks.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/transduce_fso.h"

namespace {

const alp_dic_layouts &L = alp_dic_layout_services;

constexpr const char *kLocked = "Alphabet is locked, modification not authorized\n";

void free_parts(alp_dic_d143 *dic) {
  drop_alp_dic_index(dic);
  if (dic->walk != nullptr) L.walk_free(dic->walk);
  dic->walk = nullptr;
  if (dic->work1 != nullptr) free_d_string(dic->work1);
  if (dic->work2 != nullptr) free_d_string(dic->work2);
  if (dic->texts != nullptr) free_d_string(dic->texts);
  if (dic->values != nullptr) free_dl_tab(dic->values);
  if (dic->offsets != nullptr) free_dl_tab(dic->offsets);
  if (dic->scratch != nullptr) free_dl_tab(dic->scratch);
}

// The number a tree state's type stands for; FSO_ABSENT for type 0.
uint32_t number_of_type(int32_t type) {
  return type != 0 ? static_cast<uint32_t>(type) - 1 : FSO_ABSENT;
}

// The cursor of a look-up in the static object: the engine's when one is
// given and it serves this object, else a cursor of the call's own.
struct engine_cursor {
  FSOBJECT *fso;
  void *cursor;
};

void release_engine_cursor(void *object, int32_t) {
  auto *held = static_cast<engine_cursor *>(object);
  held->fso->freeTransX(held->fso, held->cursor);
  rm_fsobject(held->fso);
  kx_free(held);
}

// Answer of the static object for the text: rank + 1, or FSO_ABSENT.
uint32_t static_fso_number(alp_dic_d143 *dic, const char *text, dt_engine *engine) {
  FSOBJECT *fso = dic->static_fso;
  if (dic->walk != nullptr) {
    uint32_t rank = L.walk_rank(dic->walk, text);
    return rank == FSO_ABSENT ? FSO_ABSENT : rank + 1;
  }
  void *cursor = nullptr;
  bool own_cursor = true;
  if (engine != nullptr && engine->functions != nullptr) {
    auto *held = static_cast<engine_cursor *>(
        get_function_engine_f_engine(engine->functions, ALP_DIC_ENGINE_KEY));
    if (held == nullptr) {
      held = static_cast<engine_cursor *>(kx_alloc0(sizeof(engine_cursor)));
      if (held != nullptr) {
        held->fso = fso;
        held->cursor = fso->getTransX(fso);
        ++fso->ref_count;
        set_lengine_f_engine(engine->functions, ALP_DIC_ENGINE_KEY, held, release_engine_cursor);
      }
    }
    if (held != nullptr && held->fso == fso) {
      cursor = held->cursor;
      own_cursor = false;
    }
  }
  if (own_cursor) cursor = fso->getTransX(fso);
  // With an engine the scratch table is the engine's, so that threads with
  // engines of their own may look up in parallel.
  dl_tab *result = engine != nullptr ? get_dl_dt_engine(engine) : nullptr;
  bool borrowed = result != nullptr;
  if (!borrowed) result = dic->scratch;
  int32_t found = sequ_transduce_string_to_long_fso_buff(result, fso, 0, 1, text, ',', cursor,
                                                         nullptr);
  uint32_t answer = found ? static_cast<uint32_t>(get_at_dl_tab(result, 0)) + 1 : FSO_ABSENT;
  if (borrowed) release_dl_dt_engine(engine, result);
  if (own_cursor) fso->freeTransX(fso, cursor);
  return answer;
}

// The static part's number of the text, or FSO_ABSENT; the transducer's
// final value goes to *value.
uint32_t static_number(alp_dic_d143 *dic, int32_t *value, const char *text, dt_engine *engine) {
  if (dic->static_tr != nullptr) {
    uint32_t final_value = 0;
    uint32_t n = L.tr_apply(&final_value, text, dic->static_tr);
    if (n != FSO_ABSENT && value != nullptr) *value = static_cast<int32_t>(final_value);
    return n;
  }
  if (dic->static_fso != nullptr) return static_fso_number(dic, text, engine);
  return FSO_ABSENT;
}

// The number of a dynamic text the hash index holds, giving its value; an
// addition may have the index made, a plain look-up only reads it.
uint32_t indexed_number(alp_dic_d143 *dic, int32_t *value, const char *text, bool may_build) {
  uint32_t n = find_alp_dic_index(dic, text, may_build);
  if (n != FSO_ABSENT && value != nullptr)
    *value = get_at_dl_tab(dic->values, alp_dic_entry_index(dic, n));
  return n;
}

// Stores a new entry whose text ends at `state`: number, type, tables, text.
uint32_t new_entry(alp_dic_d143 *dic, uint32_t state, const char *text, const int32_t *value) {
  uint32_t n = dic->next;
  uint32_t index = n - dic->base;
  uint64_t at = dic->texts->length == 0 && *text != 0 ? 0 : dic->texts->length + 1;
  if (set_at_dl_tab(dic->values, index, value != nullptr ? *value : ALP_DIC_DEFAULT_VALUE) ==
          nullptr ||
      set_at_dl_tab(dic->offsets, index, static_cast<int32_t>(at)) == nullptr ||
      strcat_sep_d_string(dic->texts, text) == nullptr)
    return FSO_ABSENT;
  L.tree_set_type(dic->tree, state, static_cast<int32_t>(n) + 1);
  ++dic->next;
  ++dic->count;
  note_alp_dic_index(dic, text, n);
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared with the adapter and the file form.

uint32_t alp_dic_entry_index(const alp_dic_d143 *dic, uint32_t number) {
  // Only the empty string's entry can end in the tree below the base.
  return number >= dic->base ? number - dic->base : 0;
}

const char *alp_dic_entry_text(const alp_dic_d143 *dic, uint32_t index) {
  // The empty string's entry sits at state 0; its recorded offset may lie
  // inside a later text.
  uint32_t at_root = number_of_type(L.tree_type(dic->tree, 0));
  if (at_root != FSO_ABSENT && alp_dic_entry_index(dic, at_root) == index) return "";
  uint32_t offset = static_cast<uint32_t>(get_at_dl_tab(dic->offsets, index));
  if (offset >= dic->texts->capacity) return "";
  return dic->texts->buffer + offset;
}

alp_dic_d143 *new_alp_dic_record(uint32_t tree_room, uint32_t table_room, uint32_t text_room) {
  auto *dic = static_cast<alp_dic_d143 *>(kx_alloc0(sizeof(alp_dic_d143)));
  if (dic == nullptr) return nullptr;
  dic->epsilon = 0;
  dic->epsilon_letter = '0';
  dic->tree = L.tree_new(tree_room);
  dic->values = init_dl_tab(table_room);
  dic->offsets = init_dl_tab(table_room);
  dic->texts = init_d_string(text_room);
  dic->scratch = init_dl_tab(10);
  dic->work1 = init_d_string(100);
  dic->work2 = init_d_string(100);
  if (dic->tree == nullptr || dic->values == nullptr || dic->offsets == nullptr ||
      dic->texts == nullptr || dic->scratch == nullptr || dic->work1 == nullptr ||
      dic->work2 == nullptr) {
    if (dic->tree != nullptr) L.tree_free(dic->tree);
    free_parts(dic);
    kx_free(dic);
    return nullptr;
  }
  return dic;
}

void free_alp_dic_parts(alp_dic_d143 *dic) { free_parts(dic); }

bool alp_dic_no_additions(const alp_dic_d143 *dic) {
  if (dic->next == dic->base) return true;
  return dic->count == 1 && dic->next == dic->base + 1 && L.tree_states(dic->tree) == 1;
}

// ---------------------------------------------------------------------------
// Creation and release

alp_dic_d143 *init_alp_dic_d143(uint32_t n) {
  uint32_t room = n > 400000000u ? 4000000000u : 10 * n;
  if (room == 0) room = 10;
  alp_dic_d143 *dic = new_alp_dic_record(room, room, room);
  if (dic == nullptr) return nullptr;
  in_add_alp_dic_d143(nullptr, "", dic);
  return dic;
}

alp_dic_d143 *fso_to_alp_dic_d143(FSOBJECT *fso) {
  if (PUP_FAILED(fso != NULL)) return nullptr;
  alp_dic_d143 *dic = new_alp_dic_record(10000, 10000, 10000);
  if (dic == nullptr) return nullptr;
  in_add_alp_dic_d143(nullptr, "", dic);
  uint32_t words = 0;
  if (fso->nb_states > 0) {
    auto *counts = static_cast<uint32_t *>(kx_alloc(sizeof(uint32_t) * fso->nb_states));
    if (counts == nullptr) {
      rm_alp_dic_d143(dic, 0);
      return nullptr;
    }
    pthnb_fsobject(counts, fso);
    words = counts[0] != FSO_ABSENT ? counts[0] : 0;
    kx_free(counts);
  }
  dic->base = words + 1;
  dic->next = dic->base + dic->count;
  dic->static_fso = fso;
  if (fso->owner_tag == 0) ++fso->ref_count;
  dic->walk = L.walk_new(fso);
  return dic;
}

void rm_alp_dic_d143(alp_dic_d143 *dic, int32_t tag) {
  if (dic == nullptr || tag != dic->owner_tag) return;
  if (dic->ref_count > 1) {
    --dic->ref_count;
    return;
  }
  free_parts(dic);
  L.tree_release(dic->tree);
  if (!dic->static_not_owned) {
    if (dic->static_fso != nullptr) rm_fsobject(dic->static_fso);
    if (dic->static_tr != nullptr) L.tr_release(dic->static_tr);
  }
  kx_free(dic);
}

void free_alp_dic_d143(alp_dic_d143 *dic) {
  if (dic == nullptr) return;
  pup_exeption(KX_LEVEL_WARNING, "Call rm_alp_dic_d143() instead.\n");
  free_parts(dic);
  L.tree_free(dic->tree);
  if (!dic->static_not_owned) {
    if (dic->static_fso != nullptr) rm_fsobject(dic->static_fso);
    if (dic->static_tr != nullptr) L.tr_release(dic->static_tr);
  }
  kx_free(dic);
}

// ---------------------------------------------------------------------------
// Numbers of texts

uint32_t in_add_alp_dic_d143(int32_t *value, const char *text, alp_dic_d143 *dic) {
  if (PUP_FAILED(dic != NULL) || PUP_FAILED(text != NULL)) return FSO_ABSENT;
  uint32_t n = static_number(dic, value, text, nullptr);
  if (n == FSO_ABSENT) n = indexed_number(dic, value, text, true);
  if (n != FSO_ABSENT) return n;
  uint32_t state = 0;
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  size_t i = 0;
  for (; bytes[i] != 0; ++i) {
    uint32_t to = L.tree_step(dic->tree, state, bytes[i]);
    if (to == FSO_ABSENT) break;
    state = to;
  }
  if (bytes[i] == 0) {
    uint32_t known = number_of_type(L.tree_type(dic->tree, state));
    if (known != FSO_ABSENT) {
      if (value != nullptr)
        *value = get_at_dl_tab(dic->values, alp_dic_entry_index(dic, known));
      return known;
    }
  }
  // A new entry from here on.
  if (dic->locked) {
    pup_exeption(KX_LEVEL_ERROR, kLocked);
    return FSO_ABSENT;
  }
  if (bytes[i] != 0) {
    size_t rest = strlen(text + i);
    state = L.tree_add_chain(dic->tree, state, bytes + i, static_cast<uint32_t>(rest));
    if (state == FSO_ABSENT) return FSO_ABSENT;
  }
  return new_entry(dic, state, text, value);
}

uint32_t in_alp_dic_d143(int32_t *value, const char *text, alp_dic_d143 *dic, dt_engine *engine) {
  if (PUP_FAILED(dic != NULL) || PUP_FAILED(text != NULL)) return FSO_ABSENT;
  uint32_t n = static_number(dic, value, text, engine);
  if (n == FSO_ABSENT) n = indexed_number(dic, value, text, false);
  if (n != FSO_ABSENT) return n;
  uint32_t state = 0;
  for (const auto *b = reinterpret_cast<const unsigned char *>(text); *b != 0; ++b) {
    state = L.tree_step(dic->tree, state, *b);
    if (state == FSO_ABSENT) return FSO_ABSENT;
  }
  uint32_t known = number_of_type(L.tree_type(dic->tree, state));
  if (known != FSO_ABSENT && value != nullptr)
    *value = get_at_dl_tab(dic->values, alp_dic_entry_index(dic, known));
  return known;
}

// ---------------------------------------------------------------------------
// Texts of numbers

uint32_t get_dstr_alp_dic_d143(d_string *out, int32_t *value, uint32_t number, alp_dic_d143 *dic) {
  if (PUP_FAILED(dic != NULL) || PUP_FAILED(out != NULL)) return FSO_ABSENT;
  if (number == dic->epsilon) {
    clear_d_string(out);
    if (value != nullptr) *value = 1;
    return 0;
  }
  if (number >= dic->next) return FSO_ABSENT;
  if (number < dic->base) {
    // Only a numbering object can spell its numbers; a transducer cannot.
    if (dic->static_fso == nullptr) return FSO_ABSENT;
    if (dic->walk != nullptr) {
      if (!L.walk_spell(dic->walk, number - 1, out)) return FSO_ABSENT;
    } else {
      d_string *spelt = dic->work2 != out ? dic->work2 : dic->work1;
      clear_d_string(spelt);
      if (nb_to_dstring_fso(spelt, number - 1, dic->static_fso, 1, 0, '/') == nullptr)
        return FSO_ABSENT;
      strcpy_d_string(out, spelt->buffer);
    }
    if (value != nullptr) *value = ALP_DIC_DEFAULT_VALUE;
    return 1;
  }
  uint32_t index = number - dic->base;
  strcpy_d_string(out, alp_dic_entry_text(dic, index));
  if (value != nullptr) *value = get_at_dl_tab(dic->values, index);
  return 1;
}

uint32_t get_str_alp_dic_d143(char *buffer, uint32_t size, int32_t *value, uint32_t number,
                              alp_dic_d143 *dic) {
  if (PUP_FAILED(dic != NULL) || PUP_FAILED(buffer != NULL)) return FSO_ABSENT;
  uint32_t answer = get_dstr_alp_dic_d143(dic->work1, value, number, dic);
  if (answer == FSO_ABSENT || size == 0) return answer;
  size_t n = dic->work1->length < size - 1 ? dic->work1->length : size - 1;
  memcpy(buffer, dic->work1->buffer, n);
  buffer[n] = 0;
  return answer;
}

// ---------------------------------------------------------------------------
// Operations on numbers

namespace {

// The text of a number into the scratch string; false when it has none.
bool text_into(d_string *out, uint32_t number, alp_dic_d143 *dic) {
  return get_dstr_alp_dic_d143(out, nullptr, number, dic) != FSO_ABSENT;
}

}  // namespace

uint32_t concat_str_let_alp_dic_d143(alp_dic_d143 *dic, uint32_t number, uint32_t letter) {
  if (PUP_FAILED(dic != NULL)) return FSO_ABSENT;
  if (static_cast<int32_t>(letter) == dic->epsilon_letter) return number;
  if (!text_into(dic->work2, number, dic)) return FSO_ABSENT;
  d_string_add_char(dic->work2, static_cast<char>(letter));
  // work2 is the static spelling's scratch: add from a copy of it.
  strcpy_d_string(dic->work1, dic->work2->buffer);
  return in_add_alp_dic_d143(nullptr, dic->work1->buffer, dic);
}

uint32_t lcp_alp_dic_d143(alp_dic_d143 *dic, uint32_t a, uint32_t b) {
  if (PUP_FAILED(dic != NULL)) return FSO_ABSENT;
  if (a == dic->epsilon || b == dic->epsilon) return dic->epsilon;
  if (!text_into(dic->work1, a, dic)) return FSO_ABSENT;
  d_string *tb = init_d_string(100);
  if (tb == nullptr) return FSO_ABSENT;
  uint32_t answer = FSO_ABSENT;
  if (text_into(tb, b, dic)) {
    const char *x = dic->work1->buffer;
    const char *y = tb->buffer;
    size_t i = 0;
    while (x[i] != 0 && y[i] != 0 && x[i] == y[i]) ++i;
    if (x[i] == 0) {
      answer = a;
    } else if (y[i] == 0) {
      answer = b;
    } else if (i == 0) {
      answer = dic->epsilon;
    } else {
      strncpy_d_string(tb, x, i);
      answer = in_add_alp_dic_d143(nullptr, tb->buffer, dic);
    }
  }
  free_d_string(tb);
  return answer;
}

uint32_t inv_a_b_alp_dic_d143(alp_dic_d143 *dic, uint32_t a, uint32_t b) {
  if (PUP_FAILED(dic != NULL)) return FSO_ABSENT;
  if (a == dic->epsilon) return b;
  if (!text_into(dic->work1, a, dic)) return FSO_ABSENT;
  d_string *tb = init_d_string(100);
  if (tb == nullptr) return FSO_ABSENT;
  uint32_t answer = FSO_ABSENT;
  if (text_into(tb, b, dic)) {
    size_t la = dic->work1->length;
    if (la <= tb->length && memcmp(dic->work1->buffer, tb->buffer, la) == 0) {
      strcpy_d_string(dic->work1, tb->buffer + la);
      answer = in_add_alp_dic_d143(nullptr, dic->work1->buffer, dic);
    }
  }
  free_d_string(tb);
  return answer;
}

// ---------------------------------------------------------------------------
// Restore point and lock

void set_point_alp_dic_d143(alp_dic_d143 *dic) {
  if (dic->point_kind != 0) return;
  if (dic->count == 0)
    dic->point_kind = 1;
  else if (dic->count == 1 && dic->texts->length == 0 && L.tree_type(dic->tree, 0) == 1)
    dic->point_kind = 2;
  else
    dic->point_kind = 3;
}

int32_t reset_alp_dic_d143(alp_dic_d143 *dic) {
  if (dic->point_kind != 1 && dic->point_kind != 2) return 0;
  if (L.tree_states(dic->tree) <= 1) return 0;
  drop_alp_dic_index(dic);
  L.tree_reset(dic->tree);
  if (dic->point_kind == 1) {
    dic->count = 0;
    dic->next = dic->base;
  } else {
    L.tree_set_type(dic->tree, 0, 1);
    dic->count = 1;
    dic->next = dic->base + 1;
  }
  return 1;
}

void lock_alp_dic_d143(alp_dic_d143 *dic) { dic->locked = 1; }
void unlock_alp_dic_d143(alp_dic_d143 *dic) { dic->locked = 0; }

alp_dic_d143 *create_extendable_copy_alp_dic_143(alp_dic_d143 *dic) {
  if (PUP_FAILED(dic != NULL)) return nullptr;
  // The empty string's entry (made at creation) is not an addition.
  if (!alp_dic_no_additions(dic)) {
    pup_exeption(KX_LEVEL_ERROR, "Operation not possible\n");
    return nullptr;
  }
  uint32_t room = dic->next > 400000000u ? 4000000000u : 10 * (dic->next + 1);
  alp_dic_d143 *copy = new_alp_dic_record(room, room, room);
  if (copy == nullptr) return nullptr;
  copy->static_not_owned = 1;
  copy->static_tr = dic->static_tr;
  copy->static_fso = dic->static_fso;
  if (copy->static_fso != nullptr) copy->walk = L.walk_new(copy->static_fso);
  copy->base = dic->next;
  copy->next = dic->next;
  copy->star = dic->star;
  return copy;
}

// ---------------------------------------------------------------------------
// Displays, checks, sizes

void display_alp_dic_d143(FILE *stream, alp_dic_d143 *dic, int32_t mode) {
  fprintf(stream, "ALP_DIC_D143: alphabet\n");
  fprintf(stream, "nb_strings: %d\n", static_cast<int32_t>(dic->next));
  fprintf(stream, "nb_string1: %d\n", static_cast<int32_t>(dic->base));
  if (dic->static_tr != nullptr) fprintf(stream, "TODO: Has a transducer of type TR_D143\n");
  fprintf(stream, "-----------------------------\n");
  fprintf(stream, "TREE (AT_L13):\n");
  L.tree_display(stream, dic->tree, mode);
  fprintf(stream, "STRINGS (2):\n");
  for (uint32_t n = dic->base; n < dic->next; ++n)
    fprintf(stream, "[%d]:%s\n", static_cast<int32_t>(n), alp_dic_entry_text(dic, n - dic->base));
}

void display_alp_dic_d143_std(alp_dic_d143 *dic, int32_t mode) {
  display_alp_dic_d143(stdout, dic, mode);
}

void lst_alp_dic_d143(FILE *stream, alp_dic_d143 *dic) {
  d_string *text = init_d_string(100);
  if (text == nullptr) return;
  int32_t value = 1;
  for (uint32_t n = 0; n < dic->next; ++n) {
    clear_d_string(text);
    int32_t v = value;
    if (get_dstr_alp_dic_d143(text, &v, n, dic) == FSO_ABSENT) continue;
    if (n >= dic->base || n == dic->epsilon) value = v;  // static lines repeat the last value
    fprintf(stream, "%s : %d\n", text->buffer, value);
  }
  free_d_string(text);
}

void lst_alp_dic_d143_std(alp_dic_d143 *dic) { lst_alp_dic_d143(stdout, dic); }

int32_t assert_struct_alp_dic_d143(alp_dic_d143 *dic) {
  if (dic->static_fso != nullptr) assert_struct_fsobject(dic->static_fso);
  L.tree_assert(dic->tree);
  assert_struct_dl_tab(dic->values);
  return 1;
}

uint64_t mem_alp_dic_d143(alp_dic_d143 *dic) {
  uint64_t size = sizeof(alp_dic_d143);
  if (dic->static_tr != nullptr) size += L.tr_mem(dic->static_tr);
  size += L.tree_mem(dic->tree);
  size += 4ull * dic->values->size + 4ull * dic->offsets->size;
  size += dic->texts->capacity + dic->work1->capacity + dic->work2->capacity;
  size += mem_alp_dic_index(dic);
  return size;
}

static_hash_string *alp_dic_d143_to_static_hash_string(alp_dic_d143 *dic) {
  hash_string *table = init_hash_string(dic->next + 1, 0);
  d_string *text = init_d_string(100);
  if (table == nullptr || text == nullptr) {
    if (table != nullptr) free_hash_string(table);
    if (text != nullptr) free_d_string(text);
    return nullptr;
  }
  set_id_mapping_hash_string(table);
  for (uint32_t n = 0; n < dic->next; ++n) {
    clear_d_string(text);
    get_dstr_alp_dic_d143(text, nullptr, n, dic);
    add_elt_hash_string(table, text->buffer, n);
  }
  static_hash_string *frozen = hash_string_to_static_hash_string(table);
  free_hash_string(table);
  free_d_string(text);
  return frozen;
}

// ---------------------------------------------------------------------------
// Compression

namespace {

struct static_texts {
  alp_dic_d143 *dic;
  d_string *text;
};

const char *static_text(void *context, uint32_t i) {
  auto *c = static_cast<static_texts *>(context);
  clear_d_string(c->text);
  if (get_dstr_alp_dic_d143(c->text, nullptr, i, c->dic) == FSO_ABSENT) return nullptr;
  return c->text->buffer;
}

}  // namespace

alp_dic_d143 *compress_alp_dic_d143(alp_dic_d143 *dic) {
  if (PUP_FAILED(dic != NULL)) return nullptr;
  if (dic->static_fso != nullptr && dic->static_fso->type == FSO_TYPE_MUL_HF &&
      alp_dic_no_additions(dic))
    return nullptr;
  static_texts context{dic, init_d_string(100)};
  if (context.text == nullptr) return nullptr;
  FSOBJECT *packed = L.numbering(dic->tree, dic->base, static_text, &context);
  free_d_string(context.text);
  if (packed == nullptr) return nullptr;
  alp_dic_d143 *compressed = fso_to_alp_dic_d143(packed);
  if (compressed == nullptr) rm_fsobject(packed);
  return compressed;
}
