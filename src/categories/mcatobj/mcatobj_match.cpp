#include "categories/mcatobj/mcatobj_match.h"

#include <cstdio>
#include <cstring>

#include "categories/mcatobj/mcatobj.h"
#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_result.h"
#include "categories/mcatrules/mcat_tables.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_long.h"
#include "foundation/hooks.h"
#include "foundation/static_hash.h"
#include "foundation/system.h"

namespace {
constexpr int32_t kAbsent = 100000000;
}

// --- Context ----------------------------------------------------------------

mcatobj_context *init_mcatobj_context() {
  auto *c = static_cast<mcatobj_context *>(kx_alloc0(sizeof(mcatobj_context)));
  if (!c) return nullptr;
  c->rule_context = init_mcatrules_context();
  c->active_names = init_d_strings(100);
  if (!c->rule_context || !c->active_names) {
    rm_mcatobj_context(c, 0);
    return nullptr;
  }
  return c;
}

void rm_mcatobj_context(mcatobj_context *c, int32_t owner) {
  if (!c || c->owner != static_cast<uint32_t>(owner)) return;
  if (c->ref_count >= 2) {
    --c->ref_count;
    return;
  }
  if (c->rule_context) rm_mcatrules_context(c->rule_context, owner);
  if (c->active_names) rm_d_strings(c->active_names, owner);
  kx_free(c);
}

int32_t set_compute_weight_mcatobj_context(mcatobj_context *c, int32_t mode) {
  set_compute_weight_mcatrules_context(c->rule_context, mode);
  return 0;
}

int32_t add_active_rule_mcatobj_context(mcatobj_context *c, const char *name,
                                        const mcatobj *object, mcatobj_engine *engine) {
  int32_t found = 0;
  if (object && object->name_index && name) {
    const uint32_t category = get_info_static_hash_string(name, object->name_index);
    if (category != static_cast<uint32_t>(kAbsent) && category < object->nb_cats) {
      add_active_rule_mcatrules_context(c->rule_context, static_cast<int32_t>(category), 0);
      found = 1;
    }
  }
  d_string *scratch = engine ? engine->scratch : nullptr;
  d_string *own = scratch ? nullptr : init_d_string(100);
  if (!scratch) scratch = own;
  for (uint32_t i = 0; scratch && i < c->rule_context->active_count; ++i) {
    const int32_t r = c->rule_context->active_rules[i];
    clear_d_string(scratch);
    if (object) get_catname_mcatobj(scratch, static_cast<uint32_t>(r), object);
    set_at_d_strings(c->active_names, i, scratch->buffer);
  }
  if (own) free_d_string(own);
  return found;
}

void clear_mcatobj_context(mcatobj_context *c) { clear_active_rules_mcatrules_context(c->rule_context); }

int32_t set_match_each_rule_mcatobj_context(mcatobj_context *c, int32_t value) {
  set_match_each_rule_mcatrules_context(c->rule_context, value);
  return 0;
}

int32_t set_matching_phrases_mcatobj_context(mcatobj_context *c, int32_t value) {
  set_matching_phrases_mcatrule_context(c->rule_context, value);
  return 0;
}

int32_t set_text_type_mcatobj_context(mcatobj_context *c, int32_t value) {
  set_text_type_mcatrules_context(c->rule_context, value);
  return 0;
}

int32_t set_anchor_individual_field_instances_mcatobj_context(mcatobj_context *c, int32_t value) {
  set_anchor_individual_field_instances_mcatrules_context(c->rule_context, value);
  return 0;
}

int32_t set_count_threshold_mcatobj_context(mcatobj_context *c, float threshold) {
  set_count_threshold_mcatrules_context(c->rule_context, threshold);
  return 1;
}

void set_use_alternate_spellings_mcatobj_context(mcatobj_context *c, int32_t value) {
  c->rule_context->use_alternate_spellings = value;
}

void set_keep_apos_mcatobj_context(mcatobj_context *c, int32_t value) {
  c->rule_context->keep_special_characters = value;
}

void set_keep_special_char_mcatobj_context(mcatobj_context *c, int32_t value) {
  c->rule_context->keep_special_characters = value;
}

void set_default_relevancy_cutoff_mcatobj_context(mcatobj_context *c, float cutoff) {
  c->default_relevancy_cutoff = cutoff;
}

void use_relevancy_cutoff_mcatobj_context(mcatobj_context *c, int32_t value) {
  c->use_relevancy_cutoff = static_cast<uint32_t>(value);
}

mcatrules_context *get_mcat_context_mcatobj_context(const mcatobj_context *c) {
  return c->rule_context;
}

