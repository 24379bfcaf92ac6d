#include "kix/coll_context.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "kix/ig_doc.h"

namespace {

d_string *new_string() { return init_d_string(100); }

void free_string(d_string *&s) {
  if (s != nullptr) free_d_string(s);
  s = nullptr;
}

void free_strings(d_strings *&t) {
  if (t != nullptr) rm_d_strings(t, t->owner);
  t = nullptr;
}

void free_ints(dl_tab *&t) {
  if (t != nullptr) free_dl_tab(t);
  t = nullptr;
}

void free_pointers(dp_tab *&t) {
  if (t != nullptr) free_dp_tab(t);
  t = nullptr;
}

const char *string_at(const d_strings *t, int32_t i) {
  if (t == nullptr || i < 0 || static_cast<uint32_t>(i) >= get_nb_strings_d_strings(t)) return "";
  return get_at_d_strings(nullptr, t, static_cast<uint32_t>(i));
}

// Index of an equal string among the first n, or -1.
int32_t find_string(const d_strings *t, int32_t n, const char *text) {
  for (int32_t i = 0; i < n; ++i)
    if (strcmp(string_at(t, i), text) == 0) return i;
  return -1;
}

void copy_text(d_string *s, const char *text) {
  if (s != nullptr) strcpy_d_string(s, text == nullptr ? "" : text);
}

// Appends text and its NUL to a packed name table; answers its offset.
int32_t append_packed(d_string *packed, const std::string &text) {
  const int32_t offset = static_cast<int32_t>(packed->length);
  memcat_d_string(packed, text.data(), text.size());
  memcat_d_string(packed, "", 1);
  return offset;
}

// The field of one declaration line of a fields file.
struct field_item {
  std::string name;
  std::string default_text;
};

// NAME, optionally followed by ;DEFAULT="TEXT": the default counts only when
// ;DEFAULT=" follows the name directly.
field_item named_with_default(const std::string &rest, bool *has_default) {
  field_item item;
  const size_t end = rest.find(';');
  item.name = rest.substr(0, end);
  *has_default = false;
  static const char kDefault[] = ";DEFAULT=\"";
  if (end != std::string::npos && rest.compare(end, sizeof kDefault - 1, kDefault) == 0) {
    const size_t from = end + sizeof kDefault - 1;
    const size_t quote = rest.find('"', from);
    item.default_text = rest.substr(from, quote == std::string::npos ? std::string::npos : quote - from);
    *has_default = true;
  }
  return item;
}

// The comma-separated list of a "std:" line (or, with tqx set, the list of
// a "tqx:" line, where ';' separates too and no default is read). A list
// ending in a separator has an empty last item.
std::vector<field_item> field_list(const std::string &list, bool tqx) {
  std::vector<field_item> items;
  static const char kDefault[] = "DEFAULT=\"";
  size_t i = 0;
  for (;;) {
    field_item item;
    const size_t end = list.find_first_of(",;", i);
    if (end == std::string::npos) {
      item.name = list.substr(i);
      items.push_back(item);
      return items;
    }
    item.name = list.substr(i, end - i);
    if (list[end] == ',' || tqx) {
      i = end + 1;
    } else if (list.compare(end + 1, sizeof kDefault - 1, kDefault) == 0) {
      // ;DEFAULT="TEXT", then the character after the closing quote.
      const size_t from = end + sizeof kDefault;
      const size_t quote = list.find('"', from);
      item.default_text = list.substr(from, quote == std::string::npos ? std::string::npos : quote - from);
      if (quote == std::string::npos || quote + 1 >= list.size()) {
        items.push_back(item);
        return items;
      }
      i = quote + 2;
    } else {
      // Outside the syntax: the text after ';' up to the next ',' is dropped.
      const size_t comma = list.find(',', end);
      if (comma == std::string::npos) {
        items.push_back(item);
        return items;
      }
      i = comma + 1;
    }
    items.push_back(item);
  }
}

void declare_type(coll_context *cc, const std::string &name, const std::vector<field_item> &fields,
                  bool tqx) {
  const int32_t t = cc->nb_std_types;
  set_at_d_strings(cc->std_types, static_cast<uint32_t>(t), name.c_str());
  // The type's fields take the next entries of the offset tables.
  const int32_t used = t == 0 ? 0
                              : get_at_dl_tab(cc->type_first_field, static_cast<uint32_t>(t - 1)) +
                                    get_at_dl_tab(cc->type_nb_fields, static_cast<uint32_t>(t - 1));
  set_at_dl_tab(cc->type_nb_fields, static_cast<uint32_t>(t), static_cast<int32_t>(fields.size()));
  set_at_dl_tab(cc->type_first_field, static_cast<uint32_t>(t), used);
  set_at_dl_tab(cc->type_first_default, static_cast<uint32_t>(t), used);
  for (size_t i = 0; i < fields.size(); ++i) {
    const uint32_t at = static_cast<uint32_t>(used) + static_cast<uint32_t>(i);
    set_at_dl_tab(cc->field_offsets, at, append_packed(cc->field_names, fields[i].name));
    set_at_dl_tab(cc->default_offsets, at, append_packed(cc->default_texts, fields[i].default_text));
  }
  // tqx_types holds one byte per type: '1' for tqx types, 0 otherwise.
  while (cc->tqx_types->length < static_cast<uint64_t>(t)) memcat_d_string(cc->tqx_types, "", 1);
  memcat_d_string(cc->tqx_types, tqx ? "1" : "", 1);
  cc->nb_std_types = t + 1;
}

void read_line(coll_context *cc, const std::string &line) {
  auto starts = [&line](const char *prefix) { return line.compare(0, strlen(prefix), prefix) == 0; };
  if (starts("std:") || starts("tqx:")) {
    const bool tqx = starts("tqx:");
    const std::string rest = line.substr(4);
    const size_t colon = rest.find(':');
    if (colon == std::string::npos) {
      declare_type(cc, "", {}, tqx);
      return;
    }
    declare_type(cc, rest.substr(0, colon), field_list(rest.substr(colon + 1), tqx), tqx);
  } else if (starts("bol:")) {
    bool has_default = false;
    const field_item item = named_with_default(line.substr(4), &has_default);
    const uint32_t i = static_cast<uint32_t>(cc->nb_bln_fields);
    set_at_d_strings(cc->bln_fields, i, item.name.c_str());
    set_at_dl_tab(cc->bln_has_default, i, has_default ? 1 : 0);
    set_at_d_strings(cc->bln_defaults, i, item.default_text.c_str());
    cc->nb_bln_fields = static_cast<int32_t>(i) + 1;
  } else if (starts("info:")) {
    bool has_default = false;
    const field_item item = named_with_default(line.substr(5), &has_default);
    const uint32_t i = static_cast<uint32_t>(cc->nb_info_fields);
    set_at_d_strings(cc->info_fields, i, item.name.c_str());
    set_at_dl_tab(cc->info_has_default, i, has_default ? 1 : 0);
    set_at_d_strings(cc->info_defaults, i, item.default_text.c_str());
    cc->nb_info_fields = static_cast<int32_t>(i) + 1;
  } else if (starts("int:")) {
    const std::string rest = line.substr(4);
    const std::string name = rest.substr(0, rest.find(';'));
    set_at_d_strings(cc->int_fields, static_cast<uint32_t>(cc->nb_int_fields), name.c_str());
    ++cc->nb_int_fields;
  } else if (starts("url:")) {
    copy_text(cc->url_field, line.c_str() + 4);
  } else if (starts("wildcard:")) {
    const int32_t t = find_string(cc->std_types, cc->nb_std_types, line.c_str() + 9);
    if (t >= 0) {
      set_at_dl_tab(cc->wildcard_types, static_cast<uint32_t>(t), 1);
      ++cc->nb_wildcard_types;
    }
  }
}

void write_with_default(FILE *stream, const char *name, const char *default_text) {
  fputs(name, stream);
  if (default_text[0] != 0) fprintf(stream, ";DEFAULT=\"%s\"", default_text);
}

const char *packed_at(const d_string *packed, int32_t offset) {
  if (offset < 0 || static_cast<uint64_t>(offset) >= packed->length) return "";
  return packed->buffer + offset;
}

bool valid_type(const coll_context *cc, int32_t t) {
  return cc != nullptr && t >= 0 && t < cc->nb_std_types;
}

}  // namespace

