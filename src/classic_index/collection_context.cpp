#include "classic_index/collection_context.h"
#include "classic_index/general_document.h"

#include <cstring>
#include <string>

#include "classic_index/upkeep_context.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "foundation/tables.h"
#include "readers/doc_xml.h"

namespace {

const char *at(const d_strings *t, uint32_t i) {
  return t != nullptr && i < t->count ? get_at_d_strings(nullptr, t, i) : "";
}

int32_t position(const d_strings *t, int32_t count, const char *name) {
  for (int32_t i = 0; i < count; ++i)
    if (std::strcmp(at(t, static_cast<uint32_t>(i)), name) == 0) return i;
  return -1;
}

// Appends a NUL-ended text to a buffer; its offset.
uint32_t append(d_string *buffer, uint32_t *used, const std::string &text) {
  const uint32_t at = *used;
  const uint64_t need = static_cast<uint64_t>(at) + text.size() + 1;
  if (need > buffer->capacity) renew_d_string(buffer, 2 * need);
  if (need > buffer->capacity) return 0;
  std::memcpy(buffer->buffer + at, text.c_str(), text.size() + 1);
  *used = static_cast<uint32_t>(need);
  buffer->length = need;
  return at;
}

void add_std_field(collection_context *c, const std::string &name, const std::string &def) {
  set_at_dl_tab(c->std_name_offsets, c->std_field_total, static_cast<int32_t>(append(c->std_names, &c->std_names_used, name)));
  set_at_dl_tab(c->default_offsets, c->std_field_total, static_cast<int32_t>(append(c->defaults, &c->defaults_used, def)));
  ++c->std_field_total;
}

void out_text(d_string *out, const char *text) {
  if (out != nullptr) strcpy_d_string(out, text);
}

// Upkeep services: what the index upkeep asks of a context.
int32_t field_count(const collection_context *c) { return c->index_field_count; }
int32_t field_number(const collection_context *c, const char *name) {
  return position(c->index_fields, c->index_field_count, name);
}
int32_t file_type(int32_t *entry, const char *path, const collection_context *c) {
  return check_file_type_collection_context(entry, nullptr, path, c);
}

}  // namespace

kx_upkeep_context_services collection_context_upkeep_services() {
  kx_upkeep_context_services s{};
  s.index_field_count = field_count;
  s.index_field_number = field_number;
  s.check_file_type = file_type;
  s.document_id_of_file = document_id_of_file_general_document;
  return s;
}

collection_context_parsers &collection_context_parser_table() {
  static collection_context_parsers table = general_document_parsers();
  return table;
}

collection_context *init_collection_context() {
  auto *c = static_cast<collection_context *>(kx_alloc0(sizeof(collection_context)));
  if (c == nullptr) return nullptr;
  c->directories = init_d_strings(100);
  c->file_list = init_d_string(100);
  c->extensions = init_d_strings(100);
  c->content_types = init_d_strings(100);
  c->parsers = init_dp_tab(100);
  c->parser_options = init_dp_tab(100);
  c->info_fields = init_d_strings(100);
  c->index_fields = init_d_strings(100);
  c->start_date_format = init_d_string(100);
  c->end_date_format = init_d_string(100);
  c->max_info_size = 200;
  c->std_field_counts = init_dl_tab(100);
  c->first_std_field = init_dl_tab(100);
  c->std_name_offsets = init_dl_tab(100);
  c->std_names = init_d_string(1000);
  c->first_default = init_dl_tab(100);
  c->default_offsets = init_dl_tab(100);
  c->defaults = init_d_string(1000);
  c->bool_fields = init_d_strings(100);
  c->bool_default_flags = init_dl_tab(100);
  c->bool_defaults = init_d_strings(100);
  if (c->directories == nullptr || c->file_list == nullptr || c->extensions == nullptr || c->content_types == nullptr ||
      c->parsers == nullptr || c->parser_options == nullptr || c->info_fields == nullptr || c->index_fields == nullptr ||
      c->start_date_format == nullptr || c->end_date_format == nullptr || c->std_field_counts == nullptr ||
      c->first_std_field == nullptr || c->std_name_offsets == nullptr || c->std_names == nullptr ||
      c->first_default == nullptr || c->default_offsets == nullptr || c->defaults == nullptr ||
      c->bool_fields == nullptr || c->bool_default_flags == nullptr || c->bool_defaults == nullptr) {
    rm_collection_context(c, 0);
    return nullptr;
  }
  return c;
}

