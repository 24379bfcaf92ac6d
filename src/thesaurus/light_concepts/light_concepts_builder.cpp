#include "thesaurus/light_concepts/light_concepts_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/dt_engine.h"
#include "foundation/file_cookies.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/jeepsort.h"
#include "foundation/lset.h"
#include "foundation/slp.h"
#include "foundation/static_d_strings.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "grammar/parse_repository/parse_repository.h"
#include "grammar/treg/treg.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/fpat.h"
#include "tokenize/fpat_builders.h"
#include "tokenize/set_tab_regset.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t kAbsent = 100000000;
constexpr int32_t kEndOfList = 100000001;

void report(const std::string &text) { kx_exception(0, text.c_str()); }

const char *pattern_of(const light_concepts_builder *b, uint32_t entry) {
  const char *p = get_at_d_strings(nullptr, b->patterns, entry);
  return p ? p : "";
}

// The concept number of a name, a new name taking the next number.
int32_t concept_of(light_concepts_builder *b, const char *name, const char *value) {
  const uint32_t known = get_info_hash_string(name, b->concept_index);
  if (known != static_cast<uint32_t>(kAbsent)) {
    if (get_at_dl_tab(b->concept_types, known) != 1) {
      report(std::string("Incompatible concept type for ") + name + " (with value=" + value + ").");
      return -1;
    }
    return static_cast<int32_t>(known);
  }
  const int32_t c = b->nb_concepts++;
  add_elt_hash_string(b->concept_index, name, static_cast<uint32_t>(c));
  set_at_d_strings(b->concept_names, static_cast<uint32_t>(c), name);
  set_at_dl_tab(b->concept_types, static_cast<uint32_t>(c), 1);
  return c;
}

// The set number of an ascending member list ended by 100000001, a new list
// recorded with its members and size.
int32_t register_set(light_concepts_builder *b, const int32_t *members) {
  const uint32_t before = b->set_registry->nb_seqs;
  const uint32_t id = in_add_lset(b->set_registry, members);
  if (id == static_cast<uint32_t>(kAbsent)) return -1;
  if (id >= before) {
    uint32_t k = 0;
    for (; members[k] != kEndOfList; ++k) set_at_dl2_tab(b->set_members, id, k, members[k]);
    set_at_dl2_tab(b->set_members, id, k, kEndOfList);
    set_at_dl_tab(b->set_sizes, id, static_cast<int32_t>(k));
    b->nb_sets = static_cast<int32_t>(id) + 1;
  }
  return static_cast<int32_t>(id);
}

}  // namespace

light_concepts_builder *init_light_concepts_builder() {
  auto *b = static_cast<light_concepts_builder *>(kx_alloc0(sizeof(light_concepts_builder)));
  if (b == nullptr) return nullptr;
  b->concept_names = init_d_strings(100);
  b->concept_index = init_hash_string(100, 0);
  b->concept_types = init_dl_tab(100);
  b->set_sizes = init_dl_tab(100);
  b->set_members = init_dl2_tab(100);
  b->set_registry = init_lset(100, 1000);
  b->pattern_sets = init_dl_tab(100);
  b->patterns = init_d_strings(100);
  b->entry_concepts = init_dl_tab(100);
  b->forward_order = init_dl_tab(100);
  b->forward_firsts = init_d_string(100);
  b->backward_order = init_dl_tab(100);
  b->backward_firsts = init_d_string(100);
  b->regex_texts = init_d_strings(100);
  b->regex_concepts = init_dl_tab(100);
  b->scratch = init_d_string(100);
  return b;
}

void set_tkzo_light_concepts_builder(light_concepts_builder *b, tokenizer_o *tokenizer) {
  if (tokenizer == b->tokenizer) return;
  if (b->tokenizer != nullptr) rm_tokenizer_o(b->tokenizer, 0);
  b->tokenizer = tokenizer;
  if (tokenizer != nullptr) add_count_tokenizer_o(tokenizer);
}

