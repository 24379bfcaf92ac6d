#include "classic_index/kx_index_docs.h"

#include <cstring>
#include <string>

#include "classic_index/classic_read.h"
#include "classic_index/documents.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_patch.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/g_hash.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/hf_ascii.h"

namespace {

constexpr uint32_t kAbsent = static_cast<uint32_t>(KX_ABSENT);

// Byte i of a string table, 0 beyond its length or capacity.
uint32_t byte_at(const d_string *s, uint32_t length, uint32_t i) {
  if (s == nullptr || i >= length || i >= s->capacity) return 0;
  return static_cast<unsigned char>(s->buffer[i]);
}

// Sets byte i, growing the string; raises *length to i + 1.
void set_byte(d_string *&s, uint32_t *length, uint32_t i, unsigned char v) {
  if (s == nullptr) s = init_d_string(static_cast<uint64_t>(i) + 1);
  if (s == nullptr || !d_string_adjust_size(s, static_cast<uint64_t>(i) + 2)) return;
  if (i >= *length) {
    std::memset(s->buffer + *length, 0, i - *length);
    *length = i + 1;
  }
  s->buffer[i] = static_cast<char>(v);
}

const kx_index *aux_of(const kx_index *index) {
  return index->has_aux && index->aux != nullptr ? index->aux : nullptr;
}

// A NUL-ended string at an offset of a buffer, empty when the offset lies
// outside the bytes in use.
const char *string_at(const d_string *buffer, uint32_t used, uint32_t offset) {
  if (buffer == nullptr || offset >= used || offset >= buffer->capacity) return "";
  return buffer->buffer + offset;
}

}  // namespace

kx_index_docs *init_kx_index_docs(uint32_t capacity, const index_type *) {
  kx_index_docs *d = static_cast<kx_index_docs *>(kx_alloc0(sizeof(kx_index_docs)));
  if (d == nullptr) return nullptr;
  constexpr uint32_t kTable = 100000;
  d->info_offsets = init_dl_tab(capacity + 1);
  d->info = init_d_string(static_cast<uint64_t>(capacity) * 10 + 1);
  d->token_counts = init_dl_tab(1000000);
  d->doc_types = init_d_string(1000000);
  d->field_mapping = init_hash_string(100, 0);
  d->bt_flags = init_d_string(kTable);
  d->btpos = init_dl_tab(kTable);
  d->bt_list = init_dl_tab(kTable);
  d->disabled = init_d_string(kTable);
  d->dates = init_dl_tab(kTable);
  d->end_dates = init_dl_tab(kTable);
  d->parent_ids = init_dl_tab(kTable);
  d->bt_owners = init_dl_tab(kTable);
  d->bt_string_offsets = init_dl_tab(kTable);
  d->bt_buffer = init_d_string(kTable);
  d->bt_buffer_length = 1;
  d->bt_strings_flag = 1;
  if (d->info_offsets == nullptr || d->info == nullptr || d->token_counts == nullptr ||
      d->doc_types == nullptr || d->field_mapping == nullptr || d->bt_flags == nullptr ||
      d->btpos == nullptr || d->bt_list == nullptr || d->disabled == nullptr ||
      d->dates == nullptr || d->end_dates == nullptr || d->parent_ids == nullptr ||
      d->bt_owners == nullptr || d->bt_string_offsets == nullptr || d->bt_buffer == nullptr) {
    rm_kx_index_docs(d, 0);
    return nullptr;
  }
  return d;
}

void rm_kx_index_docs(kx_index_docs *d, int32_t owner) {
  if (d == nullptr || owner != d->owner_tag) return;
  if (d->ref_count > 1) {
    d->ref_count--;
    return;
  }
  for (dl_tab *t : {d->info_offsets, d->token_counts, d->dates, d->extern_ids,
                    d->string_id_offsets, d->bt_string_offsets, d->btpos, d->bt_list,
                    d->parent_ids, d->bt_owners, d->end_dates})
    free_dl_tab(t);
  for (d_string *s : {d->info, d->string_ids, d->type_bits, d->doc_types, d->bt_buffer,
                      d->bt_flags, d->disabled})
    free_d_string(s);
  if (d->info_bits != nullptr) free_bit_vector(d->info_bits);
  if (d->info_code != nullptr) free_hf_ascii(d->info_code);
  if (d->extern_to_intern != nullptr) free_g_hash_long(d->extern_to_intern);
  if (d->field_mapping != nullptr) free_hash_string(d->field_mapping);
  kx_free(d->norms);
  kx_free(d->type_widths);
  kx_free(d);
}

