// The collection context: how the documents of a collection are read and
// what the classic index makes of them. Which files belong to it
// (directories, a file list, extensions with their content types and the
// parser of each content type), the named index fields and the standard
// fields (document elements) feeding each with their default texts, the
// boolean fields producing boolean terms, the information fields copied
// into a document's information text and its size limit, and hooks for
// time stamps, dates and document ids (stored only). Filled by calls or
// loaded from a configuration file, and written back in the same format.
//
// Configuration file (a line each, line ends removed, prefixes
// case-sensitive, other lines ignored):
//   std:NAME:FIELD[;DEFAULT="text"]{,FIELD[;DEFAULT="text"]}
//   bol:NAME[;DEFAULT="text"]
//   info:NAME
// A "std:" line without a second colon is an index field without fields; a
// ";" not followed by DEFAULT=" ends the field name (what follows up to the
// next "," is passed over).
//
// Parsers are those of the general documents (general_document.h), which
// fill the parser table.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct d_strings;
struct dl_tab;
struct dp_tab;
struct options_xml;

struct collection_context {
  d_strings *directories;
  int32_t directory_count;
  d_string *file_list;
  d_strings *extensions;
  d_strings *content_types;
  int32_t extension_count;
  dp_tab *parsers;          // per extension entry: its content type's parser
  dp_tab *parser_options;   // per extension entry: the XML options passed on
  int32_t parser_count;     // assignments made
  d_strings *info_fields;
  int32_t info_field_count;
  d_strings *index_fields;
  int32_t index_field_count;
  void *time_stamp;
  void *start_date;
  void *end_date;
  d_string *start_date_format;
  d_string *end_date_format;
  void *document_id;
  int32_t max_info_size;    // characters of one information value, 0: no limit
  dl_tab *std_field_counts;   // per index field
  dl_tab *first_std_field;    // per index field: into the name offsets
  dl_tab *std_name_offsets;
  d_string *std_names;        // NUL-separated
  dl_tab *first_default;      // per index field: into the default offsets
  dl_tab *default_offsets;
  d_string *defaults;         // NUL-separated (empty when none)
  int32_t bool_field_count;
  d_strings *bool_fields;
  dl_tab *bool_default_flags;
  d_strings *bool_defaults;
  // Memory only: bytes used in std_names and defaults, and standard fields.
  uint32_t std_names_used;
  uint32_t defaults_used;
  uint32_t std_field_total;
};

// The parsers the content types name, filled by the general documents.
struct collection_context_parsers {
  void *xml;          // "XML", "SGML"
  void *pwqd_html;    // "PWQD_HTML"
  void *simple_html;  // "HTML"
  void *simple_pdf;   // "PDF"
  void *text;         // "TEXT"
};
collection_context_parsers &collection_context_parser_table();

collection_context *init_collection_context();
void rm_collection_context(collection_context *context, int32_t owner);
// Empties the directories, the file list, the extensions and content types
// and the information fields; index fields, boolean fields and hooks stay.
void clear_collection_context(collection_context *context);

void set_file_list_collection_context(collection_context *context, const char *path);
void set_dir_collection_context(collection_context *context, const char *name);
void set_info_field_collection_context(collection_context *context, const char *name);
void set_index_field_collection_context(collection_context *context, const char *name);
void set_extension_collection_context(collection_context *context, const char *extension, const char *content_type);
void set_parser_collection_context(collection_context *context, const char *content_type, void *parser,
                                   options_xml *options);
void set_time_stamp_collection_context(collection_context *context, void *function);
void set_get_document_id_collection_context(collection_context *context, void *function);
void set_get_start_date_collection_context(collection_context *context, void *function, const char *format);
void set_get_end_date_collection_context(collection_context *context, void *function, const char *format);
void set_max_info_size_collection_context(collection_context *context, int32_t size);
// Each (content type, extension) pair added when the extension is new; a
// content type of the parser table gets its parser and the options (their
// header requirement turned off).
void set_content_type_collection_context(const d_strings *content_types, const d_strings *extensions,
                                         options_xml *options, collection_context *context);
// The extension (after the last "." of the path, the whole path without
// one) looked up: 1 with its entry in *entry and its content type in out
// (when given), or 0.
int32_t check_file_type_collection_context(int32_t *entry, d_string *out, const char *path,
                                           const collection_context *context);

int32_t get_nb_index_field_collection_context(const collection_context *context);
int32_t get_index_field_collection_context(d_string *out, int32_t i, const collection_context *context);
int32_t get_nb_std_fields_in_type_collection_context(const collection_context *context, int32_t field);
int32_t get_std_field_in_type_collection_context(d_string *out, const collection_context *context, int32_t field,
                                                 int32_t i);
int32_t get_default_text_for_type_collection_context(d_string *out, const collection_context *context,
                                                     int32_t field, int32_t i);
int32_t get_nb_bln_fields_collection_context(const collection_context *context);
int32_t get_bln_field_collection_context(d_string *out, const collection_context *context, int32_t i);
int32_t get_default_text_for_bln_field_collection_context(d_string *out, const collection_context *context,
                                                          int32_t i);
int32_t get_nb_info_fields_collection_context(const collection_context *context);
int32_t get_info_field_collection_context(d_string *out, const collection_context *context, int32_t i);

// Null after "%s: cannot open file\n".
collection_context *load_config_collection_context(const char *path);
void display_collection_context(FILE *stream, const collection_context *context);
void display_collection_context_std(const collection_context *context);
