// The document interface `doc_o`: how the index builder reads any kind of
// document. A view is a type id, the kind's record and fifteen operation
// slots; a document is read one type (field group) at a time and within a
// type one context (the whole type text, or one sentence of it, as the
// context's level asks) at a time. A slot a kind does not supply is null:
// callers test a slot before calling it.
//
// Kinds: the ingest document (`ig_doc_to_doc_o`, type id 36657324), the
// pre-tokenised document (`tqx_doc`, 3665733) and the document being
// indexed (`kix_doc`, 894307342).
#pragma once

#include <cstdint>

struct ig_doc;
struct kix_context;
struct kix_engine;

struct doc_o;

using doc_o_rm_fn = void (*)(doc_o *view);
using doc_o_context_fn = kix_context *(*)(doc_o *view, kix_context *context, kix_engine *engine);
using doc_o_text_fn = const char *(*)(doc_o *view);
using doc_o_number_fn = uint32_t (*)(doc_o *view);
using doc_o_coord_fn = float (*)(doc_o *view);
using doc_o_int_field_fn = uint32_t (*)(doc_o *view, uint32_t field);

constexpr int32_t IG_DOC_O_TYPE = 36657324;
constexpr int32_t TQX_DOC_O_TYPE = 3665733;
constexpr int32_t KIX_DOC_O_TYPE = 894307342;

struct doc_o {
  int32_t type;
  void *object;
  doc_o_rm_fn rmO;
  doc_o_context_fn getFirstContext;
  doc_o_context_fn getNextContext;
  doc_o_text_fn getUrl;
  doc_o_text_fn getInfo;
  doc_o_number_fn getType;
  doc_o_number_fn getDate;
  doc_o_number_fn getToDate;
  doc_o_text_fn getConcordance;
  doc_o_text_fn getWildcardText;
  doc_o_number_fn getIntSorter;
  doc_o_coord_fn getXCoord;
  doc_o_coord_fn getYCoord;
  doc_o_coord_fn getZCoord;
  doc_o_int_field_fn getIntField;
};

// Type id 0, no object, every slot null. Free with kx_free (or the kind's
// rmO once an object is bound).
doc_o *init_doc_o();

// The ingest document's view, every slot filled. Release (rmO) releases
// the document with owner 0 and frees the view.
doc_o *ig_doc_to_doc_o(ig_doc *doc);
// The same slots, no object, type id 0.
doc_o *init_doc_o_ig_doc();

// Contexts of an ingest document. At a level above 0 each sentence of the
// type text (not cut at 1000 bytes) is a context, and an empty text gives
// none; otherwise the whole type text is one context and the next context
// is none. Every non-empty word becomes an alphabet id (added, lower-cased),
// flagged 1 when it begins "xybt-"; its position is its rank in the
// context.
kix_context *getFirstContext_ig_doc(doc_o *view, kix_context *context, kix_engine *engine);
kix_context *getNextContext_ig_doc(doc_o *view, kix_context *context, kix_engine *engine);

// The same walk over any ingest document; `cut_long_sentences` keeps the
// sentence cursor's 1000-byte cut (the pre-tokenised kind outside its tqx
// types).
kix_context *first_context_of_ig_doc(ig_doc *doc, kix_context *context, kix_engine *engine,
                                     int32_t cut_long_sentences);
kix_context *next_context_of_ig_doc(ig_doc *doc, kix_context *context, kix_engine *engine);