// ---- Information strings ------------------------------------------------------------

namespace {

// String i of the compressed form: an offset entry for every docs_per_info
// documents, the strings after it decoded one after another.
std::string compressed_info(const kx_index_docs *d, uint32_t i) {
  std::string out;
  if (d->info_bits == nullptr || d->info_code == nullptr) return out;
  const uint32_t per = d->docs_per_info > 0 ? d->docs_per_info : 1;
  uint64_t bit = static_cast<uint32_t>(get_at_dl_tab(d->info_offsets, i / per));
  const uint64_t end = static_cast<uint64_t>(d->info_bits->byte_size) * 8;
  for (uint32_t skip = i % per;; ) {
    if (bit >= end) return out;
    int32_t used = 0;
    const int32_t c = decode_bv_hf_ascii(d->info_code, d->info_bits, static_cast<uint32_t>(bit), &used);
    if (used <= 0) return out;
    bit += static_cast<uint64_t>(used);
    if (c == 0) {
      if (skip == 0) return out;
      --skip;
      out.clear();
      continue;
    }
    if (skip == 0) out.push_back(static_cast<char>(c));
  }
}

std::string plain_info(const kx_index_docs *d, uint32_t i) {
  if (i >= d->n) return std::string();
  return string_at(d->info, d->info_length, static_cast<uint32_t>(get_at_dl_tab(d->info_offsets, i)));
}

std::string info_of(const kx_index_docs *d, uint32_t i) {
  if (i >= d->n) return std::string();
  return d->info_compressed ? compressed_info(d, i) : plain_info(d, i);
}

}  // namespace

void store_info_kx_index_docs(kx_index_docs *d, uint32_t i, document_o *doc, void *) {
  set_at_dl_tab(d->info_offsets, i, static_cast<int32_t>(d->info_length));
  if (doc->getDate != nullptr) {
    if (d->date_range_flag == 1) {
      set_at_dl_tab(d->dates, i, doc->getStartDate != nullptr ? doc->getStartDate(doc) : 0);
      set_at_dl_tab(d->end_dates, i, doc->getEndDate != nullptr ? doc->getEndDate(doc) : 0);
    } else {
      set_at_dl_tab(d->dates, i, doc->getDate(doc));
    }
  }
  if (doc->getInfo != nullptr) {
    const char *info = doc->getInfo(doc);
    const uint64_t n = info != nullptr ? std::strlen(info) : 0;
    if (d_string_adjust_size(d->info, static_cast<uint64_t>(d->info_length) + n + 2)) {
      if (n > 0) std::memcpy(d->info->buffer + d->info_length, info, n);
      d->info->buffer[d->info_length + n] = 0;
      d->info_length += static_cast<uint32_t>(n + 1);
      d->info->length = d->info_length;
    }
  }
  set_at_dl_tab(d->info_offsets, i + 1, static_cast<int32_t>(d->info_length));
}

void get_string_info_kx_index(d_string *out, const kx_index *index, uint32_t i) {
  clear_d_string(out);
  if (index->docs == nullptr) return;
  strcpy_d_string(out, info_of(index->docs, i).c_str());
}

// ---- File form ----------------------------------------------------------------------

namespace {

void write_block(FILE *f, const dl_tab *t, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) kx_write_int32_t(f, get_at_dl_tab(t, i));
}

void write_bytes(FILE *f, const d_string *s, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    std::fputc(s != nullptr && i < s->capacity ? static_cast<unsigned char>(s->buffer[i]) : 0, f);
}

// The dl_tab form of the first n cells.
void write_table_form(FILE *f, const dl_tab *t, uint32_t n) {
  kx_write_int32_t(f, static_cast<int32_t>(n));
  write_block(f, t, n);
}

// The d_string form of n bytes, capacity n + 1.
void write_string_form(FILE *f, const char *bytes, uint32_t n) {
  kx_write_int32_t(f, static_cast<int32_t>(n + 1));
  kx_write_int32_t(f, static_cast<int32_t>(n));
  if (n > 0) std::fwrite(bytes, 1, n, f);
  std::fputc(0, f);
}

}  // namespace

