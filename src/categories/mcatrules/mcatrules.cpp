#include "categories/mcatrules/mcatrules.h"

#include <initializer_list>
#include <vector>

#include "categories/category_services.h"
#include "categories/mcatrules/concept_matcher.h"
#include "categories/mcatrules/field_manager.h"
#include "categories/mcatrules/mcat_io.h"
#include "categories/mcatrules/mcat_matcher.h"
#include "categories/mcatrules/numeric_matcher.h"
#include "categories/mcatrules/rule_code.h"
#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "foundation/hash_long.h"
#include "foundation/hooks.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"

using namespace mcat_io;

mcatrules *init_mcatrules() {
  auto *r = static_cast<mcatrules *>(kx_alloc0(sizeof(mcatrules)));
  if (!r) return nullptr;
  r->macro_level_count = 1;
  r->default_weight_mode = 2;
  return r;
}

void rm_mcatrules(mcatrules *r, int32_t tag) {
  if (!r || static_cast<uint32_t>(tag) != r->owner) return;
  if (r->ref_count >= 2) {
    --r->ref_count;
    return;
  }
  for (void *p : {static_cast<void *>(r->field_exist_sets), static_cast<void *>(r->field_absent_sets),
                  static_cast<void *>(r->action_set_starts), static_cast<void *>(r->action_pool),
                  static_cast<void *>(r->term_enabled), static_cast<void *>(r->term_rules),
                  static_cast<void *>(r->term_ordinals), static_cast<void *>(r->term_zero_marks),
                  static_cast<void *>(r->rule_code_starts), static_cast<void *>(r->code_pool),
                  static_cast<void *>(r->rule_code_lengths), static_cast<void *>(r->rule_positional),
                  static_cast<void *>(r->rule_all_or), static_cast<void *>(r->rule_levels),
                  static_cast<void *>(r->rule_macro_sets), static_cast<void *>(r->rule_ref_starts),
                  static_cast<void *>(r->ref_pool), static_cast<void *>(r->term_values),
                  static_cast<void *>(r->term_position_flags),
                  static_cast<void *>(r->term_output_flags),
                  static_cast<void *>(r->term_output_offsets), static_cast<void *>(r->output_pool),
                  static_cast<void *>(r->rule_values), static_cast<void *>(r->concept_pool),
                  static_cast<void *>(r->concept_set_starts)})
    kx_free(p);
  if (r->weights) {
    kx_free(r->weights);
    kx_free(r->weight_types);
    kx_free(r->rule_first_weights);
  }
  for (uint32_t i = 0; i < r->matcher_count; ++i)
    if (r->matchers[i]) rm_mcat_matcher(r->matchers[i], tag);
  kx_free(r->matchers);
  if (r->field_manager) rm_mcat_field_manager(r->field_manager, tag);
  if (r->sentence_tokenizer) rm_sentence_tkzo(r->sentence_tokenizer, tag);
  if (r->paragraph_tokenizer) rm_sentence_tkzo(r->paragraph_tokenizer, tag);
  if (r->wcat_obj && get_mcat_services()->rm_wcat) get_mcat_services()->rm_wcat(r->wcat_obj, 0);
  if (r->global_concepts) rm_mcat_concept_matcher(r->global_concepts, tag);
  if (r->term_limits) rm_hash_long(r->term_limits, 0);
  kx_free(r);
}

mcat_matcher *get_matcher_mcatrules(const mcatrules *r, int32_t field_id) {
  if (field_id < 0 || static_cast<uint32_t>(field_id) >= r->matcher_count) return nullptr;
  return r->matchers[field_id];
}

