#include "categories/mcatrules/mcat_node.h"

#include <cstring>
#include <utility>

#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_node_internal.h"
#include "categories/mcatrules/mcat_tables.h"
#include "foundation/hooks.h"

using mcat_tables::grow;
using mcat_tables::next_size;

namespace mcat_node_ops {

bool reserve_records(int32_t **table, uint32_t *capacity, uint32_t need) {
  if (need <= *capacity) return true;
  uint32_t n = next_size(*capacity, need);
  if (!grow(table, *capacity * MCAT_RECORD_SIZE, n * MCAT_RECORD_SIZE)) return false;
  *capacity = n;
  return true;
}

bool push_replacement(mcat_node *node, const int32_t *record) {
  if (!reserve_records(&node->replacement, &node->replacement_capacity,
                       node->replacement_count + 1))
    return false;
  std::memcpy(node->replacement + static_cast<size_t>(node->replacement_count) * MCAT_RECORD_SIZE,
              record, MCAT_RECORD_SIZE * sizeof(int32_t));
  ++node->replacement_count;
  node->replaced = 1;
  return true;
}

bool begin_group(mcat_node *node) {
  if (node->group_count + 1 > node->group_capacity) {
    uint32_t n = next_size(node->group_capacity, node->group_count + 1);
    if (!grow(&node->group_sizes, node->group_capacity, n)) return false;
    node->group_capacity = n;
  }
  node->group_sizes[node->group_count++] = 0;
  return true;
}

bool push_grouped(mcat_node *node, const int32_t *record) {
  if (!push_replacement(node, record)) return false;
  if (!reserve_records(&node->group_records, &node->group_record_capacity,
                       node->group_record_count + 1))
    return false;
  std::memcpy(node->group_records +
                  static_cast<size_t>(node->group_record_count) * MCAT_RECORD_SIZE,
              record, MCAT_RECORD_SIZE * sizeof(int32_t));
  ++node->group_record_count;
  ++node->group_sizes[node->group_count - 1];
  return true;
}

bool push_mark(mcat_node *node, uint32_t value) {
  if (node->mark_count + 1 > node->mark_capacity) {
    uint32_t n = next_size(node->mark_capacity, node->mark_count + 1);
    if (!grow(&node->marks, node->mark_capacity, n)) return false;
    node->mark_capacity = n;
  }
  node->marks[node->mark_count++] = value;
  return true;
}

}  // namespace mcat_node_ops

namespace {

bool reserve_children(mcat_node *n, uint32_t need) {
  if (need <= n->child_capacity) return true;
  uint32_t c = next_size(n->child_capacity, need), o = n->child_capacity;
  if (!grow(&n->child_matched, o, c) || !grow(&n->child_count_a, o, c) ||
      !grow(&n->child_count_b, o, c) || !grow(&n->child_is_term, o, c) ||
      !grow(&n->child_weights, o, c) || !grow(&n->child_record_counts, o, c) ||
      !grow(&n->child_record_starts, o, c) || !grow(&n->cursors, o, c) ||
      !grow(&n->consumed, o, c))
    return false;
  n->child_capacity = c;
  return true;
}

void free_node_tables(mcat_node *n) {
  for (void *p : {static_cast<void *>(n->child_matched), static_cast<void *>(n->child_count_a),
                  static_cast<void *>(n->child_count_b), static_cast<void *>(n->child_is_term),
                  static_cast<void *>(n->child_weights),
                  static_cast<void *>(n->child_record_counts),
                  static_cast<void *>(n->child_record_starts), static_cast<void *>(n->cursors),
                  static_cast<void *>(n->consumed), static_cast<void *>(n->pool),
                  static_cast<void *>(n->replacement), static_cast<void *>(n->group_sizes),
                  static_cast<void *>(n->group_records), static_cast<void *>(n->marks)})
    kx_free(p);
}

}  // namespace

mcat_node *init_mcat_node() {
  auto *n = static_cast<mcat_node *>(kx_alloc0(sizeof(mcat_node)));
  if (!n) return nullptr;
  n->node_weight = 1.0f;
  if (!reserve_children(n, 100) ||
      !mcat_node_ops::reserve_records(&n->pool, &n->pool_capacity, 100)) {
    free_node_tables(n);
    kx_free(n);
    return nullptr;
  }
  return n;
}

