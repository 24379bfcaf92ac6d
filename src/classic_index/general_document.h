// General documents: one input document of the classic index read through
// the collection context (collection_context.h). Its content is parsed into
// a `doc_xml` by the parser of its content type; from that tree come the
// text of each index field, the boolean terms of the boolean fields and the
// information text.
//
// HTML, PWQD_HTML and PDF content is first turned into a simple XML text by
// the converters below: one element per meta datum (named by the meta name,
// a name that is no XML name dropped), then one body element ("body", or
// "pwq_text" for PWQD_HTML). References and entities are decoded into UTF-8
// and "&", "<", ">" written as XML entities; bytes XML forbids become
// blanks. The parsers wrap that flat text in one "<doc>" element before the
// XML reader sees it. PDF text comes from the outside converter
// `kxpdf2xml` in QUVROOT's bin/ (two arguments: the path, "./" before one
// that begins with "-", and "-"), started without a shell.
//
// Boolean terms: "xybt-" (boolean field) or "stbt-" (standard field) +
// field + "-" + every byte of the value as "x%d". Decoding ends at the first
// byte of the value part that is not "x" followed by decimal digits (or a
// value above 255).
#pragma once

#include <cstdint>

struct collection_context;
struct d_string;
struct dl_tab;
struct doc_xml;
struct options_xml;
struct token;
struct tokenizer_o;

struct general_document {
  int32_t part_kind;   // the index field whose text is built: 0 is the first
  int32_t further;     // cleared with the content
  tokenizer_o *tokenizer;
  token *tok;
  doc_xml *xml;
  collection_context *context;  // set by the caller
  d_string *current;
  d_string *info;
  int32_t one;
  dl_tab *table;
};

// The parsers' form: 1 when the XML parse succeeded, else 0. A text, when
// given, is read instead of the file; a file that cannot be opened gives
// an empty text.
typedef int32_t (*general_document_parser)(general_document *document, const char *path, const char *text,
                                           options_xml *options);
// The context's document-id hook: the input-document id of a parsed
// document, given the number its information text holds under "id".
typedef int64_t (*general_document_id_function)(general_document *document, int64_t id);

general_document *init_general_document(tokenizer_o *tokenizer);
void rm_general_document(general_document *document, int32_t owner);
void initialize_content_general_document(general_document *document);
void setType_general_document(general_document *document, int32_t part_kind);
// "url=" URL "\n" (with a url), then NAME "=" TEXT "\n" for each
// information field of the context, the element's markup removed and the
// text cut to the context's maximum information size (0: no limit).
void putInfo_general_document(general_document *document, const char *url);
void get_current_text_general_document(const collection_context *context, int32_t part_kind, const doc_xml *xml,
                                       d_string *out);
void update_current_text_general_document(general_document *document);

int32_t xml_parser_general_document(general_document *document, const char *path, const char *text,
                                    options_xml *options);
int32_t tis_xml_parser_general_document(general_document *document, const char *path, const char *text,
                                        options_xml *options);
int32_t html_parser_general_document(general_document *document, const char *path, const char *text,
                                     options_xml *options);
int32_t simple_html_parser_general_document(general_document *document, const char *path, const char *text,
                                            options_xml *options);
int32_t simple_html_clean_parser_general_document(general_document *document, const char *path, const char *text,
                                                  options_xml *options);
int32_t text_parser_general_document(general_document *document, const char *path, const char *text,
                                     options_xml *options);
// File only: 0 without a path.
int32_t simple_pdf_parser_general_document(general_document *document, const char *path, const char *text,
                                           options_xml *options);

// PWQD_HTML: the text of the "pwq_text" element.
void parse_html_to_simple_xml(d_string *out, const char *text);
// HTML: the text of the html element (opened by "<html" and a blank, tab,
// line end or ">", case ignored), tags and line ends as " . ".
void parse_simple_html_to_simple_xml(d_string *out, const char *text);
// As above with single blanks in place of the " . " separators.
void parse_simple_html_to_cleaned_simple_xml(d_string *out, const char *text);
// "<body>" + the text, escaped, + "</body>".
void parse_text_to_simple_xml(d_string *out, const char *text);
// 1 when the converter program could be started (out then holds its
// cleaned output), else 0 with out empty.
int32_t parse_simple_pdf_to_simple_xml(d_string *out, const char *path);
// Only the outermost elements keep their markup: nested "<" and ">" are
// dropped, the rest of their bytes kept.
void clean_up_xml_document(d_string *out, const char *text);

// The number after the first "pdate=" of the information text, 0 without.
int64_t time_stamp_general_document(const general_document *document);
// The number after NAME "=" on the information line that begins with them;
// 0 for an empty name or no such line.
int64_t get_number_from_info_field_general_document(const general_document *document, const char *name);
int64_t get_document_id_general_document(general_document *document, int64_t id);
int64_t get_document_external_id_general_document(general_document *document, int64_t id);
doc_xml *get_xml_doc_general_document(const general_document *document);
// 0 when the first n bytes are equal ignoring ASCII case, else 1.
int32_t xstrncmp(const char *a, const char *b, uint64_t n);

// 1 when a term was produced into out, 0 (out empty) when the value has no
// byte to encode.
int32_t get_boolean_term_general_document(d_string *out, const char *field, const char *value);
int32_t get_boolean_term_general_document_old(d_string *out, const char *field, const char *value);
int32_t get_std_boolean_term_general_document(d_string *out, const char *field, const char *value);
// "xybt-FIELD-x.." to "FIELD:value"; out empty (and 0) without the prefix.
int32_t get_boolean_string_general_document(d_string *out, const char *term);
// The value alone, lower-cased when the flag is set: 0, or 1 (out empty)
// without the prefix.
int32_t get_original_boolean_string_general_document(d_string *out, const char *term, int32_t lower_case);

// Fills the collection context's parser table and the upkeep's document-id
// slot (called by the collection context when its tables are first used).
struct collection_context_parsers;
collection_context_parsers general_document_parsers();
int64_t document_id_of_file_general_document(const collection_context *context, tokenizer_o *tokenizer,
                                             const char *path, int32_t entry);