int32_t mcatrules_layout_for_date(int32_t s) {
  if (s == 0 || s >= 20090313) return 16;
  if (s > 20080918) return 15;
  if (s >= 20080703) return 14;
  if (s > 20080609) return 13;
  if (s > 20080220) return 12;
  if (s >= 20070927) return 11;
  if (s >= 20061009) return 10;
  if (s > 20060628) return 9;
  if (s >= 20031204) return 8;
  if (s >= 20031124) return 7;
  if (s > 20021103) return 6;
  return 5;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

void write_sentence(FILE *stream, unsigned char flag, sentence_tkzo *t) {
  kx_write_int32_t(stream, flag);
  if (t) {
    kx_write_int32_t(stream, SENTENCE_TKZO_TYPE);
    write_sentence_tkzo(stream, t);
  } else {
    kx_write_int32_t(stream, KX_ABSENT);
  }
}

// A per-term table of layouts 9 to 15, which always carry it: zeros when
// the record has none.
void write_term_table(FILE *stream, const int32_t *cells, uint32_t t, int32_t v) {
  if (v == 16) {
    kx_write_int32_t(stream, cells ? 1 : 0);
    if (cells) write_cells(stream, cells, t);
    return;
  }
  write_cells(stream, cells, t);  // null cells are written as zeros
}

void write_real(FILE *stream, const mcatrules *r, int32_t ignore) {
  const int32_t v = mcatrules_layout_for_date(get_kx_write_time_stamp());
  const mcat_field_manager *fm = r->field_manager;
  const uint32_t n = nb_slots_field_manager(fm);
  const uint32_t slots = v >= 10 ? n : fm->field_count;
  const uint32_t T = r->term_count, R = r->rule_count;
  kx_write_int32_t(stream, MCATRULES_TYPE);
  kx_write_int32_t(stream, v);
  write_mcat_field_manager(stream, fm);
  if (v >= 6) {
    write_cells(stream, r->field_exist_sets, slots);
    write_cells(stream, r->field_absent_sets, slots);
  }
  kx_write_int32_t(stream, static_cast<int32_t>(r->action_set_count));
  write_cells(stream, r->action_set_starts, r->action_set_count);
  kx_write_int32_t(stream, static_cast<int32_t>(r->action_pool_size));
  write_cells(stream, r->action_pool, r->action_pool_size);
  kx_write_int32_t(stream, static_cast<int32_t>(T));
  write_cells(stream, r->term_enabled, T);
  write_cells(stream, r->term_rules, T);
  if (v >= 15) write_term_table(stream, r->term_ordinals, T, v);
  if (v >= 9) write_term_table(stream, r->term_zero_marks, T, v);
  kx_write_int32_t(stream, static_cast<int32_t>(R));
  write_cells(stream, r->rule_code_starts, R);
  kx_write_int32_t(stream, static_cast<int32_t>(r->code_pool_size));
  write_cells(stream, r->code_pool, r->code_pool_size);
  write_cells(stream, r->rule_code_lengths, R);
  write_bytes(stream, r->rule_positional, R);
  write_bytes(stream, r->rule_all_or, R);
  if (v >= 12) {
    kx_write_int32_t(stream, static_cast<int32_t>(r->weight_count));
    if (r->weight_count > 0) {
      write_floats(stream, r->weights, r->weight_count);
      write_cells(stream, r->weight_types, r->weight_count);
      write_cells(stream, r->rule_first_weights, R);
    }
  }
  kx_write_int32_t(stream, static_cast<int32_t>(r->macro_level_count));
  if (r->macro_level_count > 1) {
    write_cells(stream, r->rule_levels, R);
    write_cells(stream, r->rule_macro_sets, R);
    write_cells(stream, r->rule_ref_starts, R);
    kx_write_int32_t(stream, static_cast<int32_t>(r->ref_pool_size));
    write_cells(stream, r->ref_pool, r->ref_pool_size);
  }
  for (uint32_t i = 0; i < slots; ++i) {
    const mcat_matcher *m = i < r->matcher_count ? r->matchers[i] : nullptr;
    if (!m || !m->tokenizer) {
      kx_write_int32_t(stream, KX_ABSENT);
      continue;
    }
    kx_write_int32_t(stream, MCAT_MATCHER_TYPE);
    // Layouts 5 and 6 keep the concepts whatever was asked.
    if (ignore && v >= 7)
      write_mcat_matcher_ignore_concepts(stream, m);
    else
      write_mcat_matcher(stream, m);
  }
  write_sentence(stream, r->sentence_flag, r->sentence_tokenizer);
  write_sentence(stream, r->paragraph_flag, r->paragraph_tokenizer);
  if (v >= 7) {
    write_cells(stream, r->term_values, T);
    write_bytes(stream, r->term_position_flags, T);
    write_bytes(stream, r->term_output_flags, T);
    write_cells(stream, r->term_output_offsets, T);
    kx_write_int32_t(stream, static_cast<int32_t>(r->output_pool_size));
    write_bytes(stream, reinterpret_cast<const unsigned char *>(r->output_pool), r->output_pool_size);
    write_cells(stream, r->rule_values, R);
  }
  if (v >= 8) kx_write_float(stream, r->default_cutoff);
  if (v >= 10) {
    mcat_services *s = get_mcat_services();
    if (r->wcat_obj && s->write_wcat) {
      kx_write_int32_t(stream, 1);
      s->write_wcat(stream, r->wcat_obj);
    } else {
      kx_write_int32_t(stream, 0);
    }
  }
  if (v >= 11) kx_write_int32_t(stream, r->default_weight_mode);
  if (v >= 13) {
    const mcat_concept_matcher *g = r->global_concepts;
    if (g && g->tokenizer) {
      kx_write_int32_t(stream, MCAT_CONCEPT_MATCHER_TYPE);
      write_mcat_concept_matcher_real(stream, g, ignore);
      g->tokenizer->write(g->tokenizer, stream);
      kx_write_int32_t(stream, static_cast<int32_t>(r->concept_pool_size));
      write_cells(stream, r->concept_pool, r->concept_pool_size);
      kx_write_int32_t(stream, static_cast<int32_t>(r->concept_set_count));
      write_cells(stream, r->concept_set_starts, r->concept_set_count);
    } else {
      kx_write_int32_t(stream, KX_ABSENT);
    }
  }
  if (v >= 14) {
    if (r->term_limit_count != 0 && r->term_limits) {
      kx_write_int32_t(stream, r->term_limit_count);
      write_hash_long(stream, r->term_limits);
    } else {
      kx_write_int32_t(stream, KX_ABSENT);
    }
  }
}

}  // namespace

