#include "foundation/g_hash.h"

#include <cstring>
#include <string>

#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "foundation/hash_long.h"
#include "foundation/hash_string.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"

#include "foundation/static_hash.h"

namespace {

constexpr uint32_t kAbsent = 100000000;
constexpr uint64_t kRecordSize = 24;

void report_path(const char *format, const char *path) {
  PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string(format, path ? path : ""));
}

template <class Record>
Record *new_record(plmr *region) {
  Record *r = region ? static_cast<Record *>(plmr_alloc(region, sizeof(Record)))
                     : static_cast<Record *>(kx_alloc(sizeof(Record)));
  if (r != nullptr) memset(r, 0, sizeof(Record));
  return r;
}

// The record as an image stores it: the fields at 0, 4, 8 and 16.
void write_record(FILE *stream, uint32_t count, int32_t owner, const void *dynamic) {
  kx_write_int32_t(stream, static_cast<int32_t>(count));
  kx_write_int32_t(stream, owner);
  kx_write_int64_t(stream, static_cast<int64_t>(reinterpret_cast<uintptr_t>(dynamic)));
  kx_write_int64_t(stream, 0);
}


}  // namespace

// ---------------------------------------------------------------- creation

g_hash_long *init_g_hash_long(uint32_t hint) {
  g_hash_long *t = new_record<g_hash_long>(nullptr);
  if (t == nullptr) return nullptr;
  t->dynamic = init_hash_long(hint);
  if (t->dynamic == nullptr) {
    kx_free(t);
    return nullptr;
  }
  return t;
}

g_hash_string *init_g_hash_string(uint32_t hint, int32_t keep_string_values) {
  g_hash_string *t = new_record<g_hash_string>(nullptr);
  if (t == nullptr) return nullptr;
  t->dynamic = init_hash_string(hint, keep_string_values);
  if (t->dynamic == nullptr) {
    kx_free(t);
    return nullptr;
  }
  return t;
}

// ---------------------------------------------------------------- adding

uint32_t add_elt_g_hash_long(g_hash_long *table, uint32_t key, uint32_t value) {
  if (PUP_FAILED(table != NULL)) return kAbsent;
  if (table->frozen != nullptr || table->dynamic == nullptr) {
    kx_end_process("try to use hash int32_t after freeze!!!\n");
    return kAbsent;
  }
  return add_elt_hash_long(table->dynamic, key, value);
}

uint32_t add_elt_g_hash_string(g_hash_string *table, const char *key, uint32_t value) {
  if (PUP_FAILED(table != NULL)) return HS_NOT_STORED;
  if (table->frozen != nullptr || table->dynamic == nullptr) {
    kx_end_process("try to use hash string after freeze!!!\n");
    return HS_NOT_STORED;
  }
  return add_elt_hash_string(table->dynamic, key, value);
}

uint32_t add_string_elt_g_hash_string(g_hash_string *table, const char *key,
                                      const char *value_string) {
  if (PUP_FAILED(table != NULL)) return HS_NOT_STORED;
  if (table->frozen != nullptr || table->dynamic == nullptr) {
    kx_end_process("try to use hash string after freeze!!!\n");
    return HS_NOT_STORED;
  }
  return add_string_elt_hash_string(table->dynamic, key, value_string);
}

// ---------------------------------------------------------------- lookups

uint32_t get_info_g_hash_long(uint32_t key, const g_hash_long *table) {
  if (table == nullptr) return kAbsent;
  if (table->frozen != nullptr) return get_info_static_hash_long(key, table->frozen);
  if (table->dynamic != nullptr) return get_info_hash_long(key, table->dynamic);
  return kAbsent;
}

uint32_t get_info_g_hash_string(const char *key, const g_hash_string *table) {
  if (table == nullptr || key == nullptr) return kAbsent;
  if (table->frozen != nullptr) return get_info_static_hash_string(key, table->frozen);
  if (table->dynamic != nullptr) return get_info_hash_string(key, table->dynamic);
  return kAbsent;
}

uint32_t get_size_tab_g_hash_long(const g_hash_long *table) {
  if (table == nullptr) return 0;
  if (table->frozen != nullptr) return get_size_tab_static_hash_long(table->frozen);
  if (table->dynamic != nullptr) return get_size_tab_hash_long(table->dynamic);
  return 0;
}

// ---------------------------------------------------------------- freezing

