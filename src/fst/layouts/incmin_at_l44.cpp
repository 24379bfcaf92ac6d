#include "fst/layouts/incmin_at_l44.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "fst/props.h"

// The working record of one build.
struct incmin_builder {
  AT_L44 *aut;          // the automaton under construction (recycles its nodes)
  hash_string *reg;     // signature -> registered state
  d_string *key;        // the signature being composed
  dl_tab *marks;        // per state: 1 once given up
  int32_t nb_given_up;  // states on the stack
  dl_tab *given_up;     // given-up states, for reuse
};

namespace {

constexpr uint32_t kMaxValue = 99999998;

void put_word(d_string *key, uint64_t at, uint32_t w) {
  for (int k = 0; k < 4; ++k) key->buffer[at + k] = static_cast<char>(w >> (8 * k));
}

incmin_builder *init_builder() {
  auto *b = static_cast<incmin_builder *>(kx_alloc0(sizeof(incmin_builder)));
  if (b == nullptr) return nullptr;
  b->aut = init_with_fbmr_at_l44(1000000, nullptr);
  b->reg = init_hash_string(1000000, 0);
  b->key = init_d_string(100);
  b->marks = init_dl_tab(1000);
  b->given_up = init_dl_tab(10000);
  if (b->aut == nullptr || b->reg == nullptr || b->key == nullptr || b->marks == nullptr ||
      b->given_up == nullptr) {
    if (b->aut != nullptr) rm_at_l44(b->aut, 0);
    if (b->reg != nullptr) free_hash_string(b->reg);
    if (b->key != nullptr) free_d_string(b->key);
    if (b->marks != nullptr) free_dl_tab(b->marks);
    if (b->given_up != nullptr) free_dl_tab(b->given_up);
    kx_free(b);
    return nullptr;
  }
  return b;
}

// Frees the builder's tables; the automaton stays.
void free_builder(incmin_builder *b) {
  free_hash_string(b->reg);
  free_d_string(b->key);
  free_dl_tab(b->marks);
  free_dl_tab(b->given_up);
  kx_free(b);
}

// A given-up state when one waits, else a new one; FSO_ABSENT when none
// could be had.
uint32_t new_state(incmin_builder *b) {
  uint32_t s;
  if (b->nb_given_up > 0) {
    s = static_cast<uint32_t>(get_at_dl_tab(b->given_up, static_cast<uint32_t>(--b->nb_given_up)));
  } else {
    s = b->aut->nb_states;
    if (add_state_at_l44(b->aut) == 0) return FSO_ABSENT;
  }
  set_at_dl_tab(b->marks, s, 0);
  return s;
}

// Follows the symbols from state 0 while transitions exist: the state
// reached and how many symbols were followed.
template <class Symbol>
uint32_t common_prefix(incmin_builder *b, const Symbol *word, size_t length, size_t *followed) {
  uint32_t s = 0;
  size_t k = 0;
  for (; k < length; ++k) {
    uint32_t n = find_label_at_l44(b->aut, s, static_cast<uint32_t>(word[k]));
    if (n == 0) break;
    s = node_at_l44_of(b->aut, n)->arrival;
  }
  *followed = k;
  return s;
}

template <class Symbol>
bool add_word(incmin_builder *b, const Symbol *word, size_t length, uint32_t value) {
  size_t k;
  uint32_t s = common_prefix(b, word, length, &k);
  if (b->aut->state[s].first != 0) rep_or_reg_incmin(b, s);
  for (; k < length; ++k) {
    uint32_t next = new_state(b);
    if (next == FSO_ABSENT) return false;
    if (k + 1 == length) b->aut->state[next].type = static_cast<int32_t>(value + 1);
    if (add_tr_at_l44_ordered(b->aut, s, static_cast<uint32_t>(word[k]), next) == 0) return false;
    s = next;
  }
  return true;
}

bool value_in_range(uint32_t value, const std::string &word) {
  if (value <= kMaxValue) return true;
  PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                      init_sprintf_d_string("The value %ld of \"%s\" is outside 0 to 99999998; "
                                            "the entry is skipped.\n",
                                            static_cast<long>(static_cast<int32_t>(value)),
                                            word.c_str()));
  return false;
}

void set_result_props(props *p) {
  p->acyclic = PROP_TRUE;
  p->tree = PROP_FALSE;
  p->det = PROP_TRUE;
  p->subsequential[0] = PROP_TRUE;
}

// Ends a build: the last branch registered, the tables freed, the result
// wrapped in the layout asked for.
FSOBJECT *finish(incmin_builder *b, int32_t byte_labels) {
  rep_or_reg_incmin(b, 0);
  AT_L44 *aut = b->aut;
  free_builder(b);
  if (!byte_labels) {
    set_result_props(aut->prop);
    FSOBJECT *fso = at_l44_to_fsobject(aut);
    if (fso == nullptr) rm_at_l44(aut, 0);
    return fso;
  }
  AT_L13 *bytes = init_at_l13(aut->nb_states);
  if (bytes != nullptr) {
    for (uint32_t s = 0; s < aut->nb_states; ++s) {
      if (add_state_atl13(bytes) == 0) {
        free_at_l13(bytes);
        bytes = nullptr;
        break;
      }
      bytes->state[s].type = aut->state[s].type;
      for (uint32_t n = aut->state[s].first; n != 0;) {
        const node_at_l44 *node = node_at_l44_of(aut, n);
        add_tr_atl13_ordered(bytes, s, node->label & 0xFF, node->arrival);
        n = node->next;
      }
    }
  }
  rm_at_l44(aut, 0);
  if (bytes == nullptr) return nullptr;
  clear_props(bytes->prop);
  set_result_props(bytes->prop);
  FSOBJECT *fso = at_l13_to_fsobject(bytes);
  if (fso == nullptr) free_at_l13(bytes);
  return fso;
}

}  // namespace

