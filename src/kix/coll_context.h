// The collection configuration: which document kinds exist and how each is
// parsed, which elements make up each indexed field group ("type"), which
// are boolean, info and integer fields, where documents come from, and the
// functions that give a document's date, integer sorter and id.
//
// Read from a fields file (load_config_coll_context), completed by the
// builder's setters before the first document, read-only while documents
// flow. The record owns its strings and tables and the plug-ins it started.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct d_strings;
struct dl_tab;
struct dp_tab;
struct ig_doc;
struct kix_doc_preprocessor_plugin;

using coll_time_stamp_fn = uint32_t (*)(ig_doc *doc);
using coll_int_sorter_fn = uint32_t (*)(ig_doc *doc);
using coll_document_id_fn = uint32_t (*)(void *any, uint32_t id);
// parser(doc, path, text, options) → 1 on success, 0 on failure.
using coll_parser_fn = int32_t (*)(ig_doc *doc, const char *path, const char *text, void *options);
// preprocessor(output, path, text, data) → non-zero on success.
using coll_preprocessor_fn = int32_t (*)(d_string *output, const char *path, const char *text,
                                         void *data);

struct coll_context {
  int32_t ref_count;  // extra references; 0 after creation
  d_strings *dirs;
  int32_t nb_dirs;
  d_string *file_list;
  int32_t port;
  int32_t connect_timeout;    // milliseconds; 30000
  int32_t reconnect_timeout;  // milliseconds; 300000
  d_string *flatsite_file;
  d_string *doc_start;
  d_string *doc_end;
  d_string *url_start;
  d_string *url_end;
  d_string *type_start;
  d_string *type_end;
  d_string *default_type;
  d_string *date_field;
  int32_t has_to_date;
  d_string *to_date_field;
  d_strings *exts;       // by extension index
  d_strings *ext_types;  // kind of each extension
  int32_t nb_exts;
  dp_tab *parsers;
  dp_tab *parser_data;
  int32_t nb_parsers;
  dp_tab *preprocessors;
  dp_tab *preprocessor_data;
  int32_t nb_preprocessors;
  dp_tab *ext_plugins;
  int32_t nb_ext_plugins;
  dp_tab *plugins;  // every plug-in started, for closing
  int32_t nb_plugins;
  d_strings *info_fields;
  int32_t nb_info_fields;
  d_strings *int_fields;
  int32_t nb_int_fields;
  dl_tab *info_has_default;
  d_strings *info_defaults;
  d_strings *std_types;  // type names, by type index
  int32_t nb_std_types;
  d_string *tqx_types;  // '1' per type declared by "tqx:", 0 otherwise
  int32_t nb_wildcard_types;
  dl_tab *wildcard_types;
  coll_time_stamp_fn time_stamp_fn;
  coll_int_sorter_fn int_sorter_fn;
  coll_document_id_fn document_id_fn;
  int32_t max_info_size;  // 200; 0 = no limit
  dl_tab *type_nb_fields;
  dl_tab *type_first_field;
  dl_tab *field_offsets;
  d_string *field_names;  // each name ended by a NUL byte
  dl_tab *type_first_default;
  dl_tab *default_offsets;
  d_string *default_texts;  // each default ended by a NUL byte
  int32_t nb_bln_fields;
  d_strings *bln_fields;
  dl_tab *bln_has_default;
  d_strings *bln_defaults;
  d_string *int_sorter_key;
  d_string *x_coord_field;
  d_string *y_coord_field;
  d_string *z_coord_field;
  d_string *url_field;
  // Memory only: closes a plug-in of `plugins`; set by the routine that
  // starts them, so that the record alone does not pull in the plug-in code.
  void (*close_plugin)(kix_doc_preprocessor_plugin *plugin);
};

// New record: empty tables of 100 slots, the timeouts, max_info_size 200,
// time_stamp_fn = time_stamp_ig_doc. Null when memory ran out.
coll_context *init_coll_context();
// With ref_count > 0 only decrements it; else closes every plug-in and frees
// everything. The owner tag is not used.
void rm_coll_context(coll_context *cc, int32_t owner);
// Empties the sources, extensions, info and integer fields, markers, date
// fields, tqx marks, sorter key, coordinates and url field; types and
// boolean fields stay.
void clear_coll_context(coll_context *cc);