void write_mcatrules(FILE *stream, const mcatrules *r) { write_real(stream, r, 0); }
void write_mcatrules_ignore_concepts(FILE *stream, const mcatrules *r) { write_real(stream, r, 1); }

// ---------------------------------------------------------------------------
// Reading

namespace {

bool read_sentence(FILE *stream, unsigned char *flag, sentence_tkzo **slot) {
  int32_t f, w;
  if (!read_word(stream, &f) || (f != 0 && f != 1) || !read_word(stream, &w)) return false;
  *flag = static_cast<unsigned char>(f);
  if (w == KX_ABSENT) return true;
  if (w != SENTENCE_TKZO_TYPE) return false;
  *slot = read_sentence_tkzo(stream);
  if (!*slot) return false;
  ++(*slot)->ref_count;
  return true;
}

unsigned char *filled_bytes(uint32_t n, unsigned char value) {
  auto *b = static_cast<unsigned char *>(kx_alloc(n ? n : 1));
  for (uint32_t i = 0; i < n; ++i) b[i] = value;
  return b;
}

int32_t *filled_cells(uint32_t n, int32_t value) {
  auto *c = static_cast<int32_t *>(kx_alloc((n ? n : 1) * 4ull));
  for (uint32_t i = 0; i < n; ++i) c[i] = value;
  return c;
}

bool read_body(FILE *stream, mcatrules *r, int32_t v) {
  r->field_manager = read_mcat_field_manager(stream);
  if (!r->field_manager) return false;
  ++r->field_manager->ref_count;
  const mcat_field_manager *fm = r->field_manager;
  const uint32_t n = nb_slots_field_manager(fm);
  const uint32_t slots = v >= 10 ? n : fm->field_count;
  r->field_exist_sets = filled_cells(n + 10, KX_ABSENT);
  r->field_absent_sets = filled_cells(n + 10, KX_ABSENT);
  if (v >= 6) {
    if (!count_fits(stream, 2 * slots, 4)) return false;
    for (int32_t *table : {r->field_exist_sets, r->field_absent_sets})
      for (uint32_t i = 0; i < slots; ++i)
        if (!read_word(stream, &table[i])) return false;
  }
  if (!read_count(stream, &r->action_set_count, 4) ||
      !read_cells(stream, r->action_set_count, &r->action_set_starts))
    return false;
  if (!read_count(stream, &r->action_pool_size, 4) ||
      !read_cells(stream, r->action_pool_size, &r->action_pool))
    return false;
  if (!read_count(stream, &r->term_count, 8)) return false;
  const uint32_t T = r->term_count;
  if (!read_cells(stream, T, &r->term_enabled) || !read_cells(stream, T, &r->term_rules))
    return false;
  auto read_term_table = [&](int32_t **slot) {
    if (v == 16) {
      int32_t w;
      if (!read_word(stream, &w) || (w != 0 && w != 1)) return false;
      if (w == 0) return true;
    }
    return read_cells(stream, T, slot);
  };
  if (v >= 15 && !read_term_table(&r->term_ordinals)) return false;
  if (v >= 9 && !read_term_table(&r->term_zero_marks)) return false;
  if (!read_count(stream, &r->rule_count, 4)) return false;
  const uint32_t R = r->rule_count;
  if (!read_cells(stream, R, &r->rule_code_starts)) return false;
  if (!read_count(stream, &r->code_pool_size, 4) ||
      !read_cells(stream, r->code_pool_size, &r->code_pool) ||
      !read_cells(stream, R, &r->rule_code_lengths))
    return false;
  if (v >= 2) {
    if (!read_bytes(stream, R, &r->rule_positional)) return false;
  } else {
    r->rule_positional = filled_bytes(R, 0);
  }
  if (v >= 3) {
    if (!read_bytes(stream, R, &r->rule_all_or)) return false;
  } else {
    r->rule_all_or = filled_bytes(R, 0);  // no rule taken for a plain disjunction
  }
  if (!r->rule_positional) r->rule_positional = filled_bytes(R, 0);
  if (!r->rule_all_or) r->rule_all_or = filled_bytes(R, 0);
  if (v >= 12) {
    if (!read_count(stream, &r->weight_count, 8)) return false;
    if (r->weight_count > 0 &&
        (!read_floats(stream, r->weight_count, &r->weights) ||
         !read_cells(stream, r->weight_count, &r->weight_types) ||
         !read_cells(stream, R, &r->rule_first_weights)))
      return false;
    if (r->weight_count > 0 && !r->weights) return false;
  }
  if (v >= 3) {
    int32_t levels;
    if (!read_word(stream, &levels) || levels < 1) return false;
    r->macro_level_count = static_cast<uint32_t>(levels);
    if (levels > 1) {
      if (!read_cells(stream, R, &r->rule_levels) || !read_cells(stream, R, &r->rule_macro_sets))
        return false;
      if (v >= 5 && (!read_cells(stream, R, &r->rule_ref_starts) ||
                     !read_count(stream, &r->ref_pool_size, 4) ||
                     !read_cells(stream, r->ref_pool_size, &r->ref_pool)))
        return false;
    }
  }
  r->matcher_count = n;
  r->matchers = static_cast<mcat_matcher **>(kx_alloc0((n ? n : 1) * sizeof(mcat_matcher *)));
  for (uint32_t i = 0; i < slots; ++i) {
    int32_t w;
    if (!read_word(stream, &w)) return false;
    if (w == KX_ABSENT) continue;
    if (w != MCAT_MATCHER_TYPE) return false;
    mcat_matcher *m = v == 1 ? read_from_clmatcher_mcat(stream) : read_mcat_matcher(stream);
    if (!m) return false;
    ++m->ref_count;
    r->matchers[i] = m;
  }
  if (v >= 2 && !read_sentence(stream, &r->sentence_flag, &r->sentence_tokenizer)) return false;
  if (v >= 4 && !read_sentence(stream, &r->paragraph_flag, &r->paragraph_tokenizer)) return false;
  if (v >= 7) {
    if (!read_cells(stream, T, &r->term_values) || !read_bytes(stream, T, &r->term_position_flags) ||
        !read_bytes(stream, T, &r->term_output_flags) ||
        !read_cells(stream, T, &r->term_output_offsets))
      return false;
    if (!read_count(stream, &r->output_pool_size, 1)) return false;
    unsigned char *pool = nullptr;
    if (!read_bytes(stream, r->output_pool_size, &pool)) return false;
    r->output_pool = reinterpret_cast<char *>(pool);
    if (!read_cells(stream, R, &r->rule_values)) return false;
  }
  if (!r->term_values) r->term_values = filled_cells(T, KX_ABSENT);
  if (!r->term_position_flags) r->term_position_flags = filled_bytes(T, 1);
  if (!r->term_output_flags) r->term_output_flags = filled_bytes(T, 0);
  if (!r->term_output_offsets) r->term_output_offsets = filled_cells(T, KX_ABSENT);
  if (!r->rule_values) r->rule_values = filled_cells(R, KX_ABSENT);
  if (v >= 8 && !read_float(stream, &r->default_cutoff)) return false;
  if (v >= 10) {
    if (!read_word(stream, &r->wcat_flag)) return false;
    if (r->wcat_flag == 1) {
      // The categorizer's reader comes through the service table; a set
      // that carries one cannot be read without it.
      mcat_services *s = get_mcat_services();
      if (!s->read_wcat) return false;
      r->wcat_obj = s->read_wcat(stream);
      if (!r->wcat_obj) return false;
    } else if (r->wcat_flag != 0) {
      return false;
    }
  }
  if (v >= 11 && !read_word(stream, &r->default_weight_mode)) return false;
  if (v >= 13) {
    int32_t w;
    if (!read_word(stream, &w)) return false;
    if (w == MCAT_CONCEPT_MATCHER_TYPE) {
      r->global_concepts = read_mcat_concept_matcher(stream);
      if (!r->global_concepts) return false;
      ++r->global_concepts->ref_count;
      r->global_concepts->tokenizer = read_tokenizer_o(stream);
      if (!r->global_concepts->tokenizer) return false;
      add_count_tokenizer_o(r->global_concepts->tokenizer);
      if (!read_count(stream, &r->concept_pool_size, 4) ||
          !read_cells(stream, r->concept_pool_size, &r->concept_pool) ||
          !read_count(stream, &r->concept_set_count, 4) ||
          !read_cells(stream, r->concept_set_count, &r->concept_set_starts))
        return false;
    } else if (w != KX_ABSENT) {
      return false;
    }
  }
  if (v >= 14) {
    int32_t w;
    if (!read_word(stream, &w)) return false;
    if (w != KX_ABSENT) {
      r->term_limits = read_hash_long(stream);
      if (!r->term_limits) return false;
      r->term_limit_count = w;
    }
  }
  return true;
}

bool set_or_absent(int32_t value, uint32_t count) {
  return value == KX_ABSENT || (value >= 0 && static_cast<uint32_t>(value) < count);
}

// Each start points at a list of the pool closed by 100000001 whose members
// are below `limit` (or 100000000 where `absent_ok`).
bool lists_fit(const int32_t *starts, uint32_t count, const int32_t *pool, uint32_t size,
               uint32_t limit, bool absent_ok) {
  for (uint32_t i = 0; i < size; ++i) {
    const int32_t x = pool[i];
    if (x == KX_END_OF_LIST) continue;
    if (absent_ok && x == KX_ABSENT) continue;
    if (x < 0 || static_cast<uint32_t>(x) >= limit) return false;
  }
  if (size > 0 && pool[size - 1] != KX_END_OF_LIST) return false;
  for (uint32_t i = 0; i < count; ++i)
    if (starts[i] < 0 || static_cast<uint32_t>(starts[i]) >= size) return false;
  return true;
}

int32_t argument_count(int32_t op) {
  switch (op) {
    case 4: case 5: case 8: case 9: case 11: case 12: case 13: case 17: case 18: case 19: case 20:
      return 1;
    default:
      return 0;
  }
}

// One rule's code is one well-formed prefix tree of operators 1 to 20 and
// terms 1000 + t, filling exactly its length and closed by 100000001.
bool rule_code_fits(const int32_t *code, uint32_t length, uint32_t terms) {
  if (length == 0) return true;
  std::vector<int64_t> pending{1};  // nodes still to read at each open level
  uint32_t i = 0;
  while (i < length) {
    if (pending.empty()) return false;
    --pending.back();
    const int32_t c = code[i++];
    if (c >= 1000) {
      if (static_cast<uint32_t>(c - 1000) >= terms) return false;
    } else if (c >= 1 && c <= 20) {
      i += static_cast<uint32_t>(argument_count(c));
      if (const uint32_t fixed = mcat_fixed_operands(c)) {
        pending.push_back(fixed);
      } else {
        if (i >= length) return false;
        const int32_t children = code[i++];
        if (children < 0 || static_cast<uint32_t>(children) > length) return false;
        pending.push_back(children);
      }
      if (pending.size() > 100000) return false;
    } else {
      return false;
    }
    while (!pending.empty() && pending.back() == 0) pending.pop_back();
  }
  return i == length && pending.empty();
}

}  // namespace

