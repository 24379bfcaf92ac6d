#include "categories/mcatobj/mcatobj_file.h"

#include <cstring>
#include <string>

#include "categories/mcatobj/mcatobj.h"
#include "categories/mcatobj/mcatobj_thsrs.h"
#include "categories/mcatrules/mcat_io.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/mcatrules/work_files.h"
#include "encodings/unicode/case_mapping.h"
#include "foundation/binio.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/static_d_strings.h"
#include "foundation/static_hash.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"

using namespace mcat_io;

namespace {

constexpr int32_t kAbsent = 100000000;

void write_flagged_strings(FILE *stream, const static_d_strings *t) {
  kx_write_int32_t(stream, t ? 1 : 0);
  if (t) write_static_d_strings(stream, t);
}

void write_expansions(FILE *stream, const mcatobj *o, int32_t version) {
  kx_write_int32_t(stream, o->keep_expansions);
  if (!o->keep_expansions) return;
  d_strings *empty = nullptr;
  auto table = [&](d_strings *t) -> d_strings * {
    if (t) return t;
    if (!empty) empty = init_d_strings(1);
    return empty;
  };
  write_d_strings(stream, table(o->rule_texts));
  write_d_strings(stream, table(o->expansions));
  if (version >= 5) {
    const bool custom = o->has_custom_expansion && o->custom_expansions;
    if (version >= 6) kx_write_int32_t(stream, custom ? 1 : 0);
    if (custom) {
      write_bytes(stream, o->has_custom_expansion, o->nb_rules);
      write_d_strings(stream, o->custom_expansions);
    } else if (version == 5) {
      // No presence flag in this version: no category has one.
      for (uint32_t r = 0; r < o->nb_rules; ++r) kx_write_int8_t(stream, 0);
      write_d_strings(stream, table(nullptr));
    }
  }
  if (empty) rm_d_strings(empty, 0);
}

void write_version(FILE *stream, const mcatobj *o, int32_t v, int32_t ignore_concepts) {
  kx_write_int32_t(stream, MCATOBJ_TYPE);
  kx_write_int32_t(stream, v);
  kx_write_int32_t(stream, static_cast<int32_t>(o->nb_cats));
  write_cells(stream, o->external_catids, o->nb_cats);
  write_cells(stream, reinterpret_cast<const int32_t *>(o->name_offsets), o->nb_cats);
  kx_write_int32_t(stream, static_cast<int32_t>(o->names_len));
  write_bytes(stream, reinterpret_cast<const unsigned char *>(o->name_buffer), o->names_len);
  if (v >= 4) {
    static_hash_string *empty = o->name_index ? nullptr : init_static_hash_string();
    write_static_hash_string(stream, o->name_index ? o->name_index : empty);
    if (empty) rm_static_hash_string(empty, 0);
  }
  kx_write_int32_t(stream, static_cast<int32_t>(o->nb_rules));
  write_cells(stream, reinterpret_cast<const int32_t *>(o->rule_categories), o->nb_rules);
  if (ignore_concepts && v != 7)
    write_mcatrules_ignore_concepts(stream, o->rule_set);
  else
    write_mcatrules(stream, o->rule_set);
  if (v == 1) return;
  if (o->thesaurus_part) {
    kx_write_int32_t(stream, MCATOBJ_THSRS_TYPE);
    write_mcatobj_thsrs(stream, o->thesaurus_part);
  } else {
    kx_write_int32_t(stream, kAbsent);
  }
  write_expansions(stream, o, v);
  if (v < 7) return;
  kx_write_int32_t(stream, o->case_map ? 1 : 0);
  if (o->case_map) write_case_mapping(stream, o->case_map);
  if (v < 8) return;
  kx_write_int32_t(stream, o->weight_model);
  if (o->weight_model) {
    kx_write_int32_t(stream, static_cast<int32_t>(o->bias));
    df_tab *none = (!o->bias_factors || !o->rule_weight_factors) ? init_df_tab(0) : nullptr;
    write_df_tab(stream, o->bias_factors ? o->bias_factors : none);
    write_df_tab(stream, o->rule_weight_factors ? o->rule_weight_factors : none);
    if (none) free_df_tab(none);
  }
  if (v < 9) return;
  kx_write_int32_t(stream, o->punc_map ? 1 : 0);
  if (o->punc_map) write_uni_punc_mapping(stream, o->punc_map);
  if (v < 10) return;
  write_flagged_strings(stream, o->descriptions);
  if (v < 11) return;
  kx_write_int32_t(stream, o->cutoff_model);
  if (o->cutoff_model) {
    kx_write_float(stream, o->default_cutoff);
    df_tab *none = o->cutoffs ? nullptr : init_df_tab(0);
    write_df_tab(stream, o->cutoffs ? o->cutoffs : none);
    if (none) free_df_tab(none);
  }
  if (v < 12) return;
  kx_write_int32_t(stream, o->term_normalization_factors ? 1 : 0);
  if (o->term_normalization_factors) write_static_hash_string(stream, o->term_normalization_factors);
  if (v < 13) return;
  for (const static_d_strings *t : {o->unique_ids, o->comments, o->related_links, o->authors,
                                    o->creation_dates, o->modification_dates})
    write_flagged_strings(stream, t);
  if (v == 14) {
    for (uint32_t r = 0; r < o->nb_rules; ++r)
      kx_write_int32_t(stream, o->threshold_flags ? o->threshold_flags[r] : 0);
    return;
  }
  if (v < 15) return;
  kx_write_int32_t(stream, o->threshold_flags ? 1 : 0);
  if (o->threshold_flags) write_cells(stream, o->threshold_flags, o->nb_rules);
  if (v < 16) return;
  kx_write_int32_t(stream, o->excluded ? 1 : 0);
  if (o->excluded) write_cells(stream, o->excluded, o->nb_rules);
  if (v < 17) return;
  write_flagged_strings(stream, o->rule_statuses);
  if (v < 18) return;
  kx_write_int32_t(stream, static_cast<int32_t>(o->encoding));
}

}  // namespace

