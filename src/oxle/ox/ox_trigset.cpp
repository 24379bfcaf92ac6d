#include "oxle/ox/ox_trigset.h"

#include <cstring>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/dt_engine.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "oxle/ox/ox_stream.h"

namespace {

constexpr uint32_t ABSENT = KX_ABSENT;
constexpr int32_t END = KX_END_OF_LIST;
// Labels index the lookup table directly; an alphabet never comes near.
constexpr uint32_t OX_TRIGSET_LABEL_LIMIT = 1u << 24;

template <class T>
T *copy_of(const std::vector<T> &v) {
  if (v.empty()) return nullptr;
  auto *out = static_cast<T *>(kx_alloc(sizeof(T) * v.size()));
  if (out) std::memcpy(out, v.data(), sizeof(T) * v.size());
  return out;
}

void free_arrays(ox_trigset *t) {
  kx_free(t->state_types);
  kx_free(t->out_degrees);
  kx_free(t->predict_flags);
  kx_free(t->first_trans);
  kx_free(t->trans_list);
  kx_free(t->bases);
  kx_free(t->label_table);
  kx_free(t->target_table);
}

// The static lookup, without the dynamic form.
uint32_t static_lookup(const ox_trigset *t, uint32_t state, uint32_t label) {
  if (state >= t->nb_states) return ABSENT;
  const uint64_t i = static_cast<uint64_t>(t->bases[state]) + label;
  if (i >= t->nb_label_cells || i >= t->nb_target_cells) return ABSENT;
  if (static_cast<uint32_t>(t->label_table[i]) != label) return ABSENT;
  // Cells no state uses hold 0, so a label-0 hit is real only when the
  // state's list has it.
  if (label == 0) {
    bool listed = false;
    for (uint32_t k = t->first_trans[state]; t->trans_list[k] != END; k += 2)
      if (t->trans_list[k] == 0) {
        listed = true;
        break;
      }
    if (!listed) return ABSENT;
  }
  return static_cast<uint32_t>(t->target_table[i]);
}

// The first fit of the rows: for each state the lowest base that no earlier
// state took and whose cells base + L are all free. Candidates are read off
// the free cells (base = free cell - lowest label), found through a
// next-free-cell forest, so that the search does not rescan the filled part
// of the table for every state.
class Placer {
 public:
  uint32_t place(const std::vector<uint32_t> &labels) {
    if (labels.empty()) {
      while (first_unused_base_ < base_used_.size() && base_used_[first_unused_base_])
        ++first_unused_base_;
      return take_base(first_unused_base_);
    }
    uint32_t low = labels[0];
    for (uint32_t l : labels) low = l < low ? l : low;
    for (uint64_t cell = find_free(low);; cell = find_free(cell + 1)) {
      const uint64_t base = cell - low;
      if (base_in_use(base)) continue;
      bool fits = true;
      for (uint32_t l : labels)
        if (cell_used(base + l)) {
          fits = false;
          break;
        }
      if (!fits) continue;
      for (uint32_t l : labels) use_cell(base + l);
      return take_base(base);
    }
  }

 private:
  std::vector<bool> base_used_;
  std::vector<bool> cell_used_;
  std::vector<uint64_t> next_free_;  // forest: next_free_[c] leads to a free cell >= c
  uint64_t first_unused_base_ = 0;

