#include "categories/mcatobj/mcatobj.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "categories/mcatobj/mcatobj_match.h"
#include "categories/mcatobj/mcatobj_thsrs.h"
#include "categories/mcatrules/driver.h"
#include "categories/mcatrules/field_manager.h"
#include "categories/mcatrules/matchpos.h"
#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_result.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/wcat/wcat.h"
#include "encodings/kx_encoding.h"
#include "encodings/unicode/case_mapping.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/static_d_strings.h"
#include "foundation/static_hash.h"
#include "foundation/tables.h"
#include "tokenize/fpat.h"
#include "tokenize/fpat_words.h"
#include "foundation/two_dim_tables.h"

namespace {

constexpr int32_t kAbsent = 100000000;

// The object's metadata tables in the result's order of kinds.
const static_d_strings *metadata_table(const mcatobj *o, int kind) {
  const static_d_strings *t[MCATOBJ_METADATA_KINDS] = {
      o->descriptions,   o->unique_ids,     o->comments,           o->related_links,
      o->authors,        o->creation_dates, o->modification_dates, o->rule_statuses};
  return t[kind];
}

// Appends the text and its NUL; the text's offset.
int32_t append_text(d_string *buffer, const char *text) {
  const uint64_t at = buffer->length;
  memcat_d_string(buffer, text, std::strlen(text) + 1);
  return static_cast<int32_t>(at);
}

void reset_result(mcatobj_result *r) {
  r->nb_results = 0;
  clear_d_string(r->name_buffer);
  for (auto &m : r->metadata) clear_d_string(m.buffer);
}

// The category of a rule-result entry, or -1 for a rule the object has not.
int64_t category_of(const mcatobj *o, int32_t rule) {
  if (rule < 0 || static_cast<uint32_t>(rule) >= o->nb_rules || !o->rule_categories) return -1;
  const uint32_t c = o->rule_categories[rule];
  return c < o->nb_cats ? static_cast<int64_t>(c) : -1;
}

const char *name_of(const mcatobj *o, uint32_t c) {
  if (c >= o->nb_cats || !o->name_offsets || o->name_offsets[c] >= o->names_len) return "";
  return o->name_buffer + o->name_offsets[c];
}

float factor(const df_tab *t, uint32_t c, float otherwise) {
  const float *cell = t ? get_at_df_tab(t, c) : nullptr;
  return cell ? *cell : otherwise;
}

// Steps 4 to 6 of matching: the n rule-result entries as categories.
uint32_t categories_of(mcatobj_result *result, uint32_t n, const mcatobj *o,
                       const mcatobj_context *context, bool with_metadata) {
  reset_result(result);
  const mcat_result *rr = result->rule_result;
  const int32_t mode = context->rule_context->compute_weight;
  uint32_t kept = 0;
  for (uint32_t j = 0; j < n && j < rr->rule_count; ++j) {
    const int64_t found = category_of(o, rr->rule_ids[j]);
    if (found < 0) continue;
    const auto c = static_cast<uint32_t>(found);
    if (o->excluded && o->excluded[c] != 0) continue;
    if (!reserve_mcatobj_result(result, kept + 1)) break;
    const uint32_t i = kept++;
    result->catids[i] = o->external_catids[c];
    result->rule_positions[i] = static_cast<int32_t>(j);
    result->name_offsets[i] = append_text(result->name_buffer, name_of(o, c));
    for (int k = 0; k < MCATOBJ_METADATA_KINDS; ++k) {
      const static_d_strings *t = with_metadata ? metadata_table(o, k) : nullptr;
      if (t) {
        const char *text = get_at_static_d_strings(c, t);
        result->metadata[k].offsets[i] = append_text(result->metadata[k].buffer, text ? text : "");
      } else {
        result->metadata[k].offsets[i] = kAbsent;
      }
    }
    // A match without weights answers the neutral weight and flag.
    result->weights[i] = 0.0f;
    result->above_cutoff[i] = 1;
    if (mode != 0) {
      const float r = rr->rule_weights[j];
      const float w = o->weight_model == 1
                          ? static_cast<float>(o->bias) * factor(o->bias_factors, c, 0.0f) +
                                r * factor(o->rule_weight_factors, c, 1.0f)
                          : r;
      result->weights[i] = w;
      if (o->cutoff_model == 1) {
        float u = factor(o->cutoffs, c, 0.0f);
        if (u == 0.0f) u = context->default_relevancy_cutoff;
        if (u == 0.0f) u = o->default_cutoff;
        if (w < u) result->above_cutoff[i] = 0;
      }
    }
    result->order[i] = static_cast<int32_t>(i);
  }
  if (o->weight_model == 0 || mode == 0) {
    result->nb_results = kept;
    return kept;
  }
  // Equal weights keep their rule-result order.
  std::vector<int32_t> ranked(result->order, result->order + kept);
  std::stable_sort(ranked.begin(), ranked.end(), [result](int32_t a, int32_t b) {
    return compare_by_first(&result->weights[a], &result->weights[b]) < 0;
  });
  uint32_t taken = 0;
  for (int32_t p : ranked)
    if (context->use_relevancy_cutoff == 0 || result->above_cutoff[p] == 1)
      result->order[taken++] = p;
  result->nb_results = taken;
  return taken;
}

}  // namespace

