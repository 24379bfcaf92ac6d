#include "oxle/ox_classifier/ox_classifier.h"

#include <initializer_list>
#include <cstring>

#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hash_long.h"
#include "foundation/hooks.h"
#include "foundation/static_d_strings.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "oxle/ox/ox_services.h"
#include "oxle/ox/ox_stream.h"
#include "tokenize/fpat.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint32_t ABSENT = KX_ABSENT;
constexpr int32_t HASH_LONG_TYPE = 982738;

uint32_t map_count(const ox_set_map &m) { return m.count == ABSENT ? 0 : m.count; }

// ---------------------------------------------------------------------------
// Writing

struct Writer : ox_io::writer {
  int32_t version;
  void cells(const int32_t *c, uint32_t n) { ox_io::write_cells(stream, c, n); }
  void fpat_member(fpat *f) {
    if (f == nullptr) {
      u32(ABSENT);
      return;
    }
    i32(FPAT_TYPE);
    write_fpat(stream, f);
  }
  void sentences(sentence_tkzo *t) {
    if (t == nullptr) {
      u32(ABSENT);
      return;
    }
    i32(SENTENCE_TKZO_TYPE);
    write_sentence_tkzo(stream, t);
  }
  // A pattern-set map in the form of the version written.
  void map(const ox_set_map &m) {
    if (version <= 3) {  // absent only as absent; 0 is a count
      u32(m.count);
      if (m.count != ABSENT) cells(m.values, m.count);
    } else if (version <= 6) {  // the count as held, values when neither 0 nor absent
      u32(m.count);
      if (m.count != ABSENT && m.count != 0) cells(m.values, m.count);
    } else {  // empty maps written as absent
      if (map_count(m) == 0) {
        u32(ABSENT);
      } else {
        u32(m.count);
        cells(m.values, m.count);
      }
    }
  }
};

// ---------------------------------------------------------------------------
// Reading

// A pattern-set map: its count and values, absent for a count of 100000000.
ox_set_map read_map(ox_io::reader &r) {
  ox_set_map m{ABSENT, nullptr};
  const uint32_t n = r.u32();
  if (!r.ok || n == ABSENT) return m;
  m.count = n;
  m.values = r.cells(n);
  return m;
}

void free_map(ox_set_map &m) {
  kx_free(m.values);
  m.values = nullptr;
  m.count = 0;
}