int32_t add_xml_field_weighting_mcatobj_context(mcatobj_context *c, const char *field,
                                                float weight) {
  return add_xml_field_weighting_mcatrules_context(c->rule_context, field, weight);
}

int32_t add_ignore_tag_mcatobj_context(mcatobj_context *c, const char *tag) {
  return add_ignore_tag_mcatrules_context(c->rule_context, tag) > 0 ? 1 : 0;
}

int32_t parse_xml_field_weight_file_mcatobj_context(mcatobj_context *c, const char *path) {
  FILE *f = path ? fopen(path, "r") : nullptr;
  if (!f) return 0;
  d_string *line = init_d_string(256);
  int32_t ok = line ? 1 : 0;
  while (ok && d_string_fgets(line, f)) {
    char *colon = std::strchr(line->buffer, ':');
    const char *weight = colon ? colon + 1 : "";
    if (*weight == '\0') {
      ok = 0;
      break;
    }
    *colon = '\0';
    const float value = static_cast<float>(kx_strtod(weight, nullptr));
    if (!add_xml_field_weighting_mcatrules_context(c->rule_context, line->buffer, value)) ok = 0;
  }
  if (line) free_d_string(line);
  fclose(f);
  return ok;
}

void restore_mcatobj_context(mcatobj_context *c, const mcatobj_context *source) {
  mcatrules_context *to = c->rule_context;
  const mcatrules_context *from = source->rule_context;
  to->match_each_rule = from->match_each_rule;
  to->match_positions = from->match_positions;
  to->compute_weight = from->compute_weight;
  to->compute_weight_set = from->compute_weight_set;
  to->use_longest_match = from->use_longest_match;
  to->output_qualifier_terms = from->output_qualifier_terms;
  c->use_relevancy_cutoff = source->use_relevancy_cutoff;
  c->default_relevancy_cutoff = source->default_relevancy_cutoff;
}

// --- Engine -----------------------------------------------------------------

mcatobj_engine *init_mcatobj_engine() {
  auto *e = static_cast<mcatobj_engine *>(kx_alloc0(sizeof(mcatobj_engine)));
  if (!e) return nullptr;
  e->rule_engine = init_mcat_engine();
  e->context = init_mcatobj_context();
  e->input = init_mcatobj_input();
  e->scratch = init_d_string(100);
  if (!e->rule_engine || !e->context || !e->input || !e->scratch) {
    rm_mcatobj_engine(e, 0);
    return nullptr;
  }
  return e;
}

void rm_mcatobj_engine(mcatobj_engine *e, int32_t owner) {
  if (!e || e->owner != static_cast<uint32_t>(owner)) return;
  if (e->ref_count >= 2) {
    --e->ref_count;
    return;
  }
  if (e->rule_engine) rm_mcat_engine(e->rule_engine, owner);
  if (e->context) rm_mcatobj_context(e->context, owner);
  if (e->input) rm_mcatobj_input(e->input, owner);
  if (e->scratch) free_d_string(e->scratch);
  kx_free(e);
}

nxml_engine *get_nxml_engine_mcatobj_engine(const mcatobj_engine *e) {
  return e->rule_engine->xml_engine;
}

mcat_input *get_input_mcatobj_engine(const mcatobj_engine *e) { return e->rule_engine->input; }

mcatobj_input *get_default_input_mcatobj_engine(const mcatobj_engine *e) { return e->input; }

// --- Input ------------------------------------------------------------------

mcatobj_input *init_mcatobj_input() {
  auto *in = static_cast<mcatobj_input *>(kx_alloc0(sizeof(mcatobj_input)));
  if (!in) return nullptr;
  in->rule_input = init_mcat_input();
  if (!in->rule_input) {
    kx_free(in);
    return nullptr;
  }
  return in;
}

void rm_mcatobj_input(mcatobj_input *in, int32_t owner) {
  if (!in || in->owner != static_cast<uint32_t>(owner)) return;
  if (in->ref_count >= 2) {
    --in->ref_count;
    return;
  }
  rm_mcat_input(in->rule_input, owner);
  kx_free(in);
}

void set_type_mcatobj_input(mcatobj_input *in, const char *type) {
  set_type_mcat_input(in->rule_input, type);
}

void set_string_mcatobj_input(mcatobj_input *in, const char *text) {
  set_string_mcat_input(in->rule_input, text);
}

int32_t is_xml_mcatobj_input(const mcatobj_input *in) { return in->rule_input->xml; }
doc_xml *get_xml_data_mcatobj_input(const mcatobj_input *in) { return in->rule_input->tree; }
nxml_doc *get_nxml_data_mcatobj_input(const mcatobj_input *in) { return in->rule_input->doc; }