int write_kx_index_docs(FILE *f, const kx_index_docs *d) {
  if (PUP_FAILED(f != NULL) || PUP_FAILED(d != NULL)) return 0;
  const uint32_t n = d->n;
  kx_write_int32_t(f, KX_INDEX_DOCS_TYPE);
  kx_write_int32_t(f, KX_INDEX_DOCS_VERSION);
  kx_write_int32_t(f, static_cast<int32_t>(n));
  // Fields 3 to 5: the strings as plain ones, decoded when they are held
  // compressed, so that the reader finds every later field where it is.
  if (d->info_compressed) {
    std::string all;
    dl_tab *offsets = init_dl_tab(n + 1);
    for (uint32_t i = 0; i < n; ++i) {
      set_at_dl_tab(offsets, i, static_cast<int32_t>(all.size()));
      all += compressed_info(d, i);
      all.push_back(0);
    }
    set_at_dl_tab(offsets, n, static_cast<int32_t>(all.size()));
    kx_write_int32_t(f, KX_PRESENT_MARK);
    write_table_form(f, offsets, n + 1);
    kx_write_int32_t(f, 1);
    write_string_form(f, all.data(), static_cast<uint32_t>(all.size()));
    kx_write_int32_t(f, static_cast<int32_t>(all.size()));
    free_dl_tab(offsets);
  } else {
    if (d->info_offsets != nullptr) {
      kx_write_int32_t(f, KX_PRESENT_MARK);
      write_table_form(f, d->info_offsets, n + 1);
    } else {
      kx_write_int32_t(f, KX_ABSENT);
    }
    if (d->info != nullptr) {
      kx_write_int32_t(f, 1);
      const uint32_t used = d->info_length < d->info->capacity ? d->info_length
                                                                : static_cast<uint32_t>(d->info->capacity);
      write_string_form(f, d->info->buffer, used);
    } else {
      kx_write_int32_t(f, KX_ABSENT);
    }
    kx_write_int32_t(f, static_cast<int32_t>(d->info_length));
  }
  kx_write_int32_t(f, d->norms != nullptr ? static_cast<int32_t>(d->norms_flag) : 0);
  if (d->norms_flag && d->norms != nullptr)
    for (uint32_t i = 0; i < n; ++i) kx_write_float(f, i < d->norms_capacity ? d->norms[i] : 0.0f);
  write_block(f, d->token_counts, n);
  if (d->extern_ids != nullptr) {
    kx_write_int32_t(f, KX_PRESENT_MARK);
    write_block(f, d->extern_ids, n);
    g_hash_long *map = d->extern_to_intern;
    g_hash_long *empty = map == nullptr ? init_g_hash_long(1) : nullptr;
    write_g_hash_long(f, map != nullptr ? map : empty);
    if (empty != nullptr) free_g_hash_long(empty);
  } else {
    kx_write_int32_t(f, KX_ABSENT);
  }
  if (d->string_id_offsets != nullptr) {
    kx_write_int32_t(f, KX_PRESENT_MARK);
    write_block(f, d->string_id_offsets, n);
    kx_write_int32_t(f, static_cast<int32_t>(d->string_id_length));
    write_bytes(f, d->string_ids, d->string_id_length);
  } else {
    kx_write_int32_t(f, KX_ABSENT);
  }
  kx_write_int32_t(f, static_cast<int32_t>(d->nb_type_fields));
  for (uint32_t k = 0; k < d->nb_type_fields; ++k) kx_write_int32_t(f, d->type_widths[k]);
  kx_write_int32_t(f, d->type_word);
  kx_write_int32_t(f, d->type_stride);
  kx_write_int32_t(f, static_cast<int32_t>(d->type_length));
  write_bytes(f, d->type_bits, d->type_length);
  write_bytes(f, d->doc_types, n);
  write_block(f, d->parent_ids, n);
  write_block(f, d->bt_owners, n);
  kx_write_int32_t(f, static_cast<int32_t>(d->bt_flags_length));
  write_bytes(f, d->bt_flags, d->bt_flags_length);
  write_block(f, d->btpos, n);
  kx_write_int32_t(f, static_cast<int32_t>(d->bt_list_length));
  write_block(f, d->bt_list, d->bt_list_length);
  kx_write_int32_t(f, static_cast<int32_t>(d->disabled_length));
  write_bytes(f, d->disabled, d->disabled_length);
  if (d->dates != nullptr) {
    kx_write_int32_t(f, KX_PRESENT_MARK);
    write_table_form(f, d->dates, n);
  } else {
    kx_write_int32_t(f, KX_ABSENT);
  }
  kx_write_int32_t(f, static_cast<int32_t>(d->date_range_flag));
  if (d->date_range_flag == 1) write_table_form(f, d->end_dates, n);
  kx_write_int32_t(f, static_cast<int32_t>(d->bt_strings_flag));
  if (d->bt_strings_flag) {
    kx_write_int32_t(f, static_cast<int32_t>(d->bt_string_count));
    write_block(f, d->bt_string_offsets, d->bt_string_count);
    kx_write_int32_t(f, static_cast<int32_t>(d->bt_buffer_length));
    write_bytes(f, d->bt_buffer, d->bt_buffer_length);
  }
  return std::ferror(f) ? 0 : 1;
}