  bool base_in_use(uint64_t b) const { return b < base_used_.size() && base_used_[b]; }
  bool cell_used(uint64_t c) const { return c < cell_used_.size() && cell_used_[c]; }
  uint32_t take_base(uint64_t b) {
    if (b >= base_used_.size()) base_used_.resize(b + 1, false);
    base_used_[b] = true;
    return static_cast<uint32_t>(b);
  }
  void grow(uint64_t c) {
    if (c < cell_used_.size()) return;
    uint64_t old = cell_used_.size();
    uint64_t size = c + 1 > 2 * old ? c + 1 : 2 * old;
    cell_used_.resize(size, false);
    next_free_.resize(size);
    for (uint64_t i = old; i < size; ++i) next_free_[i] = i;
  }
  uint64_t find_free(uint64_t c) {
    grow(c);
    uint64_t root = c;
    while (root < next_free_.size() && next_free_[root] != root) root = next_free_[root];
    while (c != root) {  // path compression
      uint64_t next = next_free_[c];
      next_free_[c] = root;
      c = next;
    }
    return root;
  }
  void use_cell(uint64_t c) {
    grow(c + 1);
    cell_used_[c] = true;
    next_free_[c] = c + 1;
  }
};

// Lists, bases and tables of a read trigger set agree with each other and
// with the state count; targets name states.
bool well_formed(const ox_trigset *t) {
  uint64_t position = 0;
  for (uint32_t s = 0; s < t->nb_states; ++s) {
    if (t->first_trans[s] != position || t->out_degrees[s] < 0) return false;
    const uint64_t end = position + 2ull * static_cast<uint32_t>(t->out_degrees[s]);
    if (end >= t->nb_trans_cells) return false;
    for (uint64_t k = position; k < end; k += 2) {
      if (t->trans_list[k] == END || static_cast<uint32_t>(t->trans_list[k + 1]) >= t->nb_states)
        return false;
    }
    if (t->trans_list[end] != END || t->predict_flags[s] > 1) return false;
    position = end + 1;
  }
  if (position != t->nb_trans_cells || t->nb_label_cells != t->nb_target_cells) return false;
  for (uint32_t i = 0; i < t->nb_target_cells; ++i)
    if (static_cast<uint32_t>(t->target_table[i]) >= t->nb_states) return false;
  // Each listed transition is found by a lookup, arriving where the list says.
  for (uint32_t s = 0; s < t->nb_states; ++s)
    for (uint32_t k = t->first_trans[s]; t->trans_list[k] != END; k += 2)
      if (static_lookup(t, s, static_cast<uint32_t>(t->trans_list[k])) !=
          static_cast<uint32_t>(t->trans_list[k + 1]))
        return false;
  return true;
}

// The labels ended by 100000001 in a scratch table of the pool.
void add_dynamic_path(ox_trigset *t, const std::vector<uint32_t> &path, dt_engine *pool) {
  if (t->dynamic->nb_states == 0) add_state_at_l44(t->dynamic);
  dl_tab *labels = pool ? get_dl_dt_engine(pool) : init_dl_tab(static_cast<uint32_t>(path.size()) + 1);
  for (size_t i = 0; i < path.size(); ++i)
    set_at_dl_tab(labels, static_cast<uint32_t>(i), static_cast<int32_t>(path[i]));
  set_at_dl_tab(labels, static_cast<uint32_t>(path.size()), END);
  add_path_tree_at_l44(t->dynamic, 0, reinterpret_cast<const uint32_t *>(labels->cells),
                       AT_L44_FINAL);
  if (pool)
    release_dl_dt_engine(pool, labels);
  else
    free_dl_tab(labels);
  t->nb_states = t->dynamic->nb_states;
}

}  // namespace

ox_trigset *init_ox_trigset() {
  return static_cast<ox_trigset *>(kx_alloc0(sizeof(ox_trigset)));
}

