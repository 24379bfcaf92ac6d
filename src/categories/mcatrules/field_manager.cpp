#include "categories/mcatrules/field_manager.h"

#include <cstring>
#include <string>

#include "categories/mcatrules/mcat_io.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/static_d_strings.h"
#include "foundation/tables.h"

using namespace mcat_io;

namespace {

bool has_default(const mcat_field_manager *fm) { return fm->default_name_count > 0; }

// Grows the per-id tables to hold `cells` entries (new cells 0).
bool grow_ids(mcat_field_manager *fm, uint32_t cells) {
  if (cells <= fm->id_capacity) return true;
  auto *offsets = static_cast<int32_t *>(kx_alloc0(static_cast<uint64_t>(cells) * 4));
  auto *skips = static_cast<int32_t *>(kx_alloc0(static_cast<uint64_t>(cells) * 4));
  if (!offsets || !skips) {
    kx_free(offsets);
    kx_free(skips);
    return false;
  }
  if (fm->id_capacity) {
    std::memcpy(offsets, fm->name_offsets, fm->id_capacity * 4u);
    std::memcpy(skips, fm->skip_flags, fm->id_capacity * 4u);
  }
  kx_free(fm->name_offsets);
  kx_free(fm->skip_flags);
  fm->name_offsets = offsets;
  fm->skip_flags = skips;
  fm->id_capacity = cells;
  return true;
}

bool append_name(mcat_field_manager *fm, const char *name) {
  const uint32_t len = static_cast<uint32_t>(std::strlen(name)) + 1;
  if (fm->name_buffer_length + len > fm->name_capacity) {
    uint32_t cap = fm->name_capacity ? fm->name_capacity * 2 : 64;
    while (cap < fm->name_buffer_length + len) cap *= 2;
    auto *buffer = static_cast<char *>(kx_realloc(fm->name_buffer, cap));
    if (!buffer) return false;
    fm->name_buffer = buffer;
    fm->name_capacity = cap;
  }
  std::memcpy(fm->name_buffer + fm->name_buffer_length, name, len);
  fm->name_buffer_length += len;
  return true;
}

}  // namespace

mcat_field_manager *init_field_manager() {
  auto *fm = static_cast<mcat_field_manager *>(kx_alloc0(sizeof(mcat_field_manager)));
  if (!fm) return nullptr;
  fm->names = init_hash_string(1237, 0);
  fm->longest_match = init_dl_tab(100);
  fm->default_names = init_d_strings(100);
  fm->macro_field_id = KX_ABSENT;
  return fm;
}

void rm_mcat_field_manager(mcat_field_manager *fm, int32_t tag) {
  if (!fm || static_cast<uint32_t>(tag) != fm->owner) return;
  if (fm->ref_count >= 2) {
    --fm->ref_count;
    return;
  }
  kx_free(fm->name_offsets);
  kx_free(fm->name_buffer);
  if (fm->names) rm_hash_string(fm->names, tag);
  kx_free(fm->skip_flags);
  if (fm->longest_match) free_dl_tab(fm->longest_match);
  if (fm->default_names) rm_d_strings(fm->default_names, tag);
  if (fm->ignore_tags) rm_static_d_strings(fm->ignore_tags, tag);
  kx_free(fm);
}

uint32_t nb_slots_field_manager(const mcat_field_manager *fm) {
  return fm->field_count + (has_default(fm) ? 1 : 0);
}

int32_t get_field_id_mcat_field_manager(const char *name, const mcat_field_manager *fm) {
  const uint32_t id = get_info_hash_string(name, fm->names);
  if (id == static_cast<uint32_t>(KX_ABSENT) || id >= nb_slots_field_manager(fm)) return KX_ABSENT;
  return static_cast<int32_t>(id);
}

int32_t in_add_field_name(mcat_field_manager *fm, const char *name) {
  const int32_t known = get_field_id_mcat_field_manager(name, fm);
  if (known != KX_ABSENT) return known;
  const uint32_t id = fm->field_count + (has_default(fm) ? 1 : 0);
  if (!grow_ids(fm, id + 10)) return KX_ABSENT;
  const uint32_t offset = fm->name_buffer_length;
  if (!append_name(fm, name)) return KX_ABSENT;
  fm->name_offsets[id] = static_cast<int32_t>(offset);
  fm->skip_flags[id] = 0;
  add_elt_hash_string(fm->names, name, id);
  ++fm->field_count;
  if (std::strcmp(name, "tmac") == 0) fm->macro_field_id = static_cast<int32_t>(id);
  return static_cast<int32_t>(id);
}

