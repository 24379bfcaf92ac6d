#include "fst/alp4.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alp_dic_d143.h"
#include "fst/alph_kind_rows.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/props.h"

// The letter tree: per state its type and its transitions sorted by label
// (a new transition goes after those of a lower or equal label).
struct alp4_tree {
  props *prop = nullptr;
  uint32_t capacity = 0;
  uint32_t nb_trans = 0;
  std::vector<int32_t> types;
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> lists;
};

namespace {

constexpr int32_t kTreeType = FSO_TYPE_AT_L44;
constexpr const char *kBad = "Bad ALP4 in file.";
constexpr const char *kNoText = "The alphabet's base is not 0: its labels have no text.";

alp4_tree *new_tree(uint32_t capacity) {
  auto *tree = new alp4_tree;
  tree->prop = init_props(1);
  if (tree->prop == nullptr) {
    delete tree;
    return nullptr;
  }
  tree->prop->tree = PROP_TRUE;
  tree->capacity = capacity;
  tree->types.reserve(capacity < 100000 ? capacity : 100000);
  return tree;
}

void free_tree(alp4_tree *tree) {
  if (tree == nullptr) return;
  free_props(tree->prop);
  delete tree;
}

uint32_t add_state(alp4_tree *tree) {
  tree->types.push_back(0);
  tree->lists.emplace_back();
  if (tree->types.size() + 1 >= tree->capacity)
    tree->capacity = tree->capacity == 0 ? 10 : 2 * tree->capacity;
  return static_cast<uint32_t>(tree->types.size());
}

void add_ordered(alp4_tree *tree, uint32_t state, uint32_t label, uint32_t arrival) {
  auto &list = tree->lists[state];
  auto at = std::upper_bound(list.begin(), list.end(), label,
                             [](uint32_t l, const std::pair<uint32_t, uint32_t> &t) {
                               return l < t.first;
                             });
  list.insert(at, {label, arrival});
  ++tree->nb_trans;
}

uint32_t step(const alp4_tree *tree, uint32_t state, uint32_t label) {
  const auto &list = tree->lists[state];
  auto at = std::lower_bound(list.begin(), list.end(), label,
                             [](const std::pair<uint32_t, uint32_t> &t, uint32_t l) {
                               return t.first < l;
                             });
  return at != list.end() && at->first == label ? at->second : FSO_ABSENT;
}

// The AT_L44 file form, without alphabet.
void write_tree(FILE *stream, const alp4_tree *tree) {
  write_file_type(stream, KX_FAMILY_ENGINE, kTreeType);
  kx_write_int32_t(stream, 0);
  write_props(stream, tree->prop);
  uint32_t n = static_cast<uint32_t>(tree->types.size());
  kx_write_int32_t(stream, static_cast<int32_t>(n));
  kx_write_int32_t(stream, static_cast<int32_t>(tree->nb_trans));
  kx_write_int32_t(stream, static_cast<int32_t>(std::max(tree->capacity, n)));
  for (uint32_t s = 0; s < n; ++s) {
    kx_write_int32_t(stream, tree->types[s]);
    for (const auto &[label, arrival] : tree->lists[s]) {
      kx_write_int32_t(stream, static_cast<int32_t>(label));
      kx_write_int32_t(stream, static_cast<int32_t>(arrival));
    }
    kx_write_int32_t(stream, KX_END_OF_LIST);
  }
}

bool fits(FILE *stream, uint64_t bytes) {
  int64_t left = kx_stream_bytes_left(stream);
  return left < 0 || bytes <= static_cast<uint64_t>(left);
}

// Null after a message when the block does not hold together; lists are
// sorted as they are read.
alp4_tree *read_tree(FILE *stream) {
  int32_t family = 0;
  if (read_file_type(stream, &family) != kTreeType) {
    pup_exeption(KX_LEVEL_ERROR, "Incorrect object type\n");
    return nullptr;
  }
  if (kx_read_int32_t(stream) == ALPH_O_FILE_TYPE) {
    // The tree numbers word numbers: an alphabet written with it is not kept.
    ALPH_O *ignored = read_alph_o(stream);
    if (ignored == nullptr) return nullptr;
    if (ignored->ref_count == 0) rm_alph_o(ignored, ignored->owner_tag);
  }
  props *prop = read_props(stream);
  if (prop == nullptr) return nullptr;
  uint32_t n = static_cast<uint32_t>(kx_read_int32_t(stream));
  kx_read_int32_t(stream);  // the transition count is counted anew
  uint32_t capacity = static_cast<uint32_t>(kx_read_int32_t(stream));
  alp4_tree *tree = nullptr;
  if (!feof(stream) && fits(stream, 8ull * n)) tree = new_tree(std::max(capacity, n + 1));
  if (tree == nullptr) {
    free_props(prop);
    pup_exeption(KX_LEVEL_ERROR, kBad);
    return nullptr;
  }
  free_props(tree->prop);
  tree->prop = prop;
  for (uint32_t s = 0; s < n; ++s) add_state(tree);
  for (uint32_t s = 0; s < n; ++s) {
    tree->types[s] = kx_read_int32_t(stream);
    for (;;) {
      int32_t label = kx_read_int32_t(stream);
      if (feof(stream)) {
        free_tree(tree);
        pup_exeption(KX_LEVEL_ERROR, kBad);
        return nullptr;
      }
      if (label == KX_END_OF_LIST) break;
      uint32_t arrival = static_cast<uint32_t>(kx_read_int32_t(stream));
      if (arrival >= n || feof(stream)) {
        free_tree(tree);
        pup_exeption(KX_LEVEL_ERROR, kBad);
        return nullptr;
      }
      add_ordered(tree, s, static_cast<uint32_t>(label), arrival);
    }
  }
  return tree;
}

// The word numbers of a text into the scratch sequence, ended by
// 100000001: added to the word dictionary when `add`, else false at the
// first unknown word.
bool cut(alp4 *alph, const char *text, bool add) {
  uint32_t cells = 0;
  const char *p = text;
  while (*p != 0) {
    const char *end = p;
    while (*end != 0 && static_cast<uint8_t>(*end) != alph->separator) ++end;
    strncpy_d_string(alph->text, p, static_cast<uint64_t>(end - p));
    uint32_t word = add ? in_add_alp_dic_d143(nullptr, alph->text->buffer, alph->words)
                        : in_alp_dic_d143(nullptr, alph->text->buffer, alph->words, nullptr);
    if (word == FSO_ABSENT) return false;
    set_at_dl_tab(alph->scratch, cells++, static_cast<int32_t>(word));
    if (*end == 0) break;
    p = end + 1;  // a separator at the very end gives no word
  }
  set_at_dl_tab(alph->scratch, cells, KX_END_OF_LIST);
  return true;
}

const uint32_t *scratch_sequence(alp4 *alph) {
  return reinterpret_cast<const uint32_t *>(alph->scratch->cells);
}

void give_value(const alp4 *alph, int32_t *value, uint32_t number) {
  if (value != nullptr && alph->values != nullptr)
    *value = get_at_dl_tab(alph->values, number - alph->base);
}

bool base_refused(const alp4 *alph) {
  if (alph->base == 0) return false;
  pup_exeption(KX_LEVEL_ERROR, kNoText);
  return true;
}

}  // namespace