void rm_light_concepts_builder(light_concepts_builder *b, int32_t tag) {
  if (b == nullptr || tag != b->owner_tag) return;
  if (b->ref_count > 1) {
    --b->ref_count;
    return;
  }
  if (b->tokenizer != nullptr) rm_tokenizer_o(b->tokenizer, 0);
  rm_d_strings(b->concept_names, 0);
  free_hash_string(b->concept_index);
  for (dl_tab *t : {b->concept_types, b->set_sizes, b->pattern_sets, b->entry_concepts,
                    b->forward_order, b->backward_order, b->regex_concepts})
    free_dl_tab(t);
  free_dl2_tab(b->set_members);
  rm_lset(b->set_registry, 0);
  rm_d_strings(b->patterns, 0);
  rm_d_strings(b->regex_texts, 0);
  for (d_string *s : {b->forward_firsts, b->backward_firsts, b->scratch}) free_d_string(s);
  kx_free(b);
}

int32_t add_classifier_entry_light_concepts_builder(light_concepts_builder *b, const char *name,
                                                    const char *value) {
  if (b->tokenizer == nullptr) {
    report(std::string("No tokenizer for ") + name + " (with value=" + value + ").");
    return 0;
  }
  const int32_t c = concept_of(b, name, value);
  if (c < 0) return 0;
  std::string pattern = "/";
  token *t = b->tokenizer->getToken(b->tokenizer);
  for (token *r = b->tokenizer->first_token(b->tokenizer, t, value); r != nullptr;
       r = b->tokenizer->next_token(b->tokenizer, t, value)) {
    pattern += get_buff_d_string(t->word);
    pattern += '/';
  }
  b->tokenizer->rmToken(b->tokenizer, t, 0);
  const auto entry = static_cast<uint32_t>(b->nb_classifiers++);
  set_at_d_strings(b->patterns, entry, pattern.c_str());
  set_at_dl_tab(b->entry_concepts, entry, c);
  return 1;
}

int32_t add_regex_entry_light_concepts_builder(light_concepts_builder *b, const char *name,
                                               const char *value) {
  const int32_t c = concept_of(b, name, value);
  if (c < 0) return 0;
  const auto entry = static_cast<uint32_t>(b->nb_regexes++);
  set_at_d_strings(b->regex_texts, entry, value);
  set_at_dl_tab(b->regex_concepts, entry, c);
  return 1;
}

// ------------------------------------------------------------ sorts, feeders

int32_t compare_callback(uint32_t i, uint32_t j, void *builder) {
  auto *b = static_cast<light_concepts_builder *>(builder);
  return std::strcmp(pattern_of(b, static_cast<uint32_t>(get_at_dl_tab(b->forward_order, i))),
                     pattern_of(b, static_cast<uint32_t>(get_at_dl_tab(b->forward_order, j))));
}

void exchange_callback(uint32_t i, uint32_t j, void *builder) {
  auto *b = static_cast<light_concepts_builder *>(builder);
  const int32_t x = get_at_dl_tab(b->forward_order, i);
  set_at_dl_tab(b->forward_order, i, get_at_dl_tab(b->forward_order, j));
  set_at_dl_tab(b->forward_order, j, x);
}