mcatobj *init_mcatobj() {
  register_wcat_services();
  return static_cast<mcatobj *>(kx_alloc0(sizeof(mcatobj)));
}

void rm_mcatobj(mcatobj *o, int32_t owner) {
  if (!o || o->owner != owner) return;
  if (o->ref_count > 1) {
    --o->ref_count;
    return;
  }
  kx_free(o->external_catids);
  kx_free(o->name_offsets);
  kx_free(o->name_buffer);
  if (o->name_index) rm_static_hash_string(o->name_index, owner);
  if (o->rule_set) rm_mcatrules(o->rule_set, owner);
  if (o->thesaurus_part) rm_mcatobj_thsrs(o->thesaurus_part, owner);
  for (d_strings *t : {o->rule_texts, o->expansions, o->custom_expansions})
    if (t) rm_d_strings(t, 0);
  kx_free(o->has_custom_expansion);
  kx_free(o->rule_categories);
  if (o->case_map) rm_case_mapping(o->case_map, 0);
  if (o->punc_map) rm_uni_punc_mapping(o->punc_map, 0);
  for (df_tab *t : {o->bias_factors, o->rule_weight_factors, o->cutoffs})
    if (t) free_df_tab(t);
  for (static_d_strings *t : {o->descriptions, o->unique_ids, o->comments, o->related_links,
                              o->authors, o->creation_dates, o->modification_dates,
                              o->rule_statuses})
    if (t) rm_static_d_strings(t, 0);
  if (o->term_normalization_factors) rm_static_hash_string(o->term_normalization_factors, 0);
  kx_free(o->threshold_flags);
  kx_free(o->excluded);
  kx_free(o);
}

void inc_refcount_mcatobj(mcatobj *o) {
  if (o) ++o->ref_count;
}

uint32_t match_mcatobj(mcatobj_result *result, mcatobj_input *input, const mcatobj *o,
                       mcatobj_context *context, mcatobj_engine *engine) {
  if (!o || !o->rule_set) return 0;
  if (!context->rule_context->compute_weight_set)
    set_compute_weight_mcatobj_context(context, o->rule_set->default_weight_mode);
  const uint32_t n =
      match_mcatrules_2(result->rule_result, input->rule_input, o->rule_set, context->rule_context,
                        engine->rule_engine, o->case_map, 0, o->punc_map,
                        o->term_normalization_factors);
  return categories_of(result, n, o, context, true);
}

uint32_t matchpos_mcatobj_real(mcatobj_result *result, const char *text, const mcatobj *o,
                               mcatobj_context *context, mcatobj_engine *engine, int32_t ignore) {
  if (!o || !o->rule_set) return 0;
  const uint32_t n =
      ignore ? matchpos_mcatrules_ignore_mcat(result->rule_result, text, o->rule_set,
                                              context->rule_context, engine->rule_engine,
                                              o->term_normalization_factors, o->case_map)
             : matchpos_mcatrules(result->rule_result, text, o->rule_set, context->rule_context,
                                  engine->rule_engine, o->term_normalization_factors, o->case_map);
  return categories_of(result, n, o, context, false);
}