coll_context *init_coll_context() {
  coll_context *cc = static_cast<coll_context *>(kx_alloc0(sizeof(coll_context)));
  if (cc == nullptr) return nullptr;
  cc->dirs = init_d_strings(100);
  cc->file_list = new_string();
  cc->connect_timeout = 30000;
  cc->reconnect_timeout = 300000;
  cc->flatsite_file = new_string();
  cc->doc_start = new_string();
  cc->doc_end = new_string();
  cc->url_start = new_string();
  cc->url_end = new_string();
  cc->type_start = new_string();
  cc->type_end = new_string();
  cc->default_type = new_string();
  cc->date_field = new_string();
  cc->to_date_field = new_string();
  cc->exts = init_d_strings(100);
  cc->ext_types = init_d_strings(100);
  cc->parsers = init_dp_tab(100);
  cc->parser_data = init_dp_tab(100);
  cc->preprocessors = init_dp_tab(100);
  cc->preprocessor_data = init_dp_tab(100);
  cc->ext_plugins = init_dp_tab(100);
  cc->plugins = init_dp_tab(100);
  cc->info_fields = init_d_strings(100);
  cc->int_fields = init_d_strings(100);
  cc->info_has_default = init_dl_tab(100);
  cc->info_defaults = init_d_strings(100);
  cc->std_types = init_d_strings(100);
  cc->tqx_types = new_string();
  cc->wildcard_types = init_dl_tab(100);
  cc->time_stamp_fn = time_stamp_ig_doc;
  cc->max_info_size = 200;
  cc->type_nb_fields = init_dl_tab(100);
  cc->type_first_field = init_dl_tab(100);
  cc->field_offsets = init_dl_tab(100);
  cc->field_names = new_string();
  cc->type_first_default = init_dl_tab(100);
  cc->default_offsets = init_dl_tab(100);
  cc->default_texts = new_string();
  cc->bln_fields = init_d_strings(100);
  cc->bln_has_default = init_dl_tab(100);
  cc->bln_defaults = init_d_strings(100);
  cc->int_sorter_key = new_string();
  cc->x_coord_field = new_string();
  cc->y_coord_field = new_string();
  cc->z_coord_field = new_string();
  cc->url_field = new_string();
  return cc;
}