void rm_collection_context(collection_context *c, int32_t owner) {
  if (c == nullptr) return;
  for (d_strings *t : {c->directories, c->extensions, c->content_types, c->info_fields, c->index_fields,
                       c->bool_fields, c->bool_defaults})
    if (t != nullptr) rm_d_strings(t, owner);
  for (d_string *s : {c->file_list, c->start_date_format, c->end_date_format, c->std_names, c->defaults})
    free_d_string(s);
  for (dp_tab *t : {c->parsers, c->parser_options}) free_dp_tab(t);
  for (dl_tab *t : {c->std_field_counts, c->first_std_field, c->std_name_offsets, c->first_default,
                    c->default_offsets, c->bool_default_flags})
    free_dl_tab(t);
  kx_free(c);
}

void clear_collection_context(collection_context *c) {
  if (PUP_FAILED(c != NULL)) return;
  for (d_strings *t : {c->directories, c->extensions, c->content_types, c->info_fields}) clear_d_strings(t);
  clear_d_string(c->file_list);
  c->directory_count = c->extension_count = c->parser_count = c->info_field_count = 0;
}

void set_file_list_collection_context(collection_context *c, const char *path) {
  if (PUP_FAILED(c != NULL) || PUP_FAILED(path != NULL)) return;
  strcpy_d_string(c->file_list, path);
}

void set_dir_collection_context(collection_context *c, const char *name) {
  if (PUP_FAILED(c != NULL) || PUP_FAILED(name != NULL)) return;
  if (position(c->directories, c->directory_count, name) >= 0) return;
  set_at_d_strings(c->directories, static_cast<uint32_t>(c->directory_count++), name);
}

void set_info_field_collection_context(collection_context *c, const char *name) {
  if (PUP_FAILED(c != NULL) || PUP_FAILED(name != NULL)) return;
  if (position(c->info_fields, c->info_field_count, name) >= 0) return;
  set_at_d_strings(c->info_fields, static_cast<uint32_t>(c->info_field_count++), name);
}

void set_index_field_collection_context(collection_context *c, const char *name) {
  if (PUP_FAILED(c != NULL) || PUP_FAILED(name != NULL)) return;
  if (position(c->index_fields, c->index_field_count, name) >= 0) return;
  const uint32_t i = static_cast<uint32_t>(c->index_field_count++);
  set_at_d_strings(c->index_fields, i, name);
  set_at_dl_tab(c->std_field_counts, i, 0);
  set_at_dl_tab(c->first_std_field, i, static_cast<int32_t>(c->std_field_total));
  set_at_dl_tab(c->first_default, i, static_cast<int32_t>(c->std_field_total));
}

void set_extension_collection_context(collection_context *c, const char *extension, const char *content_type) {
  if (PUP_FAILED(c != NULL) || PUP_FAILED(extension != NULL) || PUP_FAILED(content_type != NULL)) return;
  if (position(c->extensions, c->extension_count, extension) >= 0) return;
  const uint32_t i = static_cast<uint32_t>(c->extension_count++);
  set_at_d_strings(c->extensions, i, extension);
  set_at_d_strings(c->content_types, i, content_type);
  set_at_dp_tab(c->parsers, i, nullptr);
  set_at_dp_tab(c->parser_options, i, nullptr);
}

void set_parser_collection_context(collection_context *c, const char *content_type, void *parser,
                                   options_xml *options) {
  if (PUP_FAILED(c != NULL) || PUP_FAILED(content_type != NULL)) return;
  for (int32_t i = 0; i < c->extension_count; ++i)
    if (std::strcmp(at(c->content_types, static_cast<uint32_t>(i)), content_type) == 0) {
      set_at_dp_tab(c->parsers, static_cast<uint32_t>(i), parser);
      set_at_dp_tab(c->parser_options, static_cast<uint32_t>(i), options);
      ++c->parser_count;
    }
}

void set_time_stamp_collection_context(collection_context *c, void *f) {
  if (c != nullptr) c->time_stamp = f;
}
void set_get_document_id_collection_context(collection_context *c, void *f) {
  if (c != nullptr) c->document_id = f;
}
void set_get_start_date_collection_context(collection_context *c, void *f, const char *format) {
  if (c == nullptr) return;
  c->start_date = f;
  strcpy_d_string(c->start_date_format, format != nullptr ? format : "");
}
void set_get_end_date_collection_context(collection_context *c, void *f, const char *format) {
  if (c == nullptr) return;
  c->end_date = f;
  strcpy_d_string(c->end_date_format, format != nullptr ? format : "");
}
void set_max_info_size_collection_context(collection_context *c, int32_t size) {
  if (c != nullptr) c->max_info_size = size;
}

