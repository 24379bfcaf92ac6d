#include "categories/mcatrules/rule_eval.h"

#include <algorithm>
#include <cstring>

#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_node.h"
#include "categories/mcatrules/mcat_result.h"
#include "categories/mcatrules/mcat_tables.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/mcatrules/rule_code.h"
#include "foundation/hooks.h"

using mcat_tables::grow;
using mcat_tables::next_size;

namespace {

constexpr int32_t kAbsent = 100000000;

bool reserve_groups(mcat_actions *a, uint32_t need) {
  if (need <= a->capacity) return true;
  uint32_t n = next_size(a->capacity, need), o = a->capacity;
  if (!grow(&a->terms, o, n) || !grow(&a->occurrences, o, n) || !grow(&a->word7, o, n) ||
      !grow(&a->word9, o, n) || !grow(&a->kept, o, n) || !grow(&a->first_record, o, n))
    return false;
  a->capacity = n;
  return true;
}

bool keep_record(mcat_actions *a, const int32_t *record) {
  if (a->pool_length + MCAT_RECORD_SIZE > a->pool_capacity) {
    uint32_t n = next_size(a->pool_capacity, a->pool_length + MCAT_RECORD_SIZE);
    if (!grow(&a->pool, a->pool_capacity, n)) return false;
    a->pool_capacity = n;
  }
  std::memcpy(a->pool + a->pool_length, record, MCAT_RECORD_SIZE * sizeof(int32_t));
  a->pool_length += MCAT_RECORD_SIZE;
  return true;
}

}  // namespace

mcat_actions *init_mcat_actions() {
  auto *a = static_cast<mcat_actions *>(kx_alloc0(sizeof(mcat_actions)));
  if (a && !reserve_groups(a, 1000)) {
    rm_mcat_actions(a, 0);
    return nullptr;
  }
  return a;
}

void clear_mcat_actions(mcat_actions *a) {
  a->group_count = 0;
  a->pool_length = 0;
}

int32_t add_mcat_actions(mcat_actions *a, int32_t term, const int32_t *record, int32_t keep) {
  uint32_t g = a->group_count;
  if (g > 0 && a->terms[g - 1] == term) {
    ++a->occurrences[g - 1];
    if (keep == 1) {
      if (!keep_record(a, record)) return 0;
      ++a->kept[g - 1];
    }
    return 1;
  }
  if (!reserve_groups(a, g + 1)) return 0;
  a->terms[g] = term;
  a->occurrences[g] = 1;
  a->word7[g] = record[6];
  a->word9[g] = record[8];
  if (keep == 1) {
    a->first_record[g] = static_cast<int32_t>(a->pool_length);
    if (!keep_record(a, record)) return 0;
    a->kept[g] = 1;
  }
  a->group_count = g + 1;
  return 1;
}

void rm_mcat_actions(mcat_actions *a, int32_t owner) {
  if (!a || a->owner != static_cast<uint32_t>(owner)) return;
  if (a->ref_count >= 2) {
    --a->ref_count;
    return;
  }
  for (void *p : {static_cast<void *>(a->terms), static_cast<void *>(a->occurrences),
                  static_cast<void *>(a->word7), static_cast<void *>(a->word9),
                  static_cast<void *>(a->kept), static_cast<void *>(a->first_record),
                  static_cast<void *>(a->pool)})
    kx_free(p);
  kx_free(a);
}