// --- Result -----------------------------------------------------------------

namespace {

template <typename T>
bool grow_cells(T **cells, uint32_t old_n, uint32_t n, T fill) {
  if (!mcat_tables::grow(cells, old_n, n)) return false;
  for (uint32_t i = old_n; i < n; ++i) (*cells)[i] = fill;
  return true;
}

}  // namespace

int32_t reserve_mcatobj_result(mcatobj_result *r, uint32_t n) {
  if (n <= r->capacity) return 1;
  const uint32_t m = mcat_tables::next_size(r->capacity, n);
  const uint32_t o = r->capacity;
  bool ok = grow_cells(&r->catids, o, m, kAbsent) && grow_cells(&r->name_offsets, o, m, kAbsent) &&
            grow_cells(&r->order, o, m, 0) && grow_cells(&r->weights, o, m, 0.0f) &&
            grow_cells(&r->above_cutoff, o, m, 1) && grow_cells(&r->rule_positions, o, m, kAbsent);
  for (int k = 0; ok && k < MCATOBJ_METADATA_KINDS; ++k)
    ok = grow_cells(&r->metadata[k].offsets, o, m, kAbsent);
  if (!ok) return 0;
  r->capacity = m;
  for (int k = 0; k < MCATOBJ_METADATA_KINDS; ++k) r->metadata[k].capacity = m;
  return 1;
}

mcatobj_result *init_mcatobj_result() {
  auto *r = static_cast<mcatobj_result *>(kx_alloc0(sizeof(mcatobj_result)));
  if (!r) return nullptr;
  r->name_buffer = init_d_string(1000);
  r->rule_result = init_mcat_result();
  bool ok = r->name_buffer && r->rule_result;
  for (int k = 0; ok && k < MCATOBJ_METADATA_KINDS; ++k)
    ok = (r->metadata[k].buffer = init_d_string(1000)) != nullptr;
  if (!ok || !reserve_mcatobj_result(r, 100)) {
    rm_mcatobj_result(r, 0);
    return nullptr;
  }
  return r;
}

void rm_mcatobj_result(mcatobj_result *r, int32_t owner) {
  if (!r || r->owner != static_cast<uint32_t>(owner)) return;
  if (r->ref_count >= 2) {
    --r->ref_count;
    return;
  }
  kx_free(r->catids);
  kx_free(r->name_offsets);
  if (r->name_buffer) free_d_string(r->name_buffer);
  for (auto &m : r->metadata) {
    kx_free(m.offsets);
    if (m.buffer) free_d_string(m.buffer);
  }
  kx_free(r->order);
  kx_free(r->weights);
  kx_free(r->above_cutoff);
  kx_free(r->rule_positions);
  if (r->rule_result) rm_mcat_result(r->rule_result, owner);
  kx_free(r);
}

void clear_mcatobj_result(mcatobj_result *r) { clear_mcat_result(r->rule_result); }

namespace {

// The result position of the k-th reported category, or -1.
int64_t position(uint32_t index, const mcatobj_result *r) {
  if (index >= r->nb_results || index >= r->capacity) return -1;
  const int32_t p = r->order[index];
  if (p < 0 || static_cast<uint32_t>(p) >= r->capacity) return -1;
  return p;
}

const char *text_at(const mcatobj_texts &t, int64_t p) {
  if (p < 0) return nullptr;
  const int32_t offset = t.offsets[p];
  if (offset < 0 || offset == kAbsent || static_cast<uint64_t>(offset) >= t.buffer->length)
    return nullptr;
  const char *s = t.buffer->buffer + offset;
  return *s ? s : nullptr;
}

const char *metadata(int kind, uint32_t index, const mcatobj_result *r) {
  return text_at(r->metadata[kind], position(index, r));
}

}  // namespace

int32_t get_external_catid_mcatobj_result(uint32_t index, const mcatobj_result *r) {
  const int64_t p = position(index, r);
  return p < 0 ? kAbsent : r->catids[p];
}

const char *get_external_stringid_mcatobj_result(uint32_t index, const mcatobj_result *r) {
  const int64_t p = position(index, r);
  if (p < 0) return nullptr;
  const int32_t offset = r->name_offsets[p];
  if (offset < 0 || static_cast<uint64_t>(offset) >= r->name_buffer->length) return nullptr;
  return r->name_buffer->buffer + offset;
}