void rm_mcat_node(mcat_node *n, int32_t owner) {
  if (!n || n->owner != owner) return;
  if (n->ref_count > 1) {
    --n->ref_count;
    return;
  }
  free_node_tables(n);
  kx_free(n);
}

void clear_mcat_node(mcat_node *n) {
  n->op = n->child_count = 0;
  n->min_n = n->dist_n = n->start_n = n->end_n = n->minoc_n = n->maxoc_n = 0;
  n->maxpar_n = n->maxsent_n = n->parpos_p = n->orddist_n = 0;
  n->delivered = 0;
  std::memset(n->child_is_term, 0, n->child_capacity);
  std::memset(n->child_record_counts, 0, n->child_capacity * sizeof(int32_t));
  n->pool_count = 0;
  n->replaced = 0;
  n->replacement_count = 0;
  n->group_count = 0;
  n->group_record_count = 0;
  n->count_a = n->count_b = 0;
  n->inherited_frequency = 0;
  n->sent_flag = n->par_flag = n->dist_flag = n->maxpar_flag = 0;
  n->maxsent_flag = n->parpos_flag = n->start_flag = 0;
  n->dist = n->maxpar = n->maxsent = n->parpos = n->start = 0;
}

int32_t set_child_value_mcat_node(mcat_node *n, uint32_t child, int32_t is_term, int32_t matched,
                                  float weight) {
  if (!reserve_children(n, child + 1)) return 0;
  n->child_matched[child] = matched;
  n->child_is_term[child] = is_term ? 1 : 0;
  n->child_weights[child] = weight;
  return 1;
}

int32_t add_match_mcat_node(mcat_node *n, uint32_t child, uint32_t count, const int32_t *records) {
  if (!reserve_children(n, child + 1) ||
      !mcat_node_ops::reserve_records(&n->pool, &n->pool_capacity, n->pool_count + count))
    return 0;
  n->child_record_starts[child] = static_cast<int32_t>(n->pool_count * MCAT_RECORD_SIZE);
  n->child_record_counts[child] = static_cast<int32_t>(count);
  if (count)
    std::memcpy(n->pool + static_cast<size_t>(n->pool_count) * MCAT_RECORD_SIZE, records,
                static_cast<size_t>(count) * MCAT_RECORD_SIZE * sizeof(int32_t));
  n->pool_count += count;
  return 1;
}