namespace {

// Reads the table form (int32 size, cells) into a new table of at least
// `minimum` cells.
dl_tab *read_table_form(classic_source &in, uint32_t minimum) {
  const int32_t size = in.i32();
  if (in.bad() || size < 0) {
    in.fail();
    return nullptr;
  }
  return in.table(static_cast<uint64_t>(size), minimum);
}

// n bytes into a new string of capacity n (+1 for the terminator).
d_string *read_bytes(classic_source &in, uint32_t n) {
  if (!in.room(n, 1)) return nullptr;
  d_string *s = init_d_string(n);
  if (s == nullptr) {
    in.fail();
    return nullptr;
  }
  if (!in.bytes(s->buffer, n)) {
    free_d_string(s);
    return nullptr;
  }
  s->buffer[n] = 0;
  s->length = n;
  return s;
}

// A length field: non-negative and within what the file can hold.
bool length_field(classic_source &in, uint32_t *out, uint64_t width) {
  const int32_t v = in.i32();
  if (in.bad() || v < 0 || !in.room(static_cast<uint64_t>(v), width)) {
    in.fail();
    return false;
  }
  *out = static_cast<uint32_t>(v);
  return true;
}

bool offsets_within(const dl_tab *t, uint32_t count, uint64_t limit) {
  for (uint32_t i = 0; i < count && t != nullptr && i < t->size; ++i)
    if (static_cast<uint32_t>(t->cells[i]) > limit) return false;
  return true;
}

kx_index_docs *read_body(classic_source &in, int32_t version) {
  kx_index_docs *d = static_cast<kx_index_docs *>(kx_alloc0(sizeof(kx_index_docs)));
  if (d == nullptr) return nullptr;
  auto bad = [&]() -> kx_index_docs * {
    rm_kx_index_docs(d, 0);
    pup_exeption(KX_LEVEL_ERROR, "Bad document table in file.\n");
    return nullptr;
  };
  d->bt_buffer_length = 1;
  uint32_t n = 0;
  if (!length_field(in, &n, version >= 2 ? 5 : 4)) return bad();
  d->n = n;
  const uint32_t cells = n + 1;
  if (version >= 3) {
    const int32_t mark = in.i32();
    if (mark == KX_PRESENT_MARK) {
      if ((d->info_offsets = read_table_form(in, cells)) == nullptr) return bad();
    } else if (mark != KX_ABSENT) {
      return bad();
    }
    const int32_t has_info = in.i32();
    if (has_info == 1) {
      if ((d->info = in.dstring()) == nullptr) return bad();
    } else if (has_info != KX_ABSENT) {
      return bad();
    }
  }
  const int32_t info_length = in.i32();
  if (in.bad() || info_length < 0) return bad();
  d->info_length = static_cast<uint32_t>(info_length);
  if (d->info_length > 0 && (d->info == nullptr || d->info_length > d->info->capacity)) return bad();
  if (!offsets_within(d->info_offsets, cells, d->info_length)) return bad();
  d->norms_flag = in.u32();
  if (in.bad()) return bad();
  if (d->norms_flag) {
    if (!in.room(n)) return bad();
    d->norms = static_cast<float *>(kx_alloc0(sizeof(float) * cells));
    if (d->norms == nullptr) return bad();
    d->norms_capacity = cells;
    for (uint32_t i = 0; i < n; ++i) d->norms[i] = in.f32();
  }
  if ((d->token_counts = in.table(n, cells)) == nullptr) return bad();
  if (version >= 2) {
    const int32_t ids = in.i32();
    if (ids == KX_PRESENT_MARK) {
      if ((d->extern_ids = in.table(n, cells)) == nullptr) return bad();
      d->extern_to_intern = read_g_hash_long(in.stream());
      in.resync();
      if (d->extern_to_intern == nullptr) return bad();
    } else if (ids != KX_ABSENT) {
      return bad();
    }
    const int32_t strings = in.i32();
    if (strings == KX_PRESENT_MARK) {
      if ((d->string_id_offsets = in.table(n, cells)) == nullptr) return bad();
      if (!length_field(in, &d->string_id_length, 1)) return bad();
      if ((d->string_ids = read_bytes(in, d->string_id_length)) == nullptr) return bad();
      if (!offsets_within(d->string_id_offsets, n, d->string_id_length)) return bad();
    } else if (strings != KX_ABSENT) {
      return bad();
    }
    if (!length_field(in, &d->nb_type_fields, 4)) return bad();
    d->type_widths = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * (d->nb_type_fields + 1)));
    if (d->type_widths == nullptr || !in.i32s(d->type_widths, d->nb_type_fields)) return bad();
    d->type_word = in.i32();
    d->type_stride = in.i32();
    if (in.bad() || d->type_stride < 0) return bad();
    if (!length_field(in, &d->type_length, 1)) return bad();
    if ((d->type_bits = read_bytes(in, d->type_length)) == nullptr) return bad();
    if ((d->doc_types = read_bytes(in, n)) == nullptr) return bad();
    if (version >= 3) {
      if ((d->parent_ids = in.table(n, cells)) == nullptr) return bad();
      if ((d->bt_owners = in.table(n, cells)) == nullptr) return bad();
    }
    if (!length_field(in, &d->bt_flags_length, 1)) return bad();
    if ((d->bt_flags = read_bytes(in, d->bt_flags_length)) == nullptr) return bad();
    if ((d->btpos = in.table(n, cells)) == nullptr) return bad();
    if (!length_field(in, &d->bt_list_length, 4)) return bad();
    if ((d->bt_list = in.table(d->bt_list_length, d->bt_list_length + 1)) == nullptr) return bad();
    if (!offsets_within(d->btpos, n, d->bt_list_length)) return bad();
    if (!length_field(in, &d->disabled_length, 1)) return bad();
    if ((d->disabled = read_bytes(in, d->disabled_length)) == nullptr) return bad();
  }
  if (version >= 3) {
    const int32_t dates = in.i32();
    if (dates == KX_PRESENT_MARK) {
      if ((d->dates = read_table_form(in, cells)) == nullptr) return bad();
    } else if (dates != KX_ABSENT) {
      return bad();
    }
    if (version >= 4) {
      d->date_range_flag = in.u32();
      if (in.bad()) return bad();
      if (d->date_range_flag == 1 && (d->end_dates = read_table_form(in, cells)) == nullptr)
        return bad();
    }
    d->bt_strings_flag = in.u32();
    if (in.bad()) return bad();
    if (d->bt_strings_flag) {
      if (!length_field(in, &d->bt_string_count, 4)) return bad();
      if ((d->bt_string_offsets = in.table(d->bt_string_count, d->bt_string_count + 1)) == nullptr)
        return bad();
      if (!length_field(in, &d->bt_buffer_length, 1)) return bad();
      if ((d->bt_buffer = read_bytes(in, d->bt_buffer_length)) == nullptr) return bad();
      if (!offsets_within(d->bt_string_offsets, d->bt_string_count, d->bt_buffer_length)) return bad();
    }
  }
  if (in.bad()) return bad();
  // Tables a version lacks are made empty, so that every getter finds one.
  if (d->info_offsets == nullptr) d->info_offsets = init_dl_tab(cells);
  if (d->info == nullptr) d->info = init_d_string(1);
  if (d->doc_types == nullptr) d->doc_types = init_d_string(cells);
  if (d->btpos == nullptr) d->btpos = init_dl_tab(cells);
  if (d->bt_list == nullptr) d->bt_list = init_dl_tab(1);
  if (d->bt_flags == nullptr) d->bt_flags = init_d_string(1);
  if (d->disabled == nullptr) d->disabled = init_d_string(1);
  if (d->parent_ids == nullptr) d->parent_ids = init_dl_tab(cells);
  if (d->bt_owners == nullptr) d->bt_owners = init_dl_tab(cells);
  if (d->end_dates == nullptr) d->end_dates = init_dl_tab(1);
  if (d->bt_buffer == nullptr) d->bt_buffer = init_d_string(1);
  if (d->bt_string_offsets == nullptr) d->bt_string_offsets = init_dl_tab(1);
  d->field_mapping = init_hash_string(100, 0);
  return d;
}

}  // namespace