int32_t rep_or_reg_incmin(incmin_builder *b, uint32_t s) {
  AT_L44 *aut = b->aut;
  uint32_t last = last_node_at_l44(aut, s);
  if (last == 0) return 0;
  uint32_t c = node_at_l44_of(aut, last)->arrival;
  if (aut->state[c].first != 0) rep_or_reg_incmin(b, c);
  // Signature: type, then (label, arrival) per node, little-endian words.
  uint32_t degree = 0;
  for (uint32_t n = aut->state[c].first; n != 0; n = node_at_l44_of(aut, n)->next) ++degree;
  uint64_t length = 4 + 8ull * degree;
  d_string_adjust_size(b->key, length < 100 ? 100 : length + 1);
  put_word(b->key, 0, static_cast<uint32_t>(aut->state[c].type));
  uint64_t at = 4;
  for (uint32_t n = aut->state[c].first; n != 0;) {
    const node_at_l44 *node = node_at_l44_of(aut, n);
    put_word(b->key, at, node->label);
    put_word(b->key, at + 4, node->arrival);
    at += 8;
    n = node->next;
  }
  uint32_t q = get_info_ws_hash_string(b->key->buffer, static_cast<uint32_t>(length), b->reg);
  if (q == FSO_ABSENT) {
    add_elt_ws_hash_string(b->reg, b->key->buffer, static_cast<uint32_t>(length), c);
    return 1;
  }
  node_at_l44_of(aut, last)->arrival = q;
  clear_list_at_l44(aut, c);
  aut->state[c].type = 0;
  set_at_dl_tab(b->marks, c, 1);
  set_at_dl_tab(b->given_up, static_cast<uint32_t>(b->nb_given_up++), static_cast<int32_t>(c));
  return 1;
}

FSOBJECT *inc_build_from_iterator_at_l44(incmin_byte_source next, void *data, int32_t byte_labels) {
  incmin_builder *b = init_builder();
  if (b == nullptr) return nullptr;
  new_state(b);
  std::string previous;
  uint32_t cursor = 0;
  for (;;) {
    uint32_t value = 0;
    const char *word = next(&cursor, &value, data);
    if (word == nullptr) break;
    if (*word == 0) continue;
    std::string current(word);
    // Unsigned byte order, a proper prefix first: std::string compares
    // through char_traits<char>, which compares as unsigned char.
    if (!(previous < current)) {
      PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                          init_sprintf_d_string("List not sorted: %s and %s in the wrong order",
                                                previous.c_str(), word));
      continue;
    }
    if (!value_in_range(value, current)) continue;
    previous = current;
    if (!add_word(b, reinterpret_cast<const unsigned char *>(current.data()), current.size(),
                  value))
      break;
  }
  return finish(b, byte_labels);
}

FSOBJECT *inc_build_from_long_iterator_at_l44(incmin_label_source next, void *data) {
  incmin_builder *b = init_builder();
  if (b == nullptr) return nullptr;
  new_state(b);
  std::vector<uint32_t> previous;
  uint32_t cursor = 0;
  for (;;) {
    uint32_t value = 0;
    const uint32_t *word = next(&cursor, &value, data);
    if (word == nullptr) break;
    if (*word == FSO_END) continue;
    std::vector<uint32_t> current;
    for (const uint32_t *l = word; *l != FSO_END; ++l) current.push_back(*l);
    if (current < previous) {
      pup_exeption(KX_LEVEL_ERROR, "List not sorted");
      continue;
    }
    if (current == previous) continue;
    if (!value_in_range(value, "(label sequence)")) continue;
    previous = current;
    if (!add_word(b, current.data(), current.size(), value)) break;
  }
  return finish(b, 0);
}

namespace {

struct text_source {
  FILE *in;
  d_string *line;
  std::string word;
};

const char *next_text_entry(uint32_t *, uint32_t *value, void *data) {
  auto *src = static_cast<text_source *>(data);
  while (d_string_fgets(src->line, src->in)) {
    if (src->line->length == 0) continue;
    const char *text = src->line->buffer;
    const char *comma = std::strrchr(text, ',');
    if (comma == nullptr) continue;
    src->word.assign(text, static_cast<size_t>(comma - text));
    long long v = std::atoll(comma + 1);
    if (v < 0 || v > static_cast<long long>(kMaxValue)) {
      // Refused here with the line itself, so that no value wraps into
      // range on its way to the builder.
      PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                          init_sprintf_d_string("The value %lld of \"%s\" is outside 0 to "
                                                "99999998; the entry is skipped.\n",
                                                v, text));
      continue;
    }
    *value = static_cast<uint32_t>(v);
    if (src->word.empty()) continue;
    return src->word.c_str();
  }
  return nullptr;
}

}  // namespace

FSOBJECT *txt_incmin_at_l44(const char *path, int32_t byte_labels) {
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("Unable to open %s.", path));
    return nullptr;
  }
  text_source src{in, init_d_string(256), {}};
  FSOBJECT *fso = inc_build_from_iterator_at_l44(next_text_entry, &src, byte_labels);
  free_d_string(src.line);
  fclose(in);
  return fso;
}
