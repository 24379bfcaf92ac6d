// AT_L44: creation, states, the node table, ordered lists and paths.
#include "fst/layouts/at_l44.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "fst/alph_o.h"
#include "fst/labels.h"
#include "fst/props.h"

namespace {

// A list walked this far twice in a row from the same state gets an index.
constexpr uint32_t kLongWalk = 64;

// The label index of one state's sorted list: for every label its first
// and last node, in label order, so that look-ups and ordered inserts into a
// list of hundreds of thousands of labels (the first state of a word
// dictionary) need not walk it. Lists grow mostly at their end (labels are
// numbered in order of addition, unions emit in label order), which costs
// an append here; an insert into the middle of a large index gives the
// index up rather than move it (the list itself is always right).
// It describes `state` only while `valid`.
struct label_entry {
  uint32_t label;
  uint32_t first;
  uint32_t last;
};

struct label_index {
  bool valid = false;
  uint32_t state = 0;
  std::vector<label_entry> by_label;  // ascending labels
  uint32_t long_state = FSO_ABSENT;   // the state of the last long walk
  // Shared for reading (share_at_l44): look-ups only read the index, so
  // that threads may look up at once; the next change ends it.
  bool shared = false;
};

constexpr size_t kMiddleInsertLimit = 4096;

std::vector<label_entry>::iterator upper_label(label_index *ix, uint32_t label) {
  return std::upper_bound(ix->by_label.begin(), ix->by_label.end(), label,
                          [](uint32_t l, const label_entry &e) { return l < e.label; });
}

label_index *index_of(AT_L44 *aut) {
  if (aut->index == nullptr) aut->index = new label_index;
  return static_cast<label_index *>(aut->index);
}

void drop_index(AT_L44 *aut) {
  if (aut->index == nullptr) return;
  auto *ix = static_cast<label_index *>(aut->index);
  ix->valid = false;
  ix->by_label.clear();
  ix->long_state = FSO_ABSENT;
  ix->shared = false;
}

void drop_index_of_state(AT_L44 *aut, uint32_t state) {
  auto *ix = static_cast<label_index *>(aut->index);
  if (ix != nullptr && ix->valid && ix->state == state) drop_index(aut);
}

bool indexed(const AT_L44 *aut, uint32_t state) {
  auto *ix = static_cast<const label_index *>(aut->index);
  return ix != nullptr && ix->valid && ix->state == state && !aut->unsorted;
}

void build_index(AT_L44 *aut, uint32_t state) {
  label_index *ix = index_of(aut);
  ix->by_label.clear();
  for (uint32_t n = aut->state[state].first; n != 0;) {
    const node_at_l44 *node = node_at_l44_of(aut, n);
    if (!ix->by_label.empty() && ix->by_label.back().label == node->label)
      ix->by_label.back().last = n;
    else
      ix->by_label.push_back({node->label, n, n});
    n = node->next;
  }
  ix->state = state;
  ix->valid = true;
}

// Called after a walk of `steps` nodes in the state's sorted list.
void note_walk(AT_L44 *aut, uint32_t state, uint32_t steps) {
  if (steps < kLongWalk || aut->unsorted) return;
  label_index *ix = index_of(aut);
  if (ix->shared) return;
  if (ix->long_state == state)
    build_index(aut, state);
  else
    ix->long_state = state;
}

void free_index(AT_L44 *aut) {
  delete static_cast<label_index *>(aut->index);
  aut->index = nullptr;
}

bool grow_chunks(AT_L44 *aut) {
  if (aut->nb_chunks == aut->chunk_room) {
    uint32_t room = aut->chunk_room == 0 ? 16 : aut->chunk_room * 2;
    auto **grown = static_cast<node_at_l44 **>(kx_realloc(aut->chunks, sizeof(node_at_l44 *) * room));
    if (grown == nullptr) return false;
    aut->chunks = grown;
    aut->chunk_room = room;
  }
  auto *chunk = static_cast<node_at_l44 *>(kx_alloc(sizeof(node_at_l44) * AT_L44_CHUNK_NODES));
  if (chunk == nullptr) return false;
  aut->chunks[aut->nb_chunks++] = chunk;
  return true;
}

// A new node, not linked; 0 when none could be had.
uint32_t new_node(AT_L44 *aut, uint32_t label, uint32_t arrival) {
  uint32_t n;
  if (aut->free_nodes != 0) {
    n = aut->free_nodes;
    aut->free_nodes = node_at_l44_of(aut, n)->next;
  } else {
    if (aut->nb_nodes == UINT32_MAX) {
      pup_exeption(KX_LEVEL_ERROR, "The node table of the AT_L44 is full.\n");
      return 0;
    }
    if ((aut->nb_nodes >> AT_L44_CHUNK_BITS) >= aut->nb_chunks && !grow_chunks(aut)) return 0;
    n = aut->nb_nodes++;
  }
  node_at_l44 *node = node_at_l44_of(aut, n);
  node->label = label;
  node->arrival = arrival;
  node->next = 0;
  return n;
}

void release_node(AT_L44 *aut, uint32_t n) {
  --aut->nb_trans;
  if (!aut->recycle) return;
  node_at_l44_of(aut, n)->next = aut->free_nodes;
  aut->free_nodes = n;
}

void release_alph(AT_L44 *aut) {
  if (aut->alph != nullptr) rm_alph_o(aut->alph, aut->owner_tag);
  aut->alph = nullptr;
}

void free_storage(AT_L44 *aut) {
  free_props(aut->prop);
  kx_free(aut->state);
  for (uint32_t k = 0; k < aut->nb_chunks; ++k) kx_free(aut->chunks[k]);
  kx_free(aut->chunks);
  if (aut->pool != nullptr) rm_fbmr(aut->pool, aut->pool->owner);
  free_index(aut);
  kx_free(aut);
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation and release

AT_L44 *init_at_l44(uint32_t n) {
  auto *aut = static_cast<AT_L44 *>(kx_alloc0(sizeof(AT_L44)));
  if (aut == nullptr) return nullptr;
  aut->prop = init_props(1);
  if (aut->prop == nullptr) {
    kx_free(aut);
    return nullptr;
  }
  aut->prop->tree = PROP_TRUE;
  aut->nb_nodes = 1;  // node 0 means none
  if (n > 0) {
    aut->state = static_cast<state_at_l44 *>(kx_alloc0(sizeof(state_at_l44) * n));
    if (aut->state == nullptr) {
      free_props(aut->prop);
      kx_free(aut);
      return nullptr;
    }
  }
  aut->size = n;
  return aut;
}

AT_L44 *init_with_fbmr_at_l44(uint32_t n, fbmr *pool) {
  AT_L44 *aut = init_at_l44(n);
  if (aut == nullptr) return nullptr;
  aut->recycle = 1;
  aut->pool = pool;
  return aut;
}

void free_at_l44(AT_L44 *aut) {
  if (aut == nullptr) return;
  if (aut->alph != nullptr) {
    if (aut->alph->freeO != nullptr)
      aut->alph->freeO(aut->alph);
    else
      rm_alph_o(aut->alph, aut->alph->owner_tag);
  }
  free_storage(aut);
}

void rm_at_l44(AT_L44 *aut, int32_t tag) {
  if (aut == nullptr || tag != aut->owner_tag) return;
  if (aut->ref_count > 1) {
    --aut->ref_count;
    return;
  }
  release_alph(aut);
  free_storage(aut);
}

int32_t clear_at_l44(AT_L44 *aut) {
  clear_props(aut->prop);
  for (uint32_t s = 0; s < aut->nb_states; ++s) aut->state[s] = state_at_l44{0, 0};
  aut->nb_states = 0;
  aut->nb_trans = 0;
  aut->nb_nodes = 1;
  aut->free_nodes = 0;
  aut->unsorted = 0;
  drop_index(aut);
  return 0;
}

void set_alph_o_at_l44(AT_L44 *aut, ALPH_O *alph) {
  if (aut->alph == alph) return;
  release_alph(aut);
  aut->alph = alph;
  if (alph != nullptr && alph->owner_tag == 0) add_count_alph_o(alph);
}

int32_t make_alph_agree_at_l44(AT_L44 *aut, ALPH_O *alph) {
  ALPH_O *old = aut->alph;
  if (alph == nullptr || old == nullptr || alph == old || alph->kind != ALPH_KIND_STRING ||
      old->kind != ALPH_KIND_STRING)
    return 0;
  d_string *text = init_d_string(100);
  std::map<uint32_t, uint32_t> recoded;
  for (uint32_t s = 0; s < aut->nb_states; ++s)
    for (uint32_t n = aut->state[s].first; n != 0;) {
      node_at_l44 *node = node_at_l44_of(aut, n);
      auto it = recoded.find(node->label);
      if (it == recoded.end()) {
        clear_d_string(text);
        getDString_alph_o(old, text, node->label);
        it = recoded.emplace(node->label, inAddString_alph_o(alph, text->buffer)).first;
      }
      node->label = it->second;
      n = node->next;
    }
  free_d_string(text);
  // The new numbers need not keep the old order.
  aut->unsorted = 1;
  drop_index(aut);
  if (alph->owner_tag == 0) add_count_alph_o(alph);
  aut->alph = alph;
  rm_alph_o(old, aut->owner_tag);
  order_transitions_at_l44(aut);
  return 0;
}

// ---------------------------------------------------------------------------
// States and transitions

uint32_t add_state_at_l44(AT_L44 *aut) {
  if (aut->nb_states + 1 >= aut->size) {
    uint32_t grown = aut->size == 0 ? 10 : (aut->size > UINT32_MAX / 2 ? UINT32_MAX : aut->size * 2);
    if (!adjust_to_size_at_l44(aut, grown)) return 0;
  }
  aut->state[aut->nb_states] = state_at_l44{0, 0};
  return ++aut->nb_states;
}

int32_t adjust_to_size_at_l44(AT_L44 *aut, uint32_t n) {
  if (n < aut->nb_states) {
    fputs("WARNING adjust_to_size_atl13 0.\n", stderr);
    fputs("I can't make the size of the automaton smaller than the number of states + 1.\n", stderr);
    return 1;
  }
  if (n <= aut->size) return 1;
  // The memory hook is told when the table cannot be had; nothing changes.
  auto *grown = static_cast<state_at_l44 *>(kx_realloc(aut->state, sizeof(state_at_l44) * n));
  if (grown == nullptr) return 0;
  std::memset(grown + aut->size, 0, sizeof(state_at_l44) * (n - aut->size));
  aut->state = grown;
  aut->size = n;
  return 1;
}

uint32_t find_label_at_l44(AT_L44 *aut, uint32_t state, uint32_t label) {
  if (indexed(aut, state)) {
    auto *ix = static_cast<label_index *>(aut->index);
    auto it = upper_label(ix, label);
    if (it == ix->by_label.begin() || std::prev(it)->label != label) return 0;
    return std::prev(it)->first;
  }
  uint32_t steps = 0;
  for (uint32_t n = aut->state[state].first; n != 0; ++steps) {
    const node_at_l44 *node = node_at_l44_of(aut, n);
    if (node->label == label) {
      note_walk(aut, state, steps);
      return n;
    }
    // A sorted list holds no such label past a greater one.
    if (!aut->unsorted && node->label > label) break;
    n = node->next;
  }
  note_walk(aut, state, steps);
  return 0;
}

uint32_t next_label_at_l44(AT_L44 *aut, uint32_t n, uint32_t label) {
  for (n = node_at_l44_of(aut, n)->next; n != 0;) {
    const node_at_l44 *node = node_at_l44_of(aut, n);
    if (node->label == label) return n;
    if (!aut->unsorted && node->label > label) return 0;
    n = node->next;
  }
  return 0;
}

void set_label_at_l44(AT_L44 *aut, uint32_t n, uint32_t label) {
  node_at_l44_of(aut, n)->label = label;
  aut->unsorted = 1;
  drop_index(aut);
}

uint32_t add_tr_at_l44_ordered(AT_L44 *aut, uint32_t state, uint32_t label, uint32_t arrival) {
  uint32_t n = new_node(aut, label, arrival);
  if (n == 0) return 0;
  node_at_l44 *node = node_at_l44_of(aut, n);
  uint32_t *link = &aut->state[state].first;
  if (indexed(aut, state)) {
    auto *ix = static_cast<label_index *>(aut->index);
    auto after = ix->by_label.empty() || label > ix->by_label.back().label ? ix->by_label.end()
                                                                           : upper_label(ix, label);
    label_entry *before = after == ix->by_label.begin() ? nullptr : &*std::prev(after);
    if (before != nullptr) link = &node_at_l44_of(aut, before->last)->next;
    node->next = *link;
    *link = n;
    if (before != nullptr && before->label == label)
      before->last = n;
    else if (after == ix->by_label.end() || ix->by_label.size() < kMiddleInsertLimit)
      ix->by_label.insert(after, label_entry{label, n, n});
    else
      drop_index(aut);
  } else {
    uint32_t steps = 0;
    while (*link != 0 && node_at_l44_of(aut, *link)->label <= label) {
      link = &node_at_l44_of(aut, *link)->next;
      ++steps;
    }
    node->next = *link;
    *link = n;
    note_walk(aut, state, steps);
  }
  ++aut->nb_trans;
  return n;
}

uint32_t unlink_node_at_l44(AT_L44 *aut, uint32_t state, uint32_t previous) {
  if (previous == 0 && state == FSO_ABSENT) return 0;
  uint32_t *link = previous == 0 ? &aut->state[state].first : &node_at_l44_of(aut, previous)->next;
  uint32_t n = *link;
  if (n == 0) return 0;
  uint32_t following = node_at_l44_of(aut, n)->next;
  *link = following;
  if (state == FSO_ABSENT)
    drop_index(aut);
  else
    drop_index_of_state(aut, state);
  release_node(aut, n);
  return following;
}

uint32_t clear_list_at_l44(AT_L44 *aut, uint32_t state) {
  uint32_t removed = 0;
  for (uint32_t n = aut->state[state].first; n != 0; ++removed) {
    uint32_t following = node_at_l44_of(aut, n)->next;
    release_node(aut, n);
    n = following;
  }
  aut->state[state].first = 0;
  drop_index_of_state(aut, state);
  return removed;
}

uint32_t last_node_at_l44(AT_L44 *aut, uint32_t state) {
  if (indexed(aut, state)) {
    auto *ix = static_cast<label_index *>(aut->index);
    return ix->by_label.empty() ? 0 : ix->by_label.back().last;
  }
  uint32_t last = 0;
  for (uint32_t n = aut->state[state].first; n != 0; n = node_at_l44_of(aut, n)->next) last = n;
  return last;
}

void forget_index_at_l44(AT_L44 *aut) { drop_index(aut); }

int32_t share_at_l44(AT_L44 *aut) {
  label_index *ix = index_of(aut);
  // The longest sorted list is the one a walk would have indexed.
  uint32_t longest = 0, best = FSO_ABSENT;
  for (uint32_t s = 0; !aut->unsorted && s < aut->nb_states; ++s) {
    uint32_t length = 0;
    for (uint32_t n = aut->state[s].first; n != 0; n = node_at_l44_of(aut, n)->next) ++length;
    if (length >= kLongWalk && length > longest) {
      longest = length;
      best = s;
    }
  }
  if (best != FSO_ABSENT && !(ix->valid && ix->state == best)) build_index(aut, best);
  ix->shared = true;
  return 1;
}

int32_t order_transitions_at_l44(AT_L44 *aut) {
  std::vector<uint32_t> nodes;
  for (uint32_t s = 0; s < aut->nb_states; ++s) {
    uint32_t first = aut->state[s].first;
    if (first == 0 || node_at_l44_of(aut, first)->next == 0) continue;
    nodes.clear();
    for (uint32_t n = first; n != 0; n = node_at_l44_of(aut, n)->next) nodes.push_back(n);
    // Labels compare as unsigned numbers: a difference taken as a signed
    // number would misorder labels 2^31 or more apart.
    std::stable_sort(nodes.begin(), nodes.end(), [aut](uint32_t a, uint32_t b) {
      return node_at_l44_of(aut, a)->label < node_at_l44_of(aut, b)->label;
    });
    aut->state[s].first = nodes[0];
    for (size_t k = 0; k + 1 < nodes.size(); ++k) node_at_l44_of(aut, nodes[k])->next = nodes[k + 1];
    node_at_l44_of(aut, nodes.back())->next = 0;
  }
  aut->unsorted = 0;
  drop_index(aut);
  return 0;
}

// ---------------------------------------------------------------------------
// Paths

namespace {

// The conflict message of a path that ends at a final state of another value.
d_string *conflict_message(AT_L44 *aut, const uint32_t *labels, int32_t old, int32_t value) {
  if (aut->alph == nullptr)
    return init_sprintf_d_string(
        "The automaton already contains a path labeled %u, but the number associated to the "
        "terminal number (%u) is incompatible with the new one (%u).\n",
        labels[0], static_cast<uint32_t>(old), static_cast<uint32_t>(value));
  d_string *path = init_d_string(100);
  d_string *piece = init_d_string(100);
  for (const uint32_t *l = labels; *l != FSO_END; ++l) {
    clear_d_string(piece);
    getDString_alph_o(aut->alph, piece, *l);
    strcat_d_string(path, piece->buffer != nullptr ? piece->buffer : "");
    strcat_d_string(path, "/");
  }
  d_string *text = init_sprintf_d_string(
      "The automaton already contains a path labeled \"%s\", but the number associated to the "
      "terminal number (%u) is incompatible with the new one (%u).\n",
      path->buffer != nullptr ? path->buffer : "", static_cast<uint32_t>(old),
      static_cast<uint32_t>(value));
  free_d_string(piece);
  free_d_string(path);
  return text;
}

bool has_alphabet(AT_L44 *aut, const char *function) {
  if (aut->alph != nullptr) return true;
  PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                      init_sprintf_d_string("%s: the AT_L44 has no alphabet.\n", function));
  return false;
}

}  // namespace

int32_t add_path_tree_at_l44(AT_L44 *aut, uint32_t start, const uint32_t *labels, int32_t value) {
  if (labels[0] == FSO_END) return 1;
  uint32_t s = start;
  const uint32_t *l = labels;
  for (; *l != FSO_END; ++l) {
    uint32_t n = find_label_at_l44(aut, s, *l);
    if (n == 0) break;
    s = node_at_l44_of(aut, n)->arrival;
  }
  if (*l == FSO_END) {
    int32_t old = aut->state[s].type;
    if (old == 0) {
      aut->state[s].type = value;
    } else if (old != value) {
      d_string *text = conflict_message(aut, labels, old, value);
      kx_end_process(text->buffer);
      free_d_string(text);
      return 0;
    }
    return 1;
  }
  for (; *l != FSO_END; ++l) {
    uint32_t next = aut->nb_states;
    if (add_tr_at_l44_ordered(aut, s, *l, next) == 0 || add_state_at_l44(aut) == 0) return 0;
    s = next;
  }
  aut->state[s].type = value;
  return 1;
}

int32_t add_ustr_at_l44(AT_L44 *aut, uint32_t start, const uint16_t *text, int32_t value) {
  std::vector<uint32_t> labels;
  for (const uint16_t *u = text; *u != 0; ++u) labels.push_back(*u);
  labels.push_back(FSO_END);
  return add_path_tree_at_l44(aut, start, labels.data(), value);
}

int32_t add_path_string_at_l44(AT_L44 *aut, uint32_t start, const char *text, char separator,
                               int32_t value) {
  if (!has_alphabet(aut, "add_path_string_at_l44")) return 0;
  std::vector<uint32_t> labels;
  std::string piece;
  for (const char *p = text; *p != 0; ++p) {
    if (*p != separator) {
      piece += *p;
      continue;
    }
    labels.push_back(inAddString_alph_o(aut->alph, piece.c_str()));
    piece.clear();
  }
  // A separator at the very end closes the last piece and adds nothing.
  if (!piece.empty()) labels.push_back(inAddString_alph_o(aut->alph, piece.c_str()));
  labels.push_back(FSO_END);
  return add_path_tree_at_l44(aut, start, labels.data(), value);
}

int32_t line_to_at_l44(AT_L44 *aut, const char *text, char separator, char *buffer) {
  clear_at_l44(aut);
  if (!has_alphabet(aut, "line_to_at_l44")) return -1;
  add_state_at_l44(aut);
  uint32_t s = 0;
  const char *p = text;
  while (*p != 0) {
    size_t k = 0;
    while (p[k] != 0 && p[k] != separator) {
      buffer[k] = p[k];
      ++k;
    }
    buffer[k] = 0;
    p += k;
    uint32_t label = inAddString_alph_o(aut->alph, buffer);
    uint32_t next = add_state_at_l44(aut) - 1;
    add_tr_at_l44_ordered(aut, s, label, next);
    s = next;
    while (*p == separator) ++p;
  }
  aut->state[s].type = AT_L44_FINAL;
  return 0;
}

AT_L44 *string_to_at_l44(AT_L44 *aut, const char *text, char separator, ALPH_O *alph) {
  if (aut == nullptr) {
    aut = init_at_l44(1000);
    if (aut == nullptr) return nullptr;
  } else {
    clear_at_l44(aut);
  }
  // The object holds its alphabet like any other it keeps, so that the
  // release of the object gives back exactly what was taken.
  set_alph_o_at_l44(aut, alph);
  add_state_at_l44(aut);
  uint32_t s = 0;
  if (*text != 0) {
    std::string piece;
    for (const char *p = text;; ++p) {
      if (*p != 0 && *p != separator) {
        piece += *p;
        continue;
      }
      uint32_t label = alph != nullptr ? inAddString_alph_o(alph, piece.c_str()) : 0;
      uint32_t next = add_state_at_l44(aut) - 1;
      add_tr_at_l44_ordered(aut, s, label, next);
      s = next;
      piece.clear();
      if (*p == 0) break;
    }
  }
  aut->state[s].type = AT_L44_FINAL;
  return aut;
}
