// The layouts' side of the string dictionary's service table.
#include "fst/alp_dic_layouts.h"

#include "foundation/d_string.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_copy.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/layouts/mul_hf.h"
#include "fst/layouts/mul_hf_walk.h"
#include "fst/layouts/tr_d143.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "fst/props.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

AT_L13 *tree_new(uint32_t capacity) {
  AT_L13 *tree = init_at_l13(capacity < AT_L13_MAX_STATES ? capacity : AT_L13_MAX_STATES - 1);
  if (tree == nullptr) return nullptr;
  if (add_state_atl13(tree) == 0) {
    free_at_l13(tree);
    return nullptr;
  }
  tree->prop->tree = PROP_TRUE;
  return tree;
}

void tree_reset(AT_L13 *tree) {
  clear_at_l13(tree);
  add_state_atl13(tree);
  tree->prop->tree = PROP_TRUE;
}

void tree_release(AT_L13 *tree) { rm_at_l13(tree, 0); }
void tree_free(AT_L13 *tree) { free_at_l13(tree); }

uint32_t tree_step(const AT_L13 *tree, uint32_t state, uint8_t letter) {
  for (uint32_t c = tree->state[state].first; c != 0;) {
    const cell_at_l13 *cell = cell_at_l13_of(tree, c);
    uint32_t g = cel_g_13(cell->value);
    if (g == letter) return cel_d_13(cell->value);
    if (g > letter) break;  // lists are sorted
    c = cell->next;
  }
  return FSO_ABSENT;
}

uint32_t tree_add_chain(AT_L13 *tree, uint32_t state, const unsigned char *rest, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    uint32_t next = tree->nb_states;
    if (add_tr_atl13_ordered(tree, state, rest[i], next) == 0) return FSO_ABSENT;
    if (add_state_atl13(tree) == 0) return FSO_ABSENT;
    state = next;
  }
  return state;
}

int32_t tree_type(const AT_L13 *tree, uint32_t state) { return tree->state[state].type; }
void tree_set_type(AT_L13 *tree, uint32_t state, int32_t type) { tree->state[state].type = type; }
uint32_t tree_states(const AT_L13 *tree) { return tree->nb_states; }

FSOBJECT *numbering(const AT_L13 *tree, uint32_t extra,
                    const char *(*text_of)(void *context, uint32_t i), void *context) {
  AT_L13 *copy = duplicate_at_l13(tree);
  if (copy == nullptr) return nullptr;
  for (uint32_t s = 0; s < copy->nb_states; ++s)
    if (copy->state[s].type != 0) copy->state[s].type = AT_L13_FINAL;
  for (uint32_t i = 0; i < extra; ++i) {
    const char *text = text_of(context, i);
    if (text == nullptr) continue;
    if (*text == 0)
      copy->state[0].type = AT_L13_FINAL;
    else
      add_path_tree_atl13(copy, 0, text, AT_L13_FINAL);
  }
  gmnm_atl13(copy, 1, nullptr, nullptr);
  copy->prop->acyclic = PROP_TRUE;  // a minimised tree has no cycle
  TR_L143 *tr = init_tr_l143(copy->nb_states + 1);
  int32_t ordered = tr != nullptr ? order_atl13_trl143(tr, copy) : 0;
  free_at_l13(copy);
  if (!ordered) {
    if (tr != nullptr) free_tr_l143(tr);
    return nullptr;
  }
  FSOBJECT *tr_fso = tr_l143_to_fsobject(tr);
  if (tr_fso == nullptr) {
    free_tr_l143(tr);
    return nullptr;
  }
  MUL_HF *mul = fso_to_mul_hf(tr_fso);
  tr_fso->rmO(tr_fso, 0);
  if (mul == nullptr) return nullptr;
  FSOBJECT *packed = mul_hf_to_fsobject(mul);
  if (packed == nullptr) free_mul_hf(mul);
  return packed;
}

void tr_release(TR_D143 *tr) { rm_tr_d143(tr, 0); }

}  // namespace

// The walk of a two-band Huffman-coded numbering object (letters on band 0,
// ranks on band 1) through its own cursor. The transitions of its wide
// states are decoded once: there a letter or a rank is found by a binary
// search (both rise along a state's transitions) instead of a decode of
// the transitions before it.
struct static_walk {
  struct move {
    uint32_t letter, rank, destination;
  };
  MUL_HF *mul;
  std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> wide;  // state -> run in moves
  std::vector<move> moves;
};