const char *get_external_metadata_mcatobj_result(uint32_t i, const mcatobj_result *r) {
  return metadata(0, i, r);
}
const char *get_external_uniqueid_metadata_mcatobj_result(uint32_t i, const mcatobj_result *r) {
  return metadata(1, i, r);
}
const char *get_external_comments_metadata_mcatobj_result(uint32_t i, const mcatobj_result *r) {
  return metadata(2, i, r);
}
const char *get_external_related_links_metadata_mcatobj_result(uint32_t i,
                                                               const mcatobj_result *r) {
  return metadata(3, i, r);
}
const char *get_external_author_metadata_mcatobj_result(uint32_t i, const mcatobj_result *r) {
  return metadata(4, i, r);
}
const char *get_external_creation_date_metadata_mcatobj_result(uint32_t i,
                                                               const mcatobj_result *r) {
  return metadata(5, i, r);
}
const char *get_external_modification_date_metadata_mcatobj_result(uint32_t i,
                                                                   const mcatobj_result *r) {
  return metadata(6, i, r);
}
const char *get_external_rule_status_metadata_mcatobj_result(uint32_t i, const mcatobj_result *r) {
  return metadata(7, i, r);
}

float get_external_relevancy_mcatobj_result(uint32_t index, const mcatobj_result *r) {
  const int64_t p = position(index, r);
  return p < 0 ? 0.0f : r->weights[p];
}

void get_external_relevancy_mcatobj_result2(float *out, uint32_t index, const mcatobj_result *r) {
  *out = get_external_relevancy_mcatobj_result(index, r);
}

int32_t get_is_above_relevancy_cutoff_mcatobj_result(uint32_t index, const mcatobj_result *r) {
  const int64_t p = position(index, r);
  return p < 0 ? 1 : r->above_cutoff[p];
}

namespace {
// The rule-result position of the k-th reported category, or -1.
int64_t rule_position(uint32_t index, const mcatobj_result *r) {
  const int64_t p = position(index, r);
  if (p < 0) return -1;
  const int32_t j = r->rule_positions[p];
  return j < 0 || j == kAbsent ? -1 : j;
}
}  // namespace

int32_t get_nb_matches_in_rule_mcatobj_result(const mcatobj_result *r, uint32_t index) {
  const int64_t j = rule_position(index, r);
  return j < 0 ? 0 : get_nb_matches_in_rule_mcatrules_result(r->rule_result, static_cast<uint32_t>(j));
}

void get_rule_matchpos_mcatobj_result(int32_t *start, int32_t *end, uint32_t index,
                                      uint32_t match, const mcatobj_result *r) {
  *start = 0;
  *end = 0;
  const int64_t j = rule_position(index, r);
  if (j >= 0)
    get_rule_matchpos_mcatrules_result(start, end, static_cast<uint32_t>(j), match, r->rule_result);
}

int32_t get_nb_matching_rule_terms_mcatobj_result(const mcatobj_result *r, uint32_t index) {
  const int64_t j = rule_position(index, r);
  return j < 0 ? 0 : get_nb_matching_rule_terms_mcat_result(r->rule_result, static_cast<uint32_t>(j));
}

int32_t get_matching_rule_term_pos_mcatobj_result(const mcatobj_result *r, uint32_t index,
                                                  uint32_t term) {
  const int64_t j = rule_position(index, r);
  if (j < 0) return -1;
  const int32_t v =
      get_matching_rule_term_pos_mcat_result(r->rule_result, static_cast<uint32_t>(j), term);
  return v == kAbsent ? -1 : v;
}

int32_t get_internal_id_mcatobj_result(const mcatobj_result *r, uint32_t position) {
  return get_internal_id_mcat_result(r->rule_result, position);
}

float get_rule_weight_mcatobj_result(const mcatobj_result *r, uint32_t position) {
  const mcat_result *rr = r->rule_result;
  return position < rr->rule_capacity ? rr->rule_weights[position] : 0.0f;
}

void get_matchpos_mcatobj_result(int32_t *start, int32_t *end, uint32_t match,
                                 const mcatobj_result *r) {
  *start = 0;
  *end = 0;
  get_matchpos_mcat_result(start, end, match, r->rule_result);
}

uint32_t get_nb_rules_mcatobj_result(const mcatobj_result *r) {
  return get_nb_rules_mcat_result(r->rule_result);
}

uint32_t nb_matched_phrases_mcatobj_result(const mcatobj_result *r) {
  return nb_matched_phrases_mcatrules_result(r->rule_result);
}

const char *get_matched_phrases_mcatobj_result(const mcatobj_result *r) {
  return get_matched_phrases_mcatrules_result(r->rule_result);
}

mcat_result *get_mcat_result_mcatobj_result(const mcatobj_result *r) { return r->rule_result; }