void rm_coll_context(coll_context *cc, int32_t) {
  if (cc == nullptr) return;
  if (cc->ref_count > 0) {
    --cc->ref_count;
    return;
  }
  for (int32_t i = 0; i < cc->nb_plugins; ++i) {
    auto *plugin =
        static_cast<kix_doc_preprocessor_plugin *>(get_at_dp_tab(cc->plugins, static_cast<uint32_t>(i)));
    if (plugin != nullptr && cc->close_plugin != nullptr) cc->close_plugin(plugin);
  }
  for (d_strings **t : {&cc->dirs, &cc->exts, &cc->ext_types, &cc->info_fields, &cc->int_fields,
                        &cc->info_defaults, &cc->std_types, &cc->bln_fields, &cc->bln_defaults})
    free_strings(*t);
  for (d_string **s :
       {&cc->file_list, &cc->flatsite_file, &cc->doc_start, &cc->doc_end, &cc->url_start,
        &cc->url_end, &cc->type_start, &cc->type_end, &cc->default_type, &cc->date_field,
        &cc->to_date_field, &cc->tqx_types, &cc->field_names, &cc->default_texts,
        &cc->int_sorter_key, &cc->x_coord_field, &cc->y_coord_field, &cc->z_coord_field,
        &cc->url_field})
    free_string(*s);
  for (dl_tab **t : {&cc->info_has_default, &cc->wildcard_types, &cc->type_nb_fields,
                     &cc->type_first_field, &cc->field_offsets, &cc->type_first_default,
                     &cc->default_offsets, &cc->bln_has_default})
    free_ints(*t);
  for (dp_tab **t : {&cc->parsers, &cc->parser_data, &cc->preprocessors, &cc->preprocessor_data,
                     &cc->ext_plugins, &cc->plugins})
    free_pointers(*t);
  kx_free(cc);
}

void clear_coll_context(coll_context *cc) {
  if (cc == nullptr) return;
  for (d_strings *t : {cc->dirs, cc->exts, cc->ext_types, cc->info_fields, cc->int_fields})
    clear_d_strings(t);
  for (d_string *s : {cc->file_list, cc->flatsite_file, cc->doc_start, cc->doc_end, cc->url_start,
                      cc->url_end, cc->type_start, cc->type_end, cc->default_type, cc->date_field,
                      cc->to_date_field, cc->tqx_types, cc->int_sorter_key, cc->x_coord_field,
                      cc->y_coord_field, cc->z_coord_field, cc->url_field})
    clear_d_string(s);
  cc->nb_dirs = 0;
  cc->nb_exts = 0;
  cc->nb_parsers = 0;
  cc->nb_wildcard_types = 0;
}