// Reads a fields file. A file that cannot be opened raises "Unable to open
// %s." at error level and gives null; lines of no known prefix are ignored.
coll_context *load_config_coll_context(const char *path);

// Binary form: int32 number of types, then the type-name table.
int write_coll_context(FILE *stream, const coll_context *cc);
// A fresh record holding the types of the binary form; null on a short or
// inconsistent stream.
coll_context *read_coll_context(FILE *stream);
// Copies the number of types and their names.
void copy_coll_context(coll_context *dst, const coll_context *src);

// The configuration in fields-file syntax: std:, bol:, info:, url: lines.
void display_coll_context(FILE *stream, const coll_context *cc);
void display_coll_context_std(const coll_context *cc);

// Setters.
void set_file_list_coll_context(coll_context *cc, const char *path);
void set_dir_coll_context(coll_context *cc, const char *dir);
void set_info_field_coll_context(coll_context *cc, const char *name);
void set_index_field_coll_context(coll_context *cc, const char *type_name);
void set_time_stamp_coll_context(coll_context *cc, coll_time_stamp_fn fn);
void set_int_sorter_coll_context(coll_context *cc, coll_int_sorter_fn fn);
void set_get_document_id_coll_context(coll_context *cc, coll_document_id_fn fn);
void set_max_info_size_coll_context(coll_context *cc, int32_t n);
void set_x_coord_field_coll_context(coll_context *cc, const char *name);
void set_y_coord_field_coll_context(coll_context *cc, const char *name);
void set_z_coord_field_coll_context(coll_context *cc, const char *name);
void set_url_field_coll_context(coll_context *cc, const char *name);
// "all" makes entry 0 the one extension every file uses; another extension
// is appended with its kind unless already known.
void set_extension_coll_context(coll_context *cc, const char *ext, const char *type);
// Every extension of kind `type` gets the parser and its data.
void set_parser_coll_context(coll_context *cc, const char *type, coll_parser_fn fn, void *data);
// Every extension equal to `ext` gets the preprocessor and its data.
void set_preprocessor_coll_context(coll_context *cc, const char *ext, coll_preprocessor_fn fn,
                                   void *data);
// Starts the plug-in program of the command line and stores it for each
// extension of `exts` (appending unknown ones). A program that cannot be
// started: "Cannot launch document preprocessor plugin \"%s\".\n" to the
// index log, then the process ends (kx_end_process).
void add_preprocessor_plugin_coll_context(coll_context *cc, const d_strings *exts,
                                          const char *command);

// 1 with the extension index and kind when the path is accepted, else 0.
// The extension is the text after the last '.' (the whole path without one);
// with "all" every path takes entry 0. `kind` may be null.
int32_t check_file_type_coll_context(int32_t *index, d_string *kind, const char *path,
                                     const coll_context *cc);

// Field queries.
int32_t get_nb_std_fields_in_type_coll_context(const coll_context *cc, int32_t t);
// 1 and the name of field i of type t; 0 when there is no such field.
int32_t get_std_field_in_type_coll_context(d_string *out, const coll_context *cc, int32_t t,
                                           int32_t i);
// 1 when the default of field i of type t is not empty (out = the default).
int32_t get_default_text_for_type_coll_context(d_string *out, const coll_context *cc, int32_t t,
                                               int32_t i);
int32_t get_nb_bln_fields_coll_context(const coll_context *cc);
void get_bln_field_coll_context(d_string *out, const coll_context *cc, int32_t i);
// The default, empty unless the field has one.
void get_default_text_for_bln_field_coll_context(d_string *out, const coll_context *cc,
                                                 int32_t i);
void get_default_text_for_info_field_coll_context(d_string *out, const coll_context *cc,
                                                  int32_t i);
int32_t get_nb_info_field_coll_context(const coll_context *cc);
// The name, "" past the end; valid until the table next changes.
const char *get_info_field_coll_context(const coll_context *cc, int32_t i);
int32_t get_nb_index_field_coll_context(const coll_context *cc);
const char *get_index_field_coll_context(const coll_context *cc, int32_t t);
int32_t get_nb_boolean_field_coll_context(const coll_context *cc);
const char *get_boolean_field_coll_context(const coll_context *cc, int32_t i);
// The wildcard mark of type t, 0 for t past the types.
int32_t is_wildcard_field_coll_context(const coll_context *cc, int32_t t);
