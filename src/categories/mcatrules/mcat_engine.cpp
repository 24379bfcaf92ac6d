#include "categories/mcatrules/mcat_engine.h"

#include <cstring>

#include "categories/mcatrules/driver.h"
#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_node.h"
#include "categories/mcatrules/rule_eval.h"
#include "categories/mcatrules/mcat_result.h"
#include "categories/mcatrules/mcat_tables.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/mcatrules/term_match.h"
#include "foundation/d_string.h"
#include "foundation/hash_long.h"
#include "foundation/hooks.h"
#include "grammar/parse_repository/parse_repository.h"
#include "readers/nxml.h"

using mcat_tables::grow;
using mcat_tables::next_size;

namespace {

constexpr uint32_t kAbsent = 100000000;

bool reserve_slots(mcat_internal *l, uint32_t need) {
  if (need <= l->slot_capacity) return true;
  uint32_t n = next_size(l->slot_capacity, need), o = l->slot_capacity;
  if (!grow(&l->slot_rules, o, n) || !grow(&l->slot_records, o, n) ||
      !grow(&l->slot_record_counts, o, n) || !grow(&l->slot_record_capacity, o, n))
    return false;
  l->slot_capacity = n;
  return true;
}

bool reserve_groups(mcat_internal *l, uint32_t need) {
  if (need <= l->group_count) return true;
  uint32_t n = next_size(l->group_count, need), o = l->group_count;
  if (!grow(&l->group_sizes, o, n) || !grow(&l->group_slots, o, n) ||
      !grow(&l->group_capacity, o, n))
    return false;
  l->group_count = n;
  return true;
}

// Room for `more` records in the slot's list.
int32_t *room_for(mcat_internal *l, int32_t slot, uint32_t more) {
  uint32_t have = l->slot_record_counts[slot], cap = l->slot_record_capacity[slot];
  if (have + more > cap) {
    uint32_t n = next_size(cap, have + more);
    void *p = kx_realloc(l->slot_records[slot],
                         static_cast<uint64_t>(n) * MCAT_RECORD_SIZE * sizeof(int32_t));
    if (!p) return nullptr;
    l->slot_records[slot] = static_cast<int32_t *>(p);
    l->slot_record_capacity[slot] = n;
  }
  return l->slot_records[slot] + static_cast<size_t>(have) * MCAT_RECORD_SIZE;
}

bool add_to_group(mcat_internal *l, uint32_t group, int32_t slot) {
  if (!reserve_groups(l, group + 1)) return false;
  uint32_t size = static_cast<uint32_t>(l->group_sizes[group]);
  if (size + 1 > l->group_capacity[group]) {
    uint32_t n = next_size(l->group_capacity[group], size + 1);
    void *p = kx_realloc(l->group_slots[group], static_cast<uint64_t>(n) * sizeof(int32_t));
    if (!p) return false;
    l->group_slots[group] = static_cast<int32_t *>(p);
    l->group_capacity[group] = n;
  }
  l->group_slots[group][size] = slot;
  l->group_sizes[group] = static_cast<int32_t>(size + 1);
  return true;
}

}  // namespace

int32_t init_mcat() {
  create_parse_repository();
  return create_nxml_repository();
}

void free_mcat() {
  delete_parse_repository();
  delete_nxml_repository();
}

mcat_internal *init_mcat_internal() {
  auto *l = static_cast<mcat_internal *>(kx_alloc0(sizeof(mcat_internal)));
  if (!l) return nullptr;
  l->rule_slots = init_hash_long(1000);
  l->phrases = init_d_string(1000);
  if (!l->rule_slots || !l->phrases || !reserve_slots(l, 1000) || !reserve_groups(l, 1) ||
      !grow(&l->field_word_counts, 0, 100) || !grow(&l->field_first_words, 0, 100) ||
      !grow(&l->field_last_words, 0, 100) || !grow(&l->word_chars, 0, 2000)) {
    rm_mcat_internal(l, 0);
    return nullptr;
  }
  l->field_capacity = 100;
  l->word_capacity = 1000;
  return l;
}

void rm_mcat_internal(mcat_internal *l, int32_t owner) {
  if (!l || l->owner != static_cast<uint32_t>(owner)) return;
  if (l->ref_count > 1) {
    --l->ref_count;
    return;
  }
  for (uint32_t s = 0; s < l->slot_capacity && l->slot_records; ++s) kx_free(l->slot_records[s]);
  for (uint32_t g = 0; g < l->group_count && l->group_slots; ++g) kx_free(l->group_slots[g]);
  kx_free(l->slot_rules);
  kx_free(l->slot_records);
  kx_free(l->slot_record_counts);
  kx_free(l->slot_record_capacity);
  kx_free(l->group_sizes);
  kx_free(l->group_slots);
  kx_free(l->group_capacity);
  kx_free(l->field_word_counts);
  kx_free(l->field_first_words);
  kx_free(l->field_last_words);
  kx_free(l->word_chars);
  if (l->rule_slots) free_hash_long(l->rule_slots);
  if (l->phrases) free_d_string(l->phrases);
  kx_free(l);
}

void clear_mcat_internal(mcat_internal *l, const mcatrules *rules) {
  for (int32_t s = 0; s < l->rule_count; ++s) l->slot_record_counts[s] = 0;
  l->rule_count = 0;
  clear_hash_long(l->rule_slots);
  uint32_t groups = rules && rules->macro_level_count > 1 ? rules->macro_level_count : 1;
  for (uint32_t g = 0; g < groups && g < l->group_count; ++g) l->group_sizes[g] = 0;
  l->counters[0] = l->counters[1] = 0;
}