kx_index_docs *read_kx_index_docs(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  classic_source in(stream);
  const int32_t type = in.i32();
  const int32_t version = in.i32();
  if (in.bad() || type != KX_INDEX_DOCS_TYPE || version < 1 || version > KX_INDEX_DOCS_VERSION)
    return nullptr;
  return read_body(in, version);
}

// ---- Look-ups -----------------------------------------------------------------------

int32_t get_string_id_kx_index(d_string *out, const kx_index *index, uint32_t i) {
  const kx_index_docs *d = index->docs;
  if (d != nullptr && i >= d->n) {
    const kx_index *aux = aux_of(index);
    return aux != nullptr ? get_string_id_kx_index(out, aux, i - d->n) : 0;
  }
  if (d == nullptr || d->string_id_offsets == nullptr) return 0;
  strcpy_d_string(out, string_at(d->string_ids, d->string_id_length,
                                 static_cast<uint32_t>(get_at_dl_tab(d->string_id_offsets, i))));
  return 1;
}

uint32_t get_external_id_kx_index(uint32_t i, const kx_index *index) {
  const uint32_t n = get_nb_doc_kx_index(index);
  if (i < n) return get_extern_doc_id_kx_index(index, i);
  const kx_index *aux = aux_of(index);
  return aux != nullptr ? get_extern_doc_id_kx_index(aux, i - n) : kAbsent;
}

