#include "oxle/ox/ox_execute_pli.h"

#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/dt_engine.h"
#include "foundation/hash_long.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox/ox_trigset.h"
#include "oxle/ox/ox_trigset_result.h"
#include "oxle/ox/ox_walker.h"
#include "oxle/pli/pli_args.h"
#include "oxle/ti/ti.h"
#include "oxle/ti/ti_rows.h"

namespace {

constexpr uint32_t ABSENT = KX_ABSENT;

// Argument words.
enum : uint32_t {
  ARG_EXCLUDE_LABEL = 32,
  ARG_CONCEPT = 36,
  ARG_ANY_DIRECTION = 37,
  ARG_COREF = 38,
  ARG_BACKWARD = 39,
  ARG_FORWARD = 40,
};

uint32_t at(const dl_tab *t, uint32_t i) { return static_cast<uint32_t>(get_at_dl_tab(t, i)); }
void put(dl_tab *t, uint32_t i, uint32_t v) { set_at_dl_tab(t, i, static_cast<int32_t>(v)); }

// A scratch list from the pool, given back when it goes.
struct List {
  dt_engine *pool;
  dl_tab *cells;
  uint32_t n = 0;
  explicit List(dt_engine *p) : pool(p), cells(get_dl_dt_engine(p)) {}
  ~List() { release_dl_dt_engine(pool, cells); }
  List(const List &) = delete;
  void add(uint32_t v) { put(cells, n++, v); }
  uint32_t operator[](uint32_t i) const { return at(cells, i); }
  const uint32_t *data() const { return reinterpret_cast<const uint32_t *>(cells->cells); }
  void reverse() {
    for (uint32_t i = 0, j = n; i + 1 < j; ++i, --j) {
      const uint32_t x = at(cells, i);
      put(cells, i, at(cells, j - 1));
      put(cells, j - 1, x);
    }
  }
};

struct Action {
  using cursor_t = decltype(pli_prog_env::cursor);
  pli_prog_env *env;
  ti *lattice;
  ox_engine *engine;

  bool at_end() const { return env->cursor >= env->mem_length; }
  uint32_t pop() { return pop_mem_stack_pli_prog_env(env); }
  uint32_t arg(uint32_t i) const { return i < env->nb_arg_words ? at(env->arg_words, i) : ABSENT; }
  const ti_item *item(uint32_t id) const { return get_item_at_ti(lattice, id); }

  // The run of item ids up to the next separator, the stack's end or
  // 100000000, in reading order (last matched first); ids of no item are
  // left out.
  void run(List &ids) {
    while (!at_end()) {
      const uint32_t v = pop();
      if (v == WALK_CAPTURE_MARK || v == ABSENT) return;
      if (item(v)) ids.add(v);
    }
  }

  trigset_match_result *learned() const { return engine->match_result; }

  // The word labels of the items' words, in the order given.
  void word_labels(List &labels, const ti_item *it) const {
    for (uint32_t w = it->start; w < it->end && w < lattice->nb_words; ++w)
      labels.add(at(lattice->word_labels, w));
  }

  void learn(const List &labels, const uint32_t *args, uint32_t nb_args, uint32_t action_label,
             uint32_t capture_label) {
    trigset_match_result *r = learned();
    r->dynamic_added = 1;
    add_match_to_dynamic_ox_trigset(r->dynamic_trigset, labels.data(), labels.n, args, nb_args,
                                    action_label, capture_label, engine->pools);
  }

  ti_item *draw(int32_t kind, uint32_t label) {
    ti_item *it = get_ti_item(lattice);
    if (it) {
      it->kind = kind;
      it->label = label;
    }
    return it;
  }

  // The item that co-reference entries of a concept refer to.
  uint32_t antecedent_of(uint32_t found, uint32_t own) const {
    if (found == own) return own;
    const uint32_t ref = get_info_hash_long(found, engine->export_refs);
    return ref == ABSENT ? own : ref;
  }