alp4 *init_alp4(uint32_t capacity, alp_dic_d143 *words, int32_t with_values) {
  auto *alph = static_cast<alp4 *>(kx_alloc0(sizeof(alp4)));
  if (alph == nullptr) return nullptr;
  alph->words = words != nullptr ? words : init_alp_dic_d143(100);
  if (alph->words != nullptr) ++alph->words->ref_count;
  alph->separator = '/';
  uint32_t room = capacity > 0 ? capacity : 1;
  alph->tree = new_tree(10 * room);
  if (alph->tree != nullptr) add_state(alph->tree);
  if (with_values) alph->values = init_dl_tab(room);
  alph->offsets = init_dl_tab(room);
  alph->sequences = init_dl_tab(2 * room);
  alph->scratch = init_dl_tab(1000);
  alph->text = init_d_string(100);
  if (alph->words == nullptr || alph->tree == nullptr || (with_values && alph->values == nullptr) ||
      alph->offsets == nullptr || alph->sequences == nullptr || alph->scratch == nullptr ||
      alph->text == nullptr) {
    free_alp4(alph);
    return nullptr;
  }
  return alph;
}

void free_alp4(alp4 *alph) {
  if (alph == nullptr) return;
  if (alph->words != nullptr) rm_alp_dic_d143(alph->words, alph->words->owner_tag);
  free_tree(alph->tree);
  for (dl_tab *t : {alph->values, alph->offsets, alph->sequences, alph->scratch})
    if (t != nullptr) free_dl_tab(t);
  if (alph->text != nullptr) free_d_string(alph->text);
  kx_free(alph);
}