uint32_t get_internal_id_kx_index(uint32_t external, const kx_index *index) {
  const g_hash_long *map = get_extern_ids_to_intern_ids_kx_index(index);
  uint32_t id = map != nullptr ? get_info_g_hash_long(external, map) : kAbsent;
  if (id == kAbsent) {
    const g_hash_long *aux = get_aux_extern_ids_to_intern_ids_kx_index(index);
    if (aux != nullptr) id = get_info_g_hash_long(external, aux);
  }
  return id;
}

uint32_t get_internal_universal_id_kx_index(uint32_t external, const kx_index *index) {
  const g_hash_long *map = get_extern_ids_to_intern_ids_kx_index(index);
  uint32_t id = map != nullptr ? get_info_g_hash_long(external, map) : kAbsent;
  if (id != kAbsent) return id;
  const g_hash_long *aux = get_aux_extern_ids_to_intern_ids_kx_index(index);
  if (aux == nullptr) return kAbsent;
  id = get_info_g_hash_long(external, aux);
  return id == kAbsent ? kAbsent : id + get_nb_doc_kx_index(index);
}

g_hash_long *get_extern_ids_to_intern_ids_kx_index(const kx_index *index) {
  return index->docs != nullptr ? index->docs->extern_to_intern : nullptr;
}

g_hash_long *get_aux_extern_ids_to_intern_ids_kx_index(const kx_index *index) {
  const kx_index *aux = aux_of(index);
  return aux != nullptr ? get_extern_ids_to_intern_ids_kx_index(aux) : nullptr;
}

uint32_t get_doc_type_kx_index_docs(uint32_t i, const kx_index_docs *d) {
  if (d == nullptr || i >= d->n) return 0;
  return byte_at(d->doc_types, d->n, i);
}

uint32_t get_doc_type_kx_index(uint32_t i, const kx_index *index) {
  const uint32_t n = get_nb_doc_kx_index(index);
  if (i >= n) {
    const kx_index *aux = aux_of(index);
    return aux != nullptr ? get_doc_type_kx_index_docs(i - n, aux->docs) : kAbsent;
  }
  const uint32_t patched = type_of_doc_kx_index_patch(index->patch, i);
  return patched != kAbsent ? patched : get_doc_type_kx_index_docs(i, index->docs);
}