ox_trigset *build_from_fso_ox_trigset(FSOBJECT *fso) {
  if (fso == nullptr || fso->nb_states == 0) return nullptr;
  if (fso->spaceDim(fso) != 1) {
    pup_exeption(KX_LEVEL_ERROR, "A trigger set is built from an automaton of one band");
    return nullptr;
  }
  const uint32_t n = fso->nb_states;
  std::vector<int32_t> types(n), degrees(n), list;
  std::vector<uint32_t> first(n), bases(n);
  std::vector<int32_t> label_table, target_table;
  std::vector<uint32_t> labels;
  Placer placer;
  void *cursor = fso->getTransX(fso);
  for (uint32_t s = 0; s < n; ++s) {
    types[s] = fso->stateType(fso, s);
    first[s] = static_cast<uint32_t>(list.size());
    labels.clear();
    const size_t from = list.size();
    for (void *c = fso->firstTransX(fso, cursor, s); c != nullptr; c = fso->nextTransX(fso, c)) {
      uint32_t label = fso->labelX(fso, c, 0);
      if (label >= OX_TRIGSET_LABEL_LIMIT) {
        fso->freeTransX(fso, cursor);
        ox_io::report_number("Trigger-set label %d out of range", static_cast<int32_t>(label));
        return nullptr;
      }
      list.push_back(static_cast<int32_t>(label));
      list.push_back(static_cast<int32_t>(fso->arrStateX(fso, c)));
      labels.push_back(label);
    }
    degrees[s] = static_cast<int32_t>(labels.size());
    list.push_back(END);
    const uint32_t base = placer.place(labels);
    bases[s] = base;
    for (size_t k = from; k + 1 < list.size(); k += 2) {
      const uint64_t i = static_cast<uint64_t>(base) + static_cast<uint32_t>(list[k]);
      if (i >= label_table.size()) {
        label_table.resize(i + 1, 0);
        target_table.resize(i + 1, 0);
      }
      label_table[i] = list[k];
      target_table[i] = list[k + 1];
    }
  }
  fso->freeTransX(fso, cursor);

  ox_trigset *t = init_ox_trigset();
  if (t == nullptr) return nullptr;
  t->nb_states = n;
  t->state_types = copy_of(types);
  t->out_degrees = copy_of(degrees);
  t->first_trans = copy_of(first);
  t->bases = copy_of(bases);
  t->nb_trans_cells = static_cast<uint32_t>(list.size());
  t->trans_list = copy_of(list);
  t->nb_label_cells = t->nb_target_cells = static_cast<uint32_t>(label_table.size());
  t->label_table = copy_of(label_table);
  t->target_table = copy_of(target_table);
  t->predict_flags = static_cast<uint8_t *>(kx_alloc0(n));
  if (!t->state_types || !t->out_degrees || !t->first_trans || !t->bases || !t->trans_list ||
      !t->predict_flags || (!label_table.empty() && (!t->label_table || !t->target_table))) {
    rm_ox_trigset(t, t->owner);
    return nullptr;
  }
  for (uint32_t s = 0; s < n; ++s)
    t->predict_flags[s] = get_arr_state_ox_trigset(t, s, OP_PREDICT) != ABSENT ? 1 : 0;
  if (!check_consistency_ox_trigset(t)) {
    rm_ox_trigset(t, t->owner);
    return nullptr;
  }
  return t;
}

int32_t write_ox_trigset(FILE *stream, const ox_trigset *t) {
  if (stream == nullptr || t == nullptr) return 0;
  const uint32_t n = t->dynamic ? 0 : t->nb_states;
  kx_write_int32_t(stream, OX_TRIGSET_TYPE);
  kx_write_int32_t(stream, OX_TRIGSET_VERSION);
  kx_write_int32_t(stream, static_cast<int32_t>(n));
  ox_io::write_cells(stream, t->state_types, n);
  ox_io::write_cells(stream, t->out_degrees, n);
  ox_io::write_bytes(stream, t->predict_flags, n);
  ox_io::write_cells(stream, reinterpret_cast<const int32_t *>(t->first_trans), n);
  const uint32_t m = t->dynamic ? 0 : t->nb_trans_cells;
  kx_write_int32_t(stream, static_cast<int32_t>(m));
  ox_io::write_cells(stream, t->trans_list, m);
  ox_io::write_cells(stream, reinterpret_cast<const int32_t *>(t->bases), n);
  const uint32_t b = t->dynamic ? 0 : t->nb_label_cells;
  kx_write_int32_t(stream, static_cast<int32_t>(b));
  ox_io::write_cells(stream, t->label_table, b);
  const uint32_t c = t->dynamic ? 0 : t->nb_target_cells;
  kx_write_int32_t(stream, static_cast<int32_t>(c));
  ox_io::write_cells(stream, t->target_table, c);
  return ferror(stream) ? 0 : 1;
}

