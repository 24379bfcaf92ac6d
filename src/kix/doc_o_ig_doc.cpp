// The ingest document's document view and its context walk.
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "kix/coll_context.h"
#include "kix/doc_o.h"
#include "kix/ig_doc.h"
#include "kix/kix_alph.h"
#include "kix/kix_context.h"
#include "kix/kix_engine.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

ig_doc *doc_of(doc_o *view) { return view != nullptr ? static_cast<ig_doc *>(view->object) : nullptr; }

const char *buffer_of(const d_string *s) { return s != nullptr ? s->buffer : nullptr; }

// Tokenises `text` into the context.
kix_context *fill(ig_doc *doc, kix_context *context, const char *text, kix_engine *engine) {
  if (doc->tokenizer == nullptr || doc->token == nullptr || doc->alph == nullptr) return context;
  d_string *scratch = get_ds_kix_engine(engine);
  if (scratch == nullptr) return context;
  int32_t rank = 0;
  for (token *t = first_token_tokenizer_o(doc->tokenizer, doc->token, text); t != nullptr;
       t = next_token_tokenizer_o(doc->tokenizer, t, text)) {
    if (t->word == nullptr || t->word->length == 0) continue;
    memcpy_d_string(scratch, t->word->buffer, t->word->length);
    const int32_t flag = std::strncmp(scratch->buffer, "xybt-", 5) == 0 ? 1 : 0;
    const uint32_t id = get_id_kix_alph(doc->alph, scratch->buffer, 1, 1, 1, engine);
    add_token_kix_context(context, static_cast<int32_t>(id), rank++, flag, 0);
  }
  release_ds_kix_engine(engine, scratch);
  return context;
}

const char *type_text(const ig_doc *doc) { return doc->text != nullptr ? doc->text->buffer : ""; }

// The sentence the cursor stands on into the context; none when there is
// no sentence.
kix_context *fill_sentence(ig_doc *doc, kix_context *context, sentence_token *s, kix_engine *engine) {
  if (s == nullptr) return nullptr;
  const char *text = get_buff_sentence_token(s);
  set_text_kix_context(context, text != nullptr ? text : "");
  context->context_tag = 0;
  return fill(doc, context, text != nullptr ? text : "", engine);
}

}  // namespace

kix_context *first_context_of_ig_doc(ig_doc *doc, kix_context *context, kix_engine *engine,
                                     int32_t cut_long_sentences) {
  if (doc == nullptr || context == nullptr) return nullptr;
  clear_kix_context(context);
  const char *text = type_text(doc);
  if (context->level > 0) {
    if (doc->sentence_tokenizer == nullptr || doc->sentence == nullptr || text[0] == 0) return nullptr;
    doc->sentence->unlimited = cut_long_sentences ? 0 : 1;
    return fill_sentence(doc, context,
                         first_token_sentence_tkzo(doc->sentence, text, doc->sentence_tokenizer, nullptr),
                         engine);
  }
  return fill(doc, context, text, engine);
}

kix_context *next_context_of_ig_doc(ig_doc *doc, kix_context *context, kix_engine *engine) {
  if (doc == nullptr || context == nullptr || context->level <= 0) return nullptr;
  if (doc->sentence_tokenizer == nullptr || doc->sentence == nullptr) return nullptr;
  clear_kix_context(context);
  return fill_sentence(doc, context,
                       next_token_sentence_tkzo(doc->sentence, type_text(doc), doc->sentence_tokenizer, nullptr),
                       engine);
}

kix_context *getFirstContext_ig_doc(doc_o *view, kix_context *context, kix_engine *engine) {
  return first_context_of_ig_doc(doc_of(view), context, engine, 0);
}

kix_context *getNextContext_ig_doc(doc_o *view, kix_context *context, kix_engine *engine) {
  return next_context_of_ig_doc(doc_of(view), context, engine);
}

namespace {

void rmO_ig_doc(doc_o *view) {
  if (view == nullptr) return;
  rm_ig_doc(doc_of(view), 0);
  kx_free(view);
}
const char *getUrl_ig_doc(doc_o *view) {
  ig_doc *d = doc_of(view);
  return d != nullptr ? buffer_of(d->url) : nullptr;
}
const char *getInfo_ig_doc(doc_o *view) {
  ig_doc *d = doc_of(view);
  return d != nullptr ? buffer_of(d->info) : nullptr;
}
uint32_t getType_ig_doc(doc_o *view) {
  ig_doc *d = doc_of(view);
  return d != nullptr ? d->type : 0;
}
uint32_t getDate_ig_doc(doc_o *view) {
  ig_doc *d = doc_of(view);
  return d != nullptr ? d->date : 0;
}
uint32_t getToDate_ig_doc(doc_o *view) {
  ig_doc *d = doc_of(view);
  return d != nullptr ? d->to_date : 0;
}
const char *getConcordance_ig_doc(doc_o *view) {
  ig_doc *d = doc_of(view);
  return d != nullptr ? buffer_of(d->concordance) : nullptr;
}
const char *getWildcardText_ig_doc(doc_o *view) {
  ig_doc *d = doc_of(view);
  return d != nullptr ? buffer_of(d->wildcard_text) : nullptr;
}
uint32_t getIntSorter_ig_doc(doc_o *view) {
  ig_doc *d = doc_of(view);
  return d != nullptr ? d->int_sorter : 0;
}
float coordinate(doc_o *view, d_string *coll_context::*field) {
  ig_doc *d = doc_of(view);
  if (d == nullptr || d->config == nullptr) return 0.0f;
  const d_string *name = d->config->*field;
  if (name == nullptr || name->length == 0) return 0.0f;
  return get_float_from_info_field_ig_doc(d, name->buffer);
}
float getXCoord_ig_doc(doc_o *view) { return coordinate(view, &coll_context::x_coord_field); }
float getYCoord_ig_doc(doc_o *view) { return coordinate(view, &coll_context::y_coord_field); }
float getZCoord_ig_doc(doc_o *view) { return coordinate(view, &coll_context::z_coord_field); }
uint32_t getIntField_ig_doc(doc_o *view, uint32_t i) {
  ig_doc *d = doc_of(view);
  if (d == nullptr || d->int_values == nullptr || i >= d->int_values->size) return 0;
  return static_cast<uint32_t>(get_at_dl_tab(d->int_values, i));
}

}  // namespace

doc_o *init_doc_o_ig_doc() {
  doc_o *view = init_doc_o();
  if (view == nullptr) return nullptr;
  view->rmO = rmO_ig_doc;
  view->getFirstContext = getFirstContext_ig_doc;
  view->getNextContext = getNextContext_ig_doc;
  view->getUrl = getUrl_ig_doc;
  view->getInfo = getInfo_ig_doc;
  view->getType = getType_ig_doc;
  view->getDate = getDate_ig_doc;
  view->getToDate = getToDate_ig_doc;
  view->getConcordance = getConcordance_ig_doc;
  view->getWildcardText = getWildcardText_ig_doc;
  view->getIntSorter = getIntSorter_ig_doc;
  view->getXCoord = getXCoord_ig_doc;
  view->getYCoord = getYCoord_ig_doc;
  view->getZCoord = getZCoord_ig_doc;
  view->getIntField = getIntField_ig_doc;
  return view;
}

doc_o *ig_doc_to_doc_o(ig_doc *doc) {
  doc_o *view = init_doc_o_ig_doc();
  if (view == nullptr) return nullptr;
  view->type = IG_DOC_O_TYPE;
  view->object = doc;
  return view;
}