coll_context *load_config_coll_context(const char *path) {
  FILE *stream = path == nullptr ? nullptr : fopen(path, "rb");
  if (stream == nullptr) {
    const std::string message = std::string("Unable to open ") + (path == nullptr ? "" : path) + ".";
    pup_exeption(KX_LEVEL_ERROR, message.c_str());
    return nullptr;
  }
  coll_context *cc = init_coll_context();
  if (cc == nullptr) {
    fclose(stream);
    return nullptr;
  }
  std::string line;
  char chunk[65536];
  size_t n = 0;
  bool any = false;
  auto finish_line = [&]() {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    read_line(cc, line);
    line.clear();
  };
  while ((n = fread(chunk, 1, sizeof chunk, stream)) > 0) {
    for (size_t i = 0; i < n; ++i) {
      any = true;
      if (chunk[i] == '\n') {
        finish_line();
        any = false;
      } else {
        line.push_back(chunk[i]);
      }
    }
  }
  if (any) finish_line();
  fclose(stream);
  return cc;
}

int write_coll_context(FILE *stream, const coll_context *cc) {
  if (stream == nullptr || cc == nullptr) return 0;
  kx_write_int32_t(stream, cc->nb_std_types);
  return write_d_strings(stream, cc->std_types);
}

coll_context *read_coll_context(FILE *stream) {
  if (stream == nullptr) return nullptr;
  unsigned char bytes[4];
  if (fread(bytes, 1, 4, stream) != 4) return nullptr;
  const int32_t count = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) |
                                             static_cast<uint32_t>(bytes[1]) << 8 |
                                             static_cast<uint32_t>(bytes[2]) << 16 |
                                             static_cast<uint32_t>(bytes[3]) << 24);
  coll_context *cc = init_coll_context();
  if (cc == nullptr) return nullptr;
  if (count < 0 || read_d_strings(cc->std_types, stream) == nullptr ||
      static_cast<uint32_t>(count) > get_nb_strings_d_strings(cc->std_types)) {
    rm_coll_context(cc, 0);
    return nullptr;
  }
  cc->nb_std_types = count;
  return cc;
}

void copy_coll_context(coll_context *dst, const coll_context *src) {
  if (dst == nullptr || src == nullptr || dst == src) return;
  clear_d_strings(dst->std_types);
  for (int32_t t = 0; t < src->nb_std_types; ++t)
    set_at_d_strings(dst->std_types, static_cast<uint32_t>(t), string_at(src->std_types, t));
  dst->nb_std_types = src->nb_std_types;
}

void display_coll_context(FILE *stream, const coll_context *cc) {
  if (stream == nullptr || cc == nullptr) return;
  for (int32_t t = 0; t < cc->nb_std_types; ++t) {
    fprintf(stream, "std:%s:", string_at(cc->std_types, t));
    const int32_t first = get_at_dl_tab(cc->type_first_field, static_cast<uint32_t>(t));
    const int32_t first_default = get_at_dl_tab(cc->type_first_default, static_cast<uint32_t>(t));
    const int32_t n = get_at_dl_tab(cc->type_nb_fields, static_cast<uint32_t>(t));
    for (int32_t i = 0; i < n; ++i) {
      if (i > 0) fputc(',', stream);
      write_with_default(
          stream,
          packed_at(cc->field_names, get_at_dl_tab(cc->field_offsets, static_cast<uint32_t>(first + i))),
          packed_at(cc->default_texts,
                    get_at_dl_tab(cc->default_offsets, static_cast<uint32_t>(first_default + i))));
    }
    fputc('\n', stream);
  }
  for (int32_t i = 0; i < cc->nb_bln_fields; ++i) {
    fputs("bol:", stream);
    write_with_default(stream, string_at(cc->bln_fields, i),
                       get_at_dl_tab(cc->bln_has_default, static_cast<uint32_t>(i)) != 0
                           ? string_at(cc->bln_defaults, i)
                           : "");
    fputc('\n', stream);
  }
  for (int32_t i = 0; i < cc->nb_info_fields; ++i) {
    fputs("info:", stream);
    write_with_default(stream, string_at(cc->info_fields, i),
                       get_at_dl_tab(cc->info_has_default, static_cast<uint32_t>(i)) != 0
                           ? string_at(cc->info_defaults, i)
                           : "");
    fputc('\n', stream);
  }
  if (cc->url_field->length > 0) fprintf(stream, "url:%s\n", cc->url_field->buffer);
}

void display_coll_context_std(const coll_context *cc) { display_coll_context(stdout, cc); }