ox_trigset *read_ox_trigset(FILE *stream) {
  if (!ox_io::read_header(stream, OX_TRIGSET_TYPE, OX_TRIGSET_VERSION, OX_TRIGSET_VERSION, nullptr))
    return nullptr;
  ox_trigset *t = init_ox_trigset();
  if (t == nullptr) return nullptr;
  unsigned char *flags = nullptr;
  bool ok = ox_io::read_u32(stream, &t->nb_states) &&
            ox_io::read_cells(stream, t->nb_states, &t->state_types) &&
            ox_io::read_cells(stream, t->nb_states, &t->out_degrees) &&
            ox_io::read_bytes(stream, t->nb_states, &flags);
  t->predict_flags = flags;
  ok = ok &&
       ox_io::read_cells(stream, t->nb_states, reinterpret_cast<int32_t **>(&t->first_trans)) &&
       ox_io::read_u32(stream, &t->nb_trans_cells) &&
       ox_io::read_cells(stream, t->nb_trans_cells, &t->trans_list) &&
       ox_io::read_cells(stream, t->nb_states, reinterpret_cast<int32_t **>(&t->bases)) &&
       ox_io::read_u32(stream, &t->nb_label_cells) &&
       ox_io::read_cells(stream, t->nb_label_cells, &t->label_table) &&
       ox_io::read_u32(stream, &t->nb_target_cells) &&
       ox_io::read_cells(stream, t->nb_target_cells, &t->target_table);
  if (!ok || !well_formed(t)) {
    free_arrays(t);
    kx_free(t);
    ox_io::report_bad("ox_trigset");
    return nullptr;
  }
  return t;
}

void rm_ox_trigset(ox_trigset *t, int32_t owner) {
  if (t == nullptr || owner != t->owner) return;
  if (t->ref_count > 1) {
    --t->ref_count;
    return;
  }
  free_arrays(t);
  kx_free(t);
}

int32_t check_consistency_ox_trigset(const ox_trigset *t) {
  ox_trigset_cursor c;
  for (uint32_t s = 0; s < t->nb_states; ++s) {
    for (int32_t more = first_trans_ox_trigset(t, &c, s); more;
         more = next_trans_ox_trigset(t, &c)) {
      uint32_t found = get_arr_state_ox_trigset(t, s, c.label);
      if (found == ABSENT) {
        pup_exeption(KX_LEVEL_ERROR, "Incompatible set of transitions");
        return 0;
      }
      if (found != c.target) {
        pup_exeption(KX_LEVEL_ERROR, "Incompatible arrival state");
        return 0;
      }
    }
  }
  return 1;
}

int32_t display_ox_trigset_std(const ox_trigset *t, ALPH_O *alph) {
  printf("TRIGSET %d states\n", static_cast<int32_t>(t->nb_states));
  if (t->state_types == nullptr) return 1;
  d_string *name = init_d_string(100);
  ox_trigset_cursor c;
  for (uint32_t s = 0; s < t->nb_states; ++s) {
    printf("[%d,%d(out=%d)]:", static_cast<int32_t>(s), t->state_types[s], t->out_degrees[s]);
    for (int32_t more = first_trans_ox_trigset(t, &c, s); more;
         more = next_trans_ox_trigset(t, &c)) {
      clear_d_string(name);
      if (alph) getDString_alph_o(alph, name, c.label);
      printf("-  %s(%d) -> %d,", name->buffer, static_cast<int32_t>(c.label),
             static_cast<int32_t>(c.target));
    }
    printf("\n");
  }
  free_d_string(name);
  return 1;
}

