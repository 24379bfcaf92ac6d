// The document being indexed and its document view.
#include "kix/kix_doc.h"

#include <algorithm>
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "kix/coll_context.h"
#include "kix/doc_o.h"
#include "kix/ig_doc.h"
#include "kix/kix_alph.h"
#include "kix/kix_context.h"
#include "kix/kix_engine.h"

namespace {

kix_doc *doc_of(doc_o *view) { return view != nullptr ? static_cast<kix_doc *>(view->object) : nullptr; }

kix_field *current_of(kix_doc *doc) {
  if (doc == nullptr || doc->current_field < 0 || doc->current_field >= doc->nb_fields) return nullptr;
  return doc->fields[doc->current_field];
}

// The field of a name, or null after "invalid field name\n" when `report`.
kix_field *field_named(kix_doc *doc, const char *name, bool report) {
  if (doc == nullptr) return nullptr;
  const uint32_t i = name != nullptr ? get_info_hash_string(name, doc->field_names) : HS_ABSENT;
  if (i == HS_ABSENT || static_cast<int32_t>(i) >= doc->nb_fields) {
    if (report) pup_exeption(KX_LEVEL_ERROR, "invalid field name\n");
    return nullptr;
  }
  return doc->fields[i];
}

bool grow_tokens(kix_field *field) {
  if (field->nb_tokens < field->tokens_capacity) return true;
  const int32_t capacity = field->tokens_capacity < 16 ? 16 : field->tokens_capacity * 2;
  void *p = kx_realloc(field->tokens, static_cast<uint64_t>(capacity) * sizeof(kix_token));
  if (p == nullptr) return false;
  field->tokens = static_cast<kix_token *>(p);
  field->tokens_capacity = capacity;
  return true;
}

void record_boolean_term(kix_doc *doc, const char *field, const char *value) {
  d_string *term = init_d_string(64);
  if (term == nullptr) return;
  get_boolean_term_ig_doc(term, field, value != nullptr ? value : "");
  if (set_at_d_strings(doc->boolean_terms, static_cast<uint32_t>(doc->nb_boolean_terms), term->buffer))
    ++doc->nb_boolean_terms;
  free_d_string(term);
}

void add_standard_boolean(kix_field *target, const char *field, const char *value, int32_t position,
                          int32_t sentence, int32_t visible) {
  d_string *term = init_d_string(64);
  if (term == nullptr) return;
  get_std_boolean_term_ig_doc(term, field, value != nullptr ? value : "");
  add_token_kix_field(target, position, visible, sentence, term->buffer);
  free_d_string(term);
}

// Reads the current field from its cursor into the context (see the header).
kix_context *read_context(kix_doc *doc, kix_context *context, kix_engine *engine) {
  kix_field *field = current_of(doc);
  if (field == nullptr || doc->alph == nullptr) return nullptr;
  d_string *scratch = get_ds_kix_engine(engine);
  if (scratch == nullptr) return nullptr;
  int32_t first_sentence = 0;
  bool taken = false;
  while (field->cursor < field->nb_tokens) {
    const kix_token &t = field->tokens[field->cursor];
    if (taken && context->level > 0 && t.sentence != first_sentence) break;
    if (!taken) first_sentence = t.sentence;
    taken = true;
    const char *text = field->texts->buffer + t.text_offset;
    strcpy_d_string(scratch, text);
    const uint32_t id = get_id_kix_alph(doc->alph, scratch->buffer, 1, 1, 1, engine);
    const int32_t flag = std::strncmp(text, "xybt-", 5) == 0 ? 1 : 0;
    add_token_kix_context(context, static_cast<int32_t>(id), t.position, flag, 0);
    ++field->cursor;
  }
  release_ds_kix_engine(engine, scratch);
  return context->nb_tokens > 0 ? context : nullptr;
}

}  // namespace

// --- kix_field --------------------------------------------------------------

kix_field *init_kix_field() {
  auto *f = static_cast<kix_field *>(kx_alloc0(sizeof(kix_field)));
  if (f == nullptr) return nullptr;
  f->texts = init_d_string(256);
  f->concordance = init_d_string(256);
  if (f->texts == nullptr || f->concordance == nullptr) {
    rm_kix_field(f);
    return nullptr;
  }
  return f;
}

void rm_kix_field(kix_field *field) {
  if (field == nullptr) return;
  free_d_string(field->texts);
  free_d_string(field->concordance);
  kx_free(field->tokens);
  kx_free(field);
}