  // ----------------------------------------------------------------- 28, 33
  int32_t sequence(bool unique) {
    const uint32_t f = at_end() ? ABSENT : pop();
    ti_item *fact = draw(TI_KIND_FACT, f);
    if (fact == nullptr) return 1;
    List args(engine->pools);
    d_string *texts = get_ds_dt_engine(engine->pools);
    d_string *text = get_ds_dt_engine(engine->pools);
    List text_ends(engine->pools);
    bool duplicate = false;
    while (!at_end() && !duplicate) {
      const uint32_t e = pop();
      if (e == ABSENT) break;
      List ids(engine->pools);
      run(ids);
      if (ids.n == 0) continue;  // a capture without items adds no argument
      ti_item *arg = draw(TI_KIND_FACT_ARGUMENT, e);
      if (arg == nullptr) break;
      arg->end = item(ids[0])->end;
      arg->start = item(ids[ids.n - 1])->start;
      if (unique) {
        get_string_at_word_pos_ti(text, arg->start, arg->end, lattice);
        for (uint32_t k = 0, from = 0; k < text_ends.n && !duplicate; from = text_ends[k++])
          duplicate = text_ends[k] - from == text->length &&
                      std::memcmp(texts->buffer + from, text->buffer, text->length) == 0;
      }
      if (args.n == 0) {
        fact->start = arg->start;
        fact->end = arg->end;
      } else {
        if (arg->start < fact->start) fact->start = arg->start;
        if (arg->end > fact->end) fact->end = arg->end;
      }
      add_item_ti(lattice, arg);
      args.add(arg->id);
      if (unique && !duplicate) {
        strcat_d_string(texts, text->buffer);
        text_ends.add(static_cast<uint32_t>(texts->length));
      }
    }
    fact->priority = env->label;
    release_ds_dt_engine(engine->pools, texts);
    release_ds_dt_engine(engine->pools, text);
    if (duplicate) return 1;
    if (env->nb_arg_words > 0) {
      const uint32_t slot = nb_elt_hash_long(lattice->fact_exclusions);
      add_elt_hash_long(lattice->fact_exclusions, fact->id, slot);
      put(lattice->exclusion_first, slot, static_cast<uint32_t>(lattice->nb_exclusion_labels));
      uint32_t count = 0;
      for (uint32_t k = 0; k + 1 < env->nb_arg_words; k += 2)
        if (arg(k) == ARG_EXCLUDE_LABEL) {
          put(lattice->exclusion_labels, static_cast<uint32_t>(lattice->nb_exclusion_labels++),
              arg(k + 1));
          ++count;
        }
      put(lattice->exclusion_count, slot, count);
    }
    if (args.n > 0 && add_item_if_missing_ti(lattice, fact) == fact->id)
      for (uint32_t k = 0; k < args.n; ++k) add_rel_ti(lattice, TI_REL_PREDICATE_ARG, fact->id, args[k]);
    return 1;
  }

