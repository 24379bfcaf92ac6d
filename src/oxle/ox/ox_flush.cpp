// The result flush of a chunk: the surviving concept and fact items of the
// lattice selected by the context's match type into the chunk result, and
// where the chunk driver cuts a text.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/dt_engine.h"
#include "foundation/hash_long.h"
#include "foundation/hash_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "morphology/htagger_run.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_context.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox/ox_match.h"
#include "oxle/ox/ox_result.h"
#include "oxle/ox/ox_trigset_result.h"
#include "oxle/ox_classifier/ox_classifier.h"
#include "oxle/ti/ti.h"

namespace {

constexpr uint32_t ABSENT = KX_ABSENT;
constexpr uint32_t END_OF_LIST = 100000001;

uint32_t cell(const dl_tab *t, uint32_t i) { return static_cast<uint32_t>(get_at_dl_tab(t, i)); }
void put(dl_tab *t, uint32_t i, uint32_t v) { set_at_dl_tab(t, i, static_cast<int32_t>(v)); }

// As get_at_d_string, inline: the flush asks it of every candidate.
bool removed(const ti *l, uint32_t id) {
  const d_string *r = l->item_removed;
  return id < r->capacity && r->buffer[id] != 0;
}

bool candidate(const ti *l, const ti_item *it) {
  return it && it->active && (it->kind == TI_KIND_CONCEPT || it->kind == TI_KIND_FACT) &&
         !removed(l, it->id);
}

bool passes_filter(const ox *rules, const ti_item *it) {
  return !rules->restrict_output_labels ||
         get_info_hash_long(it->label, rules->output_labels) != ABSENT;
}

// The roots of words [first, end) joined by "#", from whichever tagger
// built the chunk (none for a tokenized chunk).
std::string joined_roots(const ti *l, const ox *rules, uint32_t first, uint32_t end, d_string *s) {
  std::string out;
  const ox_classifier *c = rules->classifier;
  for (uint32_t w = first; w < end; ++w) {
    if (w > first) out += "#";
    clear_d_string(s);
    if (c && c->htagger && l->htagger_result)
      get_root_htagger_result(s, static_cast<const htagger_result *>(l->htagger_result), w);
    else if (c && c->u_htagger && l->roots)
      get_at_d_strings(s, l->roots, w);
    out += s->buffer;
  }
  return out;
}

// s: the flush's scratch string.
void output_concept(ox_result *r, ti *l, const ox *rules, const ox_context *context,
                    ox_engine *e, const ti_item *it, d_string *s) {
  if (context->concept_roots && get_info_hash_long(it->label, context->concept_roots) != ABSENT) {
    const std::string roots = joined_roots(l, rules, it->start, it->end, s);
    add_concept_with_root_ox_result(r, it->label, it->start, it->end, it->info, roots.c_str(),
                                    nullptr, l);
  } else if (context->export_labels &&
             get_info_hash_long(it->id, e->export_refs) != ABSENT) {
    const ti_item *ref = get_item_at_ti(l, get_info_hash_long(it->id, e->export_refs));
    clear_d_string(s);
    if (ref) get_string_at_word_pos_ti(s, ref->start, ref->end, l);
    add_concept_ox_result_with_export_labels(r, it->label, it->start, it->end, it->info, s->buffer, l);
  } else {
    add_concept_ox_result(r, it->label, it->start, it->end, it->info, l);
  }
}

// The argument items of a fact item, in relation order.
std::vector<const ti_item *> arguments(const ti *l, const ti_item *it, ox_engine *e) {
  std::vector<const ti_item *> out;
  dl_tab *rels = get_dl_dt_engine(e->pools);
  const uint32_t n = get_rel_start_at_ti(rels, it->id, l);
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t rel = cell(rels, k);
    if (rel == END_OF_LIST) break;
    uint32_t first = 0, second = 0, type = 0;
    get_rel_info_ti(&first, &second, &type, rel, l);
    if (const ti_item *arg = get_item_at_ti(l, second)) out.push_back(arg);
  }
  release_dl_dt_engine(e->pools, rels);
  return out;
}

bool excluded(const ti *l, const ti_item *fact, uint32_t label) {
  const uint32_t slot = get_info_hash_long(fact->id, l->fact_exclusions);
  if (slot == ABSENT) return false;
  const uint32_t first = cell(l->exclusion_first, slot), count = cell(l->exclusion_count, slot);
  for (uint32_t k = 0; k < count; ++k)
    if (cell(l->exclusion_labels, first + k) == label) return true;
  return false;
}