uint32_t matchpos_mcatobj(mcatobj_result *result, const char *text, const mcatobj *o,
                          mcatobj_context *context, mcatobj_engine *engine) {
  return matchpos_mcatobj_real(result, text, o, context, engine, 0);
}

uint32_t matchpos_mcatobj_ignore_mcat(mcatobj_result *result, const char *text, const mcatobj *o,
                                      mcatobj_context *context, mcatobj_engine *engine) {
  return matchpos_mcatobj_real(result, text, o, context, engine, 1);
}

uint32_t match_multiple_mcatobj(mcatobj_result *result, nxml_doc *document, int32_t compute_weight,
                                uint32_t count, mcatobj *const *objects, mcatobj_engine *engine) {
  mcatrules_context *rc = engine->context->rule_context;
  rc->compute_weight = compute_weight;
  mcat_input *input = init_mcat_input();
  if (!input) return 0;
  nxml_doc *own = input->doc;
  if (document) {
    input->xml = 1;
    input->doc = document;
  }
  struct triple {
    float cells[3];  // object, rule, weight
  };
  std::vector<triple> triples;
  for (uint32_t j = 0; j < count; ++j) {
    const mcatobj *o = objects[j];
    if (!o || !o->rule_set) continue;
    const uint32_t n = match_mcatrules_2(result->rule_result, input, o->rule_set, rc,
                                         engine->rule_engine, nullptr, 0, nullptr,
                                         o->term_normalization_factors);
    const mcat_result *rr = result->rule_result;
    for (uint32_t k = 0; k < n && k < rr->rule_count; ++k)
      triples.push_back({{static_cast<float>(j), static_cast<float>(rr->rule_ids[k]),
                          compute_weight ? rr->rule_weights[k] : 0.0f}});
  }
  input->doc = own;  // the document stays the caller's
  rm_mcat_input(input, 0);
  std::stable_sort(triples.begin(), triples.end(), [](const triple &a, const triple &b) {
    return compare_mcat(a.cells, b.cells) < 0;
  });
  reset_result(result);
  uint32_t k = 0;
  for (const triple &t : triples) {
    const mcatobj *o = objects[static_cast<uint32_t>(t.cells[0])];
    const int64_t c = category_of(o, static_cast<int32_t>(t.cells[1]));
    if (c < 0 || !reserve_mcatobj_result(result, k + 1)) continue;
    result->catids[k] = o->external_catids[c];
    result->name_offsets[k] = append_text(result->name_buffer, name_of(o, static_cast<uint32_t>(c)));
    for (auto &m : result->metadata) m.offsets[k] = kAbsent;
    result->weights[k] = 0.0f;
    result->above_cutoff[k] = 1;
    result->rule_positions[k] = kAbsent;
    result->order[k] = static_cast<int32_t>(k);
    ++k;
  }
  result->nb_results = k;
  return k;
}