int32_t is_disabled_kx_index_docs(uint32_t i, const kx_index *index) {
  const kx_index_docs *d = index->docs;
  return d != nullptr && byte_at(d->disabled, d->disabled_length, i) != 0 ? 1 : 0;
}

int32_t is_doc_disabled_kx_index_docs(uint32_t i, const kx_index *index, const kx_index_docs *other) {
  if (other == nullptr || index->docs == nullptr) return is_disabled_kx_index_docs(i, index);
  if (aux_of(index) != nullptr)
    return byte_at(other->disabled, other->disabled_length, i) != 0 ? 1 : 0;
  return is_disabled_kx_index_docs(i + other->n, index);
}

uint32_t get_size_is_doc_disabled_kx_index(const kx_index *index) {
  const kx_index *aux = aux_of(index);
  const kx_index *which = aux != nullptr ? aux : index;
  return which->docs != nullptr ? which->docs->disabled_length : 0;
}

void disable_doc_kx_index_docs(uint32_t i, kx_index *index) {
  const uint32_t n = get_nb_doc_kx_index(index);
  kx_index_docs *d = index->docs;
  if (index->has_aux && index->aux != nullptr && i >= n) {
    d = index->aux->docs;
    i -= n;
  }
  if (d == nullptr) return;
  set_byte(d->disabled, &d->disabled_length, i, 1);
}

void set_btpos_kx_index_docs(uint32_t i, int32_t start, kx_index_docs *d) {
  set_at_dl_tab(d->btpos, i, start);
}

int32_t get_btpos_kx_index_docs(uint32_t i, const kx_index_docs *d) {
  return get_at_dl_tab(d->btpos, i);
}

void add_bt_kx_index_docs(const int32_t *values, uint32_t n, uint32_t i, kx_index_docs *d) {
  set_at_dl_tab(d->btpos, i, static_cast<int32_t>(d->bt_list_length));
  for (uint32_t k = 0; k < n; ++k) set_at_dl_tab(d->bt_list, d->bt_list_length++, values[k]);
}

void add_bt_kx_index(const int32_t *values, uint32_t n, uint32_t i, kx_index *index) {
  if (index->docs != nullptr) add_bt_kx_index_docs(values, n, i, index->docs);
}

namespace {

int32_t list_from(dl_tab *out, uint32_t at, const kx_index_docs *d, uint32_t start) {
  int32_t count = 0;
  for (uint32_t k = start; k < d->bt_list_length && k < d->bt_list->size; ++k) {
    const int32_t term = d->bt_list->cells[k];
    if (term == KX_ABSENT) break;
    set_at_dl_tab(out, at + static_cast<uint32_t>(count++), term);
  }
  return count;
}

}  // namespace

int32_t get_bt_kx_index_docs(dl_tab *out, uint32_t i, const kx_index_docs *d) {
  if (d == nullptr || i >= d->n) return 0;
  return list_from(out, 0, d, static_cast<uint32_t>(get_at_dl_tab(d->btpos, i)));
}

bool bt_list_holds_any_kx_index_docs(const kx_index_docs *docs, uint32_t owner, const int32_t *terms, uint32_t n) {
  if (docs == nullptr || docs->bt_list == nullptr || docs->btpos == nullptr || owner >= docs->btpos->size)
    return false;
  const dl_tab *l = docs->bt_list;
  for (uint32_t at = static_cast<uint32_t>(get_btpos_kx_index_docs(owner, docs));
       at < l->size && l->cells[at] != KX_ABSENT; ++at)
    for (uint32_t j = 0; j < n; ++j)
      if (l->cells[at] == terms[j]) return true;
  return false;
}

int32_t get_bt_kx_index(dl_tab *out, uint32_t i, const kx_index *index) {
  const uint32_t n = get_nb_doc_kx_index(index);
  if (i < n) {
    const int32_t patched = bool_terms_of_doc_kx_index_patch(out, 0, index->patch, i);
    return patched + list_from(out, static_cast<uint32_t>(patched), index->docs,
                               static_cast<uint32_t>(get_at_dl_tab(index->docs->btpos, i)));
  }
  const kx_index *aux = aux_of(index);
  if (aux == nullptr || aux->docs == nullptr) return 0;
  const kx_index_docs *d = aux->docs;
  const uint32_t j = i - n;
  const uint32_t start = d->btpos != nullptr && j < d->btpos->size ? static_cast<uint32_t>(d->btpos->cells[j]) : 0;
  return list_from(out, 0, d, start);
}