uint32_t get_arr_state_ox_trigset(const ox_trigset *t, uint32_t state, uint32_t label) {
  if (t->dynamic) {
    if (state >= t->dynamic->nb_states) return ABSENT;
    uint32_t node = find_label_at_l44(t->dynamic, state, label);
    return node ? node_at_l44_of(t->dynamic, node)->arrival : ABSENT;
  }
  return static_lookup(t, state, label);
}

int32_t first_dynamic_trans_ox_trigset(const ox_trigset *t, ox_trigset_cursor *c, uint32_t state) {
  if (state >= t->dynamic->nb_states) return 0;
  c->position = t->dynamic->state[state].first;
  if (c->position == 0) return 0;
  const node_at_l44 *node = node_at_l44_of(t->dynamic, c->position);
  c->label = node->label;
  c->target = node->arrival;
  return 1;
}

int32_t next_dynamic_trans_ox_trigset(const ox_trigset *t, ox_trigset_cursor *c) {
  c->position = node_at_l44_of(t->dynamic, c->position)->next;
  if (c->position == 0) return 0;
  const node_at_l44 *node = node_at_l44_of(t->dynamic, c->position);
  c->label = node->label;
  c->target = node->arrival;
  return 1;
}

int32_t add_match_to_dynamic_ox_trigset(ox_trigset *t, const uint32_t *words, uint32_t nb_words,
                                        const uint32_t *args, uint32_t nb_args,
                                        uint32_t action_label, uint32_t capture_label,
                                        dt_engine *pool) {
  if (t == nullptr || t->dynamic == nullptr) return 0;
  std::vector<uint32_t> path{OP_GROUP_OPEN, OP_CAPTURE_OPEN};
  path.insert(path.end(), words, words + nb_words);
  path.insert(path.end(), {OP_CAPTURE_CLOSE, capture_label, OP_GROUP_CLOSE, OP_ACTION,
                           OX_ACTION_CONCEPT_SEQUENCE, action_label});
  path.insert(path.end(), args, args + nb_args);
  add_dynamic_path(t, path, pool);
  return 1;
}

int32_t add_remove_item_to_dynamic_ox_trigset(ox_trigset *t, const uint32_t *words,
                                              uint32_t nb_words, uint32_t item,
                                              dt_engine *pool) {
  if (t == nullptr || t->dynamic == nullptr) return 0;
  std::vector<uint32_t> path{OP_SKIP_LABEL, item,           OP_ALIGN_OPEN,    OP_GROUP_OPEN,
                             OP_CAPTURE_OPEN, item,         OP_CAPTURE_CLOSE, item,
                             OP_GROUP_CLOSE, OP_GROUP_OPEN};
  path.insert(path.end(), words, words + nb_words);
  path.insert(path.end(), {OP_GROUP_CLOSE, OP_ALIGN_CLOSE, OP_ACTION, OX_ACTION_REMOVE_ITEMS,
                           OP_PUSH_LABEL});
  add_dynamic_path(t, path, pool);
  return 1;
}

int32_t add_partial_match_to_dynamic_ox_trigset(ox_trigset *t, uint32_t from, uint32_t to,
                                                const uint32_t *labels, uint32_t nb_labels,
                                                uint32_t last_label) {
  if (t == nullptr || t->dynamic == nullptr) return 0;
  AT_L44 *a = t->dynamic;
  if (from >= a->nb_states || to >= a->nb_states) return 0;
  uint32_t here = from;
  for (uint32_t i = 0; i < nb_labels; ++i) {
    uint32_t next = add_state_at_l44(a) - 1;
    add_tr_at_l44_ordered(a, here, labels[i], next);
    here = next;
  }
  uint32_t next = add_state_at_l44(a) - 1;
  add_tr_at_l44_ordered(a, here, OP_CAPTURE_CLOSE, next);
  add_tr_at_l44_ordered(a, next, last_label, to);
  return 1;
}