void rm_alp4(alp4 *alph, int32_t tag) {
  if (alph == nullptr || tag != alph->owner_tag) return;
  if (alph->ref_count > 1) {
    --alph->ref_count;
    return;
  }
  free_alp4(alph);
}

uint32_t in_add_num_alp4(int32_t *value, const uint32_t *sequence, alp4 *alph) {
  if (PUP_FAILED(alph != NULL) || PUP_FAILED(sequence != NULL)) return FSO_ABSENT;
  alp4_tree *tree = alph->tree;
  uint32_t state = 0;
  size_t i = 0;
  for (; sequence[i] != static_cast<uint32_t>(KX_END_OF_LIST); ++i) {
    uint32_t to = step(tree, state, sequence[i]);
    if (to == FSO_ABSENT) break;
    state = to;
  }
  bool chain = sequence[i] != static_cast<uint32_t>(KX_END_OF_LIST);
  if (!chain && tree->types[state] != 0) {
    uint32_t known = static_cast<uint32_t>(tree->types[state]) - 1;
    give_value(alph, value, known);
    return known;
  }
  for (; sequence[i] != static_cast<uint32_t>(KX_END_OF_LIST); ++i) {
    uint32_t next_state = static_cast<uint32_t>(tree->types.size());
    add_ordered(tree, state, sequence[i], next_state);
    add_state(tree);
    state = next_state;
  }
  size_t length = i;
  uint32_t n = alph->next;
  uint32_t index = n - alph->base;
  tree->types[state] = static_cast<int32_t>(n) + 1;
  ++alph->next;
  ++alph->count;
  if (alph->values != nullptr && (chain || value != nullptr))
    set_at_dl_tab(alph->values, index, value != nullptr ? *value : 5);
  set_at_dl_tab(alph->offsets, index, static_cast<int32_t>(alph->used));
  for (size_t k = 0; k <= length; ++k)
    set_at_dl_tab(alph->sequences, alph->used + static_cast<uint32_t>(k),
                  static_cast<int32_t>(sequence[k]));
  alph->used += static_cast<uint32_t>(length) + 1;
  return n;
}

uint32_t in_num_alp4(int32_t *value, const uint32_t *sequence, alp4 *alph) {
  if (PUP_FAILED(alph != NULL) || PUP_FAILED(sequence != NULL)) return FSO_ABSENT;
  uint32_t state = 0;
  for (size_t i = 0; sequence[i] != static_cast<uint32_t>(KX_END_OF_LIST); ++i) {
    state = step(alph->tree, state, sequence[i]);
    if (state == FSO_ABSENT) return FSO_ABSENT;
  }
  int32_t type = alph->tree->types[state];
  if (type == 0) return FSO_ABSENT;
  uint32_t n = static_cast<uint32_t>(type) - 1;
  give_value(alph, value, n);
  return n;
}

uint32_t in_add_alp4(int32_t *value, const char *text, alp4 *alph) {
  if (PUP_FAILED(alph != NULL) || PUP_FAILED(text != NULL)) return FSO_ABSENT;
  if (!cut(alph, text, true)) return FSO_ABSENT;
  return in_add_num_alp4(value, scratch_sequence(alph), alph);
}

uint32_t in_alp4(int32_t *value, const char *text, alp4 *alph) {
  if (PUP_FAILED(alph != NULL) || PUP_FAILED(text != NULL)) return FSO_ABSENT;
  if (!cut(alph, text, false)) return FSO_ABSENT;
  return in_num_alp4(value, scratch_sequence(alph), alph);
}

uint32_t get_dl_num_alp4(dl_tab *out, int32_t *value, uint32_t number, alp4 *alph) {
  if (PUP_FAILED(alph != NULL) || PUP_FAILED(out != NULL)) return FSO_ABSENT;
  if (base_refused(alph) || number >= alph->next) return FSO_ABSENT;
  uint32_t at = static_cast<uint32_t>(get_at_dl_tab(alph->offsets, number));
  uint32_t k = 0;
  for (;; ++k) {
    int32_t word = get_at_dl_tab(alph->sequences, at + k);
    set_at_dl_tab(out, k, word);
    if (word == KX_END_OF_LIST || at + k >= alph->used) break;
  }
  give_value(alph, value, number);
  return number;
}