int mcat_matches_compare_2(const int32_t *a, const int32_t *b) {
  for (int k = 1; k <= 2; ++k) {
    uint32_t x = static_cast<uint32_t>(a[k]), y = static_cast<uint32_t>(b[k]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

namespace {
void swap_records(int32_t *a, int32_t *b) {
  for (int k = 0; k < MCAT_RECORD_SIZE; ++k) std::swap(a[k], b[k]);
}
void sift(int32_t *pool, uint32_t root, uint32_t n) {
  for (;;) {
    uint32_t child = 2 * root + 1;
    if (child >= n) return;
    int32_t *c = pool + static_cast<size_t>(child) * MCAT_RECORD_SIZE;
    if (child + 1 < n && mcat_matches_compare_2(c, c + MCAT_RECORD_SIZE) < 0) {
      ++child;
      c += MCAT_RECORD_SIZE;
    }
    int32_t *r = pool + static_cast<size_t>(root) * MCAT_RECORD_SIZE;
    if (mcat_matches_compare_2(r, c) >= 0) return;
    swap_records(r, c);
    root = child;
  }
}
}  // namespace

void sort_matches_mcat_node(mcat_node *n) {
  uint32_t count = n->pool_count;
  if (count < 2) return;
  for (uint32_t i = count / 2; i-- > 0;) sift(n->pool, i, count);
  for (uint32_t end = count - 1; end > 0; --end) {
    swap_records(n->pool, n->pool + static_cast<size_t>(end) * MCAT_RECORD_SIZE);
    sift(n->pool, 0, end);
  }
}

mcat_node_set *init_mcat_node_set() {
  return static_cast<mcat_node_set *>(kx_alloc0(sizeof(mcat_node_set)));
}

void rm_mcat_node_set(mcat_node_set *s, int32_t owner) {
  if (!s || s->owner != owner) return;
  if (s->ref_count > 1) {
    --s->ref_count;
    return;
  }
  for (uint32_t i = 0; i < s->created; ++i) rm_mcat_node(s->nodes[i], owner);
  kx_free(s->nodes);
  kx_free(s);
}

void clear_mcat_node_set(mcat_node_set *s) { s->handed_out = 0; }

mcat_node *get_new_node_mcat_node_set(mcat_node_set *s) {
  if (s->handed_out < s->created) return s->nodes[s->handed_out++];
  if (s->created + 1 > s->capacity) {
    uint32_t n = next_size(s->capacity, s->created + 1);
    if (!grow(&s->nodes, s->capacity, n)) return nullptr;
    s->capacity = n;
  }
  mcat_node *node = init_mcat_node();
  if (!node) return nullptr;
  node->owner = s->owner;
  s->nodes[s->created++] = node;
  ++s->handed_out;
  return node;
}

mcat_node *get_at_mcat_node_set(const mcat_node_set *s, uint32_t i) {
  return i < s->created ? s->nodes[i] : nullptr;
}

float freq_normalize(int32_t n) {
  static const double table[] = {0.0,     0.77389, 0.79667, 0.81728, 0.835,  0.85185,
                                 0.86667, 0.87963, 0.8909,  0.90185, 0.91111, 0.9205,
                                 0.9285,  0.9354,  0.9422,  0.949};
  if (static_cast<uint32_t>(n) <= 15) return static_cast<float>(table[n]);
  double r;
  if (n <= 20)  // a negative count lands here too
    r = 0.949 + (n - 15) * 0.0039;
  else if (n <= 30)
    r = 0.968 + (n - 20) * 0.00155;
  else if (n <= 49)
    r = 0.984 + (n - 30) * 0.0008;
  else
    r = 1.0;
  return static_cast<float>(r);
}

namespace {
float sum_child_weights(const mcat_node *n) {
  float s = 0.0f;
  for (uint32_t c = 0; c < n->child_count; ++c) s += n->child_weights[c];
  return s;
}
bool is_exclusion(uint32_t op) {
  return op == MCAT_NOTIN || op == MCAT_NOTINSENT || op == MCAT_NOTINPAR || op == MCAT_NOTINDIST;
}
}  // namespace

float freq_sum(const mcat_node *n) {
  if (n->op == MCAT_AND || n->op == MCAT_OR) return sum_child_weights(n);
  if (n->op == MCAT_NOT) return 0.0f;
  return static_cast<float>(n->count_a);
}

float normalized_sum_child_weights(const mcat_node *n) {
  float a = 0.0f;
  for (uint32_t c = 0; c < n->child_count; ++c) {
    float w = n->child_weights[c];
    a = a + w - a * w;
  }
  return a;
}

namespace {

float weight_of(const mcat_node *n, int32_t kind) {
  float sum = sum_child_weights(n);
  float children = static_cast<float>(n->child_count);
  switch (kind) {
    case 1:
      if (n->op == MCAT_OR) return n->child_count < 2 ? 1.0f : (sum - 1.0f) / children + 1.0f;
      if (n->op == MCAT_MIN) {
        if (n->child_count < 2) return 1.0f;
        float w = sum / (children + 1.0f) + 1.0f;
        return w < 0.0f ? 0.0f : w;
      }
      if (n->op == MCAT_NOT) return 1.0f;
      if (is_exclusion(n->op)) return n->child_weights[0];
      return sum / (children + 1.0f);
    case 2:
      if (n->op == MCAT_NOT) return 0.0f;
      if (is_exclusion(n->op)) return n->child_weights[0];
      return sum;
    case 4: {
      float w;
      switch (n->weight_type) {
        case 0: w = n->inherited_frequency ? freq_sum(n) : 1.0f; break;
        case 1:
          w = freq_normalize(static_cast<int32_t>(static_cast<double>(freq_sum(n)) + 0.001));
          break;
        case 2: w = sum; break;
        case 3: w = normalized_sum_child_weights(n); break;
        default: w = 0.0f;
      }
      return w * n->node_weight;
    }
    default: return 0.0f;
  }
}

uint32_t records_of(const mcat_node *n, uint32_t c) {
  return static_cast<uint32_t>(n->child_record_counts[c]);
}

// AND, OR, NOT and the unconstrained MIN_n, MINOC_n, MAXOC_n.
int32_t counting(mcat_node *n) {
  uint32_t c, total = 0, matched = 0;
  switch (n->op) {
    case MCAT_AND:
      for (c = 0; c < n->child_count; ++c)
        if (n->child_matched[c] != 1) return 0;
      total = n->child_count ? records_of(n, 0) : 0;
      for (c = 1; c < n->child_count; ++c)
        if (records_of(n, c) < total) total = records_of(n, c);
      n->count_a = n->count_b = total;
      return 1;
    case MCAT_OR:
      for (c = 0; c < n->child_count; ++c)
        if (n->child_matched[c] == 1) {
          total += records_of(n, c);
          ++matched;
        }
      n->count_a = n->count_b = total;
      return matched > 0;
    case MCAT_NOT:
      if (n->child_count && n->child_matched[0] == 1) return 0;
      n->count_a = n->count_b = 1;
      return 1;
    case MCAT_MIN:
      for (c = 0; c < n->child_count; ++c) {
        if (n->child_matched[c] == 1) ++matched;
        total += records_of(n, c);
      }
      if (matched < n->min_n) return 0;
      if (mcat_node_ops::has_constraints(n) && !mcat_node_ops::constrained_min(n)) return 0;
      n->count_a = n->count_b = total;
      return 1;
    case MCAT_MINOC:
    case MCAT_MAXOC: {
      bool minoc = n->op == MCAT_MINOC;
      for (c = 0; c < n->child_count; ++c) {
        if (n->child_matched[c] != 1) continue;
        total += n->child_is_term[c] ? records_of(n, c)
                                     : static_cast<uint32_t>(minoc ? n->child_count_a[c]
                                                                   : n->child_count_b[c]);
      }
      if (minoc) {
        if (total < n->minoc_n) return 0;
        if (!mcat_node_ops::has_constraints(n)) {
          n->count_a = n->count_b = total;
          return 1;
        }
        if (!mcat_node_ops::occurrence_sweep(n, n->minoc_n, true, nullptr)) return 0;
        n->count_a = n->count_b = n->minoc_n;
        return 1;
      }
      if (total < 1 || total > n->maxoc_n) return 0;
      n->count_a = n->count_b = total;
      if (mcat_node_ops::has_constraints(n)) {
        uint32_t last = 0;
        mcat_node_ops::occurrence_sweep(n, n->maxoc_n, false, &last);
        n->count_a = n->count_b = last;
      }
      return 1;
    }
    default: return 0;
  }
}

}  // namespace

int32_t evaluate_mcat_mode(mcat_node *n, float *weight, int32_t kind, int32_t positions,
                           const mcat_internal *actions, mcat_engine *) {
  n->replaced = 0;
  n->replacement_count = 0;
  n->group_count = 0;
  n->group_record_count = 0;
  n->count_a = n->count_b = 0;
  int32_t matched;
  if (n->op >= MCAT_AND && n->op <= MCAT_NOT)
    matched = counting(n);
  else if (n->op == MCAT_MIN || n->op == MCAT_MINOC || n->op == MCAT_MAXOC)
    matched = counting(n);
  else if (n->op >= MCAT_DIST && n->op <= MCAT_NOTINDIST)
    matched = mcat_node_ops::positional(n, positions, actions);
  else
    matched = 0;
  if (!matched) {
    n->count_a = n->count_b = 0;
    n->replaced = 0;
    n->group_count = 0;
  }
  if (n->replaced) {
    std::swap(n->pool, n->replacement);
    std::swap(n->pool_capacity, n->replacement_capacity);
    n->pool_count = n->replacement_count;
    n->replaced = 0;
    n->replacement_count = 0;
  }
  if (weight) *weight = matched ? weight_of(n, kind) : 0.0f;
  return matched;
}