  // --------------------------------------------------------------------- 29
  int32_t concept_sequence() {
    if (at_end()) return 1;
    const uint32_t first = pop();
    if (first == ABSENT) return 1;
    const bool learning = first == OP_CAPTURE_FLAG;
    const uint32_t label = learning ? pop() : first;
    // The run's first and last items (every match makes a concept: no list
    // unless the words are learned).
    const cursor_t from = env->cursor;
    uint32_t last = ABSENT, first_read = ABSENT;
    while (!at_end()) {
      const uint32_t v = pop();
      if (v == WALK_CAPTURE_MARK || v == ABSENT) break;
      if (item(v) == nullptr) continue;
      if (first_read == ABSENT) first_read = v;
      last = v;
    }
    if (first_read == ABSENT) return 1;
    ti_item *made = draw(TI_KIND_CONCEPT, label);
    if (made == nullptr) return 1;
    made->start = item(last)->start;
    made->end = item(first_read)->end;
    made->priority = env->label;
    uint32_t a = ABSENT, d = ABSENT;
    for (uint32_t k = 0; k < env->nb_arg_words; ++k)
      if (arg(k) == ARG_COREF && k + 1 < env->nb_arg_words) {
        a = arg(k + 1);
        d = arg(k + 2);
        k += 2;
      }
    const ti_item *antecedent = a == ABSENT ? nullptr : item(a);
    if (antecedent == nullptr) {
      if (add_item_if_missing_ti(lattice, made) != made->id) return 0;
    } else {
      const bool refused = (d == ARG_BACKWARD && made->start < antecedent->start) ||
                           (d == ARG_FORWARD && antecedent->start < made->start);
      if (!refused && add_item_if_missing_ti(lattice, made) == made->id)
        add_elt_hash_long(engine->export_refs, made->id, a);
    }
    if (learning) {
      const cursor_t after = env->cursor;
      env->cursor = from;
      List ids(engine->pools);
      run(ids);
      env->cursor = after;
      List labels(engine->pools);
      for (uint32_t k = ids.n; k-- > 0;) word_labels(labels, item(ids[k]));
      learn(labels, nullptr, 0, env->label, label);
    }
    return 1;
  }

  // --------------------------------------------------------------------- 30
  int32_t remove_items() {
    if (at_end()) return 1;
    const uint32_t x = pop();
    List ids(engine->pools);
    if (x != OP_CAPTURE_FLAG) {
      run(ids);
      for (uint32_t k = 0; k < ids.n; ++k) remove_item_ti(lattice, ids[k], engine);
      return 1;
    }
    const uint32_t label = pop();
    run(ids);
    List labels(engine->pools);
    for (uint32_t k = 0; k < ids.n; ++k) {
      labels.add(at(lattice->word_labels, item(ids[k])->start));
      remove_item_ti(lattice, ids[k], engine);
    }
    labels.reverse();
    trigset_match_result *r = learned();
    r->dynamic_added = 1;
    add_remove_item_to_dynamic_ox_trigset(r->dynamic_trigset, labels.data(), labels.n, label,
                                          engine->pools);
    return 1;
  }

  // --------------------------------------------------------------------- 31
  int32_t no_break() {
    pop();
    List ids(engine->pools);
    run(ids);
    if (ids.n == 0) return 1;
    const uint32_t s = item(ids[ids.n - 1])->start, e = item(ids[0])->end;
    for (uint32_t p = s + 1; p < e; ++p) set_no_breakable_pos_ti(lattice, p);
    List here(engine->pools);
    for (uint32_t p = s + 1; p < e; ++p) {
      here.n = 0;
      const uint32_t count = at(lattice->position_counts, p);
      for (uint32_t k = 0; k < count; ++k)
        here.add(ti_rows::cell(&lattice->position_items, p, k));
      for (uint32_t k = 0; k < here.n; ++k) {
        const ti_item *it = item(here[k]);
        if (it && (it->start == p || it->end == p)) remove_item_ti(lattice, here[k], engine);
      }
    }
    return 1;
  }

  // ------------------------------------------------------------ co-reference
  // State shared by the two co-reference actions.
  struct Coref {
    ti_item *made = nullptr;
    uint32_t priority = 10;  // of the learned paths
  };

  // The concept over [first, last] of the captured items; its co-reference
  // pair starts the list.
  void coref_concept(Coref &c, uint32_t label, const ti_item *first, const ti_item *last,
                     List &corefs) {
    ti_item *made = draw(TI_KIND_CONCEPT, label);
    if (made == nullptr) return;
    made->start = first->start;
    made->end = last->end;
    made->priority = env->label;
    c.priority = env->label;
    c.made = made;
    const uint32_t v = antecedent_of(add_item_if_missing_ti(lattice, made), made->id);
    corefs.add(ARG_COREF);
    corefs.add(v);
    add_elt_hash_long(engine->export_refs, made->id, v);
  }