// The duplicate key of a fact: its predicate and the sorted labels of its
// arguments' texts (the excluded arguments left out).
std::string fact_key(ti *l, const ti_item *fact, const std::vector<const ti_item *> &args,
                     ox_engine *e) {
  d_string *s = get_ds_dt_engine(e->pools);
  std::vector<uint32_t> labels;
  for (const ti_item *arg : args) {
    if (excluded(l, fact, arg->label)) continue;
    get_string_at_word_pos_ti(s, arg->start, arg->end, l);
    labels.push_back(inAddString_alph_o(l->alph, s->buffer));
  }
  std::sort(labels.begin(), labels.end());
  std::string key = std::to_string(static_cast<int32_t>(fact->label)) + "#";
  for (uint32_t label : labels) {
    clear_d_string(s);
    getDString_alph_o(l->alph, s, label);
    key += s->buffer;
    key += "#";
  }
  release_ds_dt_engine(e->pools, s);
  return key;
}

void output_fact(ox_result *r, ti *l, const ox *rules, const ox_context *context, ox_engine *e,
                 const ti_item *it) {
  const std::vector<const ti_item *> args = arguments(l, it, e);
  if (context->remove_duplicate_predicates) {
    const std::string key = fact_key(l, it, args, e);
    if (get_info_hash_string(key.c_str(), l->fact_keys) != ABSENT) return;
    add_elt_hash_string(l->fact_keys, key.c_str(), 1);
  }
  const uint32_t f = add_fact_ox_result(r, it->label, it->start, it->end,
                                        static_cast<uint32_t>(context->word_concordance),
                                        static_cast<uint32_t>(context->char_concordance), l);
  for (const ti_item *arg : args)
    add_fact_arg_ox_result(r, f, arg->label, arg->start, arg->end, rules, l);
}

void output(ox_result *r, ti *l, const ox *rules, const ox_context *context, ox_engine *e,
            const ti_item *it, d_string *scratch) {
  if (it->kind == TI_KIND_CONCEPT) output_concept(r, l, rules, context, e, it, scratch);
  else output_fact(r, l, rules, context, e, it);
}

}  // namespace