int32_t in_add_default_field_name(mcat_field_manager *fm, const char *name, hash_string *seen) {
  if (get_info_hash_string(name, seen) != static_cast<uint32_t>(KX_ABSENT))
    return fm->default_field_id;
  add_elt_hash_string(seen, name, 1);
  set_at_d_strings(fm->default_names, static_cast<uint32_t>(fm->default_name_count), name);
  if (fm->default_name_count == 0) {
    fm->default_field_id = static_cast<int32_t>(fm->field_count);
    grow_ids(fm, fm->field_count + 10);
  }
  ++fm->default_name_count;
  return fm->default_field_id;
}

void add_ignore_fields_field_manager(mcat_field_manager *fm, const char *list) {
  fm->ignore_tag_count = 0;
  if (!list) return;
  d_strings *pieces = init_d_strings(10);
  uint32_t count = 0;
  const char *start = list;
  for (const char *p = list;; ++p)
    if (*p == ',' || *p == 0) {
      set_at_d_strings(pieces, count++, std::string(start, p).c_str());
      if (*p == 0) break;
      start = p + 1;
    }
  if (fm->ignore_tags) rm_static_d_strings(fm->ignore_tags, 0);
  fm->ignore_tags = d_strings_to_static_d_strings(count, pieces);
  fm->ignore_tag_count = static_cast<int32_t>(count);
  rm_d_strings(pieces, 0);
}

void set_anchor_individual_field_instances(mcat_field_manager *fm, int32_t value) {
  fm->anchor_individual_field_instances = value;
}

void load_use_longest_match_config_file_field_manager(mcat_field_manager *fm, const char *path) {
  FILE *f = fopen(path, "rb");
  if (!f) return;
  d_string *line = init_d_string(100);
  while (d_string_fgets(line, f)) {
    if (line->length == 0) continue;
    const int32_t id = get_field_id_mcat_field_manager(line->buffer, fm);
    if (id != KX_ABSENT) set_at_dl_tab(fm->longest_match, static_cast<uint32_t>(id), 1);
  }
  fm->longest_match_loaded = 1;
  free_d_string(line);
  fclose(f);
}

const char *get_field_name_mcat_field_manager(int32_t id, const mcat_field_manager *fm) {
  if (id < 0 || static_cast<uint32_t>(id) >= nb_slots_field_manager(fm)) return "";
  if (has_default(fm) && id == fm->default_field_id) return "";
  const int32_t offset = fm->name_offsets[id];
  if (offset < 0 || static_cast<uint32_t>(offset) >= fm->name_buffer_length) return "";
  return fm->name_buffer + offset;
}

// ---------------------------------------------------------------------------
// File form

namespace {

int32_t layout_for_date(int32_t s) {
  if (s == 0 || s >= 20070927) return 7;
  if (s >= 20070817) return 6;
  if (s > 20070214) return 5;
  if (s >= 20061115) return 4;
  return 3;
}

void write_longest(FILE *stream, const mcat_field_manager *fm, uint32_t n) {
  kx_write_int32_t(stream, fm->longest_match_loaded);
  if (fm->longest_match_loaded == 1)
    for (uint32_t i = 0; i < n; ++i) kx_write_int32_t(stream, get_at_dl_tab(fm->longest_match, i));
}

void write_layout3(FILE *stream, const mcat_field_manager *fm) {
  kx_write_int32_t(stream, 3);
  if (fm->field_count == 0 && has_default(fm)) {
    // Written as the one field "all": the layout has no default field.
    hash_string *all = init_hash_string(1237, 0);
    add_elt_hash_string(all, "all", 0);
    kx_write_int32_t(stream, 1);
    kx_write_int32_t(stream, 0);
    kx_write_int32_t(stream, 4);
    write_bytes(stream, reinterpret_cast<const unsigned char *>("all"), 4);
    write_hash_string(stream, all);
    kx_write_int32_t(stream, 0);
    kx_write_int32_t(stream, fm->longest_match_loaded);
    if (fm->longest_match_loaded == 1) kx_write_int32_t(stream, get_at_dl_tab(fm->longest_match, 0));
    kx_write_int32_t(stream, fm->macro_field_id);
    rm_hash_string(all, 0);
    return;
  }
  const uint32_t fc = fm->field_count;
  kx_write_int32_t(stream, static_cast<int32_t>(fc));
  write_cells(stream, fm->name_offsets, fc);
  kx_write_int32_t(stream, static_cast<int32_t>(fm->name_buffer_length));
  write_bytes(stream, reinterpret_cast<const unsigned char *>(fm->name_buffer),
              fm->name_buffer_length);
  write_hash_string(stream, fm->names);
  write_cells(stream, fm->skip_flags, fc);
  write_longest(stream, fm, fc);
  kx_write_int32_t(stream, fm->macro_field_id);
}

}  // namespace