void freeze_g_hash_long(g_hash_long *table) {
  if (table == nullptr || table->dynamic == nullptr || table->frozen != nullptr) return;
  static_hash_long *frozen = hash_long_to_static_hash_long(table->dynamic);
  if (frozen == nullptr) return;  // keep the dynamic table: nothing is lost
  table->frozen = frozen;
  free_hash_long(table->dynamic);
  table->dynamic = nullptr;
}

void freeze_g_hash_string(g_hash_string *table) {
  if (table == nullptr || table->dynamic == nullptr || table->frozen != nullptr) return;
  static_hash_string *frozen = hash_string_to_static_hash_string(table->dynamic);
  if (frozen == nullptr) return;
  table->frozen = frozen;
  free_hash_string(table->dynamic);
  table->dynamic = nullptr;
}

// ---------------------------------------------------------------- streams

int write_g_hash_long(FILE *stream, g_hash_long *table) {
  if (stream == nullptr || table == nullptr) return 0;
  freeze_g_hash_long(table);
  kx_write_int32_t(stream, G_HASH_LONG_TYPE);
  kx_write_int32_t(stream, G_HASH_LONG_VERSION);
  if (table->dynamic != nullptr) {
    kx_write_int32_t(stream, KX_HASH_LONG_TYPE);
    if (!write_hash_long(stream, table->dynamic)) return 0;
  } else {
    kx_write_int32_t(stream, KX_ABSENT);
  }
  if (table->frozen != nullptr) {
    kx_write_int32_t(stream, STATIC_HASH_LONG_TYPE_CODE);
    write_static_hash_long(stream, table->frozen);
  } else {
    kx_write_int32_t(stream, KX_ABSENT);
  }
  return ferror(stream) ? 0 : 1;
}

int write_g_hash_string(FILE *stream, g_hash_string *table) {
  if (stream == nullptr || table == nullptr) return 0;
  freeze_g_hash_string(table);
  kx_write_int32_t(stream, G_HASH_STRING_TYPE);
  if (table->dynamic != nullptr) {
    kx_write_int32_t(stream, HASH_STRING_TYPE);
    if (!write_hash_string(stream, table->dynamic)) return 0;
  } else {
    kx_write_int32_t(stream, KX_ABSENT);
  }
  if (table->frozen != nullptr) {
    kx_write_int32_t(stream, STATIC_HASH_STRING_TYPE_CODE);
    write_static_hash_string(stream, table->frozen);
  } else {
    kx_write_int32_t(stream, KX_ABSENT);
  }
  return ferror(stream) ? 0 : 1;
}

g_hash_long *read_g_hash_long(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  if (kx_read_int32_t(stream) != G_HASH_LONG_TYPE || feof(stream)) {
    pup_exeption(KX_LEVEL_ERROR, "Unknown file type.");
    return nullptr;
  }
  if (kx_read_int32_t(stream) != G_HASH_LONG_VERSION) {
    pup_exeption(KX_LEVEL_ERROR, "Unknown version.");
    return nullptr;
  }
  g_hash_long *t = new_record<g_hash_long>(nullptr);
  if (t == nullptr) return nullptr;
  auto bad = [&]() -> g_hash_long * {
    pup_exeption(KX_LEVEL_ERROR, "Unknown file type.");
    free_g_hash_long(t);
    return nullptr;
  };
  int32_t marker = kx_read_int32_t(stream);
  if (marker == KX_HASH_LONG_TYPE) {
    t->dynamic = read_hash_long(stream);
    if (t->dynamic == nullptr) {
      free_g_hash_long(t);
      return nullptr;
    }
  } else if (marker != KX_ABSENT) {
    return bad();
  }
  marker = kx_read_int32_t(stream);
  if (marker == STATIC_HASH_LONG_TYPE_CODE) {
    t->frozen = read_static_hash_long(stream);
    if (t->frozen == nullptr) {
      free_g_hash_long(t);
      return nullptr;
    }
    ++t->frozen->ref_count;
  } else if (marker != KX_ABSENT) {
    return bad();
  }
  return t;
}

