// The file form of AT_LT12: every array written whole, at its capacity.
#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_lt12.h"
#include "fst/layouts/dir_table.h"
#include "fst/props.h"
#include "fst/stream_words.h"

namespace {

// The object's tables hold together: every state's runs stay inside the
// cells and end, destinations are states, the counts agree, and every value
// index lies in its table.
bool sound(const AT_LT12 *a) {
  if (a->nb_states > a->state_capacity || a->nb_states > AT_LT12_MAX_STATES || a->cell_capacity < 2 ||
      a->last_cell >= a->cell_capacity)
    return false;
  if (a->last_state != AT_LT12_NONE && a->last_state >= a->nb_states) return false;
  uint64_t trans = 0;
  for (uint32_t s = 0; s < a->nb_states; ++s) {
    uint32_t c = a->first[s];
    uint64_t steps = 0;
    while (c != 0) {
      if (c >= a->cell_capacity || ++steps > a->cell_capacity) return false;
      if (a->letters[c] == a->separator) {
        c = a->links[c];
        continue;
      }
      if (a->links[c] >= a->nb_states) return false;
      ++trans;
      ++c;
    }
  }
  if (trans != a->nb_trans) return false;
  const bool indexed = a->kind == AT_LT12_LONG || a->kind == AT_LT12_FLOAT;
  if (a->kind == AT_LT12_SHORT || indexed) {
    if (a->slots == nullptr || a->slot_capacity < a->nb_states) return false;
  }
  if (a->kind == AT_LT12_BYTE && (a->type_bytes == nullptr || a->type_byte_capacity < a->nb_states))
    return false;
  if (indexed) {
    uint32_t m = a->kind == AT_LT12_LONG ? a->int_capacity : a->float_capacity;
    if (a->next_value == 0 || a->next_value > m) return false;
    for (uint32_t s = 0; s < a->nb_states; ++s)
      if (a->slots[s] >= a->next_value) return false;
  }
  return true;
}

AT_LT12 *bad_body(AT_LT12 *aut) {
  aut->ref_count = 0;
  rm_at_lt12(aut, 0);
  pup_exeption(KX_LEVEL_ERROR, "Bad AT_LT12 in file.");
  return nullptr;
}

}  // namespace

int32_t write_at_lt12(FILE *stream, const AT_LT12 *aut) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(aut != NULL)) return 0;
  kx_write_int32_t(stream, static_cast<int32_t>(FSO_TYPE_AT_LT12));
  kx_write_int32_t(stream, static_cast<int32_t>(aut->nb_states));
  kx_write_int32_t(stream, static_cast<int32_t>(aut->nb_trans));
  if (!write_props(stream, aut->prop)) return 0;
  kx_write_int32_t(stream, static_cast<int32_t>(aut->state_capacity));
  dir_write_words(stream, reinterpret_cast<const int32_t *>(aut->first), aut->state_capacity);
  kx_write_int32_t(stream, static_cast<int32_t>(aut->last_state));
  kx_write_int32_t(stream, static_cast<int32_t>(aut->last_cell));
  kx_write_int8_t(stream, static_cast<int8_t>(aut->separator));
  kx_write_int32_t(stream, static_cast<int32_t>(aut->cell_capacity));
  dir_write_check(stream, aut->letters, aut->cell_capacity);
  dir_write_halves(stream, aut->links, aut->cell_capacity);
  kx_write_int32_t(stream, static_cast<int32_t>(aut->kind));
  switch (aut->kind) {
    case AT_LT12_BYTE:
      kx_write_int32_t(stream, static_cast<int32_t>(aut->type_byte_capacity));
      dir_write_check(stream, aut->type_bytes, aut->type_byte_capacity);
      break;
    case AT_LT12_SHORT:
      kx_write_int32_t(stream, static_cast<int32_t>(aut->slot_capacity));
      dir_write_halves(stream, aut->slots, aut->slot_capacity);
      break;
    case AT_LT12_LONG:
    case AT_LT12_FLOAT: {
      kx_write_int32_t(stream, static_cast<int32_t>(aut->slot_capacity));
      dir_write_halves(stream, aut->slots, aut->slot_capacity);
      kx_write_int32_t(stream, static_cast<int32_t>(aut->next_value));
      bool ints = aut->kind == AT_LT12_LONG;
      uint32_t m = ints ? aut->int_capacity : aut->float_capacity;
      kx_write_int32_t(stream, static_cast<int32_t>(m));
      // Both tables are written as their 32-bit patterns.
      dir_write_words(stream, ints ? aut->ints : reinterpret_cast<const int32_t *>(aut->floats), m);
      break;
    }
    default:
      break;
  }
  return ferror(stream) ? 0 : 1;
}