uint32_t match_thesaurus_mcatobj(dl_tab *positions, d_string *names, const char *text,
                                 const mcatobj *o, mcatobj_engine *) {
  clear_d_string(names);
  if (!o || !o->thesaurus_part || !o->thesaurus_part->term_patterns || !text) return 0;
  const mcatobj_thsrs *t = o->thesaurus_part;
  dl_tab *words = init_dl_tab(100), *bytes = init_dl_tab(100), *classes = init_dl_tab(100);
  d_string *work = init_d_string(100);
  fpat_engine *fe = init_fpat_engine();
  uint32_t found = 0;
  if (words && bytes && classes && work && fe) {
    const int64_t length = static_cast<int64_t>(std::strlen(text));
    const int32_t n = match_word_string_fpat(words, bytes, work, classes, text, 1, t->term_patterns, fe);
    for (int32_t m = 0; m < n; ++m) {
      const int32_t start = get_at_dl_tab(bytes, 2 * m), end = get_at_dl_tab(bytes, 2 * m + 1);
      if (static_cast<int64_t>(end) - start + 1 != length) continue;
      // The pattern set numbers its terms itself; the list number is the
      // term's number in its information table.
      const int32_t cls = get_at_dl_tab(classes, m);
      const int32_t list = has_num_info_fpat(t->term_patterns) ? get_num_info_fpat(cls, t->term_patterns)
                                                               : cls - 1;
      if (list < 0 || !t->category_lists || static_cast<uint32_t>(list) >= t->category_lists->nb_rows)
        continue;
      const uint32_t size = get_row_size_static_dl2_tab(t->category_lists, list);
      for (uint32_t i = 0; i < size; ++i) {
        const uint32_t c = get_at_static_dl2_tab(t->category_lists, list, i);
        set_at_dl_tab(positions, 2 * found, start);
        set_at_dl_tab(positions, 2 * found + 1, end);
        memcat_d_string(names, name_of(o, c), std::strlen(name_of(o, c)) + 1);
        ++found;
      }
    }
  }
  if (words) free_dl_tab(words);
  if (bytes) free_dl_tab(bytes);
  if (classes) free_dl_tab(classes);
  if (work) free_d_string(work);
  if (fe) rm_fpat_engine(fe, 0);
  return found;
}

uint32_t get_nb_cats_mcatobj(const mcatobj *o) { return o ? o->nb_cats : 0; }

int32_t get_catname_mcatobj(d_string *out, uint32_t c, const mcatobj *o) {
  clear_d_string(out);
  if (!o || c >= o->nb_cats) return 0;
  strcpy_d_string(out, name_of(o, c));
  return 1;
}

int32_t get_rule_mcatobj(d_string *out, uint32_t c, const mcatobj *o) {
  clear_d_string(out);
  if (!o || c >= o->nb_cats) return 0;
  if (o->keep_expansions && o->rule_texts) get_at_d_strings(out, o->rule_texts, c);
  return 1;
}

namespace {
// A category's custom expansion when it has one, else its kept expansion
// list; empty when expansions are not kept.
const char *expansion_of(const mcatobj *o, uint32_t c) {
  if (!o->keep_expansions) return "";
  if (o->has_custom_expansion && c < o->nb_rules && o->has_custom_expansion[c] && o->custom_expansions)
    return get_at_d_strings(nullptr, o->custom_expansions, c);
  return o->expansions ? get_at_d_strings(nullptr, o->expansions, c) : "";
}
}  // namespace

int32_t get_expansion_mcatobj(d_string *out, uint32_t c, const mcatobj *o) {
  clear_d_string(out);
  if (!o || c >= o->nb_cats) return 0;
  strcpy_d_string(out, expansion_of(o, c));
  return 1;
}

uint32_t get_all_rulenames_mcatobj(d_strings *out, const mcatobj *o) {
  if (!o) return 0;
  for (uint32_t c = 0; c < o->nb_cats; ++c) set_at_d_strings(out, c, name_of(o, c));
  return o->nb_cats;
}

namespace {

// Pops references off the stack until none is left, appending each plain
// item once; references already seen are not followed again, so lists that
// name each other end.
void resolve(d_string *out, const mcatobj *o, std::vector<std::string> stack,
             std::unordered_set<std::string> &seen) {
  bool first = out->length == 0;
  while (!stack.empty()) {
    const std::string ref = stack.back();
    stack.pop_back();
    const uint32_t c = get_info_static_hash_string(ref.c_str() + 1, o->name_index);
    if (c == static_cast<uint32_t>(kAbsent) || c >= o->nb_cats) continue;
    const std::string list = expansion_of(o, c);
    size_t from = 0;
    while (from <= list.size()) {
      size_t comma = list.find(',', from);
      if (comma == std::string::npos) comma = list.size();
      std::string item = list.substr(from, comma - from);
      from = comma + 1;
      if (item.empty() || !seen.insert(item).second) continue;
      if (item[0] == '@') {
        stack.push_back(item);
      } else {
        if (!first) d_string_add_char(out, ',');
        strcat_d_string(out, item.c_str());
        first = false;
      }
    }
  }
}

}  // namespace