g_hash_string *read_g_hash_string(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  if (kx_read_int32_t(stream) != G_HASH_STRING_TYPE) {
    kx_end_process("it is not the generic hash string\n");
    return nullptr;
  }
  g_hash_string *t = new_record<g_hash_string>(nullptr);
  if (t == nullptr) return nullptr;
  auto fail = [&]() -> g_hash_string * {
    rm_g_hash_string(t, t->owner);
    return nullptr;
  };
  int32_t marker = kx_read_int32_t(stream);
  if (marker == HASH_STRING_TYPE) {
    t->dynamic = read_hash_string(stream);
    if (t->dynamic == nullptr) return fail();
  } else if (marker != KX_ABSENT) {
    kx_end_process("it is not the generic hash string\n");
    return fail();
  }
  marker = kx_read_int32_t(stream);
  if (marker == STATIC_HASH_STRING_TYPE_CODE) {
    t->frozen = read_static_hash_string(stream);
    if (t->frozen == nullptr) return fail();
  } else if (marker != KX_ABSENT) {
    kx_end_process("it is not the generic hash string\n");
    return fail();
  }
  return t;
}

g_hash_long *load_g_hash_long(const char *path) {
  if (PUP_FAILED(path != NULL)) return nullptr;
  FILE *stream = fopen(path, "rb");
  if (stream == nullptr) {
    report_path("Unable to open %s.", path);
    return nullptr;
  }
  int32_t family = 0;
  int32_t type = read_file_type(stream, &family);
  g_hash_long *t = nullptr;
  if (type != G_HASH_LONG_TYPE)
    report_path("Unknown version in %s.", path);
  else
    t = read_g_hash_long(stream);
  p_fclose(stream);
  return t;
}

// ---------------------------------------------------------------- release

void rm_g_hash_long(g_hash_long *table, int32_t tag) {
  if (table == nullptr || tag != table->owner) return;
  if (table->ref_count > 1) {
    --table->ref_count;
    return;
  }
  if (table->dynamic != nullptr) free_hash_long(table->dynamic);
  if (table->frozen != nullptr) rm_static_hash_long(table->frozen, tag);
  kx_free(table);
}

void free_g_hash_long(g_hash_long *table) {
  if (table == nullptr) return;
  if (table->dynamic != nullptr) free_hash_long(table->dynamic);
  if (table->frozen != nullptr) rm_static_hash_long(table->frozen, 0);
  kx_free(table);
}

void rm_g_hash_string(g_hash_string *table, int32_t tag) {
  if (table == nullptr || tag != table->owner) return;
  if (table->ref_count > 1) {
    --table->ref_count;
    return;
  }
  if (table->dynamic != nullptr) free_hash_string(table->dynamic);
  if (table->frozen != nullptr) rm_static_hash_string(table->frozen, tag);
  kx_free(table);
}

g_hash_string *union_g_hash_string(const g_hash_string *a, const g_hash_string *b) {
  g_hash_string *t = new_record<g_hash_string>(nullptr);
  if (t == nullptr || a == nullptr || b == nullptr) return t;
  if (a->dynamic != nullptr && b->dynamic != nullptr) {
    t->dynamic = union_hash_string(a->dynamic, b->dynamic);
  }
  else if (a->frozen != nullptr && b->frozen != nullptr) {
    t->dynamic = union_static_hash_string(a->frozen, b->frozen);
  }
  return t;
}

// ---------------------------------------------------------------- images

uint64_t mem_g_hash_long(const g_hash_long *table) {
  if (table == nullptr) return 0;
  uint64_t size = amem_size(kRecordSize);
  if (table->frozen != nullptr) size += mem_static_hash_long(table->frozen);
  return size;
}

uint64_t mem_g_hash_string(const g_hash_string *table) {
  if (table == nullptr) return 0;
  uint64_t size = amem_size(kRecordSize);
  if (table->frozen != nullptr) size += mem_static_hash_string(table->frozen);
  return size;
}

uint64_t serialize_g_hash_long(void *buffer, const g_hash_long *table) {
  if (buffer == nullptr || table == nullptr) return 0;
  auto *copy = static_cast<g_hash_long *>(buffer);
  memcpy(copy, table, sizeof *copy);
  copy->frozen = nullptr;
  uint64_t used = amem_size(kRecordSize);
  if (table->frozen != nullptr) {
    unsigned char *at = static_cast<unsigned char *>(buffer) + used;
    used += serialize_static_hash_long(at, table->frozen);
    copy->frozen = reinterpret_cast<static_hash_long *>(at);
  }
  return used;
}