int32_t get_slot_mcat_internal(const mcat_internal *l, int32_t rule) {
  uint32_t slot = get_info_hash_long(static_cast<uint32_t>(rule), l->rule_slots);
  return slot == kAbsent ? -1 : static_cast<int32_t>(slot);
}

int32_t add_action_mcat_internal(mcat_internal *l, int32_t term, int32_t count,
                                 const int32_t *records, const mcatrules_context *context,
                                 const mcatrules *rules, mcat_engine *) {
  if (term < 0 || static_cast<uint32_t>(term) >= rules->term_count) return 1;
  if (rules->term_enabled[term] != 1) return 1;
  int32_t rule = rules->term_rules[term];
  if (context && !is_rule_active_mcatrules_context(rule, context)) return 1;
  int32_t slot = get_slot_mcat_internal(l, rule);
  if (slot < 0) {
    if (!reserve_slots(l, static_cast<uint32_t>(l->rule_count) + 1)) return 0;
    slot = l->rule_count;
    if (add_elt_hash_long(l->rule_slots, static_cast<uint32_t>(rule),
                          static_cast<uint32_t>(slot)) == kAbsent)
      return 0;
    ++l->rule_count;
    l->slot_rules[slot] = rule;
    l->slot_record_counts[slot] = 0;
    uint32_t group = 0;
    if (rules->macro_level_count > 1 && rules->rule_levels &&
        static_cast<uint32_t>(rule) < rules->rule_count)
      group = static_cast<uint32_t>(rules->rule_levels[rule]);
    if (!add_to_group(l, group, slot)) return 0;
  }
  uint32_t n = count > 0 ? static_cast<uint32_t>(count) : 1;
  int32_t *out = room_for(l, slot, n);
  if (!out) return 0;
  if (count > 0) {
    for (uint32_t k = 0; k < n; ++k, out += MCAT_RECORD_SIZE) {
      const int32_t *in = records + static_cast<size_t>(k) * MCAT_RECORD_SIZE;
      out[0] = term;
      std::memcpy(out + 1, in + 1, (MCAT_RECORD_SIZE - 1) * sizeof(int32_t));
    }
  } else {
    std::memset(out, 0, MCAT_RECORD_SIZE * sizeof(int32_t));
    out[0] = term;
    out[8] = static_cast<int32_t>(kAbsent);
  }
  l->slot_record_counts[slot] += n;
  return 1;
}

int32_t set_word_char_mcat_internal(mcat_internal *l, uint32_t word, int32_t which,
                                    int32_t value) {
  if (word >= l->word_capacity) {
    const uint32_t n = next_size(l->word_capacity, word + 1);
    if (!grow(&l->word_chars, 2 * l->word_capacity, 2 * n)) return 0;
    l->word_capacity = n;
  }
  l->word_chars[2 * word + (which ? 1 : 0)] = value;
  return 1;
}

int32_t set_field_words_mcat_internal(mcat_internal *l, uint32_t field, int32_t words,
                                      int32_t first, int32_t last) {
  if (field >= l->field_capacity) {
    const uint32_t n = next_size(l->field_capacity, field + 1), o = l->field_capacity;
    if (!grow(&l->field_word_counts, o, n) || !grow(&l->field_first_words, o, n) ||
        !grow(&l->field_last_words, o, n))
      return 0;
    l->field_capacity = n;
  }
  l->field_word_counts[field] = words;
  l->field_first_words[field] = first;
  l->field_last_words[field] = last;
  return 1;
}

mcat_engine *init_mcat_engine() {
  auto *e = static_cast<mcat_engine *>(kx_alloc0(sizeof(mcat_engine)));
  if (!e) return nullptr;
  e->input = init_mcat_input();
  e->xml_engine = init_nxml_engine();
  if (!get_parse_repository() || !get_nxml_repository()) {
    kx_exception(KX_LEVEL_ERROR, "Call init_mcat() before initializing engine\n");
    e->without_repositories = 1;
  }
  e->result = init_mcat_result();
  e->actions = init_mcat_internal();
  e->nodes = init_mcat_node_set();
  e->term_groups = init_mcat_actions();
  if (!e->input || !e->xml_engine || !e->result || !e->actions || !e->nodes || !e->term_groups) {
    rm_mcat_engine(e, 0);
    return nullptr;
  }
  return e;
}

void rm_mcat_engine(mcat_engine *e, int32_t owner) {
  if (!e || e->owner != static_cast<uint32_t>(owner)) return;
  if (e->ref_count > 1) {
    --e->ref_count;
    return;
  }
  rm_mcat_input(e->input, static_cast<int32_t>(e->owner));
  if (e->xml_engine) rm_nxml_engine(e->xml_engine, static_cast<int32_t>(e->owner));
  rm_mcat_result(e->result, static_cast<int32_t>(e->owner));
  rm_mcat_internal(e->actions, static_cast<int32_t>(e->owner));
  rm_mcat_node_set(e->nodes, static_cast<int32_t>(e->owner));
  rm_mcat_actions(e->term_groups, static_cast<int32_t>(e->owner));
  kx_free(e->stack);
  kx_free(e->scratch);
  kx_free(e->starts);
  rm_mcat_term_scratch(e->term_scratch);
  rm_mcat_driver_scratch(e->driver);
  kx_free(e);
}