int32_t check_mcatrules(const mcatrules *r) {
  const uint32_t S = r->action_set_count, T = r->term_count, R = r->rule_count;
  const uint32_t n = r->field_manager ? nb_slots_field_manager(r->field_manager) : 0;
  for (uint32_t i = 0; i < n; ++i)
    if (!set_or_absent(r->field_exist_sets[i], S) || !set_or_absent(r->field_absent_sets[i], S))
      return 0;
  if (!lists_fit(r->action_set_starts, S, r->action_pool, r->action_pool_size, T, false)) return 0;
  for (uint32_t t = 0; t < T; ++t) {
    if (r->term_rules[t] < 0 || static_cast<uint32_t>(r->term_rules[t]) >= R) return 0;
    if (r->term_ordinals && r->term_ordinals[t] < 0) return 0;
    if (!set_or_absent(r->term_output_offsets[t], r->output_pool_size)) return 0;
  }
  if (r->output_pool_size > 0 && r->output_pool[r->output_pool_size - 1] != 0) return 0;
  for (uint32_t k = 0; k < R; ++k) {
    const int32_t start = r->rule_code_starts[k], len = r->rule_code_lengths[k];
    if (start < 0 || len < 0 ||
        static_cast<uint64_t>(start) + static_cast<uint64_t>(len) >= r->code_pool_size)
      return 0;
    if (r->code_pool[start + len] != KX_END_OF_LIST) return 0;
    if (!rule_code_fits(r->code_pool + start, static_cast<uint32_t>(len), T)) return 0;
    if (r->weight_count > 0 && !set_or_absent(r->rule_first_weights[k], r->weight_count + 1))
      return 0;
  }
  for (uint32_t w = 0; w < r->weight_count; ++w)
    if (r->weight_types[w] < 0 || r->weight_types[w] > 3) return 0;
  if (r->macro_level_count > 1) {
    for (uint32_t k = 0; k < R; ++k) {
      if (r->rule_levels[k] < 0 || static_cast<uint32_t>(r->rule_levels[k]) >= r->macro_level_count)
        return 0;
      if (!set_or_absent(r->rule_macro_sets[k], S)) return 0;
    }
    if (r->rule_ref_starts &&
        !lists_fit(r->rule_ref_starts, R, r->ref_pool, r->ref_pool_size, R, false))
      return 0;
  }
  for (uint32_t i = 0; i < r->matcher_count; ++i) {
    const mcat_matcher *m = r->matchers[i];
    if (!m) continue;
    if (m->numeric)
      for (uint32_t e = 0; e < m->numeric->entry_count; ++e)
        if (!set_or_absent(m->numeric->action_sets[e], S)) return 0;
    if (m->concept_terms)
      for (uint32_t e = 0; e < m->concept_terms->entry_count; ++e)
        if (static_cast<uint32_t>(m->concept_terms->entry_values[e]) > S) return 0;
  }
  if (r->global_concepts) {
    if (!lists_fit(r->concept_set_starts, r->concept_set_count, r->concept_pool,
                   r->concept_pool_size, S, true))
      return 0;
    for (uint32_t e = 0; e < r->global_concepts->entry_count; ++e)
      if (static_cast<uint32_t>(r->global_concepts->entry_values[e]) > r->concept_set_count)
        return 0;
  }
  return 1;
}

mcatrules *read_mcatrules(FILE *stream) {
  int32_t type, version;
  if (!read_word(stream, &type) || type != MCATRULES_TYPE) return nullptr;
  if (!read_word(stream, &version) || version < 1 || version > 16) return nullptr;
  mcatrules *r = init_mcatrules();
  if (!r) return nullptr;
  if (!read_body(stream, r, version) || !check_mcatrules(r)) {
    rm_mcatrules(r, 0);
    return nullptr;
  }
  return r;
}

mcatrules *load_mcatrules(const char *path) {
  FILE *stream = fopen(path, "rb");
  if (!stream) return nullptr;
  int32_t family = 0;
  mcatrules *r = nullptr;
  if (read_file_type(stream, &family) == MCATRULES_TYPE) r = read_mcatrules(stream);
  p_fclose(stream);
  return r;
}