void write_mcat_field_manager(FILE *stream, const mcat_field_manager *fm) {
  const int32_t layout = layout_for_date(get_kx_write_time_stamp());
  kx_write_int32_t(stream, MCAT_FIELD_MANAGER_TYPE);
  if (layout == 3) {
    write_layout3(stream, fm);
    return;
  }
  const uint32_t n = nb_slots_field_manager(fm);
  const bool arrays = !(has_default(fm) && fm->field_count == 0);
  kx_write_int32_t(stream, layout);
  if (layout == 7) kx_write_int32_t(stream, fm->anchor_individual_field_instances);
  kx_write_int32_t(stream, static_cast<int32_t>(fm->field_count));
  kx_write_int32_t(stream, fm->default_name_count);
  if (layout == 4) {
    write_cells(stream, fm->name_offsets, n);
    kx_write_int32_t(stream, static_cast<int32_t>(fm->name_buffer_length));
    write_bytes(stream, reinterpret_cast<const unsigned char *>(fm->name_buffer),
                fm->name_buffer_length);
    write_hash_string(stream, fm->names);
    write_cells(stream, fm->skip_flags, n);
  } else if (arrays) {
    kx_write_int32_t(stream, 1);
    write_cells(stream, fm->name_offsets, n);
    kx_write_int32_t(stream, static_cast<int32_t>(fm->name_buffer_length));
    kx_write_int32_t(stream, 1);
    write_bytes(stream, reinterpret_cast<const unsigned char *>(fm->name_buffer),
                fm->name_buffer_length);
    write_hash_string(stream, fm->names);
    kx_write_int32_t(stream, 1);
    write_cells(stream, fm->skip_flags, n);
  } else {
    kx_write_int32_t(stream, 0);
    kx_write_int32_t(stream, static_cast<int32_t>(fm->name_buffer_length));
    kx_write_int32_t(stream, 0);
    write_hash_string(stream, fm->names);
    kx_write_int32_t(stream, 0);
  }
  write_longest(stream, fm, n);
  kx_write_int32_t(stream, fm->macro_field_id);
  kx_write_int32_t(stream, fm->default_field_id);
  write_d_strings(stream, fm->default_names);
  if (layout >= 6) {
    kx_write_int32_t(stream, fm->ignore_tag_count);
    if (fm->ignore_tags) {
      write_static_d_strings(stream, fm->ignore_tags);
    } else {
      static_d_strings *none = init_static_d_strings();
      write_static_d_strings(stream, none);
      rm_static_d_strings(none, 0);
    }
  }
}

