#include "classic_index/alph_i.h"

#include <cstring>

#include "classic_index/classic_read.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/hash_string_alph_o.h"

namespace {

alph_i *record_of(ALPH_O *alph) { return static_cast<alph_i *>(alph->inner); }

// Alphabets nest (a pair-code alphabet's base may be one); a damaged file
// must not nest them without end.
thread_local int read_depth = 0;
constexpr int kMaxNesting = 8;

}  // namespace

int32_t pair_code_alph_i(const char *text, int32_t offset) {
  if (text == nullptr || std::strncmp(text, "__c", 3) != 0) return -1;
  const char *p = text + 3;
  int digits = 0;
  int32_t v = 0;
  while (p[digits] >= '0' && p[digits] <= '9') {
    if (++digits > 6) return -1;
    v = v * 10 + (p[digits - 1] - '0');
  }
  if (digits == 0 || p[digits] != 0 || (digits > 1 && p[0] == '0')) return -1;
  return v < offset ? v : -1;
}

alph_i *init_alph_i(uint32_t size, int32_t /*growth*/) {
  hash_string *table = init_hash_string(size, 0);
  if (table == nullptr) return nullptr;
  // Texts of ids are asked of the base (the index prints its terms).
  set_id_mapping_hash_string(table);
  ALPH_O *base = hash_string_to_alph_o(table);
  if (base == nullptr) {
    free_hash_string(table);
    return nullptr;
  }
  alph_i *r = static_cast<alph_i *>(kx_alloc0(sizeof(alph_i)));
  if (r == nullptr) {
    rm_alph_o(base, 0);
    return nullptr;
  }
  r->offset = ALPH_I_OFFSET;
  r->base = base;
  return r;
}

ALPH_O *alph_i_to_alph_o(alph_i *record) {
  if (PUP_FAILED(record != NULL)) return nullptr;
  ALPH_O *alph = init_alph_o();
  if (alph == nullptr) return nullptr;
  alph->kind = ALPH_I_TYPE;
  alph->inner = record;
  if (record->owner_tag == 0) record->ref_count++;
  alph->nbStrings = nbStrings_alph_i;
  alph->inAddString = inAddString_alph_i;
  alph->inString = inString_alph_i;
  alph->getDString = getDString_alph_i;
  alph->writeO = writeO_alph_i;
  alph->rmO = rmO_alph_i;
  return alph;
}

uint32_t nbStrings_alph_i(ALPH_O *alph) {
  const alph_i *r = record_of(alph);
  return r->base->nbStrings(r->base) + static_cast<uint32_t>(r->offset);
}

uint32_t inAddString_alph_i(ALPH_O *alph, const char *text) {
  const alph_i *r = record_of(alph);
  int32_t pair = pair_code_alph_i(text, r->offset);
  if (pair >= 0) return static_cast<uint32_t>(pair);
  uint32_t id = r->base->inAddString(r->base, text);
  return id == static_cast<uint32_t>(KX_ABSENT) ? id : id + static_cast<uint32_t>(r->offset);
}

uint32_t inString_alph_i(ALPH_O *alph, const char *text, dt_engine *engine) {
  const alph_i *r = record_of(alph);
  int32_t pair = pair_code_alph_i(text, r->offset);
  if (pair >= 0) return static_cast<uint32_t>(pair);
  uint32_t id = r->base->inString(r->base, text, engine);
  return id == static_cast<uint32_t>(KX_ABSENT) ? id : id + static_cast<uint32_t>(r->offset);
}

uint32_t getDString_alph_i(ALPH_O *alph, d_string *out, uint32_t number) {
  const alph_i *r = record_of(alph);
  if (number < static_cast<uint32_t>(r->offset)) {
    d_string_adjust_size(out, 100);
    sprintf_d_string(out, "__c%u", number);
    return number;
  }
  return r->base->getDString(r->base, out, number - static_cast<uint32_t>(r->offset));
}

int32_t write_alph_i(FILE *stream, const alph_i *record) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(record != NULL)) return 0;
  kx_write_int32_t(stream, ALPH_I_TYPE);
  kx_write_int32_t(stream, ALPH_I_VERSION);
  kx_write_int32_t(stream, record->offset);
  return write_alph_o(stream, record->base) && !std::ferror(stream) ? 1 : 0;
}

int32_t writeO_alph_i(ALPH_O *alph, FILE *stream) {
  write_file_type(stream, KX_FAMILY_ENGINE, ALPH_I_TYPE);
  return write_alph_i(stream, record_of(alph));
}