void set_file_list_coll_context(coll_context *cc, const char *path) {
  if (cc != nullptr) copy_text(cc->file_list, path);
}

namespace {
void add_unique(d_strings *t, int32_t *count, const char *name) {
  if (name == nullptr || find_string(t, *count, name) >= 0) return;
  if (set_at_d_strings(t, static_cast<uint32_t>(*count), name) != 0) ++*count;
}
}  // namespace

void set_dir_coll_context(coll_context *cc, const char *dir) {
  if (cc != nullptr) add_unique(cc->dirs, &cc->nb_dirs, dir);
}

void set_info_field_coll_context(coll_context *cc, const char *name) {
  if (cc == nullptr) return;
  const int32_t before = cc->nb_info_fields;
  add_unique(cc->info_fields, &cc->nb_info_fields, name);
  if (cc->nb_info_fields != before) {
    set_at_dl_tab(cc->info_has_default, static_cast<uint32_t>(before), 0);
    set_at_d_strings(cc->info_defaults, static_cast<uint32_t>(before), "");
  }
}

void set_index_field_coll_context(coll_context *cc, const char *type_name) {
  if (cc == nullptr || type_name == nullptr) return;
  if (find_string(cc->std_types, cc->nb_std_types, type_name) >= 0) return;
  declare_type(cc, type_name, {}, false);
}

void set_time_stamp_coll_context(coll_context *cc, coll_time_stamp_fn fn) {
  if (cc != nullptr) cc->time_stamp_fn = fn;
}
void set_int_sorter_coll_context(coll_context *cc, coll_int_sorter_fn fn) {
  if (cc != nullptr) cc->int_sorter_fn = fn;
}
void set_get_document_id_coll_context(coll_context *cc, coll_document_id_fn fn) {
  if (cc != nullptr) cc->document_id_fn = fn;
}
void set_max_info_size_coll_context(coll_context *cc, int32_t n) {
  if (cc != nullptr) cc->max_info_size = n;
}
void set_x_coord_field_coll_context(coll_context *cc, const char *name) {
  if (cc != nullptr) copy_text(cc->x_coord_field, name);
}
void set_y_coord_field_coll_context(coll_context *cc, const char *name) {
  if (cc != nullptr) copy_text(cc->y_coord_field, name);
}
void set_z_coord_field_coll_context(coll_context *cc, const char *name) {
  if (cc != nullptr) copy_text(cc->z_coord_field, name);
}
void set_url_field_coll_context(coll_context *cc, const char *name) {
  if (cc != nullptr) copy_text(cc->url_field, name);
}

void set_extension_coll_context(coll_context *cc, const char *ext, const char *type) {
  if (cc == nullptr || ext == nullptr) return;
  if (type == nullptr) type = "";
  if (strcmp(ext, "all") == 0) {
    set_at_d_strings(cc->exts, 0, "all");
    set_at_d_strings(cc->ext_types, 0, type);
    cc->nb_exts = 1;
    return;
  }
  if (find_string(cc->exts, cc->nb_exts, ext) >= 0) return;
  const uint32_t i = static_cast<uint32_t>(cc->nb_exts);
  set_at_d_strings(cc->exts, i, ext);
  set_at_d_strings(cc->ext_types, i, type);
  cc->nb_exts = static_cast<int32_t>(i) + 1;
}

void set_parser_coll_context(coll_context *cc, const char *type, coll_parser_fn fn, void *data) {
  if (cc == nullptr || type == nullptr) return;
  for (int32_t i = 0; i < cc->nb_exts; ++i) {
    if (strcmp(string_at(cc->ext_types, i), type) != 0) continue;
    set_at_dp_tab(cc->parsers, static_cast<uint32_t>(i), reinterpret_cast<void *>(fn));
    set_at_dp_tab(cc->parser_data, static_cast<uint32_t>(i), data);
    ++cc->nb_parsers;
  }
}

void set_preprocessor_coll_context(coll_context *cc, const char *ext, coll_preprocessor_fn fn,
                                   void *data) {
  if (cc == nullptr || ext == nullptr) return;
  for (int32_t i = 0; i < cc->nb_exts; ++i) {
    if (strcmp(string_at(cc->exts, i), ext) != 0) continue;
    set_at_dp_tab(cc->preprocessors, static_cast<uint32_t>(i), reinterpret_cast<void *>(fn));
    set_at_dp_tab(cc->preprocessor_data, static_cast<uint32_t>(i), data);
    ++cc->nb_preprocessors;
  }
}