namespace {

// The presence word of layouts 5 to 7: 1 or 0.
bool read_presence(FILE *stream, bool *present) {
  int32_t w;
  if (!read_word(stream, &w) || (w != 0 && w != 1)) return false;
  *present = w == 1;
  return true;
}

bool read_id_cells(FILE *stream, mcat_field_manager *fm, uint32_t count, bool offsets) {
  int32_t *cells = nullptr;
  if (!read_cells(stream, count, &cells, 10, 0)) return false;
  int32_t *&slot = offsets ? fm->name_offsets : fm->skip_flags;
  kx_free(slot);
  slot = cells;
  return true;
}

bool read_name_buffer(FILE *stream, mcat_field_manager *fm, uint32_t length) {
  unsigned char *bytes = nullptr;
  if (!read_bytes(stream, length, &bytes)) return false;
  if (length > 0 && bytes[length - 1] != 0) {
    kx_free(bytes);
    return false;
  }
  kx_free(fm->name_buffer);
  fm->name_buffer = reinterpret_cast<char *>(bytes);
  fm->name_buffer_length = fm->name_capacity = length;
  return true;
}

bool read_names(FILE *stream, mcat_field_manager *fm) {
  hash_string *names = read_hash_string(stream);
  if (!names) return false;
  rm_hash_string(fm->names, 0);
  fm->names = names;
  return true;
}

bool read_longest(FILE *stream, mcat_field_manager *fm, uint32_t count) {
  if (!read_word(stream, &fm->longest_match_loaded)) return false;
  if (fm->longest_match_loaded != 1) return true;
  if (!count_fits(stream, count, 4)) return false;
  dl_tab_adjust_size(fm->longest_match, count + 10);
  for (uint32_t i = 0; i < count; ++i) {
    int32_t v;
    if (!read_word(stream, &v)) return false;
    set_at_dl_tab(fm->longest_match, i, v);
  }
  return true;
}

// Every id and offset the record holds points inside it.
bool consistent(mcat_field_manager *fm) {
  const uint32_t n = nb_slots_field_manager(fm);
  if (fm->default_name_count < 0 || fm->field_count > (1u << 24)) return false;
  if (has_default(fm) && (fm->default_field_id < 0 || static_cast<uint32_t>(fm->default_field_id) >= n))
    return false;
  if (fm->macro_field_id != KX_ABSENT &&
      (fm->macro_field_id < 0 || static_cast<uint32_t>(fm->macro_field_id) >= n))
    return false;
  if (!grow_ids(fm, n + 10)) return false;
  if (fm->field_count > 0 && !fm->name_buffer) return false;
  for (uint32_t id = 0; id < n; ++id) {
    if (has_default(fm) && id == static_cast<uint32_t>(fm->default_field_id)) continue;
    const int32_t offset = fm->name_offsets[id];
    if (offset < 0 || static_cast<uint32_t>(offset) >= fm->name_buffer_length) return false;
  }
  if (has_default(fm) &&
      get_nb_strings_d_strings(fm->default_names) < static_cast<uint32_t>(fm->default_name_count))
    return false;
  if (fm->ignore_tag_count < 0 ||
      (fm->ignore_tag_count > 0 &&
       (!fm->ignore_tags || fm->ignore_tags->nb_strings < static_cast<uint32_t>(fm->ignore_tag_count))))
    return false;
  return true;
}

bool read_body(FILE *stream, mcat_field_manager *fm, int32_t version) {
  int32_t w;
  if (version >= 1 && version <= 3) {
    if (!read_word(stream, &w) || w < 0) return false;
    fm->field_count = static_cast<uint32_t>(w);
    if (!read_id_cells(stream, fm, fm->field_count, true)) return false;
    if (!read_word(stream, &w) || w < 0 || !read_name_buffer(stream, fm, static_cast<uint32_t>(w)))
      return false;
    if (!read_names(stream, fm) || !read_id_cells(stream, fm, fm->field_count, false)) return false;
    fm->id_capacity = fm->field_count + 10;
    if (version >= 2 && !read_longest(stream, fm, fm->field_count)) return false;
    if (version >= 3 && !read_word(stream, &fm->macro_field_id)) return false;
    return true;
  }
  if (version == 7 && !read_word(stream, &fm->anchor_individual_field_instances)) return false;
  if (!read_word(stream, &w) || w < 0) return false;
  fm->field_count = static_cast<uint32_t>(w);
  if (!read_word(stream, &fm->default_name_count) || fm->default_name_count < 0) return false;
  const uint32_t n = nb_slots_field_manager(fm);
  bool offsets = true, buffer = true, skips = true;
  if (version >= 5 && !read_presence(stream, &offsets)) return false;
  if (offsets && !read_id_cells(stream, fm, n, true)) return false;
  if (!read_word(stream, &w) || w < 0) return false;
  const uint32_t length = static_cast<uint32_t>(w);
  if (version >= 5 && !read_presence(stream, &buffer)) return false;
  if (buffer && !read_name_buffer(stream, fm, length)) return false;
  if (!read_names(stream, fm)) return false;
  if (version >= 5 && !read_presence(stream, &skips)) return false;
  if (skips && !read_id_cells(stream, fm, n, false)) return false;
  fm->id_capacity = offsets && skips ? n + 10 : 0;
  if (!offsets || !skips) {
    // A manager stored without its arrays holds only the default field.
    if (fm->field_count != 0) return false;
    kx_free(fm->name_offsets);
    kx_free(fm->skip_flags);
    fm->name_offsets = fm->skip_flags = nullptr;
  }
  if (!read_longest(stream, fm, n)) return false;
  if (!read_word(stream, &fm->macro_field_id) || !read_word(stream, &fm->default_field_id))
    return false;
  if (!read_d_strings(fm->default_names, stream)) return false;
  if (version >= 6) {
    if (!read_word(stream, &fm->ignore_tag_count)) return false;
    static_d_strings *tags = read_static_d_strings(stream);
    if (!tags) return false;
    fm->ignore_tags = tags;
  }
  return true;
}

}  // namespace

mcat_field_manager *read_mcat_field_manager(FILE *stream) {
  int32_t type, version;
  if (!read_word(stream, &type) || type != MCAT_FIELD_MANAGER_TYPE) return nullptr;
  if (!read_word(stream, &version) || version < 1 || version > 7) return nullptr;
  mcat_field_manager *fm = init_field_manager();
  if (!fm) return nullptr;
  if (!read_body(stream, fm, version) || !consistent(fm)) {
    rm_mcat_field_manager(fm, 0);
    return nullptr;
  }
  return fm;
}