void clear_kix_field(kix_field *field) {
  if (field == nullptr) return;
  clear_d_string(field->texts);
  clear_d_string(field->concordance);
  field->texts_len = 0;
  field->nb_tokens = 0;
  field->cursor = 0;
}

kix_field *copy_kix_field(const kix_field *field) {
  if (field == nullptr) return nullptr;
  kix_field *f = init_kix_field();
  if (f == nullptr) return nullptr;
  memcpy_d_string(f->texts, field->texts->buffer, static_cast<uint64_t>(field->texts_len));
  f->texts_len = field->texts_len;
  if (field->nb_tokens > 0) {
    f->tokens = static_cast<kix_token *>(kx_alloc(static_cast<uint64_t>(field->nb_tokens) * sizeof(kix_token)));
    if (f->tokens == nullptr) {
      rm_kix_field(f);
      return nullptr;
    }
    std::memcpy(f->tokens, field->tokens, static_cast<size_t>(field->nb_tokens) * sizeof(kix_token));
    f->nb_tokens = f->tokens_capacity = field->nb_tokens;
  }
  strcpy_d_string(f->concordance, field->concordance->buffer);
  return f;
}

int32_t add_token_kix_field(kix_field *field, int32_t position, int32_t visible, int32_t sentence,
                            const char *text) {
  if (field == nullptr) return -1;
  if (text == nullptr) text = "";
  const uint64_t n = std::strlen(text);
  const int32_t offset = field->texts_len;
  if (n + 1 > static_cast<uint64_t>(INT32_MAX - offset) || !grow_tokens(field)) return -1;
  if (memcat_d_string(field->texts, text, n + 1) == nullptr) return -1;
  field->tokens[field->nb_tokens++] = kix_token{position, visible, sentence, offset};
  field->texts_len = offset + static_cast<int32_t>(n + 1);
  return offset;
}

void sort_tokens_kix_field(kix_field *field) {
  if (field == nullptr || field->nb_tokens < 2) return;
  std::stable_sort(field->tokens, field->tokens + field->nb_tokens, [](const kix_token &a, const kix_token &b) {
    if (a.position != b.position) return a.position < b.position;
    return a.visible > b.visible;
  });
}

// --- kix_doc ----------------------------------------------------------------

kix_doc *init_kix_doc(const coll_context *config) {
  auto *doc = static_cast<kix_doc *>(kx_alloc0(sizeof(kix_doc)));
  if (doc == nullptr) return nullptr;
  const int32_t n = config != nullptr && config->nb_std_types > 0 ? config->nb_std_types : 0;
  doc->url = init_d_string(64);
  doc->info = init_d_string(64);
  doc->field_names = init_hash_string(static_cast<uint32_t>(n) + 4, 0);
  doc->boolean_terms = init_d_strings(16);
  doc->to_date = KIX_DOC_NO_TO_DATE;
  doc->fields = static_cast<kix_field **>(kx_alloc0(static_cast<uint64_t>(n > 0 ? n : 1) * sizeof(kix_field *)));
  bool ok = doc->url && doc->info && doc->field_names && doc->boolean_terms && doc->fields;
  for (int32_t i = 0; ok && i < n; ++i) {
    doc->fields[i] = init_kix_field();
    if (doc->fields[i] == nullptr) {
      ok = false;
      break;
    }
    doc->nb_fields = i + 1;
    const char *name = get_at_d_strings(nullptr, config->std_types, static_cast<uint32_t>(i));
    add_elt_hash_string(doc->field_names, name != nullptr ? name : "", static_cast<uint32_t>(i));
  }
  if (!ok) {
    rm_kix_doc(doc, 0);
    return nullptr;
  }
  return doc;
}

void rm_kix_doc(kix_doc *doc, int32_t) {
  if (doc == nullptr) return;
  if (doc->ref_count > 0) {
    --doc->ref_count;
    return;
  }
  if (doc->fields != nullptr)
    for (int32_t i = 0; i < doc->nb_fields; ++i) rm_kix_field(doc->fields[i]);
  kx_free(doc->fields);
  free_d_string(doc->url);
  free_d_string(doc->info);
  if (doc->field_names != nullptr) free_hash_string(doc->field_names);
  rm_d_strings(doc->boolean_terms, 0);
  kx_free(doc);
}