int32_t check_file_type_coll_context(int32_t *index, d_string *kind, const char *path,
                                     const coll_context *cc) {
  if (cc == nullptr || path == nullptr || cc->nb_exts <= 0) return 0;
  int32_t found = -1;
  if (strcmp(string_at(cc->exts, 0), "all") == 0) {
    found = 0;
  } else {
    const char *dot = strrchr(path, '.');
    found = find_string(cc->exts, cc->nb_exts, dot == nullptr ? path : dot + 1);
  }
  if (found < 0) return 0;
  if (index != nullptr) *index = found;
  if (kind != nullptr) copy_text(kind, string_at(cc->ext_types, found));
  return 1;
}

int32_t get_nb_std_fields_in_type_coll_context(const coll_context *cc, int32_t t) {
  return valid_type(cc, t) ? get_at_dl_tab(cc->type_nb_fields, static_cast<uint32_t>(t)) : 0;
}

int32_t get_std_field_in_type_coll_context(d_string *out, const coll_context *cc, int32_t t,
                                           int32_t i) {
  if (out != nullptr) clear_d_string(out);
  if (i < 0 || i >= get_nb_std_fields_in_type_coll_context(cc, t)) return 0;
  const int32_t at = get_at_dl_tab(cc->type_first_field, static_cast<uint32_t>(t)) + i;
  copy_text(out, packed_at(cc->field_names, get_at_dl_tab(cc->field_offsets, static_cast<uint32_t>(at))));
  return 1;
}

int32_t get_default_text_for_type_coll_context(d_string *out, const coll_context *cc, int32_t t,
                                               int32_t i) {
  if (out != nullptr) clear_d_string(out);
  if (i < 0 || i >= get_nb_std_fields_in_type_coll_context(cc, t)) return 0;
  const int32_t at = get_at_dl_tab(cc->type_first_default, static_cast<uint32_t>(t)) + i;
  const char *text =
      packed_at(cc->default_texts, get_at_dl_tab(cc->default_offsets, static_cast<uint32_t>(at)));
  copy_text(out, text);
  return text[0] != 0 ? 1 : 0;
}

int32_t get_nb_bln_fields_coll_context(const coll_context *cc) {
  return cc == nullptr ? 0 : cc->nb_bln_fields;
}

void get_bln_field_coll_context(d_string *out, const coll_context *cc, int32_t i) {
  copy_text(out, cc == nullptr || i >= cc->nb_bln_fields ? "" : string_at(cc->bln_fields, i));
}

void get_default_text_for_bln_field_coll_context(d_string *out, const coll_context *cc,
                                                 int32_t i) {
  const bool has = cc != nullptr && i >= 0 && i < cc->nb_bln_fields &&
                   get_at_dl_tab(cc->bln_has_default, static_cast<uint32_t>(i)) != 0;
  copy_text(out, has ? string_at(cc->bln_defaults, i) : "");
}

void get_default_text_for_info_field_coll_context(d_string *out, const coll_context *cc,
                                                  int32_t i) {
  const bool has = cc != nullptr && i >= 0 && i < cc->nb_info_fields &&
                   get_at_dl_tab(cc->info_has_default, static_cast<uint32_t>(i)) != 0;
  copy_text(out, has ? string_at(cc->info_defaults, i) : "");
}

int32_t get_nb_info_field_coll_context(const coll_context *cc) {
  return cc == nullptr ? 0 : cc->nb_info_fields;
}
const char *get_info_field_coll_context(const coll_context *cc, int32_t i) {
  return cc == nullptr || i >= cc->nb_info_fields ? "" : string_at(cc->info_fields, i);
}
int32_t get_nb_index_field_coll_context(const coll_context *cc) {
  return cc == nullptr ? 0 : cc->nb_std_types;
}
const char *get_index_field_coll_context(const coll_context *cc, int32_t t) {
  return valid_type(cc, t) ? string_at(cc->std_types, t) : "";
}
int32_t get_nb_boolean_field_coll_context(const coll_context *cc) {
  return cc == nullptr ? 0 : cc->nb_bln_fields;
}
const char *get_boolean_field_coll_context(const coll_context *cc, int32_t i) {
  return cc == nullptr || i >= cc->nb_bln_fields ? "" : string_at(cc->bln_fields, i);
}
int32_t is_wildcard_field_coll_context(const coll_context *cc, int32_t t) {
  return valid_type(cc, t) ? get_at_dl_tab(cc->wildcard_types, static_cast<uint32_t>(t)) : 0;
}
