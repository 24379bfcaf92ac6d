// The ingest document: one input document while the index builder turns it
// into indexable text. A parser (chosen per document kind by the collection
// configuration) brings the raw input into the XML tree; from the tree come
// the info text, url, integer fields and date, and for each type in turn
// the type's text (field values, then encoded boolean terms), its
// concordance text and its wildcard text.
//
// Also here: the boolean-term encoding that index maintenance and the query
// side share. A value v of boolean field f is the term "xybt-" f "-" E(v);
// a value of a type field that also names a boolean field is "stbt-" f "-"
// E(v). E writes every byte of the trimmed value as "x" and its unsigned
// decimal value. "xybt-" values are trimmed of every C white-space byte,
// "stbt-" values of blanks only.
#pragma once

#include <cstdint>

struct coll_context;
struct d_string;
struct dl_tab;
struct doc_xml;
struct kix_alph;
struct sentence_tkzo;
struct sentence_token;
struct token;
struct tokenizer_o;

struct ig_doc {
  uint32_t nb_types;        // number of types of the configuration
  uint32_t type;            // type whose text is current
  uint32_t next_type;       // type of the next request; 0 = read a new document
  tokenizer_o *tokenizer;   // one reference held
  ::token *token;           // the tokenizer's workspace
  sentence_tkzo *sentence_tokenizer;  // one reference held
  sentence_token *sentence;           // cursor of sentence_tokenizer
  kix_alph *alph;           // borrowed
  doc_xml *xml;             // owned; replaced by each parse
  coll_context *config;     // borrowed
  int32_t fresh;            // 1 until the document's first record is handed out
  uint32_t date;
  uint32_t to_date;
  d_string *text;           // text of the current type
  d_string *info;           // one "name=value" line per info field
  d_string *url;
  d_string *concordance;    // concordance text of the current type
  d_string *wildcard_text;  // values of the wildcard types, each followed by a blank
  uint32_t int_sorter;
  dl_tab *int_values;       // value of each integer field
};

// Takes a reference to the tokenizer (may be null) and its token workspace;
// the collection fills nb_types, the sentence tokenizer and cursor, alph and
// config. Null when memory ran out.
ig_doc *init_ig_doc(tokenizer_o *tokenizer);
// Releases what init_ig_doc and the collection gave it.
void rm_ig_doc(ig_doc *doc, int32_t owner);
// Empties text, info, concordance, wildcard text and integer values; type,
// next_type and int_sorter 0. The url and the dates stay.
void initialize_content_ig_doc(ig_doc *doc);
void set_url_ig_doc(ig_doc *doc, const char *url);
void set_type_ig_doc(ig_doc *doc, uint32_t type);
// The process-wide boolean-term separator (initially ';').
void set_boolean_term_separator_ig_doc(char c);
char get_boolean_term_separator_ig_doc();
doc_xml *get_xml_doc_ig_doc(ig_doc *doc);

// info = per info field "name=" and the element text with markup left out,
// cut to the configuration's max_info_size bytes at a character boundary
// (line ends become blanks, so a value cannot start a line of its own), or
// the field's default when nothing is left. Then the integer fields.
void set_info_ig_doc(ig_doc *doc);
// text, concordance and wildcard text of the current type.
void update_current_text_ig_doc(ig_doc *doc);

// Parsers: parse `text` when given, else the file at `path`, into doc->xml;
// options is the kind's options_xml. 1 on success, 0 on failure.
int32_t xml_parser_ig_doc(ig_doc *doc, const char *path, const char *text, void *options);
int32_t xml_parser_no_replace_ig_doc(ig_doc *doc, const char *path, const char *text, void *options);
int32_t xml_parser_no_replace_libxml2_ig_doc(ig_doc *doc, const char *path, const char *text,
                                             void *options);
int32_t txt_parser_ig_doc(ig_doc *doc, const char *path, const char *text, void *options);
int32_t line_txt_parser_ig_doc(ig_doc *doc, const char *path, const char *text, void *options);
int32_t simple_html_parser_ig_doc(ig_doc *doc, const char *path, const char *text, void *options);
int32_t html_parser_ig_doc(ig_doc *doc, const char *path, const char *text, void *options);
int32_t simple_html_clean_parser_ig_doc(ig_doc *doc, const char *path, const char *text,
                                        void *options);

// Numbers of the info text, read as atol reads them and cut to 32 bits.
// The date: the number after "pdate=" at the start of a line; 0 when absent.
uint32_t time_stamp_ig_doc(ig_doc *doc);
// The number after the configuration's int_sorter_key, anywhere in info.
uint32_t int_sorter_ig_doc(ig_doc *doc);
// The number after name "=" at the start of a line; 0 when absent.
uint32_t get_number_from_info_field_ig_doc(ig_doc *doc, const char *name);
float get_float_from_info_field_ig_doc(ig_doc *doc, const char *name);
uint32_t get_document_id_ig_doc(void *any, uint32_t id);

// out = the "xybt-" term; 1 when the encoded value is not empty, else 0.
int32_t get_boolean_term_ig_doc(d_string *out, const char *field, const char *value);
// out = the "stbt-" term; 1 when the encoded value is not empty, else 0.
int32_t get_std_boolean_term_ig_doc(d_string *out, const char *field, const char *value);
// The readable form "field:value": 1 for "xybt-", 2 for "stbt-", 0 (out
// empty) for any other text (defined with the document table, which shows
// boolean terms too).
int32_t get_boolean_string_ig_doc(d_string *out, const char *term);
// out = the decoded value of an "xybt-" term (lower-cased when lower is
// set); 0 on success, 1 when term is not an "xybt-" term.
int32_t get_original_boolean_string_ig_doc(d_string *out, const char *term, int32_t lower);

// out = "<?xml?><body><![CDATA[" text "]]></body>"; a "]]>" in the text is
// written "]]]]><![CDATA[>" so the section cannot end early.
void ig_parse_text_to_simple_xml(d_string *out, const char *text);
