#include "categories/mcatrules/mcat_context.h"

#include <cstring>
#include <strings.h>

#include "categories/mcatrules/mcat_tables.h"
#include "categories/mcatrules/mcatrules.h"
#include "foundation/d_string.h"
#include "foundation/global_options.h"
#include "foundation/hash_long.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "readers/doc_xml.h"
#include "readers/nxml.h"

namespace {

constexpr uint32_t kAbsent = 100000000;
constexpr int32_t kEnd = 100000001;

// Grows a table to hold at least `need` entries; false when memory could
// not be had (the table is then left as it was).
template <typename T>
bool reserve(T **table, uint32_t *capacity, uint32_t need) {
  if (need <= *capacity) return true;
  uint32_t n = mcat_tables::next_size(*capacity ? *capacity : 100, need);
  if (!mcat_tables::grow(table, *capacity, n)) return false;
  *capacity = n;
  return true;
}

// Every record of the engine begins with its reference count.
uint32_t *ref_count_of(concepts_context *concepts) {
  return reinterpret_cast<uint32_t *>(concepts);
}

}  // namespace

mcatrules_context *init_mcatrules_context() {
  auto *c = static_cast<mcatrules_context *>(kx_alloc0(sizeof(mcatrules_context)));
  if (!c) return nullptr;
  c->active_positions = init_hash_long(100);
  c->ignored_names = init_hash_string(1237, 0);
  c->field_weight_names = init_hash_string(1237, 0);
  bool ok = c->active_positions && c->ignored_names && c->field_weight_names &&
            reserve(&c->active_rules, &c->active_capacity, 100);
  uint32_t flags = 0;
  ok = ok && reserve(&c->active_secondary, &flags, c->active_capacity);
  ok = ok && reserve(&c->field_weights, &c->field_weight_capacity, 100);
  c->output_qualifier_terms = 1;
  if (!ok) {
    c->ref_count = 0;
    rm_mcatrules_context(c, 0);
    return nullptr;
  }
  return c;
}

void rm_mcatrules_context(mcatrules_context *c, int32_t owner) {
  if (!c || c->owner != static_cast<uint32_t>(owner)) return;
  if (c->ref_count > 1) {
    --c->ref_count;
    return;
  }
  if (c->active_positions) free_hash_long(c->active_positions);
  if (c->ignored_names) free_hash_string(c->ignored_names);
  if (c->field_weight_names) free_hash_string(c->field_weight_names);
  kx_free(c->active_rules);
  kx_free(c->active_secondary);
  kx_free(c->field_weights);
  kx_free(c);
}

void set_compute_weight_mcatrules_context(mcatrules_context *c, int32_t mode) {
  c->compute_weight = mode;
  c->compute_weight_set = 1;
}
void set_use_longest_match_mcatrules_context(mcatrules_context *c, int32_t v) {
  c->use_longest_match = v;
}
void set_output_qualifier_terms_context(mcatrules_context *c, int32_t v) {
  c->output_qualifier_terms = v;
}
void set_match_positions_mcatrules_context(mcatrules_context *c, int32_t v) {
  c->match_positions = v;
}
void set_matching_phrases_mcatrule_context(mcatrules_context *c, int32_t v) {
  c->matching_phrases = v;
}
void set_ignore_tags_mcatrules_context(mcatrules_context *c, int32_t v) { c->ignore_tags = v; }
void set_anchor_individual_field_instances_mcatrules_context(mcatrules_context *c, int32_t v) {
  c->anchor_field_instances = v;
}
void set_rule_term_positions_mcatrules_context(mcatrules_context *c, int32_t v) {
  c->rule_term_positions = v;
}
void set_match_each_rule_mcatrules_context(mcatrules_context *c, int32_t v) {
  c->match_positions = v;
  c->match_each_rule = v;
}

void set_text_type_mcatrules_context(mcatrules_context *c, int32_t type) {
  static const float factors[] = {0.0f, 0.5f, 2.0f, 0.25f, 2.5f};
  if (type < 0 || type > 4) return;
  for (float &f : c->text_type_factors) f = factors[type];
}

void set_count_threshold_mcatrules_context(mcatrules_context *c, float threshold) {
  c->count_threshold_set = 1;
  c->count_threshold = threshold;
}

void clear_active_rules_mcatrules_context(mcatrules_context *c) {
  clear_hash_long(c->active_positions);
  c->active_count = 0;
}

int32_t add_active_rule_mcatrules_context(mcatrules_context *c, int32_t rule, int32_t secondary) {
  if (get_info_hash_long(static_cast<uint32_t>(rule), c->active_positions) != kAbsent) return 1;
  uint32_t flags = c->active_capacity;
  uint32_t need = c->active_count + 1;
  if (need > c->active_capacity) {
    if (!reserve(&c->active_rules, &c->active_capacity, need)) return 1;
    if (!reserve(&c->active_secondary, &flags, c->active_capacity)) return 1;
  }
  if (add_elt_hash_long(c->active_positions, static_cast<uint32_t>(rule), c->active_count) ==
      kAbsent)
    return 1;
  c->active_rules[c->active_count] = rule;
  c->active_secondary[c->active_count] = secondary ? 1 : 0;
  ++c->active_count;
  return 1;
}