int mcat_matches_compare(const int32_t *a, const int32_t *b) {
  for (int k = 0; k <= 1; ++k) {
    uint32_t x = static_cast<uint32_t>(a[k]), y = static_cast<uint32_t>(b[k]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

namespace {

bool has_argument(int32_t op) {
  switch (op) {
    case MCAT_MIN: case MCAT_DIST: case MCAT_START: case MCAT_END: case MCAT_MINOC:
    case MCAT_MAXPAR: case MCAT_MAXSENT: case MCAT_PARPOS: case MCAT_ORDDIST: case MCAT_MAXOC:
    case MCAT_NOTINDIST: return true;
    default: return false;
  }
}

uint32_t scaled(uint32_t n, float factor) {
  if (factor == 0.0f) return n;
  auto s = static_cast<uint32_t>(factor * static_cast<float>(n));
  return s == 0 ? 1 : s;
}

void set_argument(mcat_node *n, uint32_t arg, const mcatrules_context *context) {
  const float *f = context ? context->text_type_factors : nullptr;
  switch (n->op) {
    case MCAT_MIN: n->min_n = f ? scaled(arg, f[0]) : arg; break;
    case MCAT_MINOC: n->minoc_n = f ? scaled(arg, f[1]) : arg; break;
    // The three factors are set together; the second says whether they are.
    case MCAT_MAXOC: n->maxoc_n = f && f[1] != 0.0f ? scaled(arg, f[2]) : arg; break;
    case MCAT_DIST: case MCAT_NOTINDIST: n->dist_n = arg; break;
    case MCAT_START: n->start_n = arg; break;
    case MCAT_END: n->end_n = arg; break;
    case MCAT_MAXPAR: n->maxpar_n = arg; break;
    case MCAT_MAXSENT: n->maxsent_n = arg; break;
    case MCAT_PARPOS: n->parpos_p = arg; break;
    case MCAT_ORDDIST: n->orddist_n = arg; break;
    default: break;
  }
}

// The child takes every constraint of its parent and the one the parent's
// own operator sets.
void inherit(mcat_node *child, const mcat_node *parent) {
  child->sent_flag = parent->sent_flag;
  child->par_flag = parent->par_flag;
  child->dist_flag = parent->dist_flag;
  child->dist = parent->dist;
  child->maxpar_flag = parent->maxpar_flag;
  child->maxpar = parent->maxpar;
  child->maxsent_flag = parent->maxsent_flag;
  child->maxsent = parent->maxsent;
  child->parpos_flag = parent->parpos_flag;
  child->parpos = parent->parpos;
  child->start_flag = parent->start_flag;
  child->start = parent->start;
  switch (parent->op) {
    case MCAT_SENT: child->sent_flag = 1; break;
    case MCAT_PAR: child->par_flag = 1; break;
    case MCAT_DIST: child->dist_flag = 1, child->dist = parent->dist_n; break;
    case MCAT_MAXPAR: child->maxpar_flag = 1, child->maxpar = parent->maxpar_n; break;
    case MCAT_MAXSENT: child->maxsent_flag = 1, child->maxsent = parent->maxsent_n; break;
    case MCAT_PARPOS: child->parpos_flag = 1, child->parpos = parent->parpos_p; break;
    case MCAT_START: child->start_flag = 1, child->start = parent->start_n; break;
    default: break;
  }
}

float field_weight(float v, int32_t index, const mcatrules_context *context) {
  if (index == kAbsent || !context || index < 0 ||
      static_cast<uint32_t>(index) >= context->field_weight_count)
    return v;
  return v * context->field_weights[index];
}

bool zero_marked(const mcatrules *rules, int32_t term) {
  return rules->term_zero_marks && term >= 0 && static_cast<uint32_t>(term) < rules->term_count &&
         rules->term_zero_marks[term] == 1;
}

// Appends the ordinal of each distinct term of the records to the rule's
// row of matched-term ordinals.
void record_ordinals(mcat_result *result, int32_t rule, const int32_t *records, uint32_t count,
                     const mcatrules *rules) {
  if (!result || rule < 0) return;
  uint32_t r = static_cast<uint32_t>(rule);
  if (r >= result->rule_term_capacity) {
    uint32_t n = next_size(result->rule_term_capacity, r + 1);
    if (!grow(&result->rule_term_counts, result->rule_term_capacity, n)) return;
    result->rule_term_capacity = n;
  }
  uint32_t listed = 0;
  for (uint32_t k = 0; k < count; ++k) {
    int32_t term = records[static_cast<size_t>(k) * MCAT_RECORD_SIZE];
    if (term < 0 || static_cast<uint32_t>(term) >= rules->term_count) continue;
    int32_t ordinal = rules->term_ordinals[term];
    bool seen = false;
    for (uint32_t j = 0; j < listed && !seen; ++j)
      seen = get_mcat_rows(&result->rule_term_positions, r, j) == ordinal;
    if (seen) continue;
    int32_t *cell = set_mcat_rows(&result->rule_term_positions, r, listed);
    if (!cell) return;
    *cell = ordinal;
    ++listed;
  }
  result->rule_term_counts[r] = static_cast<int32_t>(listed);
}

bool push_stack(mcat_engine *e, uint32_t depth, int32_t value) {
  if (depth + 1 > e->stack_capacity) {
    uint32_t n = next_size(e->stack_capacity, depth + 1);
    if (!grow(&e->stack, e->stack_capacity, n)) return false;
    e->stack_capacity = n;
  }
  e->stack[depth] = value;
  return true;
}

// The slot's records, ordered by term (and by first word when positions
// are wanted), into the engine's scratch.
const int32_t *ordered_records(mcat_engine *e, const mcat_internal *list, int32_t slot,
                               uint32_t *count, bool positions) {
  *count = 0;
  if (slot < 0 || slot >= list->rule_count) return nullptr;
  uint32_t n = list->slot_record_counts[slot];
  if (n > e->scratch_capacity) {
    uint32_t c = next_size(e->scratch_capacity, n);
    if (!grow(&e->scratch, e->scratch_capacity * MCAT_RECORD_SIZE, c * MCAT_RECORD_SIZE))
      return nullptr;
    e->scratch_capacity = c;
  }
  std::memcpy(e->scratch, list->slot_records[slot],
              static_cast<size_t>(n) * MCAT_RECORD_SIZE * sizeof(int32_t));
  // Records move as blocks of nine; an insertion sort keeps arrival order
  // among equal keys, and a slot rarely holds many records.
  int32_t tmp[MCAT_RECORD_SIZE];
  for (uint32_t i = 1; i < n; ++i) {
    int32_t *r = e->scratch + static_cast<size_t>(i) * MCAT_RECORD_SIZE;
    uint32_t j = i;
    auto before = [&](const int32_t *a, const int32_t *b) {
      return positions ? mcat_matches_compare(a, b) < 0
                       : static_cast<uint32_t>(a[0]) < static_cast<uint32_t>(b[0]);
    };
    if (!before(r, r - MCAT_RECORD_SIZE)) continue;
    std::memcpy(tmp, r, sizeof tmp);
    while (j > 0 && before(tmp, e->scratch + static_cast<size_t>(j - 1) * MCAT_RECORD_SIZE)) {
      std::memcpy(e->scratch + static_cast<size_t>(j) * MCAT_RECORD_SIZE,
                  e->scratch + static_cast<size_t>(j - 1) * MCAT_RECORD_SIZE, sizeof tmp);
      --j;
    }
    std::memcpy(e->scratch + static_cast<size_t>(j) * MCAT_RECORD_SIZE, tmp, sizeof tmp);
  }
  *count = n;
  return e->scratch;
}

}  // namespace

int32_t evaluate_rule_mcatrules_2(int32_t rule, int32_t slot, mcat_internal *list,
                                  mcat_rule_outcome *out, int32_t kind, const mcatrules *rules,
                                  const mcatrules_context *context, mcat_engine *engine,
                                  mcat_result *result) {
  if (rule < 0 || static_cast<uint32_t>(rule) >= rules->rule_count) return 0;
  bool g = (context && (context->match_positions || context->match_each_rule ||
                        context->rule_term_positions)) ||
           (rules->rule_positional && rules->rule_positional[rule]);
  bool term_positions = context && context->rule_term_positions && rules->term_ordinals;
  mcat_actions *groups = engine->term_groups;
  clear_mcat_actions(groups);
  uint32_t n = 0;
  const int32_t *records = ordered_records(engine, list, slot, &n, g);
  for (uint32_t k = 0; k < n; ++k) {
    const int32_t *r = records + static_cast<size_t>(k) * MCAT_RECORD_SIZE;
    if (!add_mcat_actions(groups, r[0], r, g ? 1 : 0)) return 0;
  }
  const int32_t *code = rules->code_pool + rules->rule_code_starts[rule];
  uint32_t code_length = static_cast<uint32_t>(rules->rule_code_lengths[rule]);
  uint32_t o = rules->weights && rules->rule_first_weights
                   ? static_cast<uint32_t>(rules->rule_first_weights[rule])
                   : 0;
  uint32_t q = 0;
  if (code_length == 0) return 0;

  if (code[0] >= 1000) {  // a single term
    int32_t t = code[0] - 1000;
    if (groups->group_count == 0 || groups->terms[0] != t) {
      ++list->counters[0];
      return 0;
    }
    if (term_positions && result) {
      // The rule's only term is its term 0.
      const int32_t zero_record[MCAT_RECORD_SIZE] = {t};
      record_ordinals(result, rule, zero_record, 1, rules);
      if (int32_t *cell = set_mcat_rows(&result->rule_term_positions, static_cast<uint32_t>(rule), 0))
        *cell = 0;
    }
    // Other kinds leave the weight as the caller set it.
    if (zero_marked(rules, t))
      out->weight = 0.0f;
    else if (kind == 1)
      out->weight = 1.0f;
    else if (kind == 2)
      out->weight = static_cast<float>(groups->occurrences[0]);
    out->weight = field_weight(out->weight, groups->word9[0], context);
    out->record_count = g ? static_cast<uint32_t>(groups->kept[0]) : 0;
    out->records = g ? groups->pool + groups->first_record[0] : nullptr;
    out->group_count = 0;
    return 1;
  }

  mcat_node_set *set = engine->nodes;
  clear_mcat_node_set(set);
  uint32_t depth = 0;
  mcat_node *u = nullptr;
  uint32_t pc = 0;
  for (;;) {
    if (u && u->delivered == u->child_count) {
      float f = 0.0f;
      int32_t matched = evaluate_mcat_mode(u, &f, kind, g ? 1 : 0, list, engine);
      --depth;
      if (depth == 0) {
        if (kind != 0) out->weight = f;
        if (!matched) return 0;
        if (g) sort_matches_mcat_node(u);
        out->record_count = u->pool_count;
        out->records = u->pool;
        out->group_count = u->group_count;
        out->group_sizes = u->group_sizes;
        out->group_records = u->group_records;
        if (term_positions && u->pool_count) record_ordinals(result, rule, u->pool, u->pool_count, rules);
        return 1;
      }
      mcat_node *p = get_at_mcat_node_set(set, static_cast<uint32_t>(engine->stack[depth - 1]));
      uint32_t d = p->delivered;
      set_child_value_mcat_node(p, d, 0, matched, kind != 0 ? f : 0.0f);
      p->child_count_a[d] = static_cast<int32_t>(u->count_a);
      p->child_count_b[d] = static_cast<int32_t>(u->count_b);
      if (matched && g) {
        sort_matches_mcat_node(u);
        add_match_mcat_node(p, d, u->pool_count, u->pool);
      }
      ++p->delivered;
      u = p;
      continue;
    }
    if (pc >= code_length) return 0;  // code ended before the tree did
    int32_t c = code[pc];
    if (c < 1000) {
      mcat_node *node = get_new_node_mcat_node_set(set);
      if (!node) return 0;
      clear_mcat_node(node);
      node->op = static_cast<uint32_t>(c);
      ++pc;
      if (has_argument(c)) {
        if (pc >= code_length) return 0;
        set_argument(node, static_cast<uint32_t>(code[pc++]), context);
      }
      if (const uint32_t fixed = mcat_fixed_operands(c)) {
        node->child_count = fixed;
      } else {
        if (pc >= code_length) return 0;
        node->child_count = static_cast<uint32_t>(code[pc++]);
      }
      if (u) inherit(node, u);
      if (kind == 4) {
        if (rules->weights && o < rules->weight_count) {
          node->node_weight = rules->weights[o];
          node->weight_type = rules->weight_types[o];
          ++o;
        } else {
          node->node_weight = 1.0f;
          node->weight_type = 0;
        }
        if (u) node->inherited_frequency = u->weight_type == 1 ? 1 : u->inherited_frequency;
      }
      if (!push_stack(engine, depth, static_cast<int32_t>(set->handed_out - 1))) return 0;
      ++depth;
      u = node;
      continue;
    }
    if (!u) return 0;
    int32_t t = c - 1000;
    uint32_t d = u->delivered;
    if (q >= groups->group_count || t < groups->terms[q]) {
      set_child_value_mcat_node(u, d, 1, 0, 0.0f);
      ++list->counters[0];
    } else {
      float v;
      if (zero_marked(rules, t))
        v = 0.0f;
      else if (kind == 1)
        v = 1.0f;
      else if (kind == 2)
        v = static_cast<float>(groups->occurrences[q]);
      else if (kind == 4)
        v = u->weight_type == 1 || u->inherited_frequency
                ? static_cast<float>(groups->occurrences[q])
                : 1.0f;
      else
        v = 0.0f;
      v = field_weight(v, groups->word9[q], context);
      set_child_value_mcat_node(u, d, 1, 1, v);
      if (g)
        add_match_mcat_node(u, d, static_cast<uint32_t>(groups->kept[q]),
                            groups->pool + groups->first_record[q]);
      ++q;
    }
    ++u->delivered;
    ++pc;
  }
}

int32_t evaluate_rule_mcatrules(int32_t rule, int32_t *terms, uint32_t *term_count, int32_t kind,
                                float *weight, const mcatrules *rules, mcat_engine *engine) {
  if (rule < 0 || static_cast<uint32_t>(rule) >= rules->rule_count) return 0;
  // Distinct terms in increasing order, with their occurrence counts in
  // the engine's scratch.
  uint32_t n = *term_count;
  std::sort(terms, terms + n);
  if (n > engine->scratch_capacity * MCAT_RECORD_SIZE) {
    uint32_t c = next_size(engine->scratch_capacity, n / MCAT_RECORD_SIZE + 1);
    if (!grow(&engine->scratch, engine->scratch_capacity * MCAT_RECORD_SIZE, c * MCAT_RECORD_SIZE))
      return 0;
    engine->scratch_capacity = c;
  }
  int32_t *occurrences = engine->scratch;
  uint32_t distinct = 0;
  for (uint32_t k = 0; k < n; ++k) {
    if (distinct && terms[distinct - 1] == terms[k]) {
      ++occurrences[distinct - 1];
      continue;
    }
    terms[distinct] = terms[k];
    occurrences[distinct++] = 1;
  }
  *term_count = distinct;
  const int32_t *code = rules->code_pool + rules->rule_code_starts[rule];
  uint32_t length = static_cast<uint32_t>(rules->rule_code_lengths[rule]);
  if (length == 0) return 0;
  auto value_of = [&](uint32_t i) {
    return kind == 1 ? 1.0f : kind == 2 ? static_cast<float>(occurrences[i]) : 0.0f;
  };
  if (code[0] >= 1000) {
    bool matched = distinct && code[0] - 1000 == terms[0];
    if (matched && kind != 0 && weight) *weight = value_of(0);
    return matched ? 1 : 0;
  }
  // Per depth: operator, argument, children expected, results, value sum.
  struct Level {
    int32_t op;
    uint32_t arg, children, delivered, present;
    float sum;
  };
  Level levels[64];
  uint32_t depth = 0, pc = 0, next = 0;
  for (;;) {
    if (depth && levels[depth - 1].delivered == levels[depth - 1].children) {
      Level &l = levels[depth - 1];
      float k = static_cast<float>(l.children), w = 0.0f;
      bool m = false;
      switch (l.op) {
        case MCAT_AND:
          m = l.present == l.children;
          w = kind == 1 ? l.sum / (k + 1.0f) : l.sum;
          break;
        case MCAT_OR:
          m = l.present > 0;
          w = kind == 1 ? (l.children <= 1 ? 1.0f : (l.sum - 1.0f) / k + 1.0f) : l.sum;
          break;
        case MCAT_NOT:
          m = l.present == 0;
          w = m && kind == 1 ? 1.0f : 0.0f;
          break;
        case MCAT_MIN: {
          m = l.children > 0 && l.present >= l.arg;
          float a = static_cast<float>(l.arg);
          w = kind == 1 ? (l.children <= 1 ? 1.0f : (l.sum - a) / (k - a + 1.0f) + 1.0f) : l.sum;
          if (w < 0.0f) w = 0.0f;
          break;
        }
        default: break;
      }
      --depth;
      if (depth == 0) {
        if (kind != 0 && weight) *weight = w;
        return m ? 1 : 0;
      }
      Level &p = levels[depth - 1];
      ++p.delivered;
      if (m) ++p.present;
      p.sum += w;
      continue;
    }
    if (pc >= length) return 0;
    int32_t c = code[pc++];
    if (c < 1000) {
      // Operators above MIN_n have no entry here: no match, weight 0.
      if (c > static_cast<int32_t>(MCAT_MIN) || c < static_cast<int32_t>(MCAT_AND) || depth == 64) {
        if (weight) *weight = 0.0f;
        return 0;
      }
      Level l{c, 0, 1, 0, 0, 0.0f};
      if (c == MCAT_MIN) l.arg = pc < length ? static_cast<uint32_t>(code[pc++]) : 0;
      if (const uint32_t fixed = mcat_fixed_operands(c))
        l.children = fixed;
      else
        l.children = pc < length ? static_cast<uint32_t>(code[pc++]) : 0;
      levels[depth++] = l;
      continue;
    }
    if (!depth) return 0;
    Level &l = levels[depth - 1];
    int32_t t = c - 1000;
    ++l.delivered;
    if (next < distinct && terms[next] == t) {
      ++l.present;
      l.sum += value_of(next);
      ++next;
    }
  }
}