uint32_t get_dstr_alp4(d_string *out, int32_t *value, uint32_t number, alp4 *alph) {
  if (PUP_FAILED(alph != NULL) || PUP_FAILED(out != NULL)) return FSO_ABSENT;
  clear_d_string(out);
  if (base_refused(alph) || number >= alph->next) return FSO_ABSENT;
  uint32_t at = static_cast<uint32_t>(get_at_dl_tab(alph->offsets, number));
  d_string *word = init_d_string(100);
  if (word == nullptr) return FSO_ABSENT;
  for (uint32_t k = at; k < alph->used; ++k) {
    int32_t w = get_at_dl_tab(alph->sequences, k);
    if (w == KX_END_OF_LIST) break;
    if (k > at) d_string_add_char(out, static_cast<char>(alph->separator));
    clear_d_string(word);
    get_dstr_alp_dic_d143(word, nullptr, static_cast<uint32_t>(w), alph->words);
    strcat_d_string(out, word->buffer);
  }
  free_d_string(word);
  give_value(alph, value, number);
  return number;
}

void lst_alp4(FILE *stream, alp4 *alph) {
  d_string *text = init_d_string(100);
  if (text == nullptr) return;
  for (uint32_t n = 0; n < alph->next; ++n) {
    int32_t value = 0;
    if (get_dstr_alp4(text, &value, n, alph) == FSO_ABSENT) break;
    if (alph->values != nullptr)
      fprintf(stream, "%s : %d\n", text->buffer, value);
    else
      fprintf(stream, "%s\n", text->buffer);
  }
  free_d_string(text);
}

void set_word_sep_alp4(alp4 *alph, int32_t c) { alph->separator = static_cast<uint8_t>(c); }

uint32_t nb_states_alp4(const alp4 *alph) {
  return static_cast<uint32_t>(alph->tree->types.size());
}
uint32_t nb_transitions_alp4(const alp4 *alph) { return alph->tree->nb_trans; }

// ---------------------------------------------------------------------------
// File block

int32_t write_alp4(FILE *stream, alp4 *alph) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(alph != NULL)) return 0;
  write_file_type(stream, KX_FAMILY_ENGINE, ALPH_KIND_ALP4);
  write_alp_dic_d143(stream, alph->words);
  kx_write_int8_t(stream, alph->separator);
  kx_write_int32_t(stream, static_cast<int32_t>(alph->next));
  kx_write_int32_t(stream, static_cast<int32_t>(alph->base));
  kx_write_int32_t(stream, static_cast<int32_t>(alph->count));
  kx_write_int32_t(stream, 0);
  write_tree(stream, alph->tree);
  if (alph->values != nullptr) {
    kx_write_int32_t(stream, ALP4_VALUES_MARK);
    write_dl_tab(stream, alph->values);
  } else {
    kx_write_int32_t(stream, 0);
  }
  write_dl_tab(stream, alph->offsets);
  write_dl_tab(stream, alph->sequences);
  kx_write_int32_t(stream, static_cast<int32_t>(alph->used));
  return ferror(stream) ? 0 : 1;
}

namespace {

alp4 *refuse(alp4 *alph) {
  pup_exeption(KX_LEVEL_ERROR, kBad);
  free_alp4(alph);
  return nullptr;
}

// Every label's sequence lies in the store and ends there; every tree type
// names a label.
bool holds_together(const alp4 *alph) {
  if (alph->next < alph->base || alph->next - alph->base > alph->count) return false;
  if (alph->count > alph->offsets->size) return false;
  if (alph->values != nullptr && alph->count > alph->values->size) return false;
  if (alph->used > alph->sequences->size) return false;
  for (uint32_t i = 0; i < alph->count; ++i) {
    uint32_t at = static_cast<uint32_t>(alph->offsets->cells[i]);
    if (at >= alph->used) return false;
    uint32_t k = at;
    while (k < alph->used && alph->sequences->cells[k] != KX_END_OF_LIST) ++k;
    if (k == alph->used) return false;
  }
  for (int32_t type : alph->tree->types)
    if (type != 0 && (static_cast<uint32_t>(type) - 1 >= alph->next ||
                      static_cast<uint32_t>(type) - 1 - alph->base >= alph->count))
      return false;
  return !alph->tree->types.empty();
}

}  // namespace