int32_t is_rule_active_mcatrules_context(int32_t rule, const mcatrules_context *c) {
  if (c->active_count == 0) return 1;
  return get_info_hash_long(static_cast<uint32_t>(rule), c->active_positions) != kAbsent;
}

int32_t is_secondary_rule_mcatrules_context(int32_t rule, const mcatrules_context *c) {
  if (c->active_count == 0) return 0;
  uint32_t pos = get_info_hash_long(static_cast<uint32_t>(rule), c->active_positions);
  if (pos == kAbsent || pos >= c->active_count) return 0;
  return c->active_secondary[pos];
}

void activate_related_rules_mcatrules_context(mcatrules_context *c, const mcatrules *rules) {
  if (!rules || !rules->rule_ref_starts || !rules->ref_pool) return;
  // The count grows as rules are added, so the rules they refer to are
  // walked as well.
  for (uint32_t pos = 0; pos < c->active_count; ++pos) {
    int32_t rule = c->active_rules[pos];
    if (rule < 0 || static_cast<uint32_t>(rule) >= rules->rule_count) continue;
    int32_t start = rules->rule_ref_starts[rule];
    if (start < 0) continue;
    for (uint32_t k = static_cast<uint32_t>(start);
         k < rules->ref_pool_size && rules->ref_pool[k] != kEnd; ++k)
      add_active_rule_mcatrules_context(c, rules->ref_pool[k], 1);
  }
}

int32_t add_ignore_tag_mcatrules_context(mcatrules_context *c, const char *name) {
  if (!name) return 0;
  return add_elt_hash_string(c->ignored_names, name, 1) != kAbsent ? 1 : 0;
}

int32_t is_ignore_tag_mcatrules_context(const mcatrules_context *c, const char *name) {
  return name && get_info_hash_string(name, c->ignored_names) != kAbsent;
}

void clear_ignore_tags_mcatrules_context(mcatrules_context *c) {
  clear_hash_string(c->ignored_names);
  c->ignore_tags = 0;
  c->paragraph_markers_added = 0;
}

int32_t add_xml_field_weighting_mcatrules_context(mcatrules_context *c, const char *name,
                                                  float weight) {
  if (!name || get_info_hash_string(name, c->field_weight_names) != kAbsent) return 0;
  uint32_t index = c->field_weight_count;
  if (!reserve(&c->field_weights, &c->field_weight_capacity, index + 1)) return 0;
  if (add_elt_hash_string(c->field_weight_names, name, index) == kAbsent) return 0;
  c->field_weights[index] = weight;
  ++c->field_weight_count;
  return 1;
}

void set_concepts_context_mcatrules_context(mcatrules_context *c, concepts_context *concepts) {
  c->concepts = concepts;
  if (concepts) ++*ref_count_of(concepts);
}

void rm_concepts_context_mcatrules_context(mcatrules_context *c) {
  if (c->concepts) --*ref_count_of(c->concepts);
  c->concepts = nullptr;
}

concepts_context *get_concepts_context_mcatrules_context(const mcatrules_context *c) {
  return c->concepts;
}

mcat_input *init_mcat_input() {
  auto *in = static_cast<mcat_input *>(kx_alloc0(sizeof(mcat_input)));
  if (!in) return nullptr;
  in->xml = 1;
  in->tree = init_doc_xml();
  in->doc = init_nxml_doc();
  in->text = init_d_string(100);
  if (!in->tree || !in->doc || !in->text) {
    rm_mcat_input(in, 0);
    return nullptr;
  }
  return in;
}

void rm_mcat_input(mcat_input *in, int32_t owner) {
  if (!in || in->owner != static_cast<uint32_t>(owner)) return;
  if (in->ref_count > 1) {
    --in->ref_count;
    return;
  }
  if (in->tree) free_doc_xml(in->tree);
  if (in->doc) rm_nxml_doc(in->doc, 0);
  if (in->text) free_d_string(in->text);
  kx_free(in);
}

void set_type_mcat_input(mcat_input *in, const char *type) {
  in->xml = 0;
  in->html = 0;
  if (!type) return;
  if (strncasecmp(type, "xml", 3) == 0)
    in->xml = 1;
  else if (strncasecmp(type, "html", 4) == 0)
    in->html = 1;
}

void set_string_mcat_input(mcat_input *in, const char *text) {
  strcpy_d_string(in->text, text ? text : "");
}

const char *detect_filename_format_mcat_input(const char *name) {
  return detect_filename_format(name);
}