void set_content_type_collection_context(const d_strings *types, const d_strings *extensions, options_xml *options,
                                         collection_context *c) {
  if (PUP_FAILED(c != NULL) || PUP_FAILED(types != NULL) || PUP_FAILED(extensions != NULL)) return;
  const collection_context_parsers &p = collection_context_parser_table();
  const uint32_t n = types->count < extensions->count ? types->count : extensions->count;
  for (uint32_t i = 0; i < n; ++i) {
    const std::string type = at(types, i);
    set_extension_collection_context(c, at(extensions, i), type.c_str());
    void *parser = type == "XML" || type == "SGML" ? p.xml
                   : type == "PWQD_HTML"           ? p.pwqd_html
                   : type == "HTML"                ? p.simple_html
                   : type == "PDF"                 ? p.simple_pdf
                   : type == "TEXT"                ? p.text
                                                   : nullptr;
    const bool listed = type == "XML" || type == "SGML" || type == "PWQD_HTML" || type == "HTML" || type == "PDF" ||
                        type == "TEXT";
    if (!listed) continue;
    if (options != nullptr) set_require_header_options_xml(options, 0);
    set_parser_collection_context(c, type.c_str(), parser, options);
  }
}

int32_t check_file_type_collection_context(int32_t *entry, d_string *out, const char *path,
                                           const collection_context *c) {
  if (PUP_FAILED(c != NULL) || PUP_FAILED(path != NULL)) return 0;
  const char *dot = std::strrchr(path, '.');
  const char *extension = dot != nullptr ? dot + 1 : path;
  const int32_t i = position(c->extensions, c->extension_count, extension);
  if (i < 0) return 0;
  if (entry != nullptr) *entry = i;
  out_text(out, at(c->content_types, static_cast<uint32_t>(i)));
  return 1;
}

int32_t get_nb_index_field_collection_context(const collection_context *c) { return c != nullptr ? c->index_field_count : 0; }

int32_t get_index_field_collection_context(d_string *out, int32_t i, const collection_context *c) {
  if (c == nullptr || i < 0 || i >= c->index_field_count) return 0;
  out_text(out, at(c->index_fields, static_cast<uint32_t>(i)));
  return 1;
}

int32_t get_nb_std_fields_in_type_collection_context(const collection_context *c, int32_t field) {
  if (c == nullptr || field < 0 || field >= c->index_field_count) return 0;
  return get_at_dl_tab(c->std_field_counts, static_cast<uint32_t>(field));
}

int32_t get_std_field_in_type_collection_context(d_string *out, const collection_context *c, int32_t field, int32_t i) {
  if (i < 0 || i >= get_nb_std_fields_in_type_collection_context(c, field)) return 0;
  const uint32_t k = static_cast<uint32_t>(get_at_dl_tab(c->first_std_field, static_cast<uint32_t>(field)) + i);
  const uint32_t o = static_cast<uint32_t>(get_at_dl_tab(c->std_name_offsets, k));
  out_text(out, o < c->std_names_used ? c->std_names->buffer + o : "");
  return 1;
}

int32_t get_default_text_for_type_collection_context(d_string *out, const collection_context *c, int32_t field,
                                                     int32_t i) {
  if (out != nullptr) clear_d_string(out);
  if (i < 0 || i >= get_nb_std_fields_in_type_collection_context(c, field)) return 0;
  const uint32_t k = static_cast<uint32_t>(get_at_dl_tab(c->first_default, static_cast<uint32_t>(field)) + i);
  const uint32_t o = static_cast<uint32_t>(get_at_dl_tab(c->default_offsets, k));
  const char *text = o < c->defaults_used ? c->defaults->buffer + o : "";
  out_text(out, text);
  return text[0] != 0 ? 1 : 0;
}

int32_t get_nb_bln_fields_collection_context(const collection_context *c) { return c != nullptr ? c->bool_field_count : 0; }

int32_t get_bln_field_collection_context(d_string *out, const collection_context *c, int32_t i) {
  if (c == nullptr || i < 0 || i >= c->bool_field_count) return 0;
  out_text(out, at(c->bool_fields, static_cast<uint32_t>(i)));
  return 1;
}

int32_t get_default_text_for_bln_field_collection_context(d_string *out, const collection_context *c, int32_t i) {
  if (c == nullptr || i < 0 || i >= c->bool_field_count) return 0;
  if (get_at_dl_tab(c->bool_default_flags, static_cast<uint32_t>(i)) == 0) return 0;
  const char *text = at(c->bool_defaults, static_cast<uint32_t>(i));
  out_text(out, text);
  return text[0] != 0 ? 1 : 0;
}

int32_t get_nb_info_fields_collection_context(const collection_context *c) { return c != nullptr ? c->info_field_count : 0; }

int32_t get_info_field_collection_context(d_string *out, const collection_context *c, int32_t i) {
  if (c == nullptr || i < 0 || i >= c->info_field_count) return 0;
  out_text(out, at(c->info_fields, static_cast<uint32_t>(i)));
  return 1;
}

