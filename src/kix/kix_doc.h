// The document being indexed, `kix_doc`: how a caller hands one input
// document to the incremental builder. One token list (`kix_field`) per
// type of the collection configuration, named by the type names; the
// document's url, info text, dates, sort key and coordinates; its boolean
// terms in the "xybt-" form. The caller fills it, hands it to the builder,
// clears it and refills it for the next document.
//
// Through its document view (type id 894307342) every non-empty field is a
// field-level document; the info field (the first one holding a token)
// carries the url and the boolean terms.
#pragma once

#include <cstdint>

struct coll_context;
struct d_string;
struct d_strings;
struct doc_o;
struct hash_string;
struct kix_alph;
struct kix_context;
struct kix_engine;

constexpr int32_t KIX_DOC_NO_TO_DATE = 100000000;

struct kix_token {
  int32_t position;     // word position in the field
  int32_t visible;      // 1: document text; 0: a boolean token
  int32_t sentence;     // sentence (context) number
  int32_t text_offset;  // offset of the NUL-ended text in the field's texts
};

struct kix_field {
  d_string *texts;  // token texts, each followed by a NUL, in the order added
  int32_t texts_len;
  kix_token *tokens;
  int32_t nb_tokens;
  int32_t tokens_capacity;
  d_string *concordance;  // scratch of getConcordance
  int32_t cursor;         // next token the context reader takes
};

struct kix_doc {
  int32_t ref_count;  // extra holders
  kix_field **fields;
  int32_t nb_fields;
  d_string *url;
  d_string *info;
  int32_t date;
  int32_t to_date;
  int32_t int_sorter;
  float x_coord;
  float y_coord;
  float z_coord;
  int32_t current_field;
  hash_string *field_names;  // name to field index
  d_strings *boolean_terms;  // "xybt-" forms
  int32_t nb_boolean_terms;
  kix_alph *alph;  // set by the builder; not owned
};

kix_field *init_kix_field();
void rm_kix_field(kix_field *field);
void clear_kix_field(kix_field *field);
// A new field with the same texts, tokens and concordance.
kix_field *copy_kix_field(const kix_field *field);
// Appends a token record and its text; the text's offset in texts.
int32_t add_token_kix_field(kix_field *field, int32_t position, int32_t visible, int32_t sentence,
                            const char *text);
// By position; at equal positions visible tokens first; ties keep the
// order they were added in.
void sort_tokens_kix_field(kix_field *field);

// One empty field per type of the configuration; null without memory.
kix_doc *init_kix_doc(const coll_context *config);
// Drops one extra holder, or frees the record (not the alphabet).
void rm_kix_doc(kix_doc *doc, int32_t owner);
// Empties fields, url, info and boolean terms; date 0, to-date 100000000,
// current field 0. The int sorter and the coordinates keep their values.
void clear_kix_doc(kix_doc *doc);

void set_url_kix_doc(kix_doc *doc, const char *text);
void set_info_kix_doc(kix_doc *doc, const char *text);
void set_date_kix_doc(kix_doc *doc, int32_t date);
void set_to_date_kix_doc(kix_doc *doc, int32_t to_date);
void set_int_sorter_kix_doc(kix_doc *doc, int32_t value);
void set_x_coord_kix_doc(kix_doc *doc, float value);
void set_y_coord_kix_doc(kix_doc *doc, float value);
void set_z_coord_kix_doc(kix_doc *doc, float value);
// Field `index` becomes a copy of `field`; an index out of range changes
// nothing.
void set_field_kix_doc(kix_doc *doc, int32_t index, const kix_field *field);

// Tokens by field name. An unknown name reports "invalid field name\n"
// (level 0) and adds nothing, except for a boolean token, whose "xybt-"
// term is recorded whatever the field. The "last token" is the one added
// last to the field.
//  regular:      last position + 1 (0 in an empty field), last sentence
//  alternate:    last position, last sentence (an alternative form)
//  new context:  position 0, last sentence + 1 (0 in an empty field)
//  boolean:      the "stbt-" term, position 0, sentence 0, not visible
void append_regular_token_kix_doc(kix_doc *doc, const char *field, const char *text);
void append_alternate_token_kix_doc(kix_doc *doc, const char *field, const char *text);
void append_regular_token_to_new_context_kix_doc(kix_doc *doc, const char *field, const char *text);
void append_boolean_token_kix_doc(kix_doc *doc, const char *field, const char *value);
// Everything given; with is_boolean the text is the value of a boolean
// term (stored as "stbt-", recorded as "xybt-").
void add_token_kix_doc(kix_doc *doc, const char *field, const char *text, int32_t position,
                       int32_t sentence, int32_t visible, int32_t is_boolean);
// The boolean terms appended to the info field, invisible, sentence 0, at
// the positions following its token count.
void add_boolean_terms_to_info_field_kix_doc(kix_doc *doc);
// The first field holding a token; 0 when all are empty.
int32_t get_info_field_kix_doc(const kix_doc *doc);

// Document view.
doc_o *init_doc_o_kix_doc();
// Bound to doc (taking over the caller's reference), type id 894307342.
doc_o *to_doc_o_kix_doc(kix_doc *doc);
void rmO_kix_doc(doc_o *view);
const char *getUrl_kix_doc(doc_o *view);
const char *getInfo_kix_doc(doc_o *view);
uint32_t getType_kix_doc(doc_o *view);
uint32_t getDate_kix_doc(doc_o *view);
uint32_t getToDate_kix_doc(doc_o *view);
uint32_t getIntSorter_kix_doc(doc_o *view);
float getXCoord_kix_doc(doc_o *view);
float getYCoord_kix_doc(doc_o *view);
float getZCoord_kix_doc(doc_o *view);
// The visible tokens of the current field in its current order, each
// followed by a blank.
const char *getConcordance_kix_doc(doc_o *view);
// The current field's tokens from the start: the whole field at level 0,
// else up to the next change of sentence. Texts become alphabet ids
// (added, case folded); flag 1 for a text beginning "xybt-". None when no
// token is left.
kix_context *getFirstContext_kix_doc(doc_o *view, kix_context *context, kix_engine *engine);
// The next run of one sentence; none at level 0 or at the field's end.
kix_context *getNextContext_kix_doc(doc_o *view, kix_context *context, kix_engine *engine);