// Counts, sets, entries, exports and maps of a read classifier agree.
bool consistent(const ox_classifier *c) {
  auto rows_agree = [](const static_dl2_tab *t, uint32_t n, const int32_t *sizes,
                       uint32_t bound) {
    if (n == 0) return true;
    if (t == nullptr || t->nb_rows != n || sizes == nullptr) return false;
    for (uint32_t i = 0; i < n; ++i) {
      if (static_cast<uint32_t>(sizes[i]) != t->row_sizes[i]) return false;
      for (uint32_t k = 0; k < t->row_sizes[i]; ++k)
        if (t->values[t->row_starts[i] + k] >= bound) return false;
    }
    return true;
  };
  if (c->nb_concept_names && (c->concept_names == nullptr ||
                              c->concept_names->nb_strings != c->nb_concept_names))
    return false;
  if (!rows_agree(c->concept_sets, c->nb_concept_sets, c->concept_set_sizes, c->nb_concept_names) ||
      !rows_agree(c->entry_sets, c->nb_entry_sets, c->entry_set_sizes, c->nb_entries))
    return false;
  for (uint32_t e = 0; e < c->nb_entries; ++e) {
    if (static_cast<uint32_t>(c->entry_concepts[e]) >= c->nb_concept_names) return false;
    if (c->entry_nb_exports[e] < 0) return false;
    uint64_t at = static_cast<uint32_t>(c->entry_export_starts[e]);
    for (int32_t k = 0; k < c->entry_nb_exports[e]; ++k) {
      if (at + 3 > c->nb_export_words) return false;
      const int32_t *record = c->exports + at;
      const auto groups = static_cast<uint32_t>(record[2]);
      if (static_cast<uint32_t>(record[0]) >= c->nb_concept_names ||
          static_cast<uint32_t>(record[1]) >= c->export_text_size ||
          groups > c->nb_export_words || at + 3 + groups > c->nb_export_words)
        return false;
      at += 3 + groups;
    }
    if (c->entry_coref) {
      const auto offset = static_cast<uint32_t>(c->entry_coref[e]);
      if (offset != ABSENT && offset >= c->coref_text_size) return false;
    }
  }
  for (uint32_t i = 0; i < c->nb_template_offsets; ++i)
    if (static_cast<uint32_t>(c->template_offsets[i]) >= c->template_text_size) return false;
  // A final state of the entry automaton gives its type as output n, which
  // names entry set n - 1; matching sizes a table by it.
  if (FSOBJECT *a = c->entry_automaton) {
    for (uint32_t s = 0, n = a->nb_states; s < n; ++s) {
      const int32_t type = a->stateType(a, s);
      if (type != 0 && (type < 0 || static_cast<uint32_t>(type) > c->nb_entry_sets)) return false;
    }
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------

ox_classifier *init_ox_classifier() {
  return static_cast<ox_classifier *>(kx_alloc0(sizeof(ox_classifier)));
}

void rm_ox_classifier(ox_classifier *c, int32_t owner) {
  if (c == nullptr || owner != c->owner) return;
  if (c->ref_count > 1) {
    --c->ref_count;
    return;
  }
  if (c->tokenizer) rm_tokenizer_o(c->tokenizer, owner);
  if (c->sentence_tokenizer) rm_sentence_tkzo(c->sentence_tokenizer, 0);
  release_ox_member(OX_MEMBER_HTAGGER, c->htagger, owner);
  release_ox_member(OX_MEMBER_U_HTAGGER, c->u_htagger, 0);
  if (c->paragraph_tokenizer) rm_sentence_tkzo(c->paragraph_tokenizer, 0);
  if (c->concept_names) rm_static_d_strings(c->concept_names, c->concept_names->owner);
  if (c->priorities) rm_hash_long(c->priorities, owner);
  kx_free(c->concept_set_sizes);
  if (c->concept_sets) rm_static_dl2_tab(c->concept_sets, c->concept_sets->owner);
  free_map(c->concept_pattern_sets);
  kx_free(c->entry_set_sizes);
  if (c->entry_sets) rm_static_dl2_tab(c->entry_sets, c->entry_sets->owner);
  kx_free(c->entry_concepts);
  kx_free(c->entry_nb_exports);
  kx_free(c->entry_export_starts);
  kx_free(c->exports);
  kx_free(c->export_text);
  free_map(c->entry_pattern_sets);
  kx_free(c->coref_text);
  kx_free(c->entry_coref);
  if (c->case_semantic) rm_case_semantic(c->case_semantic, c->case_semantic->owner);
  for (fpat *f : {c->concept_patterns, c->entry_patterns, c->lower_concept_patterns,
                  c->lower_entry_patterns})
    if (f) rm_fpat(f, owner);
  free_map(c->lower_concept_pattern_sets);
  free_map(c->lower_entry_pattern_sets);
  // A reader meets these also when the flag it read was 0.
  if (c->cis_concepts) rm_hash_long(c->cis_concepts, owner);
  if (c->cis_suffix) free_d_string(c->cis_suffix);
  if (c->entry_automaton) c->entry_automaton->rmO(c->entry_automaton, owner);
  kx_free(c->template_offsets);
  kx_free(c->template_text);
  free_ox_entry_walker(c->entry_walker);
  kx_free(c);
}

int32_t version_for_date_ox_classifier(int32_t date) {
  if (date == 0 || date >= 20100511) return 7;
  if (date <= 20090302) return 1;
  if (date <= 20090514) return 2;
  if (date <= 20100104) return 3;
  if (date <= 20100324) return 4;
  if (date <= 20100505) return 5;
  return 6;
}

int32_t write_ox_classifier(FILE *stream, ox_classifier *c) {
  if (stream == nullptr || c == nullptr) return 0;
  Writer w{{stream}, version_for_date_ox_classifier(get_kx_write_time_stamp())};
  const int32_t v = w.version;
  w.i32(OX_CLASSIFIER_TYPE);
  w.i32(v);
  if (c->tokenizer) {
    w.i32(TKZ_FILE_TYPE);
    write_tokenizer_o(c->tokenizer, stream);
  } else {
    w.u32(ABSENT);
  }
  w.sentences(c->sentence_tokenizer);
  w.member(OX_MEMBER_HTAGGER, c->htagger);
  w.fpat_member(c->concept_patterns);
  if (c->entry_automaton) {
    w.i32(T_FSOBJECT);
    write_fsobject(c->entry_automaton, stream);
  } else {
    w.u32(ABSENT);
  }
  w.fpat_member(c->entry_patterns);
  bool concept_section = c->concept_patterns || c->entry_automaton || c->entry_patterns;
  bool entry_section = c->entry_automaton || c->entry_patterns;
  if (v >= 4) {
    w.fpat_member(c->lower_concept_patterns);
    w.fpat_member(c->lower_entry_patterns);
    if (c->cis_flag) {
      w.u32(c->cis_flag);
      if (c->cis_concepts) {
        write_hash_long(stream, c->cis_concepts);
      } else {
        hash_long *empty = init_hash_long(10);
        write_hash_long(stream, empty);
        free_hash_long(empty);
      }
      d_string *suffix = c->cis_suffix ? c->cis_suffix : init_d_string(1);
      write_d_string(stream, suffix);
      if (suffix != c->cis_suffix) free_d_string(suffix);
    } else {
      w.u32(ABSENT);
    }
    concept_section = concept_section || c->lower_concept_patterns || c->lower_entry_patterns;
    entry_section = entry_section || c->lower_entry_patterns;
  }
  if (concept_section) {
    w.u32(c->nb_concept_names);
    ox_io::write_strings(stream, c->concept_names);
    w.u32(c->nb_concept_sets);
    if (c->nb_concept_sets) {
      w.cells(c->concept_set_sizes, c->nb_concept_sets);
      ox_io::write_rows(stream, c->concept_sets);
    }
    if (entry_section) {
      if (v <= 3 || c->nb_entry_sets) {
        w.u32(c->nb_entry_sets);
        w.cells(c->entry_set_sizes, c->nb_entry_sets);
        ox_io::write_rows(stream, c->entry_sets);
      } else {
        w.u32(ABSENT);
      }
      w.u32(c->nb_entries);
      if (const uint32_t n = c->nb_entries) {
        w.cells(c->entry_concepts, n);
        w.cells(c->entry_nb_exports, n);
        w.cells(c->entry_export_starts, n);
        w.u32(c->nb_export_words);
        w.cells(c->exports, c->nb_export_words);
        w.u32(c->export_text_size);
        ox_io::write_bytes(stream, reinterpret_cast<const unsigned char *>(c->export_text),
                           c->export_text_size);
        if (v == 5 || v == 6) {
          for (uint32_t e = 0; e < n; ++e)
            w.i32(c->entry_coref ? c->entry_coref[e] : KX_ABSENT);
        } else if (v == 7) {
          if (c->entry_coref) {
            w.u32(n);
            w.cells(c->entry_coref, n);
          } else {
            w.u32(ABSENT);
          }
        }
        if (v >= 5) {
          if (c->coref_text_size == 0) {
            w.u32(ABSENT);
          } else {
            w.u32(c->coref_text_size);
            ox_io::write_bytes(stream, reinterpret_cast<const unsigned char *>(c->coref_text),
                               c->coref_text_size);
          }
        }
      }
      if (v >= 2) w.map(c->entry_pattern_sets);
      if (v >= 4) w.map(c->lower_entry_pattern_sets);
    }
    if (v == 2 || v == 3) w.map(c->concept_pattern_sets);
  }
  if (v >= 4) {
    w.map(c->concept_pattern_sets);
    w.map(c->lower_concept_pattern_sets);
  }
  if (v >= 3) w.member(OX_MEMBER_U_HTAGGER, c->u_htagger);
  if (v >= 4) {
    w.sentences(c->paragraph_tokenizer);
    if (c->case_semantic) {
      w.i32(CASE_SEMANTIC_TYPE);
      write_case_semantic(stream, c->case_semantic);
    } else {
      w.u32(ABSENT);
    }
  }
  if (v >= 6) {
    if (c->priorities) {
      w.i32(HASH_LONG_TYPE);
      write_hash_long(stream, c->priorities);
    } else {
      w.u32(ABSENT);
    }
  }
  if (v == 7) {
    if (c->nb_template_offsets == 0) {
      w.u32(ABSENT);
    } else {
      w.u32(c->nb_template_offsets);
      w.cells(c->template_offsets, c->nb_template_offsets);
      w.u32(c->template_text_size);
      ox_io::write_bytes(stream, reinterpret_cast<const unsigned char *>(c->template_text),
                         c->template_text_size);
    }
  }
  return w.ok && !ferror(stream) ? 1 : 0;
}

ox_classifier *read_ox_classifier(FILE *stream) {
  int32_t v = 0;
  if (!ox_io::read_header(stream, OX_CLASSIFIER_TYPE, 1, OX_CLASSIFIER_VERSION, &v)) return nullptr;
  ox_classifier *c = init_ox_classifier();
  if (c == nullptr) return nullptr;
  c->concept_pattern_sets.count = c->entry_pattern_sets.count = ABSENT;
  c->lower_concept_pattern_sets.count = c->lower_entry_pattern_sets.count = ABSENT;
  ox_io::reader r{stream};
  auto read_fpat_member = [&]() -> fpat * {
    if (!r.marker(FPAT_TYPE)) return nullptr;
    fpat *f = r.require(read_fpat(stream));
    if (f) ++f->ref_count;
    return f;
  };
  auto read_sentences = [&]() -> sentence_tkzo * {
    if (!r.marker(SENTENCE_TKZO_TYPE)) return nullptr;
    sentence_tkzo *t = r.require(read_sentence_tkzo(stream));
    if (t) ++t->ref_count;
    return t;
  };
  auto read_member = [&](int32_t code) -> void * {
    if (!r.marker(code)) return nullptr;
    return r.require(read_ox_member(stream, code, true));
  };
  if (r.marker(TKZ_FILE_TYPE)) {
    c->tokenizer = r.require(read_tokenizer_ox_member(stream));
    if (c->tokenizer) add_count_tokenizer_o(c->tokenizer);
  }
  if (r.ok) c->sentence_tokenizer = read_sentences();
  if (r.ok) c->htagger = read_member(OX_MEMBER_HTAGGER);
  if (r.ok) c->concept_patterns = read_fpat_member();
  if (r.ok && r.marker(T_FSOBJECT)) {
    c->entry_automaton = r.require(read_fsobject(stream));
    if (c->entry_automaton) ++c->entry_automaton->ref_count;
  }
  if (r.ok) c->entry_patterns = read_fpat_member();
  bool concept_section = c->concept_patterns || c->entry_automaton || c->entry_patterns;
  bool entry_section = c->entry_automaton || c->entry_patterns;
  if (r.ok && v >= 4) {
    c->lower_concept_patterns = read_fpat_member();
    if (r.ok) c->lower_entry_patterns = read_fpat_member();
    const uint32_t flag = r.u32();
    if (r.ok && flag != ABSENT) {
      c->cis_flag = flag;
      c->cis_concepts = r.require(read_hash_long(stream));
      if (r.ok) c->cis_suffix = r.require(read_d_string(stream));
    }
    concept_section = concept_section || c->lower_concept_patterns || c->lower_entry_patterns;
    entry_section = entry_section || c->lower_entry_patterns;
  }
  if (r.ok && concept_section) {
    c->nb_concept_names = r.u32();
    if (r.ok) c->concept_names = r.require(read_static_d_strings(stream));
    c->nb_concept_sets = r.u32();
    if (c->nb_concept_sets) {
      c->concept_set_sizes = r.cells(c->nb_concept_sets);
      if (r.ok) c->concept_sets = r.require(read_static_dl2_tab(stream));
    }
    if (r.ok && entry_section) {
      uint32_t sets = r.u32();
      if (v >= 4 && sets == ABSENT) sets = 0;
      if (r.ok && (v <= 3 || sets)) {
        c->nb_entry_sets = sets;
        c->entry_set_sizes = r.cells(sets);
        if (r.ok) c->entry_sets = r.require(read_static_dl2_tab(stream));
      }
      const uint32_t n = c->nb_entries = r.u32();
      if (r.ok && n) {
        c->entry_concepts = r.cells(n);
        c->entry_nb_exports = r.cells(n);
        c->entry_export_starts = r.cells(n);
        c->nb_export_words = r.u32();
        c->exports = r.cells(c->nb_export_words);
        c->export_text_size = r.u32();
        c->export_text = reinterpret_cast<char *>(r.bytes(c->export_text_size));
        if (v == 5 || v == 6) {
          c->entry_coref = r.cells(n);
        } else if (v == 7) {
          // The count is only tested for absent; the values are one per entry.
          if (r.u32() != ABSENT) c->entry_coref = r.cells(n);
        }
        if (r.ok && v >= 5) {
          const uint32_t size = r.u32();
          if (r.ok && size != ABSENT) {
            c->coref_text_size = size;
            c->coref_text = reinterpret_cast<char *>(r.bytes(size));
          }
        }
      }
      if (r.ok && v >= 2) c->entry_pattern_sets = read_map(r);
      if (r.ok && v >= 4) c->lower_entry_pattern_sets = read_map(r);
    }
    if (r.ok && (v == 2 || v == 3)) c->concept_pattern_sets = read_map(r);
  }
  if (r.ok && v >= 4) {
    c->concept_pattern_sets = read_map(r);
    if (r.ok) c->lower_concept_pattern_sets = read_map(r);
  }
  if (r.ok && v >= 3) c->u_htagger = read_member(OX_MEMBER_U_HTAGGER);
  if (r.ok && v >= 4) {
    c->paragraph_tokenizer = read_sentences();
    if (r.ok && r.marker(CASE_SEMANTIC_TYPE)) {
      c->case_semantic = r.require(read_case_semantic(stream));
      if (c->case_semantic) ++c->case_semantic->ref_count;
    }
  }
  if (r.ok && v >= 6 && r.marker(HASH_LONG_TYPE)) {
    c->priorities = r.require(read_hash_long(stream));
    if (c->priorities) ++c->priorities->ref_count;
  }
  if (r.ok && v == 7) {
    const uint32_t n = r.u32();
    if (r.ok && n != ABSENT) {
      c->nb_template_offsets = n;
      c->template_offsets = r.cells(n);
      c->template_text_size = r.u32();
      c->template_text = reinterpret_cast<char *>(r.bytes(c->template_text_size));
    }
  }
  if (r.ok && !consistent(c)) r.cut();
  if (!r.ok) {
    rm_ox_classifier(c, c->owner);
    if (r.bad) ox_io::report_bad("ox_classifier");
    return nullptr;
  }
  prepare_ox_classifier(c);
  return c;
}

void prepare_ox_classifier(ox_classifier *c) {
  free_ox_entry_walker(c->entry_walker);
  c->entry_walker = c->entry_automaton ? build_ox_entry_walker(c->entry_automaton) : nullptr;
}

// ---------------------------------------------------------------------------
// Getters

tokenizer_o *get_tokenizer_ox_classifier(const ox_classifier *c) { return c->tokenizer; }

void *get_htagger_from_ox_classifier(const ox_classifier *c) { return c ? c->htagger : nullptr; }

void tolower_match_string_ox_classifier(d_string *out, const char *text, const ox_classifier *c) {
  if (c && c->case_semantic && c->case_semantic->accents)
    tolower_all_brute_acc_char(out, text, c->case_semantic->accents);
  else
    tolower_all_brute_std(out, text);
}

int32_t is_cis_concept_ox_classifier(const ox_classifier *c, uint32_t label) {
  return c->cis_flag && c->cis_concepts && get_info_hash_long(label, c->cis_concepts) != ABSENT
             ? 1
             : 0;
}

uint32_t get_concept_priority_ox_classifier(const ox_classifier *c, uint32_t label) {
  if (c->priorities == nullptr) return 10;
  uint32_t v = get_info_hash_long(label, c->priorities);
  return v == ABSENT ? 10 : v;
}

uint32_t get_nb_concepts_for_concept_set_ox_classifier(const ox_classifier *c, uint32_t set) {
  return set < c->nb_concept_sets ? static_cast<uint32_t>(c->concept_set_sizes[set]) : 0;
}

uint32_t get_concept_in_concept_set_ox_classifier(const ox_classifier *c, uint32_t set,
                                                  uint32_t k) {
  return get_at_static_dl2_tab(c->concept_sets, set, k);
}

uint32_t get_nb_entries_for_entry_set_ox_classifier(const ox_classifier *c, uint32_t set) {
  return set < c->nb_entry_sets ? static_cast<uint32_t>(c->entry_set_sizes[set]) : 0;
}

uint32_t get_entry_in_entry_set_ox_classifier(const ox_classifier *c, uint32_t set, uint32_t k) {
  return get_at_static_dl2_tab(c->entry_sets, set, k);
}

uint32_t get_concept_id_ox_classifier(const ox_classifier *c, uint32_t entry) {
  return entry < c->nb_entries ? static_cast<uint32_t>(c->entry_concepts[entry]) : ABSENT;
}

uint32_t nb_exports_ox_classifier(const ox_classifier *c, uint32_t entry) {
  return entry < c->nb_entries ? static_cast<uint32_t>(c->entry_nb_exports[entry]) : 0;
}

namespace {

// Export record k of the entry: its first word, or -1.
int64_t export_record(const ox_classifier *c, uint32_t entry, uint32_t k) {
  if (entry >= c->nb_entries || k >= static_cast<uint32_t>(c->entry_nb_exports[entry])) return -1;
  uint64_t at = static_cast<uint32_t>(c->entry_export_starts[entry]);
  for (uint32_t i = 0; i < k; ++i) at += 3 + static_cast<uint32_t>(c->exports[at + 2]);
  return static_cast<int64_t>(at);
}

}  // namespace

uint32_t get_export_concept_id_ox_classifier(const ox_classifier *c, uint32_t entry, uint32_t k,
                                             dl_tab *out) {
  const int64_t at = export_record(c, entry, k);
  if (at < 0) return ABSENT;
  const int32_t *record = c->exports + at;
  const uint32_t n = 3 + static_cast<uint32_t>(record[2]);
  for (uint32_t i = 0; out && i < n; ++i) set_at_dl_tab(out, i, record[i]);
  return static_cast<uint32_t>(record[0]);
}

const char *get_export_string_ox_classifier(const ox_classifier *c, uint32_t entry, uint32_t k) {
  const int64_t at = export_record(c, entry, k);
  return at < 0 ? nullptr : c->export_text + c->exports[at + 1];
}

const char *get_is_coref_export_ox_classifier(const ox_classifier *c, uint32_t entry) {
  if (c->entry_coref == nullptr || entry >= c->nb_entries) return nullptr;
  const auto offset = static_cast<uint32_t>(c->entry_coref[entry]);
  return offset == ABSENT || offset >= c->coref_text_size ? nullptr : c->coref_text + offset;
}
