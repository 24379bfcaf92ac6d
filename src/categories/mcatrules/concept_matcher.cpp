#include "categories/mcatrules/concept_matcher.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "categories/category_services.h"
#include "categories/mcatrules/action_sets.h"
#include "categories/mcatrules/mcat_io.h"
#include "categories/mcatrules/token_pool.h"
#include "categories/mcatrules/work_files.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "tokenize/tokenizer_o.h"

using namespace mcat_io;

mcat_concept_matcher *init_mcat_concept_matcher() {
  auto *m = static_cast<mcat_concept_matcher *>(kx_alloc0(sizeof(mcat_concept_matcher)));
  if (m) {
    m->names = init_hash_string(1237, 0);
    m->tokens = init_mcat_token_pool();
  }
  return m;
}

void rm_mcat_concept_matcher(mcat_concept_matcher *m, int32_t tag) {
  if (!m || static_cast<uint32_t>(tag) != m->owner) return;
  if (m->ref_count >= 2) {
    --m->ref_count;
    return;
  }
  mcat_services *s = get_mcat_services();
  if (m->concepts_obj && s->rm_concepts) s->rm_concepts(m->concepts_obj, tag);
  if (m->names) rm_hash_string(m->names, 0);
  kx_free(m->entry_values);
  rm_mcat_token_pool(m->tokens, m->tokenizer);
  if (m->tokenizer) m->tokenizer->rm(m->tokenizer, tag);
  kx_free(m);
}

int32_t parse_entry_mcat_concept_matcher(d_string *name, d_string *qualifier, int32_t *number,
                                         const char *line) {
  if (line[0] != '[') return 0;
  const char *p = line + 1;
  const char *start = p;
  while (*p && *p != ':' && *p != ']') ++p;
  strncpy_d_string(name, start, static_cast<uint64_t>(p - start));
  clear_d_string(qualifier);
  if (*p == ':') {
    start = ++p;
    while (*p && *p != ']') ++p;
    strncpy_d_string(qualifier, start, static_cast<uint64_t>(p - start));
  }
  if (p[0] != ']' || p[1] != ',') return 0;
  *number = static_cast<int32_t>(std::atol(p + 2));
  return 1;
}

namespace {

// Reads a set file of "[name(:q)],n" lines into a new matcher.
mcat_concept_matcher *matcher_from_set_file(const char *path, int32_t case_flag) {
  FILE *in = fopen(path, "rb");
  if (!in) return nullptr;
  mcat_concept_matcher *m = init_mcat_concept_matcher();
  std::vector<int32_t> values;
  d_string *line = init_d_string(128), *name = init_d_string(64), *qual = init_d_string(16);
  while (d_string_fgets(line, in)) {
    int32_t n = 0;
    if (!parse_entry_mcat_concept_matcher(name, qual, &n, line->buffer)) continue;
    uint32_t entry = get_info_hash_string(name->buffer, m->names);
    if (entry == static_cast<uint32_t>(KX_ABSENT)) {
      entry = static_cast<uint32_t>(values.size());
      add_elt_hash_string(m->names, name->buffer, entry);
      values.push_back(0);
    }
    values[entry] = qual->length == 0 ? n + 1 : 0;
  }
  free_d_string(line);
  free_d_string(name);
  free_d_string(qual);
  fclose(in);
  m->entry_count = static_cast<uint32_t>(values.size());
  m->entry_values = copy_cells(values.data(), m->entry_count);
  m->case_sensitive = case_flag;
  return m;
}

}  // namespace

mcat_concept_matcher *build_mcat_concept_matcher(const char *term_file, tokenizer_o *,
                                                 case_semantic *, uint32_t *count,
                                                 dl_tab *starts, uint32_t *pool_size,
                                                 dl_tab *pool, uint32_t, int32_t case_flag,
                                                 FILE *side, int32_t field_id) {
  const std::string sorted = work_name(term_file, "m1.tmp");
  const std::string sets = work_name(term_file, "m2.tmp");
  sort_work_file(term_file, sorted.c_str(), 10000000);
  build_action_sets_mcat_matcher(sets.c_str(), count, starts, pool_size, pool, sorted.c_str(),
                                 side, field_id);
  return matcher_from_set_file(sets.c_str(), case_flag);
}

