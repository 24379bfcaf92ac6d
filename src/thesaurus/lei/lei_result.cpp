// Fact results: the tables, writers, readers, XML, listing and templates.
#include "thesaurus/lei/lei_result.h"

#include <string>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/dt_engine.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "thesaurus/lei/lei_context.h"
#include "thesaurus/lei/ssem_db.h"
#include "thesaurus/lei/tei.h"

namespace {

constexpr uint32_t kNone = 100000000;

bool has_fact(const lei_result *r, uint32_t f) { return r != nullptr && f < r->nb_facts; }

uint32_t nb_args_of(const lei_result *r, uint32_t f) {
  return static_cast<uint32_t>(get_at_dl_tab(r->nb_args, f));
}

bool has_arg(const lei_result *r, uint32_t f, uint32_t a) { return has_fact(r, f) && a < nb_args_of(r, f); }

const char *arg_text(const lei_result *r, uint32_t f, uint32_t a) {
  if (get_at_dl2_tab(r->arg_set, f, a) != 1) return "";
  const char *t = get_at_d2_strings(r->arg_text, f, a);
  return t != nullptr ? t : "";
}

std::string concept_of(const lei_result *r, uint32_t f, uint32_t a, const ssem_db *db) {
  if (db == nullptr) return "";
  const uint32_t predicate = static_cast<uint32_t>(get_at_dl_tab(r->predicate, f));
  const uint32_t id = get_predicate_concept_id_ssem_db(predicate, a, db);
  d_string *s = init_d_string(32);
  std::string out = get_concept_name_ssem_db(s, id, db) != 0 ? std::string(s->buffer, s->length) : "";
  free_d_string(s);
  return out;
}

std::string predicate_of(const lei_result *r, uint32_t f, const ssem_db *db) {
  if (db == nullptr) return "";
  d_string *s = init_d_string(32);
  const uint32_t predicate = static_cast<uint32_t>(get_at_dl_tab(r->predicate, f));
  std::string out = get_predicate_name_ssem_db(s, predicate, db) != 0 ? std::string(s->buffer, s->length) : "";
  free_d_string(s);
  return out;
}

// Texts come from the user's documents and names from the database: either
// may hold the characters XML reserves.
void append_escaped(d_string *out, const char *text) {
  for (const char *p = text; *p != '\0'; ++p) {
    switch (*p) {
      case '&': strcat_d_string(out, "&amp;"); break;
      case '<': strcat_d_string(out, "&lt;"); break;
      case '>': strcat_d_string(out, "&gt;"); break;
      case '"': strcat_d_string(out, "&quot;"); break;
      default: d_string_add_char(out, *p);
    }
  }
}

// The graph's bytes and text over the words; without a graph no positions
// and no text.
void text_of(d_string *out, int32_t *first, int32_t *last, uint32_t first_word, uint32_t last_word,
             const tei *graph) {
  clear_d_string(out);
  if (graph == nullptr) return;
  *first = get_word_start_tei(first_word, graph);
  *last = get_word_end_tei(last_word, graph);
  get_string_atpos_tei(out, static_cast<uint32_t>(*first), static_cast<uint32_t>(*last), graph);
}

bool is_name_char(char c) { return c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

}  // namespace

lei_result *init_lei_result() {
  auto *r = static_cast<lei_result *>(kx_alloc0(sizeof(lei_result)));
  if (r == nullptr) return nullptr;
  r->predicate = init_dl_tab(100);
  r->member = init_dl_tab(100);
  r->nb_args = init_dl_tab(100);
  r->first_word = init_dl_tab(100);
  r->last_word = init_dl_tab(100);
  r->first_byte = init_dl_tab(100);
  r->last_byte = init_dl_tab(100);
  r->text = init_d_strings(100);
  r->arg_set = init_dl2_tab(100);
  r->arg_first_word = init_dl2_tab(100);
  r->arg_last_word = init_dl2_tab(100);
  r->arg_first_byte = init_dl2_tab(100);
  r->arg_last_byte = init_dl2_tab(100);
  r->arg_text = init_d2_strings(100);
  r->scratch = init_d_string(100);
  return r;
}

void rm_lei_result(lei_result *result, int32_t owner) {
  if (result == nullptr || result->owner_tag != owner) return;
  if (result->ref_count > 1) {
    --result->ref_count;
    return;
  }
  for (dl_tab *t : {result->predicate, result->member, result->nb_args, result->first_word, result->last_word,
                    result->first_byte, result->last_byte})
    free_dl_tab(t);
  rm_d_strings(result->text, 0);
  for (dl2_tab *t : {result->arg_set, result->arg_first_word, result->arg_last_word, result->arg_first_byte,
                     result->arg_last_byte})
    free_dl2_tab(t);
  free_d2_strings(result->arg_text);
  free_d_string(result->scratch);
  kx_free(result);
}

void clear_lei_result(lei_result *result) {
  if (result != nullptr) result->nb_facts = 0;
}

uint32_t add_fact_db_lei_result(lei_result *result, uint32_t predicate, uint32_t member,
                                uint32_t first_word, uint32_t last_word, const ssem_db *db,
                                const tei *graph) {
  const uint32_t f = result->nb_facts++;
  const uint32_t n = db != nullptr ? get_predicate_nb_args_ssem_db(predicate, db) : 0;
  set_at_dl_tab(result->predicate, f, static_cast<int32_t>(predicate));
  set_at_dl_tab(result->member, f, static_cast<int32_t>(member));
  set_at_dl_tab(result->nb_args, f, static_cast<int32_t>(n == kNone ? 0 : n));
  set_at_dl_tab(result->first_word, f, static_cast<int32_t>(first_word));
  set_at_dl_tab(result->last_word, f, static_cast<int32_t>(last_word));
  int32_t first = LEI_RESULT_NO_POSITION, last = LEI_RESULT_NO_POSITION;
  text_of(result->scratch, &first, &last, first_word, last_word, graph);
  set_at_dl_tab(result->first_byte, f, first);
  set_at_dl_tab(result->last_byte, f, last);
  set_at_d_strings(result->text, f, result->scratch->buffer);
  for (uint32_t a = 0; a < n && n != kNone; ++a) {
    set_at_dl2_tab(result->arg_set, f, a, 0);
    set_at_d2_strings(result->arg_text, f, a, "");
  }
  return f;
}

int32_t add_fact_arg_lei_result(lei_result *result, uint32_t f, uint32_t a, uint32_t first_word,
                                uint32_t last_word, const char *text, const lei *object, const tei *graph) {
  (void)object;
  if (!has_arg(result, f, a)) return 0;
  set_at_dl2_tab(result->arg_first_word, f, a, static_cast<int32_t>(first_word));
  set_at_dl2_tab(result->arg_last_word, f, a, static_cast<int32_t>(last_word));
  if (text != nullptr) {
    set_at_d2_strings(result->arg_text, f, a, text);
    set_at_dl2_tab(result->arg_first_byte, f, a, LEI_RESULT_NO_POSITION);
    set_at_dl2_tab(result->arg_last_byte, f, a, LEI_RESULT_NO_POSITION);
  } else {
    int32_t first = LEI_RESULT_NO_POSITION, last = LEI_RESULT_NO_POSITION;
    text_of(result->scratch, &first, &last, first_word, last_word, graph);
    set_at_dl2_tab(result->arg_first_byte, f, a, first);
    set_at_dl2_tab(result->arg_last_byte, f, a, last);
    set_at_d2_strings(result->arg_text, f, a, result->scratch->buffer);
  }
  set_at_dl2_tab(result->arg_set, f, a, 1);
  return 1;
}

int32_t update_fact_arg_matching_string_lei_result(lei_result *result, uint32_t f, uint32_t a,
                                                   const char *text) {
  if (!has_arg(result, f, a)) return 0;
  set_at_d2_strings(result->arg_text, f, a, text != nullptr ? text : "");
  return 1;
}

void fill_default_concepts_db_lei_result(lei_result *result, uint32_t f, const ssem_db *db,
                                         const lei_context *context) {
  if (!has_fact(result, f) || context == nullptr || context->has_defaults == 0) return;
  d_string *text = init_d_string(32);
  for (uint32_t a = 0; a < nb_args_of(result, f); ++a) {
    if (arg_text(result, f, a)[0] != '\0') continue;
    const std::string name = concept_of(result, f, a, db);
    if (get_default_concept_lei_context(text, name.c_str(), context) != 0)
      add_fact_arg_lei_result(result, f, a, 0, 0, text->buffer, nullptr, nullptr);
  }
  free_d_string(text);
}

uint32_t get_nb_facts_lei_result(const lei_result *result) { return result != nullptr ? result->nb_facts : 0; }

int32_t get_fact_predicate_db_lei_result(d_string *out, uint32_t f, const lei_result *result,
                                         const ssem_db *db) {
  if (!has_fact(result, f) || db == nullptr) return 0;
  return get_predicate_name_ssem_db(out, static_cast<uint32_t>(get_at_dl_tab(result->predicate, f)), db) != 0 ? 1 : 0;
}

int32_t get_fact_pos_lei_result(int32_t *first_byte, int32_t *last_byte, int32_t *first_word,
                                int32_t *last_word, uint32_t f, const lei_result *result) {
  if (!has_fact(result, f)) return 0;
  *first_byte = get_at_dl_tab(result->first_byte, f);
  *last_byte = get_at_dl_tab(result->last_byte, f);
  *first_word = get_at_dl_tab(result->first_word, f);
  *last_word = get_at_dl_tab(result->last_word, f);
  return 1;
}

int32_t get_fact_matching_string_lei_result(d_string *out, uint32_t f, const lei_result *result) {
  if (!has_fact(result, f)) return 0;
  const char *t = get_at_d_strings(nullptr, result->text, f);
  strcpy_d_string(out, t != nullptr ? t : "");
  return 1;
}

uint32_t get_fact_nb_args_lei_result(uint32_t f, const lei_result *result, const lei *object) {
  (void)object;
  return has_fact(result, f) ? nb_args_of(result, f) : kNone;
}

int32_t get_fact_arg_db_lei_result(d_string *out_concept, d_string *out_text, uint32_t f, uint32_t a,
                                   const lei_result *result, const ssem_db *db) {
  if (!has_arg(result, f, a)) return 0;
  strcpy_d_string(out_concept, concept_of(result, f, a, db).c_str());
  const bool set = get_at_dl2_tab(result->arg_set, f, a) == 1;
  strcpy_d_string(out_text, set ? arg_text(result, f, a) : "");
  return set ? 1 : 0;
}

void get_fact_arg_pos_lei_result(int32_t *first_word, int32_t *last_word, uint32_t f, uint32_t a,
                                 const lei_result *result) {
  if (!has_arg(result, f, a)) return;
  *first_word = get_at_dl2_tab(result->arg_first_word, f, a);
  *last_word = get_at_dl2_tab(result->arg_last_word, f, a);
}

int32_t get_fact_arg_char_pos_lei_result(int32_t *first_byte, int32_t *last_byte, uint32_t f,
                                         uint32_t a, const lei_result *result) {
  if (!has_arg(result, f, a)) return 0;
  *first_byte = get_at_dl2_tab(result->arg_first_byte, f, a);
  *last_byte = get_at_dl2_tab(result->arg_last_byte, f, a);
  return 1;
}

int32_t get_fact_t2_lei_result() { return 0; }

uint32_t get_fact_member_lei_result(uint32_t f, const lei_result *result) {
  return has_fact(result, f) ? static_cast<uint32_t>(get_at_dl_tab(result->member, f)) : kNone;
}

int32_t get_fact_xml_db_lei_result(d_string *out, uint32_t f, const lei_result *result,
                                   const ssem_db *db) {
  clear_d_string(out);
  if (!has_fact(result, f)) return 0;
  strcat_d_string(out, "<FACT predicate=\"");
  append_escaped(out, predicate_of(result, f, db).c_str());
  strcat_d_string(out, "\">\n");
  for (uint32_t a = 0; a < nb_args_of(result, f); ++a) {
    strcat_d_string(out, "<ARG argpos=\"");
    append_int_d_string(out, static_cast<int32_t>(a));
    strcat_d_string(out, "\" concept=\"");
    append_escaped(out, concept_of(result, f, a, db).c_str());
    strcat_d_string(out, "\">");
    append_escaped(out, arg_text(result, f, a));
    strcat_d_string(out, "</ARG>\n");
  }
  strcat_d_string(out, "</FACT>\n");
  return 1;
}

void display_fact_db_lei_result(FILE *stream, uint32_t f, const lei_result *result, const ssem_db *db) {
  if (!has_fact(result, f)) return;
  const char *text = get_at_d_strings(nullptr, result->text, f);
  std::fprintf(stream, "\n-----------------\n");
  std::fprintf(stream, "FACT %d: [%d(%d)-%d(%d)] /%s/: %s\n", static_cast<int32_t>(f),
               get_at_dl_tab(result->first_word, f), get_at_dl_tab(result->first_byte, f),
               get_at_dl_tab(result->last_word, f), get_at_dl_tab(result->last_byte, f),
               predicate_of(result, f, db).c_str(), text != nullptr ? text : "");
  std::fprintf(stream, "%d ARGS:\n", static_cast<int32_t>(nb_args_of(result, f)));
  for (uint32_t a = 0; a < nb_args_of(result, f); ++a)
    std::fprintf(stream, "ARG %d [%s] : %s\n", static_cast<int32_t>(a), concept_of(result, f, a, db).c_str(),
                 arg_text(result, f, a));
  std::fprintf(stream, "\n-----------------\n");
}

int32_t substitute_args_in_string_db_lei(d_string *out, const char *text, uint32_t f,
                                         const lei_result *result, const ssem_db *db, dt_engine *pool) {
  d_string *name = pool != nullptr ? get_ds_dt_engine(pool) : init_d_string(32);
  clear_d_string(out);
  const uint32_t n = has_fact(result, f) ? nb_args_of(result, f) : 0;
  for (const char *p = text != nullptr ? text : ""; *p != '\0';) {
    if (*p != '$') {
      d_string_add_char(out, *p++);
      continue;
    }
    const char *q = ++p;
    while (is_name_char(*q)) ++q;
    ncpy_d_string(name, p, static_cast<uint64_t>(q - p));
    p = q;
    bool found = false;
    for (uint32_t a = 0; a < n && !found; ++a) {
      if (concept_of(result, f, a, db) != name->buffer) continue;
      strcat_d_string(out, arg_text(result, f, a));
      found = true;
    }
    if (!found) {
      d_string *m = init_sprintf_d_string("No argument of type %s in the extracted predicate", name->buffer);
      kx_exception(1, m->buffer);
      free_d_string(m);
    }
  }
  if (pool != nullptr) release_ds_dt_engine(pool, name);
  else free_d_string(name);
  return 1;
}