  void coref_entry(const Coref &c, uint32_t x, uint32_t d) {
    if (x == ABSENT || c.made == nullptr) return;
    const ti_item *other = item(x);
    if ((d == ARG_BACKWARD || d == ARG_FORWARD) && other == nullptr) return;
    if (d == ARG_BACKWARD && c.made->start < other->start) return;
    if (d == ARG_FORWARD && other->start < c.made->start) return;
    add_elt_hash_long(engine->export_refs, c.made->id, x);
  }

  // --------------------------------------------------------------------- 34
  int32_t coref_sequence() {
    if (at_end()) return 1;
    const uint32_t label = pop();
    if (label == ABSENT) return 1;
    List read(engine->pools);
    run(read);
    read.reverse();  // text order: P[0] is the text's first item
    if (env->nb_arg_words == 0) return 1;
    List corefs(engine->pools);
    Coref c;
    auto valid = [&](uint32_t i, uint32_t j) { return i < read.n && j < read.n; };
    for (uint32_t k = 0; k < env->nb_arg_words;) {
      const uint32_t kind = arg(k);
      if (kind == ARG_CONCEPT || kind == ARG_COREF) {
        if (k + 2 >= env->nb_arg_words) break;
        const uint32_t v1 = arg(k + 1), v2 = arg(k + 2);
        k += 3;
        if (kind == ARG_COREF)
          coref_entry(c, v1, v2);
        else if (valid(v1, v2))
          coref_concept(c, label, item(read[v1]), item(read[v2]), corefs);
        continue;
      }
      if (kind == ARG_ANY_DIRECTION || kind == ARG_BACKWARD || kind == ARG_FORWARD) {
        corefs.add(kind);
        ++k;  // the learning entry that follows, whatever its first value
      }
      if (k + 2 >= env->nb_arg_words) break;
      const uint32_t name = arg(k), i = arg(k + 1), j = arg(k + 2);
      k += 3;
      if (!valid(i, j)) continue;
      List labels(engine->pools);
      for (uint32_t p = i; p <= j; ++p) word_labels(labels, item(read[p]));
      if (labels.n) learn(labels, corefs.data(), corefs.n, c.priority, name);
    }
    return 1;
  }

  // --------------------------------------------------------------------- 35
  int32_t coref_rule() {
    // Groups in reading order; group g of the text is groups[n - 1 - g].
    List bounds(engine->pools);  // each group's first index in `read`
    List read(engine->pools);
    uint32_t label = ABSENT;
    while (!at_end()) {
      const uint32_t header = pop();
      if (header == ABSENT) break;
      if (bounds.n == 0) label = header;
      bounds.add(read.n);
      run(read);
    }
    const uint32_t nb_groups = bounds.n;
    bounds.add(read.n);
    // Item i of group g in text order, or null.
    auto item_of = [&](uint32_t g, uint32_t i) -> const ti_item * {
      if (g >= nb_groups) return nullptr;
      const uint32_t r = nb_groups - 1 - g, begin = bounds[r], size = bounds[r + 1] - begin;
      return i < size ? item(read[begin + size - 1 - i]) : nullptr;
    };
    List corefs(engine->pools);
    Coref c;
    for (uint32_t k = 0; k < env->nb_arg_words;) {
      const uint32_t kind = arg(k);
      if (kind == ARG_CONCEPT) {
        const ti_item *first = item_of(arg(k + 1), arg(k + 2));
        const ti_item *last = item_of(arg(k + 1), arg(k + 3));
        if (first && last && k + 3 < env->nb_arg_words)
          coref_concept(c, label, first, last, corefs);
        break;
      }
      k += kind == ARG_COREF ? 3
           : kind == ARG_ANY_DIRECTION || kind == ARG_BACKWARD || kind == ARG_FORWARD ? 5
                                                                                       : 4;
    }
    for (uint32_t k = 0; k < env->nb_arg_words;) {
      const uint32_t kind = arg(k);
      if (kind == ARG_CONCEPT) {
        k += 4;
        continue;
      }
      if (kind == ARG_COREF) {
        if (k + 2 >= env->nb_arg_words) break;
        coref_entry(c, arg(k + 1), arg(k + 2));
        k += 3;
        continue;
      }
      if (kind == ARG_ANY_DIRECTION || kind == ARG_BACKWARD || kind == ARG_FORWARD) {
        corefs.add(kind);
        ++k;  // the learning entry that follows, whatever its first value
      }
      if (k + 3 >= env->nb_arg_words) break;
      const uint32_t name = arg(k), g = arg(k + 1), i = arg(k + 2), j = arg(k + 3);
      k += 4;
      if (item_of(g, i) == nullptr || item_of(g, j) == nullptr) continue;
      List labels(engine->pools);
      for (uint32_t p = i; p <= j; ++p) word_labels(labels, item_of(g, p));
      if (labels.n) learn(labels, corefs.data(), corefs.n, c.priority, name);
    }
    return 1;
  }
};

}  // namespace