void clear_kix_doc(kix_doc *doc) {
  if (doc == nullptr) return;
  for (int32_t i = 0; i < doc->nb_fields; ++i) clear_kix_field(doc->fields[i]);
  clear_d_string(doc->url);
  clear_d_string(doc->info);
  doc->date = 0;
  doc->to_date = KIX_DOC_NO_TO_DATE;
  doc->current_field = 0;
  clear_d_strings(doc->boolean_terms);
  doc->nb_boolean_terms = 0;
}

void set_url_kix_doc(kix_doc *doc, const char *text) {
  if (doc != nullptr) strcpy_d_string(doc->url, text != nullptr ? text : "");
}
void set_info_kix_doc(kix_doc *doc, const char *text) {
  if (doc != nullptr) strcpy_d_string(doc->info, text != nullptr ? text : "");
}
void set_date_kix_doc(kix_doc *doc, int32_t date) {
  if (doc != nullptr) doc->date = date;
}
void set_to_date_kix_doc(kix_doc *doc, int32_t to_date) {
  if (doc != nullptr) doc->to_date = to_date;
}
void set_int_sorter_kix_doc(kix_doc *doc, int32_t value) {
  if (doc != nullptr) doc->int_sorter = value;
}
void set_x_coord_kix_doc(kix_doc *doc, float value) {
  if (doc != nullptr) doc->x_coord = value;
}
void set_y_coord_kix_doc(kix_doc *doc, float value) {
  if (doc != nullptr) doc->y_coord = value;
}
void set_z_coord_kix_doc(kix_doc *doc, float value) {
  if (doc != nullptr) doc->z_coord = value;
}

void set_field_kix_doc(kix_doc *doc, int32_t index, const kix_field *field) {
  if (doc == nullptr || index < 0 || index >= doc->nb_fields || field == nullptr) return;
  kix_field *copy = copy_kix_field(field);
  if (copy == nullptr) return;
  rm_kix_field(doc->fields[index]);
  doc->fields[index] = copy;
}

void append_regular_token_kix_doc(kix_doc *doc, const char *field, const char *text) {
  kix_field *f = field_named(doc, field, true);
  if (f == nullptr) return;
  const kix_token *last = f->nb_tokens > 0 ? &f->tokens[f->nb_tokens - 1] : nullptr;
  add_token_kix_field(f, last ? last->position + 1 : 0, 1, last ? last->sentence : 0, text);
}

void append_alternate_token_kix_doc(kix_doc *doc, const char *field, const char *text) {
  kix_field *f = field_named(doc, field, true);
  if (f == nullptr) return;
  const kix_token *last = f->nb_tokens > 0 ? &f->tokens[f->nb_tokens - 1] : nullptr;
  add_token_kix_field(f, last ? last->position : 0, 1, last ? last->sentence : 0, text);
}

void append_regular_token_to_new_context_kix_doc(kix_doc *doc, const char *field, const char *text) {
  kix_field *f = field_named(doc, field, true);
  if (f == nullptr) return;
  const kix_token *last = f->nb_tokens > 0 ? &f->tokens[f->nb_tokens - 1] : nullptr;
  add_token_kix_field(f, 0, 1, last ? last->sentence + 1 : 0, text);
}

void append_boolean_token_kix_doc(kix_doc *doc, const char *field, const char *value) {
  if (doc == nullptr) return;
  kix_field *f = field_named(doc, field, false);
  if (f != nullptr) add_standard_boolean(f, field, value, 0, 0, 0);
  record_boolean_term(doc, field != nullptr ? field : "", value);
}

void add_token_kix_doc(kix_doc *doc, const char *field, const char *text, int32_t position,
                       int32_t sentence, int32_t visible, int32_t is_boolean) {
  kix_field *f = field_named(doc, field, true);
  if (f == nullptr) return;
  if (is_boolean != 0) {
    add_standard_boolean(f, field, text, position, sentence, visible);
    record_boolean_term(doc, field, text);
  } else {
    add_token_kix_field(f, position, visible, sentence, text);
  }
}

void add_boolean_terms_to_info_field_kix_doc(kix_doc *doc) {
  if (doc == nullptr || doc->nb_fields == 0) return;
  kix_field *f = doc->fields[get_info_field_kix_doc(doc)];
  for (int32_t i = 0; i < doc->nb_boolean_terms; ++i)
    add_token_kix_field(f, f->nb_tokens, 0, 0,
                        get_at_d_strings(nullptr, doc->boolean_terms, static_cast<uint32_t>(i)));
}