int32_t mcatobj_version_for_date(int32_t d) {
  if (d == 0 || d >= 20080125) return 18;
  if (d >= 20070322) return 17;
  if (d > 20070130) return 16;
  if (d > 20061017) return 15;
  if (d > 20061010) return 7;
  if (d > 20060223) return 13;
  if (d > 20060103) return 12;
  if (d > 20051219) return 11;
  if (d > 20050509) return 10;
  if (d > 20040908) return 9;
  if (d >= 20030924) return 8;
  return 7;
}

void write_mcatobj_real(FILE *stream, const mcatobj *o, int32_t ignore_concepts) {
  write_version(stream, o, mcatobj_version_for_date(get_kx_write_time_stamp()), ignore_concepts);
}

void write_mcatobj(FILE *stream, const mcatobj *o) { write_mcatobj_real(stream, o, 0); }
void write_mcatobj_ignore_concepts(FILE *stream, const mcatobj *o) { write_mcatobj_real(stream, o, 1); }
void write_mcatobj_5(FILE *stream, const mcatobj *o) { write_version(stream, o, 5, 0); }

void save_mcatobj(FILE *stream, const mcatobj *o) {
  write_file_type(stream, 1, MCATOBJ_TYPE);
  write_mcatobj_real(stream, o, 0);
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// A flag word of a flagged part: false for anything but 0 and 1.
bool read_flag(FILE *stream, int32_t *flag) {
  return read_word(stream, flag) && (*flag == 0 || *flag == 1);
}

bool read_flagged_strings(FILE *stream, static_d_strings **slot) {
  int32_t flag;
  if (!read_flag(stream, &flag)) return false;
  if (flag == 1 && !(*slot = read_static_d_strings(stream))) return false;
  return true;
}

// A float table as write_df_tab writes it, every word required (the table
// reader of the foundation takes a count missing at the end for 0).
bool read_floats_table(FILE *stream, df_tab **slot) {
  uint32_t n = 0;
  float *cells = nullptr;
  if (!read_count(stream, &n, 4) || !read_floats(stream, n, &cells)) return false;
  *slot = init_df_tab(n);
  if (*slot && n) std::memcpy((*slot)->cells, cells, 4ull * n);
  kx_free(cells);
  return *slot != nullptr;
}

// An int table as write_dl_tab writes it, every word required.
dl_tab *read_int_table(FILE *stream) {
  uint32_t n = 0;
  int32_t *cells = nullptr;
  if (!read_count(stream, &n, 4) || !read_cells(stream, n, &cells)) return nullptr;
  dl_tab *t = init_dl_tab(n);
  if (t && n) std::memcpy(t->cells, cells, 4ull * n);
  kx_free(cells);
  return t;
}

bool read_rule_cells(FILE *stream, const mcatobj *o, int32_t **slot) {
  return read_cells(stream, o->nb_rules, slot, 1);
}

bool lists_below(const mcatobj_thsrs *t, uint32_t limit) {
  const static_dl2_tab *l = t->category_lists;
  for (uint32_t r = 0; r < l->nb_rows; ++r)
    for (uint32_t i = 0; i < get_row_size_static_dl2_tab(l, r); ++i)
      if (get_at_static_dl2_tab(l, r, i) >= limit) return false;
  return true;
}

bool read_case_map(FILE *stream, mcatobj *o) {
  int32_t flag, code;
  if (!read_flag(stream, &flag)) return false;
  if (flag == 0) return true;
  if (!read_word(stream, &code)) return false;
  if (code != CASE_MAPPING_TYPE) return true;  // nothing more of this part
  dl_tab *lower = read_int_table(stream);
  dl_tab *upper = lower ? read_int_table(stream) : nullptr;
  case_mapping *m = upper ? init_case_mapping() : nullptr;
  if (!m) {
    if (lower) free_dl_tab(lower);
    if (upper) free_dl_tab(upper);
    return false;
  }
  // Matching looks code points up without bounds: short tables are padded.
  dl_tab_adjust_size(lower, CASE_MAPPING_SLOTS);
  dl_tab_adjust_size(upper, CASE_MAPPING_SLOTS);
  free_dl_tab(m->lower);
  free_dl_tab(m->upper);
  m->lower = lower;
  m->upper = upper;
  o->case_map = m;
  return true;
}

bool read_punc_map(FILE *stream, mcatobj *o) {
  int32_t flag, code, count;
  if (!read_flag(stream, &flag)) return false;
  if (flag == 0) return true;
  if (!read_word(stream, &code)) return false;
  if (code != UNI_PUNC_MAPPING_TYPE) return true;
  if (!read_word(stream, &count)) return false;
  dl_tab *table = read_int_table(stream);
  uni_punc_mapping *m = table ? init_uni_punc_mapping() : nullptr;
  if (!m) {
    if (table) free_dl_tab(table);
    return false;
  }
  if (m->table) free_dl_tab(m->table);
  m->table = table;
  m->count = count;
  o->punc_map = m;
  return true;
}

bool read_expansions(FILE *stream, mcatobj *o, int32_t v) {
  int32_t keep;
  if (!read_word(stream, &keep)) return false;
  o->keep_expansions = keep != 0 ? 1 : 0;
  if (!keep) return true;
  if (!(o->rule_texts = read_d_strings(nullptr, stream))) return false;
  if (!(o->expansions = read_d_strings(nullptr, stream))) return false;
  if (v < 5) return true;
  int32_t flag = 1;
  if (v >= 6 && !read_flag(stream, &flag)) return false;
  if (flag == 0) return true;
  if (!read_bytes(stream, o->nb_rules, &o->has_custom_expansion)) return false;
  if (!o->has_custom_expansion) o->has_custom_expansion = static_cast<unsigned char *>(kx_alloc0(1));
  return (o->custom_expansions = read_d_strings(nullptr, stream)) != nullptr;
}


bool read_body(FILE *stream, mcatobj *o, int32_t v) {
  if (!read_count(stream, &o->nb_cats, 8)) return false;
  if (!read_cells(stream, o->nb_cats, &o->external_catids, 1)) return false;
  int32_t *offsets = nullptr;
  if (!read_cells(stream, o->nb_cats, &offsets, 1)) return false;
  o->name_offsets = reinterpret_cast<uint32_t *>(offsets);
  if (!read_count(stream, &o->names_len, 1)) return false;
  unsigned char *names = nullptr;
  if (!read_bytes(stream, o->names_len, &names)) return false;
  // One byte more, so that every name ends inside the buffer.
  o->name_buffer = static_cast<char *>(kx_alloc0(o->names_len + 1));
  if (!o->name_buffer) {
    kx_free(names);
    return false;
  }
  if (names) std::memcpy(o->name_buffer, names, o->names_len);
  kx_free(names);
  for (uint32_t c = 0; c < o->nb_cats; ++c)
    if (o->name_offsets[c] >= o->names_len) return false;
  if (v >= 4) {
    if (!(o->name_index = read_static_hash_string(stream))) return false;
    ++o->name_index->ref_count;
    if (!index_values_below(o->name_index, o->nb_cats)) return false;
  }
  if (!read_count(stream, &o->nb_rules, 4)) return false;
  int32_t *categories = nullptr;
  if (!read_cells(stream, o->nb_rules, &categories, 1)) return false;
  o->rule_categories = reinterpret_cast<uint32_t *>(categories);
  for (uint32_t r = 0; r < o->nb_rules; ++r)
    if (o->rule_categories[r] >= o->nb_cats) return false;
  if (!(o->rule_set = read_mcatrules(stream))) return false;
  ++o->rule_set->ref_count;
  if (v == 1) return true;
  int32_t marker;
  if (!read_word(stream, &marker)) return false;
  if (marker == MCATOBJ_THSRS_TYPE) {
    if (!(o->thesaurus_part = read_mcatobj_thsrs(stream))) return false;
    ++o->thesaurus_part->ref_count;
    if (!lists_below(o->thesaurus_part, o->nb_cats)) return false;
  } else if (marker != kAbsent) {
    return false;
  }
  if (!read_expansions(stream, o, v)) return false;
  if (v < 7) return true;
  if (!read_case_map(stream, o)) return false;
  if (v < 8) return true;
  int32_t model;
  if (!read_flag(stream, &model)) return false;
  o->weight_model = model;
  if (model == 1) {
    int32_t bias;
    if (!read_word(stream, &bias)) return false;
    o->bias = static_cast<uint32_t>(bias);
    if (!read_floats_table(stream, &o->bias_factors) ||
        !read_floats_table(stream, &o->rule_weight_factors))
      return false;
  }
  if (v < 9) return true;
  if (!read_punc_map(stream, o)) return false;
  if (v < 10) return true;
  if (!read_flagged_strings(stream, &o->descriptions)) return false;
  if (v < 11) return true;
  if (!read_flag(stream, &model)) return false;
  o->cutoff_model = model;
  if (model == 1 && (!read_float(stream, &o->default_cutoff) || !read_floats_table(stream, &o->cutoffs)))
    return false;
  if (v < 12) return true;
  int32_t flag;
  if (!read_flag(stream, &flag)) return false;
  if (flag == 1 && !(o->term_normalization_factors = read_static_hash_string(stream))) return false;
  if (v < 13) return true;
  for (static_d_strings **t : {&o->unique_ids, &o->comments, &o->related_links, &o->authors,
                               &o->creation_dates, &o->modification_dates})
    if (!read_flagged_strings(stream, t)) return false;
  if (v == 14) return read_rule_cells(stream, o, &o->threshold_flags);
  if (v < 15) return true;
  if (!read_flag(stream, &flag)) return false;
  if (flag == 1 && !read_rule_cells(stream, o, &o->threshold_flags)) return false;
  if (v < 16) return true;
  if (!read_flag(stream, &flag)) return false;
  if (flag == 1 && !read_rule_cells(stream, o, &o->excluded)) return false;
  if (v < 17) return true;
  if (!read_flagged_strings(stream, &o->rule_statuses)) return false;
  if (v < 18) return true;
  int32_t encoding;
  if (!read_word(stream, &encoding)) return false;
  o->encoding = static_cast<uint32_t>(encoding);
  return true;
}

}  // namespace

mcatobj *read_mcatobj(FILE *stream) {
  int32_t type, version;
  if (!stream || !read_word(stream, &type) || type != MCATOBJ_TYPE) return nullptr;
  if (!read_word(stream, &version) || version < 1 || version == 2 || version > 18) return nullptr;
  mcatobj *o = init_mcatobj();
  if (!o) return nullptr;
  // Some nested readers take a word missing at the end of the stream for a
  // 0: a read that met the end is a cut object.
  if (!read_body(stream, o, version) || feof(stream)) {
    rm_mcatobj(o, 0);
    return nullptr;
  }
  return o;
}


mcatobj *load_mcatobj(const char *path) {
  return load_stand_alone_file(path, MCATOBJ_TYPE, "mcatobj/mcatobj", __LINE__, "load_mcatobj", read_mcatobj);
}