alp4 *read_alp4(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  int32_t family = 0;
  if (read_file_type(stream, &family) != ALPH_KIND_ALP4) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                        init_sprintf_d_string("[%s,%d] error 0 read_alp4.\n%s", __FILE__,
                                              __LINE__, "The file is of incorrect type."));
    return nullptr;
  }
  auto *alph = static_cast<alp4 *>(kx_alloc0(sizeof(alp4)));
  if (alph == nullptr) return nullptr;
  alph->words = read_alp_dic_d143(stream);
  if (alph->words == nullptr) return refuse(alph);
  ++alph->words->ref_count;
  alph->separator = kx_read_int8_t(stream);
  alph->next = static_cast<uint32_t>(kx_read_int32_t(stream));
  alph->base = static_cast<uint32_t>(kx_read_int32_t(stream));
  alph->count = static_cast<uint32_t>(kx_read_int32_t(stream));
  kx_read_int32_t(stream);  // reserved
  if (feof(stream)) return refuse(alph);
  alph->tree = read_tree(stream);
  if (alph->tree == nullptr) return refuse(alph);
  alph->ref_count = 1;
  int32_t mark = kx_read_int32_t(stream);
  if (mark == ALP4_VALUES_MARK) {
    alph->values = read_dl_tab(stream);
    if (alph->values == nullptr) return refuse(alph);
  } else if (mark != 0) {
    return refuse(alph);
  }
  alph->offsets = read_dl_tab(stream);
  if (alph->offsets == nullptr) return refuse(alph);
  alph->sequences = read_dl_tab(stream);
  if (alph->sequences == nullptr) return refuse(alph);
  alph->used = static_cast<uint32_t>(kx_read_int32_t(stream));
  alph->scratch = init_dl_tab(100);
  alph->text = init_d_string(100);
  if (feof(stream) || alph->scratch == nullptr || alph->text == nullptr || !holds_together(alph))
    return refuse(alph);
  return alph;
}

// ---------------------------------------------------------------------------
// ALPH_O adapter

namespace {

alp4 *alp4_of(ALPH_O *alph) { return static_cast<alp4 *>(alph->inner); }

uint32_t nbStrings_alp4(ALPH_O *alph) { return alp4_of(alph)->next; }
uint32_t inAddString_alp4(ALPH_O *alph, const char *text) {
  return in_add_alp4(nullptr, text, alp4_of(alph));
}
uint32_t inString_alp4(ALPH_O *alph, const char *text, dt_engine *) {
  return in_alp4(nullptr, text, alp4_of(alph));
}
uint32_t getDString_alp4(ALPH_O *alph, d_string *out, uint32_t number) {
  return get_dstr_alp4(out, nullptr, number, alp4_of(alph));
}
int32_t writeO_alp4(ALPH_O *alph, FILE *stream) {
  write_file_type(stream, KX_FAMILY_ENGINE, ALPH_KIND_ALP4);
  return write_alp4(stream, alp4_of(alph));
}
ALPH_O *getSubAlph_alp4(ALPH_O *alph) { return alp_dic_d143_to_alph_o(alp4_of(alph)->words); }
void rmO_alp4(ALPH_O *alph, int32_t tag) {
  if (alph->ref_count <= 1) {
    rm_alp4(alp4_of(alph), tag);
    kx_free(alph);
  } else if (tag == alph->owner_tag) {
    --alph->ref_count;
  }
}
void freeO_alp4(ALPH_O *alph) {
  free_alp4(alp4_of(alph));
  kx_free(alph);
}

}  // namespace

ALPH_O *init_alph_o_alp4() {
  ALPH_O *alph = init_alph_o();
  if (alph == nullptr) return nullptr;
  alph->kind = ALPH_KIND_ALP4;
  alph->nbStrings = nbStrings_alp4;
  alph->inAddString = inAddString_alp4;
  alph->inString = inString_alp4;
  alph->getDString = getDString_alp4;
  alph->writeO = writeO_alp4;
  alph->getSubAlph = getSubAlph_alp4;
  alph->rmO = rmO_alp4;
  alph->freeO = freeO_alp4;
  return alph;
}

ALPH_O *alp4_to_alph_o(alp4 *inner) {
  ALPH_O *alph = init_alph_o_alp4();
  if (alph != nullptr) alph->inner = inner;
  return alph;
}

ALPH_O *read_alp4_alph(FILE *stream) {
  alp4 *inner = read_alp4(stream);
  if (inner == nullptr) return nullptr;
  ALPH_O *alph = alp4_to_alph_o(inner);
  if (alph == nullptr) free_alp4(inner);
  return alph;
}

ALPH_O *create_alp4_alph() {
  alp4 *inner = init_alp4(100, nullptr, 0);
  if (inner == nullptr) return nullptr;
  ALPH_O *alph = alp4_to_alph_o(inner);
  if (alph == nullptr) free_alp4(inner);
  return alph;
}