int32_t execute_sequence_ox(pli_prog_env *match, ti *lattice, const ox *, ox_context *,
                            ox_engine *engine, int32_t duplicate_check) {
  return Action{match, lattice, engine}.sequence(duplicate_check != 0);
}

int32_t execute_concept_sequence_ox(pli_prog_env *match, ti *lattice, const ox *, ox_context *,
                                    ox_engine *engine) {
  return Action{match, lattice, engine}.concept_sequence();
}

int32_t execute_remove_item_ox(pli_prog_env *match, ti *lattice, const ox *, ox_context *,
                               ox_engine *engine) {
  return Action{match, lattice, engine}.remove_items();
}

int32_t execute_no_break_ox(pli_prog_env *match, ti *lattice, const ox *, ox_context *,
                            ox_engine *engine) {
  return Action{match, lattice, engine}.no_break();
}

int32_t execute_coref_concept_sequence_ox(pli_prog_env *match, ti *lattice, const ox *,
                                          ox_context *, ox_engine *engine) {
  return Action{match, lattice, engine}.coref_sequence();
}

int32_t execute_coref_concept_rule_ox(pli_prog_env *match, ti *lattice, const ox *, ox_context *,
                                      ox_engine *engine) {
  return Action{match, lattice, engine}.coref_rule();
}

int32_t execute_all_trigset_matches_ox(trigset_match_result *result, ti *lattice, const ox *rules,
                                       ox_context *context, ox_engine *engine) {
  int32_t any = 0;
  for (uint32_t i = 0; i < result->nb_matches; ++i) {
    pli_prog_env *match = get_match_trigset_match_result(result, i);
    int32_t done = 0;
    switch (match->action) {
      case OX_ACTION_FACT:
        done = execute_sequence_ox(match, lattice, rules, context, engine, 0);
        break;
      case OX_ACTION_FACT_CHECKED:
        done = execute_sequence_ox(match, lattice, rules, context, engine, 1);
        break;
      case OX_ACTION_CONCEPT_SEQUENCE:
        done = execute_concept_sequence_ox(match, lattice, rules, context, engine);
        break;
      case OX_ACTION_REMOVE_ITEMS:
        done = execute_remove_item_ox(match, lattice, rules, context, engine);
        break;
      case OX_ACTION_NO_BREAK:
        done = execute_no_break_ox(match, lattice, rules, context, engine);
        break;
      case OX_ACTION_COREF_SEQUENCE:
        done = execute_coref_concept_sequence_ox(match, lattice, rules, context, engine);
        break;
      case OX_ACTION_COREF_RULE:
        done = execute_coref_concept_rule_ox(match, lattice, rules, context, engine);
        break;
      default:
        break;
    }
    any |= done != 0;
  }
  return any;
}