int32_t get_rule_expansion_str_mcatobj(d_string *out, const char *name, const mcatobj *o,
                                       mcatobj_engine *) {
  clear_d_string(out);
  if (!o || !o->name_index || !name) return 0;
  const uint32_t c = get_info_static_hash_string(name, o->name_index);
  if (c == static_cast<uint32_t>(kAbsent) || c >= o->nb_cats) return 0;
  if (o->has_custom_expansion && c < o->nb_rules && o->has_custom_expansion[c] && o->custom_expansions) {
    strcpy_d_string(out, get_at_d_strings(nullptr, o->custom_expansions, c));
    return 1;
  }
  if (!o->rule_set || o->rule_set->macro_level_count <= 1) {
    strcpy_d_string(out, o->keep_expansions && o->expansions ? get_at_d_strings(nullptr, o->expansions, c) : "");
    return 1;
  }
  std::unordered_set<std::string> seen{std::string("@") + name};
  resolve(out, o, {std::string("@") + name}, seen);
  // A name that resolved is found, however many levels it took.
  return 1;
}

int32_t get_rules_expansion_str_mcatobj(d_string *out, const mcatobj *o,
                                        const mcatobj_context *context, mcatobj_engine *engine) {
  clear_d_string(out);
  if (!o) return 0;
  const mcatrules_context *rc = context->rule_context;
  if (rc->active_count == 1) {
    const int32_t r = rc->active_rules[0];
    const int64_t c = category_of(o, r);
    return c < 0 ? 0 : get_rule_expansion_str_mcatobj(out, name_of(o, static_cast<uint32_t>(c)), o, engine);
  }
  if (!o->name_index) return 0;
  std::vector<std::string> stack;
  std::unordered_set<std::string> seen;
  for (uint32_t i = 0; i < rc->active_count; ++i) {
    const int64_t c = category_of(o, rc->active_rules[i]);
    if (c < 0) continue;
    std::string ref = std::string("@") + name_of(o, static_cast<uint32_t>(c));
    if (seen.insert(ref).second) stack.push_back(ref);
  }
  resolve(out, o, stack, seen);
  return 0;
}

void display_mcatobj(FILE *stream, const mcatobj *o) {
  fprintf(stream, "MCATOBJ: %d categories\n", static_cast<int>(o->nb_cats));
  d_string *rule = init_d_string(100), *expansion = init_d_string(100);
  for (uint32_t c = 0; rule && expansion && c < o->nb_cats; ++c) {
    get_rule_mcatobj(rule, c, o);
    get_expansion_mcatobj(expansion, c, o);
    fprintf(stream, "[%d,%s]: %s --- %s\n", static_cast<int>(c), name_of(o, c), rule->buffer,
            expansion->buffer);
  }
  if (rule) free_d_string(rule);
  if (expansion) free_d_string(expansion);
}

void set_longest_match_config_file_mcatobj(mcatobj *o, const char *path) {
  if (o && o->rule_set && o->rule_set->field_manager)
    load_use_longest_match_config_file_field_manager(o->rule_set->field_manager, path);
}

int32_t get_anchor_individual_field_instances_mcatobj(const mcatobj *o) {
  if (!o || !o->rule_set || !o->rule_set->field_manager) return 0;
  return o->rule_set->field_manager->anchor_individual_field_instances;
}

void set_term_normalization_factors_mcatobj(mcatobj *o, static_hash_string *factors) {
  if (o->term_normalization_factors) rm_static_hash_string(o->term_normalization_factors, 0);
  o->term_normalization_factors = factors;
}

uint32_t set_encoding_mcatobj(mcatobj *o, const char *name) {
  o->encoding = str_to_id_kx_encoding(name);
  return o->encoding;
}

uint32_t get_encoding_mcatobj(const mcatobj *o) { return o->encoding; }

int compare_by_first(const void *a, const void *b) {
  const float x = *static_cast<const float *>(a), y = *static_cast<const float *>(b);
  return x > y ? -1 : (x < y ? 1 : 0);
}

int compare_mcat(const void *a, const void *b) {
  return compare_by_first(static_cast<const float *>(a) + 2, static_cast<const float *>(b) + 2);
}