collection_context *load_config_collection_context(const char *path) {
  if (PUP_FAILED(path != NULL)) return nullptr;
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("%s: cannot open file\n", path));
    return nullptr;
  }
  collection_context *c = init_collection_context();
  std::string line;
  int ch;
  bool more = c != nullptr;
  while (more) {
    line.clear();
    while ((ch = std::fgetc(f)) != EOF && ch != '\n') line.push_back(static_cast<char>(ch));
    more = ch != EOF;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("std:", 0) == 0) {
      const size_t colon = line.find(':', 4);
      const std::string name = line.substr(4, colon == std::string::npos ? std::string::npos : colon - 4);
      const uint32_t i = static_cast<uint32_t>(c->index_field_count++);
      set_at_d_strings(c->index_fields, i, name.c_str());
      set_at_dl_tab(c->first_std_field, i, static_cast<int32_t>(c->std_field_total));
      set_at_dl_tab(c->first_default, i, static_cast<int32_t>(c->std_field_total));
      int32_t count = 0;
      size_t k = colon == std::string::npos ? line.size() : colon + 1;
      while (colon != std::string::npos && k < line.size()) {
        const size_t end = line.find_first_of(",;", k);
        const std::string field = line.substr(k, end == std::string::npos ? std::string::npos : end - k);
        std::string def;
        k = end == std::string::npos ? line.size() : end;
        if (k < line.size() && line[k] == ';') {
          if (line.compare(k, 10, ";DEFAULT=\"") == 0) {
            const size_t close = line.find('"', k + 10);
            def = line.substr(k + 10, close == std::string::npos ? std::string::npos : close - k - 10);
            k = close == std::string::npos ? line.size() : close + 2;  // the quote and the "," after it
          } else {
            const size_t comma = line.find(',', k);
            k = comma == std::string::npos ? line.size() : comma + 1;
          }
        } else if (k < line.size()) {
          ++k;  // the ","
        }
        add_std_field(c, field, def);
        ++count;
      }
      set_at_dl_tab(c->std_field_counts, i, count);
    } else if (line.rfind("bol:", 0) == 0) {
      const size_t semi = line.find(';', 4);
      const std::string name = line.substr(4, semi == std::string::npos ? std::string::npos : semi - 4);
      std::string def;
      int32_t flag = 0;
      if (semi != std::string::npos && line.compare(semi, 10, ";DEFAULT=\"") == 0) {
        const size_t close = line.find('"', semi + 10);
        def = line.substr(semi + 10, close == std::string::npos ? std::string::npos : close - semi - 10);
        flag = 1;
      }
      const uint32_t i = static_cast<uint32_t>(c->bool_field_count++);
      set_at_d_strings(c->bool_fields, i, name.c_str());
      set_at_d_strings(c->bool_defaults, i, def.c_str());
      set_at_dl_tab(c->bool_default_flags, i, flag);
    } else if (line.rfind("info:", 0) == 0) {
      set_info_field_collection_context(c, line.c_str() + 5);
    }
  }
  std::fclose(f);
  return c;
}

void display_collection_context(FILE *stream, const collection_context *c) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(c != NULL)) return;
  d_string *name = init_d_string(64), *def = init_d_string(64);
  for (int32_t i = 0; i < c->index_field_count; ++i) {
    std::fprintf(stream, "std:%s:", at(c->index_fields, static_cast<uint32_t>(i)));
    const int32_t n = get_nb_std_fields_in_type_collection_context(c, i);
    for (int32_t k = 0; k < n; ++k) {
      get_std_field_in_type_collection_context(name, c, i, k);
      std::fprintf(stream, "%s%s", k > 0 ? "," : "", name->buffer);
      if (get_default_text_for_type_collection_context(def, c, i, k) == 1) std::fprintf(stream, ";DEFAULT=\"%s\"", def->buffer);
    }
    std::fprintf(stream, "\n");
  }
  for (int32_t i = 0; i < c->bool_field_count; ++i) {
    std::fprintf(stream, "bol:%s", at(c->bool_fields, static_cast<uint32_t>(i)));
    const char *d = at(c->bool_defaults, static_cast<uint32_t>(i));
    if (get_at_dl_tab(c->bool_default_flags, static_cast<uint32_t>(i)) != 0 && d[0] != 0)
      std::fprintf(stream, ";DEFAULT=\"%s\"", d);
    std::fprintf(stream, "\n");
  }
  for (int32_t i = 0; i < c->info_field_count; ++i) std::fprintf(stream, "info:%s\n", at(c->info_fields, static_cast<uint32_t>(i)));
  free_d_string(name);
  free_d_string(def);
}

void display_collection_context_std(const collection_context *c) { display_collection_context(stdout, c); }