AT_LT12 *read_at_lt12(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  uint32_t type = 0;
  if (!fst_get_u32(stream, &type) || type != FSO_TYPE_AT_LT12) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("Incorrect object type (%u)\n", type));
    return nullptr;
  }
  auto *aut = static_cast<AT_LT12 *>(kx_alloc0(sizeof(AT_LT12)));
  if (aut == nullptr) return nullptr;
  uint8_t separator = 0;
  if (!fst_get_u32(stream, &aut->nb_states) || !fst_get_u32(stream, &aut->nb_trans) ||
      (aut->prop = read_props(stream)) == nullptr || aut->prop->dim != 1 ||
      !fst_get_u32(stream, &aut->state_capacity) ||
      !dir_read_words(stream, aut->state_capacity, reinterpret_cast<int32_t **>(&aut->first)) ||
      !fst_get_u32(stream, &aut->last_state) || !fst_get_u32(stream, &aut->last_cell) ||
      !fst_get_u8(stream, &separator) || !fst_get_u32(stream, &aut->cell_capacity) ||
      !dir_read_check(stream, aut->cell_capacity, &aut->letters) ||
      !dir_read_halves(stream, aut->cell_capacity, &aut->links) || !fst_get_u32(stream, &aut->kind))
    return bad_body(aut);
  aut->separator = separator;
  uint32_t n = 0;
  switch (aut->kind) {
    case AT_LT12_BYTE:
      if (!fst_get_u32(stream, &n) || !dir_read_check(stream, n, &aut->type_bytes)) return bad_body(aut);
      aut->type_byte_capacity = n;
      break;
    case AT_LT12_SHORT:
      if (!fst_get_u32(stream, &n) || !dir_read_halves(stream, n, &aut->slots)) return bad_body(aut);
      aut->slot_capacity = n;
      break;
    case AT_LT12_LONG:
    case AT_LT12_FLOAT: {
      uint32_t m = 0;
      int32_t *values = nullptr;
      if (!fst_get_u32(stream, &n) || !dir_read_halves(stream, n, &aut->slots) ||
          !fst_get_u32(stream, &aut->next_value) || !fst_get_u32(stream, &m) ||
          !dir_read_words(stream, m, &values))
        return bad_body(aut);
      aut->slot_capacity = n;
      if (aut->kind == AT_LT12_LONG) {
        aut->ints = values;
        aut->int_capacity = m;
      } else {
        aut->floats = reinterpret_cast<float *>(values);
        aut->float_capacity = m;
      }
      break;
    }
    default:
      break;  // an object without values
  }
  if (!sound(aut)) return bad_body(aut);
  return aut;
}

int32_t save_at_lt12(const char *path, const AT_LT12 *aut) {
  FILE *f = fopen(path, "wb");
  if (f == nullptr) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("%s: cannot open file for writing\n", path));
    return 0;
  }
  write_file_type(f, 106, FSO_TYPE_AT_LT12);
  int32_t ok = write_at_lt12(f, aut);
  return fclose(f) == 0 ? ok : 0;
}

AT_LT12 *load_at_lt12(const char *path) {
  FILE *f = fopen(path, "rb");
  if (f == nullptr) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("%s: cannot open file\n", path));
    return nullptr;
  }
  int32_t family = 0;
  uint32_t type = static_cast<uint32_t>(read_file_type(f, &family));
  if (type != FSO_TYPE_AT_LT12) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("%s: incorrect file type (%u)\n", path, type));
    fclose(f);
    return nullptr;
  }
  AT_LT12 *aut = read_at_lt12(f);
  fclose(f);
  return aut;
}