int32_t compare_backward_callback(uint32_t i, uint32_t j, void *builder) {
  auto *b = static_cast<light_concepts_builder *>(builder);
  const auto ei = static_cast<uint32_t>(get_at_dl_tab(b->backward_order, i));
  const auto ej = static_cast<uint32_t>(get_at_dl_tab(b->backward_order, j));
  const char *p = pattern_of(b, ei), *q = pattern_of(b, ej);
  size_t a = std::strlen(p), c = std::strlen(q);
  while (a > 0 && c > 0) {
    const auto x = static_cast<unsigned char>(p[--a]), y = static_cast<unsigned char>(q[--c]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a != c) return a < c ? -1 : 1;  // a suffix of the other comes first
  const int32_t ci = get_at_dl_tab(b->entry_concepts, ei), cj = get_at_dl_tab(b->entry_concepts, ej);
  return ci < cj ? -1 : ci > cj ? 1 : 0;
}

void exchange_backward_callback(uint32_t i, uint32_t j, void *builder) {
  auto *b = static_cast<light_concepts_builder *>(builder);
  const int32_t x = get_at_dl_tab(b->backward_order, i);
  set_at_dl_tab(b->backward_order, i, get_at_dl_tab(b->backward_order, j));
  set_at_dl_tab(b->backward_order, j, x);
}

const char *forward_sorted(uint32_t *cursor, uint32_t *number, void *builder) {
  auto *b = static_cast<light_concepts_builder *>(builder);
  while (*cursor < static_cast<uint32_t>(b->nb_classifiers)) {
    const uint32_t i = (*cursor)++;
    if (b->forward_firsts->buffer[i] != 1) continue;
    *number = 5;
    return pattern_of(b, static_cast<uint32_t>(get_at_dl_tab(b->forward_order, i)));
  }
  return nullptr;
}

const char *backward_sorted(uint32_t *cursor, uint32_t *number, void *builder) {
  auto *b = static_cast<light_concepts_builder *>(builder);
  while (*cursor < static_cast<uint32_t>(b->nb_classifiers)) {
    const uint32_t i = (*cursor)++;
    if (b->backward_firsts->buffer[i] != 1) continue;
    const auto entry = static_cast<uint32_t>(get_at_dl_tab(b->backward_order, i));
    const char *p = pattern_of(b, entry);
    if (*p == 0) return nullptr;
    const std::string forward(p);
    const std::string reversed(forward.rbegin(), forward.rend());
    strcpy_d_string(b->scratch, reversed.c_str());
    *number = static_cast<uint32_t>(get_at_dl_tab(b->pattern_sets, entry));
    return get_buff_d_string(b->scratch);
  }
  return nullptr;
}

void merge_backward_patterns(light_concepts_builder *b, light_concepts_builder_engine *) {
  const auto n = static_cast<uint32_t>(b->nb_classifiers);
  std::vector<int32_t> members;
  for (uint32_t i = 0; i < n;) {
    const auto first = static_cast<uint32_t>(get_at_dl_tab(b->backward_order, i));
    uint32_t j = i;
    members.clear();
    // Equal patterns lie together, ordered by concept number.
    while (j < n && std::strcmp(pattern_of(b, static_cast<uint32_t>(get_at_dl_tab(b->backward_order, j))),
                                pattern_of(b, first)) == 0) {
      const int32_t c = get_at_dl_tab(b->entry_concepts, static_cast<uint32_t>(get_at_dl_tab(b->backward_order, j)));
      if (members.empty() || members.back() != c) members.push_back(c);
      ++j;
    }
    members.push_back(kEndOfList);
    set_at_dl_tab(b->pattern_sets, first, register_set(b, members.data()));
    set_at_d_string(b->backward_firsts, i, 1);
    i = j;
  }
}

int32_t add_concept_to_concept_set(int32_t s, int32_t c, light_concepts_builder *b, dl_tab *scratch,
                                   dl_tab *result) {
  clear_dl_tab(scratch);
  uint32_t n = 0;
  if (s >= 0 && s < b->nb_sets)
    for (uint32_t k = 0;; ++k) {
      const int32_t m = get_at_dl2_tab(b->set_members, static_cast<uint32_t>(s), k);
      if (m == kEndOfList) break;
      set_at_dl_tab(scratch, n++, m);
    }
  clear_dl_tab(result);
  uint32_t r = 0, k = 0;
  for (; k < n && get_at_dl_tab(scratch, k) < c; ++k) set_at_dl_tab(result, r++, get_at_dl_tab(scratch, k));
  // A concept the set holds already stands once.
  if (k == n || get_at_dl_tab(scratch, k) != c) set_at_dl_tab(result, r++, c);
  for (; k < n; ++k) set_at_dl_tab(result, r++, get_at_dl_tab(scratch, k));
  set_at_dl_tab(result, r, kEndOfList);
  return register_set(b, get_pointer_dl_tab(result));
}

int32_t union_merge_state_types(FSOBJECT *r, FSOBJECT *a, FSOBJECT *bb, light_concepts_builder *b,
                                light_concepts_builder_engine *engine) {
  if (engine->pairs == nullptr)
    engine->pairs = init_slp(10000);
  else
    clear_slp(engine->pairs);
  slp *pairs = engine->pairs;
  clear_fsobject(r);
  const auto absent = static_cast<uint32_t>(kEndOfList);
  in_add_slp(pairs, 0, 0);
  void *ca = getTransX_fsobject(a), *cb = getTransX_fsobject(bb);
  dl_tab *scratch = init_dl_tab(16), *result = init_dl_tab(16);
  std::vector<uint32_t> la(spaceDim_fsobject(a) + 1), lb(spaceDim_fsobject(bb) + 1);
  struct move {
    uint32_t label, p, q;
  };
  std::vector<move> moves;
  for (uint32_t i = 0; i < pairs->nb_pairs; ++i) {
    uint32_t p = 0, q = 0;
    get_pair_slp(&p, &q, i, pairs);
    while (nbStates_fsobject(r) <= i) addState_fsobject(r);
    const int32_t tp = p != absent ? stateType_fsobject(a, p) : 0;
    const int32_t tq = q != absent ? stateType_fsobject(bb, q) : 0;
    int32_t type = 0;
    if (tp != 0 && tq != 0) {
      const int32_t qc = get_at_dl2_tab(b->set_members, static_cast<uint32_t>(tq - 1), 0);
      type = add_concept_to_concept_set(tp - 1, qc, b, scratch, result) + 1;
    } else {
      type = tp != 0 ? tp : tq;
    }
    if (type != 0) setStateType_fsobject(r, i, type);
    moves.clear();
    void *ta = p != absent ? firstTransX_fsobject(a, ca, p) : nullptr;
    void *tb = q != absent ? firstTransX_fsobject(bb, cb, q) : nullptr;
    // The two lists merged in label order.
    while (ta != nullptr || tb != nullptr) {
      const uint32_t xa = ta ? labelsX_fsobject(a, la.data(), ta) : 0;
      const uint32_t xb = tb ? labelsX_fsobject(bb, lb.data(), tb) : 0;
      if (tb == nullptr || (ta != nullptr && xa < xb)) {
        moves.push_back({xa, arrStateX_fsobject(a, ta), absent});
        ta = nextTransX_fsobject(a, ta);
      } else if (ta == nullptr || xb < xa) {
        moves.push_back({xb, absent, arrStateX_fsobject(bb, tb)});
        tb = nextTransX_fsobject(bb, tb);
      } else {
        moves.push_back({xa, arrStateX_fsobject(a, ta), arrStateX_fsobject(bb, tb)});
        ta = nextTransX_fsobject(a, ta);
        tb = nextTransX_fsobject(bb, tb);
      }
    }
    for (const move &m : moves) {
      const uint32_t to = in_add_slp(pairs, m.p, m.q);
      const uint32_t labels[1] = {m.label};
      // States are added in pair order; a later pair's state comes later.
      while (nbStates_fsobject(r) <= to) addState_fsobject(r);
      addTrans_fsobject(r, i, labels, to);
    }
  }
  free_dl_tab(scratch);
  free_dl_tab(result);
  freeTransX_fsobject(a, ca);
  freeTransX_fsobject(bb, cb);
  return 1;
}

light_concepts_builder_engine *init_light_concepts_builder_engine() {
  auto *e = static_cast<light_concepts_builder_engine *>(kx_alloc0(sizeof(light_concepts_builder_engine)));
  if (e != nullptr) e->pools = init_dt_engine();
  return e;
}

void rm_light_concepts_builder_engine(light_concepts_builder_engine *e, int32_t tag) {
  if (e == nullptr) return;
  rm_dt_engine(e->pools, tag);
  if (e->pairs != nullptr) free_slp(e->pairs);
  kx_free(e);
}

// ------------------------------------------------------------------- build

namespace {

// The order table sorted by a callback that compares two of its positions:
// the entries are compared through a two-cell scratch order.
void sort_order(light_concepts_builder *b, dl_tab *order, jeepsort_compare compare) {
  const auto n = static_cast<uint32_t>(b->nb_classifiers);
  std::vector<int32_t> entries(n);
  for (uint32_t i = 0; i < n; ++i) entries[i] = get_at_dl_tab(order, i);
  std::stable_sort(entries.begin(), entries.end(), [&](int32_t x, int32_t y) {
    set_at_dl_tab(order, 0, x);
    set_at_dl_tab(order, 1, y);
    return compare(0, 1, b) < 0;
  });
  for (uint32_t i = 0; i < n; ++i) set_at_dl_tab(order, i, entries[i]);
}

// The union in the direct-access layout, whose walk takes a byte in one
// table read (the editable layout scans each state's list). The layout
// needs two byte values that no transition uses; an automaton without them
// stays as it is.
FSOBJECT *direct_access(FSOBJECT *aut) {
  if (aut == nullptr || aut->type != static_cast<uint32_t>(FSO_TYPE_AT_L13)) return aut;
  bool used[256] = {};
  void *c = getTransX_fsobject(aut);
  uint32_t labels[2];
  for (uint32_t s = 0; s < nbStates_fsobject(aut); ++s)
    for (void *t = firstTransX_fsobject(aut, c, s); t; t = nextTransX_fsobject(aut, t))
      used[labelsX_fsobject(aut, labels, t) & 0xff] = true;
  freeTransX_fsobject(aut, c);
  uint32_t free_bytes = 0;
  for (bool u : used) free_bytes += u ? 0 : 1;
  if (free_bytes < 2) return aut;
  AT_DIR_13 *dir = at_l13_to_at_dir_13(static_cast<AT_L13 *>(aut->fso_object), nullptr, 1);
  FSOBJECT *wrapped = dir != nullptr ? at_dir_13_to_fsobject(dir) : nullptr;
  if (wrapped == nullptr) {
    if (dir != nullptr) rm_at_dir_13(dir, 0);
    return aut;
  }
  rm_fsobject(aut);
  return wrapped;
}

}  // namespace

light_concepts *build_from_builder_light_concepts(light_concepts_builder *b,
                                                  light_concepts_builder_engine *engine) {
  fpat *patterns = nullptr;
  const auto n = static_cast<uint32_t>(b->nb_classifiers);
  if (n > 0) {
    clear_dl_tab(b->forward_order);
    clear_dl_tab(b->backward_order);
    for (uint32_t i = 0; i < n; ++i) {
      set_at_dl_tab(b->forward_order, i, static_cast<int32_t>(i));
      set_at_dl_tab(b->backward_order, i, static_cast<int32_t>(i));
      set_at_d_string(b->forward_firsts, i, 0);
      set_at_d_string(b->backward_firsts, i, 0);
    }
    // A list that comes nearly sorted (dictionaries do) would take the
    // callbacks' quicksort quadratic time: the same orders by an
    // introsort over the entry numbers.
    sort_order(b, b->forward_order, compare_callback);
    for (uint32_t i = 0; i < n; ++i)
      set_at_d_string(b->forward_firsts, i,
                      i == 0 || compare_callback(i - 1, i, b) != 0 ? 1 : 0);
    sort_order(b, b->backward_order, compare_backward_callback);
    merge_backward_patterns(b, engine);
    patterns = inc_build_from_iterator_fpat(forward_sorted, backward_sorted, b, 1);
    if (patterns != nullptr) at_l13_at_dir_13_fpat(patterns, 0);
  }
  FSOBJECT *running = nullptr;
  if (b->nb_regexes > 0) {
    create_parse_repository();
    d_string *plain = init_d_string(64);
    for (uint32_t i = 0; i < static_cast<uint32_t>(b->nb_regexes); ++i) {
      const char *text = get_at_d_strings(nullptr, b->regex_texts, i);
      // Groups without capturing: their markers would lead the walk of the
      // union off the other expressions' byte paths.
      without_captures_pattern_treg(plain, text ? text : "");
      FSOBJECT *aut = regex_to_fso_treg(get_buff_d_string(plain), nullptr, nullptr, nullptr);
      if (aut == nullptr) {
        // Skipped: the other entries are built.
        const char *name = get_at_d_strings(nullptr, b->concept_names,
                                            static_cast<uint32_t>(get_at_dl_tab(b->regex_concepts, i)));
        kx_exception(1, (std::string("The regular expression of ") + (name ? name : "") +
                         " does not compile: " + (text ? text : ""))
                            .c_str());
        continue;
      }
      const int32_t one[2] = {get_at_dl_tab(b->regex_concepts, i), kEndOfList};
      const int32_t set = register_set(b, one);
      for (uint32_t s = 0; s < nbStates_fsobject(aut); ++s)
        if (stateType_fsobject(aut, s) != 0) setStateType_fsobject(aut, s, set + 1);
      if (running == nullptr) {
        running = aut;
        continue;
      }
      FSOBJECT *merged = init_fso_from_fso_model(aut, 1);
      union_merge_state_types(merged, running, aut, b, engine);
      rm_fsobject(running);
      rm_fsobject(aut);
      running = merged;
    }
    free_d_string(plain);
    delete_parse_repository();
    running = direct_access(running);
  }
  if (patterns == nullptr && running == nullptr) return nullptr;
  auto *lc = static_cast<light_concepts *>(kx_alloc0(sizeof(light_concepts)));
  if (lc == nullptr) {
    if (patterns) rm_fpat(patterns, 0);
    if (running) rm_fsobject(running);
    return nullptr;
  }
  lc->tokenizer = b->tokenizer;
  if (lc->tokenizer != nullptr) add_count_tokenizer_o(lc->tokenizer);
  lc->patterns = patterns;
  lc->regex = running;
  lc->names = d_strings_to_static_d_strings(static_cast<uint32_t>(b->nb_concepts), b->concept_names);
  lc->nb_concepts = b->nb_concepts;
  lc->set_members = dl2_tab_to_static_dl2_tab(b->set_members, static_cast<uint32_t>(b->nb_sets));
  lc->nb_sets = b->nb_sets;
  lc->set_sizes = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * (static_cast<size_t>(b->nb_sets) + 1)));
  for (int32_t s = 0; s < b->nb_sets; ++s) lc->set_sizes[s] = get_at_dl_tab(b->set_sizes, static_cast<uint32_t>(s));
  return lc;
}