mcat_concept_matcher *build_global_mcat_concept_matcher(dl_tab *cpool, dl_tab *cstarts,
                                                        uint32_t *cpool_size, uint32_t *ccount,
                                                        const char *concept_file, tokenizer_o *,
                                                        case_semantic *, uint32_t,
                                                        int32_t highest_field, int32_t case_flag) {
  const std::string sorted = work_name(concept_file, "cl4.tmp.m1.tmp");
  const std::string sets = work_name(concept_file, "cl4.tmp.m3.tmp");
  sort_work_file(concept_file, sorted.c_str(), 10000000);
  build_global_action_sets_mcat_matcher(sets.c_str(), cpool, ccount, cstarts, cpool_size,
                                        highest_field, sorted.c_str());
  return matcher_from_set_file(sets.c_str(), case_flag);
}

namespace {
struct emit_state {
  const mcat_concept_matcher *m;
  dl_tab *positions;
  d_string *strings;
  int32_t found;
  uint64_t at;
};

void emit_match(void *arg, const char *name, int32_t start, int32_t end) {
  auto *st = static_cast<emit_state *>(arg);
  const uint32_t entry = get_info_hash_string(name, st->m->names);
  if (entry >= st->m->entry_count) return;
  const int32_t v = st->m->entry_values[entry];
  if (v == 0) return;
  set_at_dl_tab(st->positions, 2 * st->found, start);
  set_at_dl_tab(st->positions, 2 * st->found + 1, end);
  char number[16];
  const int len = snprintf(number, sizeof number, "%d", v - 1);
  memcpy_pos_d_string(st->strings, st->at, number, static_cast<uint64_t>(len) + 1);
  st->at += static_cast<uint64_t>(len) + 1;
  ++st->found;
}
}  // namespace

int32_t match_string_mcat_concept_matcher(dl_tab *positions, d_string *strings, const char *text,
                                          const mcat_concept_matcher *m, void *, int32_t ignore,
                                          void *) {
  mcat_services *s = get_mcat_services();
  if (!m->concepts_obj || !s->extract_concepts) return 0;
  emit_state st{m, positions, strings, 0, 0};
  const std::string copy(text);
  s->extract_concepts(m->concepts_obj, copy.c_str(), m->case_sensitive, ignore, emit_match, &st);
  return st.found;
}

void write_mcat_concept_matcher_real(FILE *stream, const mcat_concept_matcher *m, int32_t ignore) {
  mcat_services *s = get_mcat_services();
  kx_write_int32_t(stream, MCAT_CONCEPT_MATCHER_TYPE);
  kx_write_int32_t(stream, 2);
  if (!ignore && m->concepts_obj && s->write_concepts) {
    kx_write_int32_t(stream, 1);
    s->write_concepts(stream, m->concepts_obj);
  } else {
    kx_write_int32_t(stream, KX_ABSENT);
  }
  write_hash_string(stream, m->names);
  kx_write_int32_t(stream, static_cast<int32_t>(m->entry_count));
  write_cells(stream, m->entry_values, m->entry_count);
  kx_write_int32_t(stream, m->case_sensitive);
}

void write_mcat_concept_matcher(FILE *stream, const mcat_concept_matcher *m) {
  write_mcat_concept_matcher_real(stream, m, 0);
}

void write_mcat_concept_matcher_ignore_concepts(FILE *stream, const mcat_concept_matcher *m) {
  write_mcat_concept_matcher_real(stream, m, 1);
}

mcat_concept_matcher *read_mcat_concept_matcher(FILE *stream) {
  int32_t type = 0, version = 0, word = 0, n = 0;
  if (!read_word(stream, &type) || type != MCAT_CONCEPT_MATCHER_TYPE) {
    pup_exeption(0, "Incorrect file type");
    return nullptr;
  }
  if (!read_word(stream, &version) || (version != 1 && version != 2)) {
    pup_exeption(0, "Unknown version");
    return nullptr;
  }
  if (!read_word(stream, &word)) return nullptr;
  mcat_concept_matcher *m = init_mcat_concept_matcher();
  bool ok = true;
  if (word != KX_ABSENT) {
    mcat_services *s = get_mcat_services();
    m->concepts_obj = s->read_concepts ? s->read_concepts(stream) : nullptr;
    ok = m->concepts_obj != nullptr;
  }
  if (ok) {
    hash_string *names = read_hash_string(stream);
    ok = names != nullptr;
    if (ok) {
      rm_hash_string(m->names, 0);
      m->names = names;
    }
  }
  ok = ok && read_word(stream, &n) && n >= 0 &&
       read_cells(stream, static_cast<uint32_t>(n), &m->entry_values);
  if (ok) m->entry_count = static_cast<uint32_t>(n);
  for (uint32_t i = 0; ok && i < m->entry_count; ++i) ok = m->entry_values[i] >= 0;
  if (ok && version == 2) ok = read_word(stream, &m->case_sensitive);
  if (!ok) {
    rm_mcat_concept_matcher(m, 0);
    return nullptr;
  }
  return m;
}