int32_t flush_results_ox(ox_result *r, ti *l, const ox *rules, ox_context *context,
                         ox_engine *e) {
  const int32_t type = context->match_type;
  if (type == 0) {
    d_string *name = get_ds_dt_engine(e->pools);
    d_string *scratch = get_ds_dt_engine(e->pools);
    for (uint32_t id = 0; id < l->nb_items; ++id) {
      const ti_item *it = get_item_at_ti(l, id);
      if (!candidate(l, it) || !passes_filter(rules, it)) continue;
      if (it->kind == TI_KIND_CONCEPT) {
        clear_d_string(name);
        getDString_alph_o(l->alph, name, it->label);
        if (name->length == 0) continue;
      }
      output(r, l, rules, context, e, it, scratch);
    }
    release_ds_dt_engine(e->pools, scratch);
    release_ds_dt_engine(e->pools, name);
    return 1;
  }
  if (type < 1 || type > 3) return 1;
  if (l->nb_items == 0) return 0;
  ox_item_candidates candidates{e->candidates, e->candidate_order};
  // The candidates' ids, and the largest weight, length and start.
  uint32_t n = 0, max_weight = 0, max_length = 0, max_start = 0, max_id = 0;
  // Every item of the chunk is looked at (most are words and tags): the
  // item table is read in place.
  const uint32_t nb_listed = l->items ? std::min(l->nb_items, l->items->size) : 0;
  for (uint32_t id = 0; id < nb_listed; ++id) {
    const auto *it = static_cast<const ti_item *>(l->items->cells[id]);
    if (!candidate(l, it)) continue;
    put(candidates.order, n++, it->id);
    max_weight = std::max(max_weight, it->priority);
    max_length = std::max(max_length, it->end - it->start + 1);
    max_start = std::max(max_start, it->start);
    max_id = std::max(max_id, it->id);
  }
  if (n == 0) return 0;
  // The order of the three comparison callbacks. Equal lengths and starts
  // mean equal ends, and item ids make the order total, so when the four
  // fit in 64 bits each candidate's key is one number and the numbers sort
  // in that order; else the records are compared in place.
  const auto bits = [](uint32_t v) { return v == 0 ? 0u : 32u - static_cast<uint32_t>(__builtin_clz(v)); };
  const uint32_t b_weight = bits(max_weight), b_length = bits(max_length), b_start = bits(max_start),
                 b_id = bits(max_id);
  dl_tab *key_cells = nullptr;
  uint64_t *keys = nullptr;
  if (b_weight + b_length + b_start + b_id <= 64) {
    key_cells = get_dl_dt_engine(e->pools);
    if (set_at_dl_tab(key_cells, 2 * n - 1, 0) != nullptr &&
        reinterpret_cast<uintptr_t>(key_cells->cells) % alignof(uint64_t) == 0)
      keys = reinterpret_cast<uint64_t *>(key_cells->cells);
  }
  if (keys != nullptr) {
    for (uint32_t k = 0; k < n; ++k) {
      const ti_item *it = get_item_at_ti(l, cell(candidates.order, k));
      const uint64_t heavier = max_weight - it->priority, length = it->end - it->start + 1;
      const uint64_t longer = max_length - length;
      uint64_t key = 0;
      if (type == 1)
        key = longer << b_weight | heavier;
      else
        key = heavier << b_length | (type == 2 ? longer : length);
      key = ((key << b_start | it->start) << b_id) | it->id;
      new (keys + k) uint64_t(key);
    }
    std::sort(keys, keys + n);
    const uint64_t id_mask = b_id == 64 ? ~uint64_t{0} : (uint64_t{1} << b_id) - 1;
    for (uint32_t k = 0; k < n; ++k) put(candidates.order, k, static_cast<uint32_t>(keys[k] & id_mask));
  } else {
    for (uint32_t k = 0; k < n; ++k) {
      const ti_item *it = get_item_at_ti(l, cell(candidates.order, k));
      const uint32_t at = 5 * k;
      put(candidates.records, at, it->id);
      put(candidates.records, at + 1, it->priority);
      put(candidates.records, at + 2, it->end - it->start + 1);
      put(candidates.records, at + 3, it->start);
      put(candidates.records, at + 4, it->end);
      put(candidates.order, k, at);
    }
    const auto *records = reinterpret_cast<const uint32_t *>(candidates.records->cells);
    auto before = [records, type](int32_t a, int32_t b) {
      const uint32_t *x = records + a, *y = records + b;  // id, weight, length, start, end
      if (type == 1) {
        if (x[2] != y[2]) return x[2] > y[2];
        if (x[1] != y[1]) return x[1] > y[1];
      } else {
        if (x[1] != y[1]) return x[1] > y[1];
        if (x[2] != y[2]) return type == 2 ? x[2] > y[2] : x[2] < y[2];
      }
      if (x[3] != y[3]) return x[3] < y[3];
      if (x[4] != y[4]) return x[4] < y[4];
      return x[0] < y[0];
    };
    std::sort(candidates.order->cells, candidates.order->cells + n, before);
    for (uint32_t k = 0; k < n; ++k) put(candidates.order, k, cell(candidates.records, cell(candidates.order, k)));
  }
  if (key_cells != nullptr) release_dl_dt_engine(e->pools, key_cells);
  d_string *covered = get_ds_dt_engine(e->pools);
  d_string *scratch = get_ds_dt_engine(e->pools);
  d_string_adjust_size(covered, l->nb_words + 1);
  // The chunk's words are marked in the string's bytes directly; a word past
  // them (or a string that cannot be written) goes through the accessors.
  const uint64_t room =
      covered->growable ? std::min<uint64_t>(l->nb_words + 1, covered->capacity) : 0;
  if (room > 0) {
    std::memset(covered->buffer, 0, room);
    if (room - 1 > covered->length) covered->length = room - 1;
  }
  for (uint64_t w = room; w <= l->nb_words; ++w) set_at_d_string(covered, w, 0);
  const auto is_covered = [covered, room](uint32_t w) {
    return w < room ? covered->buffer[w] != 0 : get_at_d_string(covered, w) != 0;
  };
  const auto cover = [covered, room](uint32_t w) {
    if (w < room) covered->buffer[w] = 1;
    else set_at_d_string(covered, w, 1);
  };
  uint32_t prev_start = 0, prev_end = 0, prev_priority = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const ti_item *it = get_item_at_ti(l, cell(candidates.order, k));
    if (it == nullptr || removed(l, it->id)) continue;
    const bool same = it->start == prev_start && it->end == prev_end &&
                      (type == 1 || it->priority == prev_priority);
    if (!(context->longest_match_type && same)) {
      bool overlaps = false;
      for (uint32_t w = it->start; w < it->end && !overlaps; ++w) overlaps = is_covered(w);
      if (overlaps) continue;
    }
    const bool pass = passes_filter(rules, it);
    // Type 3 blocks the words of a filtered item too; types 1 and 2 only
    // those of an item that is output.
    if (type == 3 || pass)
      for (uint32_t w = it->start; w < it->end; ++w) cover(w);
    prev_start = it->start;
    prev_end = it->end;
    prev_priority = it->priority;
    if (pass) output(r, l, rules, context, e, it, scratch);
  }
  release_ds_dt_engine(e->pools, scratch);
  release_ds_dt_engine(e->pools, covered);
  return 1;
}

uint32_t chunk_length_ox(const char *text, uint32_t offset, uint32_t length, uint32_t size) {
  const uint32_t rest = length - offset;
  if (size == 0 || rest <= size) return rest;
  // After the last blank, tab or line end inside the chunk.
  for (uint32_t k = size; k > 0; --k) {
    const char b = text[offset + k - 1];
    if (b == ' ' || b == '\t' || b == '\n' || b == '\r') return k;
  }
  // Else before the last character that starts inside the chunk; a run of
  // bytes that are no characters is cut at the size.
  for (uint32_t k = size; k > 0; --k)
    if ((static_cast<unsigned char>(text[offset + k]) & 0xC0) != 0x80) return k;
  return size;
}