int32_t get_info_field_kix_doc(const kix_doc *doc) {
  if (doc == nullptr) return 0;
  for (int32_t i = 0; i < doc->nb_fields; ++i)
    if (doc->fields[i]->nb_tokens > 0) return i;
  return 0;
}

// --- document view ----------------------------------------------------------

doc_o *init_doc_o_kix_doc() {
  doc_o *view = init_doc_o();
  if (view == nullptr) return nullptr;
  view->rmO = rmO_kix_doc;
  view->getFirstContext = getFirstContext_kix_doc;
  view->getNextContext = getNextContext_kix_doc;
  view->getUrl = getUrl_kix_doc;
  view->getInfo = getInfo_kix_doc;
  view->getType = getType_kix_doc;
  view->getDate = getDate_kix_doc;
  view->getToDate = getToDate_kix_doc;
  view->getConcordance = getConcordance_kix_doc;
  view->getIntSorter = getIntSorter_kix_doc;
  view->getXCoord = getXCoord_kix_doc;
  view->getYCoord = getYCoord_kix_doc;
  view->getZCoord = getZCoord_kix_doc;
  return view;
}

doc_o *to_doc_o_kix_doc(kix_doc *doc) {
  doc_o *view = init_doc_o_kix_doc();
  if (view == nullptr) return nullptr;
  view->type = KIX_DOC_O_TYPE;
  view->object = doc;
  return view;
}

void rmO_kix_doc(doc_o *view) {
  if (view == nullptr) return;
  rm_kix_doc(doc_of(view), 0);
  kx_free(view);
}

const char *getUrl_kix_doc(doc_o *view) {
  kix_doc *doc = doc_of(view);
  if (doc == nullptr || doc->current_field != get_info_field_kix_doc(doc)) return nullptr;
  return doc->url->buffer;
}

const char *getInfo_kix_doc(doc_o *view) {
  kix_doc *doc = doc_of(view);
  return doc != nullptr ? doc->info->buffer : nullptr;
}

uint32_t getType_kix_doc(doc_o *view) {
  kix_doc *doc = doc_of(view);
  return doc != nullptr ? static_cast<uint32_t>(doc->current_field) : 0;
}
uint32_t getDate_kix_doc(doc_o *view) {
  kix_doc *doc = doc_of(view);
  return doc != nullptr ? static_cast<uint32_t>(doc->date) : 0;
}
uint32_t getToDate_kix_doc(doc_o *view) {
  kix_doc *doc = doc_of(view);
  return doc != nullptr ? static_cast<uint32_t>(doc->to_date) : 0;
}
uint32_t getIntSorter_kix_doc(doc_o *view) {
  kix_doc *doc = doc_of(view);
  return doc != nullptr ? static_cast<uint32_t>(doc->int_sorter) : 0;
}
float getXCoord_kix_doc(doc_o *view) {
  kix_doc *doc = doc_of(view);
  return doc != nullptr ? doc->x_coord : 0.0f;
}
float getYCoord_kix_doc(doc_o *view) {
  kix_doc *doc = doc_of(view);
  return doc != nullptr ? doc->y_coord : 0.0f;
}
float getZCoord_kix_doc(doc_o *view) {
  kix_doc *doc = doc_of(view);
  return doc != nullptr ? doc->z_coord : 0.0f;
}

const char *getConcordance_kix_doc(doc_o *view) {
  kix_field *field = current_of(doc_of(view));
  if (field == nullptr) return nullptr;
  clear_d_string(field->concordance);
  for (int32_t i = 0; i < field->nb_tokens; ++i) {
    if (field->tokens[i].visible == 0) continue;
    strcat_d_string(field->concordance, field->texts->buffer + field->tokens[i].text_offset);
    d_string_add_char(field->concordance, ' ');
  }
  return field->concordance->buffer;
}

kix_context *getFirstContext_kix_doc(doc_o *view, kix_context *context, kix_engine *engine) {
  kix_doc *doc = doc_of(view);
  kix_field *field = current_of(doc);
  if (field == nullptr || context == nullptr) return nullptr;
  clear_kix_context(context);
  field->cursor = 0;
  context->context_tag = 0;
  return read_context(doc, context, engine);
}

kix_context *getNextContext_kix_doc(doc_o *view, kix_context *context, kix_engine *engine) {
  kix_doc *doc = doc_of(view);
  if (current_of(doc) == nullptr || context == nullptr || context->level == 0) return nullptr;
  clear_kix_context(context);
  return read_context(doc, context, engine);
}