alph_i *read_alph_i(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  classic_source in(stream);
  if (in.i32() != ALPH_I_TYPE) {
    pup_exeption(KX_LEVEL_ERROR, "Unknown file type\n");
    return nullptr;
  }
  if (in.i32() != ALPH_I_VERSION) {
    pup_exeption(KX_LEVEL_ERROR, "Unknown version\n");
    return nullptr;
  }
  const int32_t offset = in.i32();
  if (in.bad() || offset < 0 || offset > ALPH_I_OFFSET) {
    pup_exeption(KX_LEVEL_ERROR, "Bad pair-code alphabet in file.\n");
    return nullptr;
  }
  ALPH_O *base = read_i_alph_o(stream);
  if (base == nullptr) {
    pup_exeption(KX_LEVEL_ERROR, "Bad pair-code alphabet in file.\n");
    return nullptr;
  }
  alph_i *r = static_cast<alph_i *>(kx_alloc0(sizeof(alph_i)));
  if (r == nullptr) {
    rm_alph_o(base, 0);
    return nullptr;
  }
  r->offset = offset;
  r->base = base;
  return r;
}

ALPH_O *read_protocol_alph_i(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  if (kx_read_int32_t(stream) != ALPH_I_TYPE) {
    pup_exeption(KX_LEVEL_ERROR, "Unknown file type\n");
    return nullptr;
  }
  alph_i *r = read_alph_i(stream);
  if (r == nullptr) return nullptr;
  ALPH_O *alph = alph_i_to_alph_o(r);
  if (alph == nullptr) rm_alph_i(r, 0);
  return alph;
}

void rm_alph_i(alph_i *record, int32_t tag) {
  if (record == nullptr || tag != record->owner_tag) return;
  if (record->ref_count > 1) {
    record->ref_count--;
    return;
  }
  rm_alph_o(record->base, 0);
  kx_free(record);
}

void rmO_alph_i(ALPH_O *alph, int32_t tag) {
  if (alph == nullptr) return;
  if (alph->ref_count <= 1) {
    rm_alph_i(record_of(alph), tag);
    kx_free(alph);
    return;
  }
  if (tag == alph->owner_tag) alph->ref_count--;
}

namespace {

ALPH_O *read_kind(FILE *stream, int32_t kind) {
  if (kind == ALPH_I_TYPE) {
    alph_i *r = read_alph_i(stream);
    if (r == nullptr) return nullptr;
    ALPH_O *alph = alph_i_to_alph_o(r);
    if (alph == nullptr) rm_alph_i(r, 0);
    return alph;
  }
  switch (kind) {
    case ALPH_KIND_STRING:
    case ALPH_KIND_ALP4:
    case ALPH_KIND_CHAR:
    case ALPH_KIND_INT:
    case ALPH_KIND_FLOAT:
    case ALPH_KIND_HASH_STRING: {
      const alph_kind_row *row = find_alph_kind(kind);
      if (row != nullptr && row->read != nullptr) return row->read(stream);
      break;
    }
    default:
      break;
  }
  pup_exeption(KX_LEVEL_ERROR, "error read_alph_o :Unknwon alphabet type.");
  return nullptr;
}

}  // namespace

ALPH_O *read_i_alph_o(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  kx_read_int32_t(stream);
  if (kx_read_int32_t(stream) != ALPH_O_FILE_VERSION) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                        init_sprintf_d_string("[%s,%d,%s] error 0.\n%s", __FILE__, 373,
                                              "read_alph_o", "Unknown version.\n"));
    return nullptr;
  }
  int32_t is_new = 0;
  const int32_t index = read_cookie(stream, &is_new);
  if (!is_new) {
    ALPH_O *earlier = static_cast<ALPH_O *>(
        get_kind_object_from_file_cookies(index, ALPH_O_FILE_TYPE, stream));
    // Each answer is a holding: a count of 0 or 1 is one holder.
    if (earlier != nullptr) earlier->ref_count = (earlier->ref_count < 1 ? 1 : earlier->ref_count) + 1;
    return earlier;
  }
  if (read_depth >= kMaxNesting) {
    pup_exeption(KX_LEVEL_ERROR, "error read_alph_o :Unknwon alphabet type.");
    return nullptr;
  }
  int32_t family = 0;
  const int32_t kind = read_file_type(stream, &family);
  ++read_depth;
  ALPH_O *alph = read_kind(stream, kind);
  --read_depth;
  if (alph != nullptr && add_kind_object_file_cookies(index, alph, ALPH_O_FILE_TYPE, stream) < 0) {
    rm_alph_o(alph, 0);
    return nullptr;
  }
  return alph;
}