namespace {

constexpr uint32_t kWide = 8;

static_walk *walk_new(FSOBJECT *fso) {
  if (fso->type != FSO_TYPE_MUL_HF) return nullptr;
  auto *mul = static_cast<MUL_HF *>(fso->fso_object);
  if (mul->nb_bands != 2 || mul->nb_states == 0) return nullptr;
  auto *walk = new static_walk;
  walk->mul = mul;
  uint32_t cursor[MUL_HF_CUR_LABELS + 2];
  std::vector<static_walk::move> run;
  for (uint32_t q = 0; q < mul->nb_states; ++q) {
    run.clear();
    for (bool more = mul_hf_first_trans(mul, cursor, q); more; more = mul_hf_next_trans(mul, cursor))
      run.push_back({cursor[MUL_HF_CUR_LABELS], cursor[MUL_HF_CUR_LABELS + 1],
                     cursor[MUL_HF_CUR_DEST]});
    if (run.size() < kWide) continue;
    bool rising = true;
    for (size_t i = 1; i < run.size() && rising; ++i)
      rising = run[i - 1].letter < run[i].letter && run[i - 1].rank <= run[i].rank;
    if (!rising) continue;  // not a numbering transducer's state: decoded as it comes
    walk->wide[q] = {static_cast<uint32_t>(walk->moves.size()), static_cast<uint32_t>(run.size())};
    walk->moves.insert(walk->moves.end(), run.begin(), run.end());
  }
  return walk;
}

void walk_free(static_walk *walk) { delete walk; }

const static_walk::move *wide_run(const static_walk *walk, uint32_t q, uint32_t *length) {
  if (walk->wide.empty()) return nullptr;
  auto it = walk->wide.find(q);
  if (it == walk->wide.end()) return nullptr;
  *length = it->second.second;
  return walk->moves.data() + it->second.first;
}

uint32_t walk_rank(const static_walk *walk, const char *text) {
  const MUL_HF *mul = walk->mul;
  uint32_t cursor[MUL_HF_CUR_LABELS + 2];
  uint32_t q = 0, sum = 0;
  for (const auto *b = reinterpret_cast<const unsigned char *>(text); *b != 0; ++b) {
    uint32_t length = 0;
    if (const static_walk::move *run = wide_run(walk, q, &length)) {
      const static_walk::move *end = run + length;
      const static_walk::move *at = std::lower_bound(
          run, end, *b, [](const static_walk::move &m, uint32_t l) { return m.letter < l; });
      if (at == end || at->letter != *b) return FSO_ABSENT;
      sum += at->rank;
      q = at->destination;
      continue;
    }
    if (!mul_hf_first_trans_label(mul, cursor, q, *b, 0)) return FSO_ABSENT;
    sum += cursor[MUL_HF_CUR_LABELS + 1];
    q = cursor[MUL_HF_CUR_DEST];
  }
  uint32_t after = 0;
  return mul_hf_state_type(mul, q, &after) != 0 ? sum : FSO_ABSENT;
}

// From state 0 the transition with the largest rank output that still
// fits, until the rank is spent; then first transitions to a final state.
int32_t walk_spell(const static_walk *walk, uint32_t rank, d_string *out) {
  const MUL_HF *mul = walk->mul;
  clear_d_string(out);
  uint32_t cursor[MUL_HF_CUR_LABELS + 2];
  uint32_t q = 0, r = rank;
  uint64_t idle = 0;
  while (r != 0) {
    uint32_t m = 0, letter = 0, to = 0, length = 0;
    if (const static_walk::move *run = wide_run(walk, q, &length)) {
      const static_walk::move *at = std::upper_bound(
          run + 1, run + length, r,
          [](uint32_t value, const static_walk::move &x) { return value < x.rank; });
      --at;  // the last whose rank output fits
      m = at->rank, letter = at->letter, to = at->destination;
    } else {
      if (!mul_hf_first_trans(mul, cursor, q)) return 0;
      m = cursor[MUL_HF_CUR_LABELS + 1], letter = cursor[MUL_HF_CUR_LABELS];
      to = cursor[MUL_HF_CUR_DEST];
      while (mul_hf_next_trans(mul, cursor)) {
        uint32_t v = cursor[MUL_HF_CUR_LABELS + 1];
        if (v > r) break;
        m = v;
        letter = cursor[MUL_HF_CUR_LABELS];
        to = cursor[MUL_HF_CUR_DEST];
      }
    }
    if (m > r) return 0;
    d_string_add_char(out, static_cast<char>(letter));
    q = to;
    if (m == 0 && ++idle > mul->nb_states) return 0;
    if (m != 0) idle = 0;
    if (r == m) break;
    r -= m;
  }
  uint32_t after = 0;
  for (uint64_t steps = 0; mul_hf_state_type(mul, q, &after) == 0; ++steps) {
    if (steps > mul->nb_states || !mul_hf_first_trans(mul, cursor, q)) return 0;
    d_string_add_char(out, static_cast<char>(cursor[MUL_HF_CUR_LABELS]));
    q = cursor[MUL_HF_CUR_DEST];
  }
  return 1;
}

}  // namespace

const alp_dic_layouts alp_dic_layout_services = {
    tree_new,     tree_reset,     tree_release,   tree_free,       tree_step,
    tree_add_chain, tree_type,    tree_set_type,  tree_states,     write_at_l13,
    read_at_l13,  mem_at_l13,     display_at_l13, assert_struct_at_l13,
    numbering,    walk_new,       walk_free,      walk_rank,       walk_spell,   app_trans_tr_d143, write_tr_d143, read_tr_d143,  mem_tr_d143,
    tr_release,
};
