// The tagging-rule match table.
#include "thesaurus/lei/rule_matches_lei.h"

#include "foundation/hooks.h"
#include "foundation/lset.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"

namespace {
constexpr uint32_t kNone = 100000000;
constexpr int32_t kEnd = 100000001;
}  // namespace

rule_matches_lei *init_rule_matches_lei() {
  auto *m = static_cast<rule_matches_lei *>(kx_alloc0(sizeof(rule_matches_lei)));
  if (m == nullptr) return nullptr;
  m->rule = init_dl_tab(100);
  m->nb_items = init_dl_tab(100);
  m->items = init_dl2_tab(100);
  m->applied = init_lset(100, 100);
  m->key = init_dl_tab(100);
  set_at_dl_tab(m->key, 0, kEnd);
  return m;
}

void rm_rule_matches_lei(rule_matches_lei *matches, int32_t owner) {
  if (matches == nullptr || matches->owner_tag != owner) return;
  if (matches->ref_count > 1) {
    --matches->ref_count;
    return;
  }
  free_dl_tab(matches->rule);
  free_dl_tab(matches->nb_items);
  free_dl2_tab(matches->items);
  free_lset(matches->applied);
  free_dl_tab(matches->key);
  kx_free(matches);
}

void clear_rule_matches_lei(rule_matches_lei *matches) {
  if (matches != nullptr) matches->nb_matches = 0;
}

void reset_rule_matches_lei(rule_matches_lei *matches) {
  if (matches == nullptr) return;
  matches->nb_matches = 0;
  clear_lset(matches->applied);
}

uint32_t add_match_rule_matches_lei(rule_matches_lei *matches, uint32_t rule, uint32_t count) {
  const uint32_t m = matches->nb_matches++;
  set_at_dl_tab(matches->rule, m, static_cast<int32_t>(rule));
  set_at_dl_tab(matches->nb_items, m, static_cast<int32_t>(count));
  set_at_dl_tab(matches->key, 0, static_cast<int32_t>(rule));
  set_at_dl_tab(matches->key, 1, kEnd);
  return m;
}

void set_item_rule_matches_lei(rule_matches_lei *matches, uint32_t m, uint32_t k, uint32_t item) {
  if (m >= matches->nb_matches) return;
  set_at_dl2_tab(matches->items, m, k, static_cast<int32_t>(item));
  // Only the first element's item joins the key.
  if (k == 0) {
    set_at_dl_tab(matches->key, 1, static_cast<int32_t>(item));
    set_at_dl_tab(matches->key, 2, kEnd);
  }
}

int32_t disable_if_already_matched_rule_matches_lei(rule_matches_lei *matches) {
  const int32_t *key = get_pointer_dl_tab(matches->key);
  if (in_lset(matches->applied, key) == kNone) {
    in_add_lset(matches->applied, key);
  } else if (matches->nb_matches > 0) {
    --matches->nb_matches;
  }
  return 1;
}

int32_t get_info_rule_matches_lei(uint32_t *count, uint32_t *rule, uint32_t m,
                                  const rule_matches_lei *matches) {
  if (matches == nullptr || m >= matches->nb_matches) return 0;
  *count = static_cast<uint32_t>(get_at_dl_tab(matches->nb_items, m));
  *rule = static_cast<uint32_t>(get_at_dl_tab(matches->rule, m));
  return 1;
}

uint32_t get_item_match_rule_matches_lei(uint32_t m, uint32_t k, const rule_matches_lei *matches) {
  if (matches == nullptr || m >= matches->nb_matches) return kNone;
  if (k >= static_cast<uint32_t>(get_at_dl_tab(matches->nb_items, m))) return kNone;
  return static_cast<uint32_t>(get_at_dl2_tab(matches->items, m, k));
}