int32_t is_a_bool_term_kx_index(uint32_t term, const kx_index *index) {
  if (is_bool_term_kx_index_patch(index->patch, term)) return 1;
  const kx_index_docs *d = index->docs;
  return d != nullptr && byte_at(d->bt_flags, d->bt_flags_length, term) == 1 ? 1 : 0;
}

void set_bool_term_flag_kx_index_docs(kx_index_docs *d, uint32_t term) {
  set_byte(d->bt_flags, &d->bt_flags_length, term, 1);
}

namespace {

const char *bt_string(const kx_index_docs *d, uint32_t term) {
  if (d == nullptr || !d->bt_strings_flag || term >= d->bt_string_count) return nullptr;
  const uint32_t offset = static_cast<uint32_t>(get_at_dl_tab(d->bt_string_offsets, term));
  if (offset == 0 || offset >= d->bt_buffer_length) return nullptr;
  return string_at(d->bt_buffer, d->bt_buffer_length, offset);
}

}  // namespace

const char *get_boolean_term_string_kx_index_docs(const kx_index *index, uint32_t term) {
  const char *s = bt_string(index->docs, term);
  if (s == nullptr && aux_of(index) != nullptr) s = bt_string(index->aux->docs, term);
  return s;
}

int32_t get_boolean_term_field_kx_index_docs(d_string *out, const kx_index *index, uint32_t term) {
  const char *s = get_boolean_term_string_kx_index_docs(index, term);
  if (s == nullptr || std::strncmp(s, "xybt-", 5) != 0) return 0;
  const char *field = s + 5;
  const char *end = std::strchr(field, '-');
  const size_t len = end != nullptr ? static_cast<size_t>(end - field) : std::strlen(field);
  ncpy_d_string(out, field, len);
  return 1;
}

void load_field_mapping_kx_index_idocs(const char *path, kx_index *index) {
  FILE *f = std::fopen(path, "r");
  if (f == nullptr || index->docs == nullptr) {
    if (f != nullptr) std::fclose(f);
    return;
  }
  if (index->docs->field_mapping == nullptr) index->docs->field_mapping = init_hash_string(100, 0);
  d_string *line = init_d_string(200);
  for (uint32_t k = 0; d_string_fgets(line, f); ++k) {
    const char *eq = std::strchr(line->buffer, '=');
    if (line->length == 0 || eq == nullptr) continue;
    std::string names(eq + 1);
    size_t from = 0;
    for (;;) {
      const size_t comma = names.find(',', from);
      const std::string name = names.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
      if (comma == std::string::npos) {
        if (!name.empty()) add_elt_hash_string(index->docs->field_mapping, name.c_str(), k);
        break;
      }
      add_elt_hash_string(index->docs->field_mapping, name.c_str(), k);
      from = comma + 1;
    }
  }
  free_d_string(line);
  std::fclose(f);
}

void set_field_mapping_kx_index_idocs(kx_index *index, const d_strings *names) {
  if (index->docs == nullptr || names == nullptr) return;
  if (index->docs->field_mapping == nullptr) index->docs->field_mapping = init_hash_string(100, 0);
  for (uint32_t k = 0; k < names->count; ++k)
    add_elt_hash_string(index->docs->field_mapping, get_at_d_strings(nullptr, names, k), k);
}

void display_kx_index_docs(FILE *f, const kx_index_docs *d, const kx_index *) {
  std::fprintf(f, "-- IDOCS:\n");
  std::fprintf(f, "%d documents.\n", static_cast<int32_t>(d->n));
  if (d->extern_ids != nullptr || d->string_id_offsets != nullptr) {
    for (uint32_t i = 0; i < d->n; ++i) {
      std::fprintf(f, "[DOC %d]:", static_cast<int32_t>(i));
      if (d->extern_ids != nullptr)
        std::fprintf(f, "extern_long_id: %d,", get_at_dl_tab(d->extern_ids, i));
      if (d->string_id_offsets != nullptr)
        std::fprintf(f, "string_id: %s",
                     string_at(d->string_ids, d->string_id_length,
                               static_cast<uint32_t>(get_at_dl_tab(d->string_id_offsets, i))));
      std::fprintf(f, "\n");
    }
  }
  std::fprintf(f, "-- END OF IDOCS:\n");
}