int32_t parse_conf_file_line_light_concepts(int32_t *kind, d_string *name, d_string *value,
                                            const char *line) {
  static const struct {
    const char *prefix;
    int32_t kind;
  } kinds[] = {{"CLASSIFIER:", 1}, {"REGEX:", 2}};
  for (const auto &k : kinds) {
    const size_t len = std::strlen(k.prefix);
    if (std::strncmp(line, k.prefix, len) != 0) continue;
    const char *rest = line + len;
    const char *colon = std::strchr(rest, ':');
    if (colon == nullptr || colon[1] == 0) return 0;
    ncpy_d_string(name, rest, static_cast<uint64_t>(colon - rest));
    strcpy_d_string(value, colon + 1);
    *kind = k.kind;
    return 1;
  }
  return 0;
}

light_concepts *build_from_conf_light_concepts(const char *path, tokenizer_o *tokenizer) {
  FILE *f = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (f == nullptr) {
    report(std::string("Unable to open ") + (path ? path : "(null)") + ".");
    // Held and released as a build would: every path leaves the tokenizer
    // in the same hands.
    if (tokenizer != nullptr) {
      add_count_tokenizer_o(tokenizer);
      rm_tokenizer_o(tokenizer, 0);
    }
    return nullptr;
  }
  light_concepts_builder *b = init_light_concepts_builder();
  set_tkzo_light_concepts_builder(b, tokenizer);
  d_string *line = init_d_string(256), *name = init_d_string(64), *value = init_d_string(256);
  while (d_string_fgets(line, f)) {
    int32_t kind = 0;
    if (!parse_conf_file_line_light_concepts(&kind, name, value, get_buff_d_string(line))) continue;
    if (kind == 1)
      add_classifier_entry_light_concepts_builder(b, get_buff_d_string(name), get_buff_d_string(value));
    else
      add_regex_entry_light_concepts_builder(b, get_buff_d_string(name), get_buff_d_string(value));
  }
  p_fclose(f);
  free_d_string(line);
  free_d_string(name);
  free_d_string(value);
  light_concepts_builder_engine *e = init_light_concepts_builder_engine();
  light_concepts *lc = build_from_builder_light_concepts(b, e);
  rm_light_concepts_builder_engine(e, 0);
  rm_light_concepts_builder(b, 0);
  return lc;
}

// The set parser takes anything, reading a text without its brackets as its
// first byte and a broken one as what it could read: a tokenizer set is
// bracketed and has a member.
tokenizer_o *charset_tokenizer_of_set(const char *set) {
  const size_t n = set != nullptr ? std::strlen(set) : 0;
  unsigned char table[256];
  charset_tkize *cs = n >= 2 && set[0] == '[' && set[n - 1] == ']' && set_tab_regset(table, set) > 0
                          ? init_from_regset_charset_tkize(set)
                          : nullptr;
  if (cs == nullptr) {
    kx_exception(0, (std::string("Not a character set: ") + (set != nullptr ? set : "")).c_str());
    return nullptr;
  }
  return charset_tkize_to_tokenizer_o(cs);
}