uint64_t serialize_g_hash_string(void *buffer, const g_hash_string *table) {
  if (buffer == nullptr || table == nullptr) return 0;
  auto *copy = static_cast<g_hash_string *>(buffer);
  memcpy(copy, table, sizeof *copy);
  copy->frozen = nullptr;
  uint64_t used = amem_size(kRecordSize);
  if (table->frozen != nullptr) {
    unsigned char *at = static_cast<unsigned char *>(buffer) + used;
    used += serialize_static_hash_string(at, table->frozen);
    copy->frozen = reinterpret_cast<static_hash_string *>(at);
  }
  return used;
}

uint64_t serialize_to_file_g_hash_long(FILE *stream, const g_hash_long *table) {
  if (stream == nullptr || table == nullptr) return 0;
  long start = ftell(stream);
  if (start < 0) return 0;
  write_record(stream, table->ref_count, table->owner, table->dynamic);
  am_align_filep(stream);
  if (table->frozen != nullptr) {
    long at = ftell(stream);
    if (at < 0 || serialize_to_file_static_hash_long(stream, table->frozen) == 0) return 0;
    if (!patch_pointer_in_stream(stream, static_cast<uint64_t>(start) + 16,
                                 static_cast<uint64_t>(at)))
      return 0;
  }
  long end = ftell(stream);
  return end < start ? 0 : static_cast<uint64_t>(end - start);
}

uint64_t serialize_to_file_g_hash_string(FILE *stream, const g_hash_string *table) {
  if (stream == nullptr || table == nullptr) return 0;
  long start = ftell(stream);
  if (start < 0) return 0;
  write_record(stream, table->ref_count, table->owner, table->dynamic);
  am_align_filep(stream);
  if (table->frozen != nullptr) {
    long at = ftell(stream);
    if (at < 0 || serialize_to_file_static_hash_string(stream, table->frozen) == 0) return 0;
    if (!patch_pointer_in_stream(stream, static_cast<uint64_t>(start) + 16,
                                 static_cast<uint64_t>(at)))
      return 0;
  }
  long end = ftell(stream);
  return end < start ? 0 : static_cast<uint64_t>(end - start);
}

g_hash_long *offset_pointers_g_hash_long_with_plmr(const g_hash_long *image, uint64_t delta,
                                                   int sign, plmr *region) {
  if (image == nullptr) return nullptr;
  g_hash_long *t = new_record<g_hash_long>(region);
  if (t == nullptr) return nullptr;
  t->ref_count = image->ref_count;
  t->owner = -1;
  // A dynamic table never enters an image; whatever the slot held belongs to
  // the process that built it.
  t->dynamic = nullptr;
  if (image->frozen != nullptr) {
    int ok = 1;
    auto *moved = static_cast<const static_hash_long *>(
        offset_pointer_checked(image->frozen, delta, sign, 40, &ok));
    if (ok && moved != nullptr)
      t->frozen = offset_pointers_static_hash_long_with_plmr(moved, delta, sign, region);
    if (!ok || t->frozen == nullptr) {
      if (region == nullptr) kx_free(t);
      return nullptr;
    }
  }
  return t;
}

g_hash_long *offset_pointers_g_hash_long(const g_hash_long *image, uint64_t delta, int sign) {
  return offset_pointers_g_hash_long_with_plmr(image, delta, sign, nullptr);
}

g_hash_string *offset_pointers_g_hash_string_with_plmr(const g_hash_string *image,
                                                       uint64_t delta, int sign, plmr *region) {
  if (image == nullptr) return nullptr;
  g_hash_string *t = new_record<g_hash_string>(region);
  if (t == nullptr) return nullptr;
  t->ref_count = image->ref_count;
  t->owner = -1;
  t->dynamic = nullptr;
  if (image->frozen != nullptr) {
    int ok = 1;
    auto *moved = static_cast<const static_hash_string *>(
        offset_pointer_checked(image->frozen, delta, sign, 80, &ok));
    if (ok && moved != nullptr)
      t->frozen = offset_pointers_static_hash_string_with_plmr(moved, delta, sign, region);
    if (!ok || t->frozen == nullptr) {
      if (region == nullptr) kx_free(t);
      return nullptr;
    }
  }
  return t;
}

g_hash_string *offset_pointers_g_hash_string(const g_hash_string *image, uint64_t delta,
                                             int sign) {
  return offset_pointers_g_hash_string_with_plmr(image, delta, sign, nullptr);
}
